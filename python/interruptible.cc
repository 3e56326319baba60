/*
 * Shares numbered pieces of work among threads and keeps Ctrl-C answered while the interpreter's
 * lock is released. run_pieces hands out indices from one atomic counter to its workers and to the
 * calling thread, which alone carries a SignalWatch. A failed piece or a raised signal sets a
 * shared stop flag, and each thread looks at it before taking another piece. Exceptions are kept
 * until the workers are joined and the lock is held again, then thrown from the calling thread.
 */
#include "python/interruptible.h"

#include <pybind11/pybind11.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

namespace soltran_python {
namespace {

namespace py = pybind11;

constexpr std::chrono::milliseconds kSignalInterval{50};

}  // namespace

SignalWatch::SignalWatch() : next_(std::chrono::steady_clock::now() + kSignalInterval) {}

bool SignalWatch::raised() {
  if (raised_) return true;
  const auto now = std::chrono::steady_clock::now();
  if (now < next_) return false;
  next_ = now + kSignalInterval;
  py::gil_scoped_acquire locked;
  raised_ = PyErr_CheckSignals() != 0;
  return raised_;
}

void run_pieces(std::size_t pieces, const std::function<void(std::size_t)>& work,
                unsigned threads) {
  // With no pieces the clamp below would make threads 0, and threads - 1 would wrap around.
  if (pieces == 0) return;
  if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
  threads = static_cast<unsigned>(std::min<std::size_t>(threads, pieces));

  std::atomic<std::size_t> next{0};
  std::atomic<bool> stop{false};
  std::mutex failure_mutex;
  std::exception_ptr failure;
  std::size_t failed_piece = std::numeric_limits<std::size_t>::max();
  // Pieces below a failed one were all taken before it, so the lowest
  // failure is the same whatever the threads.
  const auto take = [&](SignalWatch* watch) noexcept {
    while (!stop.load(std::memory_order_relaxed)) {
      const std::size_t piece = next.fetch_add(1, std::memory_order_relaxed);
      if (piece >= pieces) return;
      try {
        work(piece);
        if (watch && watch->raised()) stop.store(true, std::memory_order_relaxed);
      } catch (...) {
        const std::lock_guard lock(failure_mutex);
        // If pieces 5 and 3 both throw, 3 is kept whichever thread reached the mutex first.
        if (piece < failed_piece) {
          failed_piece = piece;
          failure = std::current_exception();
        }
        stop.store(true, std::memory_order_relaxed);
      }
    }
  };

  bool interrupted = false;
  {
    py::gil_scoped_release unlocked;
    std::vector<std::thread> workers;
    try {
      workers.reserve(threads - 1);
      for (unsigned k = 1; k < threads; ++k) workers.emplace_back(take, nullptr);
    } catch (const std::exception&) {
      // No more threads (the system's limit, or no memory for a stack): the
      // ones started and the calling thread share the pieces.
    }
    SignalWatch watch;
    take(&watch);
    for (std::thread& w : workers) w.join();
    interrupted = watch.raised();
  }
  // Thrown outside the block above because error_already_set fetches the pending Python error,
  // which needs the lock.
  if (interrupted) throw py::error_already_set();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace soltran_python
