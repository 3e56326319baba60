#include "kit/fit_threads.h"

#include <unistd.h>

#include <exception>
#include <memory>

namespace kit {
namespace {

// A waiting thread looks this many times for new work before it sleeps,
// yielding its processor between looks (some hundred microseconds on an
// idle machine): about the time the solver spends between two evaluations
// of the model of thousands of observations, so that a fit's threads seldom
// need waking (a futex call each, a fifth of such a fit's time when they
// slept sooner). Yielding, not pausing: on a machine busy with other work a
// thread that spins in place keeps the one that holds a piece off its
// processor, and the whole evaluation waits for it.
constexpr int kSpins = 1000;

void pause() { std::this_thread::yield(); }

// The shared threads, never destroyed: they wait for work until the
// process ends (joining them at exit would race the interpreter's own
// shutdown).
std::mutex shared_mutex;
bool shared_held = false;
FitThreads* shared_threads = nullptr;
pid_t shared_pid = 0;

}  // namespace

FitThreadsLease::FitThreadsLease(unsigned threads, unsigned shared) {
  if (threads <= 1) return;
  if (shared >= threads) {
    // Not waited for: after fork() the child's copy may be locked for good.
    std::unique_lock<std::mutex> lock(shared_mutex, std::try_to_lock);
    if (lock.owns_lock() && !shared_held) {
      if (shared_pid != getpid() || !shared_threads) {
        // After fork() the parent's are not in this process: left as they are.
        shared_threads = nullptr;
        try {
          shared_threads = new FitThreads(shared);
          shared_pid = getpid();
        } catch (const std::exception&) {
          shared_threads = nullptr;
        }
      }
      if (shared_threads && shared_threads->size() >= threads) {
        shared_held = true;
        shared_ = true;
        threads_ = shared_threads;
        return;
      }
    }
  }
  threads_ = new FitThreads(threads);
}

FitThreadsLease::~FitThreadsLease() {
  if (shared_) {
    std::lock_guard<std::mutex> lock(shared_mutex);
    shared_held = false;
  } else {
    delete threads_;
  }
}

FitThreads::FitThreads(unsigned threads) {
  try {
    threads_.reserve(threads > 1 ? threads - 1 : 0);
  } catch (const std::exception&) {
    return;
  }
  for (unsigned k = 1; k < threads; ++k) {
    try {
      threads_.emplace_back([this] { work(); });
    } catch (const std::exception&) {
      break;  // std::system_error: those already running share the work
    }
  }
}

FitThreads::~FitThreads() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
    generation_.fetch_add(1);
  }
  wake_.notify_all();
  for (std::thread& t : threads_) t.join();
}

bool FitThreads::take_tasks(const std::function<bool()>* stop) {
  for (std::size_t k = next_.fetch_add(1); k < tasks_; k = next_.fetch_add(1)) {
    (*task_)(k);
    if (stop && k + 1 < tasks_ && (*stop)()) {
      next_.store(tasks_);  // the others take none after their current one
      return false;
    }
  }
  return true;
}

bool FitThreads::run(std::size_t tasks, const std::function<void(std::size_t)>& task,
                     const std::function<bool()>* stop) {
  if (threads_.empty() || tasks <= 1) {
    for (std::size_t k = 0; k < tasks; ++k) {
      task(k);
      if (stop && k + 1 < tasks && (*stop)()) return false;
    }
    return true;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    task_ = &task;
    tasks_ = tasks;
    next_.store(0);
    busy_.store(static_cast<unsigned>(threads_.size()));
    generation_.fetch_add(1);
  }
  wake_.notify_all();
  const bool completed = take_tasks(stop);
  for (int spin = 0; busy_.load() != 0 && spin < kSpins; ++spin) pause();
  if (busy_.load() != 0) {
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [this] { return busy_.load() == 0; });
  }
  return completed;
}

void FitThreads::work() {
  unsigned long seen = 0;
  for (;;) {
    for (int spin = 0; generation_.load() == seen && spin < kSpins; ++spin) pause();
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [&] { return generation_.load() != seen; });
      seen = generation_.load();
      if (stop_) return;
    }
    take_tasks(nullptr);
    if (busy_.fetch_sub(1) == 1) {
      // The last one out wakes the caller (under the lock, so that the
      // wake-up cannot fall between its test and its wait).
      std::lock_guard<std::mutex> lock(mutex_);
      done_.notify_one();
    }
  }
}

}  // namespace kit
