#include "uncertainty/parallel.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "engine/quiet_environment.h"

namespace uncertainty {

unsigned thread_count(unsigned requested) {
  if (requested != 0) return requested;
  return std::max(1u, std::thread::hardware_concurrency());
}

std::size_t run_blocks(std::size_t blocks, unsigned threads,
                       const std::function<bool(std::size_t block)>& task) {
  std::atomic<std::size_t> next{0};
  // Blocks are taken in order, so once block f has failed every block
  // below f has been taken and will finish: the minimum is final.
  std::atomic<std::size_t> first_failed{blocks};
  auto work = [&] {
    engine::QuietEnvironment quiet;
    for (;;) {
      const std::size_t b = next.fetch_add(1);
      if (b >= blocks || b > first_failed.load()) return;
      bool ok = false;
      try {
        ok = task(b);
      } catch (...) {
        ok = false;
      }
      if (!ok) {
        std::size_t seen = first_failed.load();
        while (b < seen && !first_failed.compare_exchange_weak(seen, b)) {
        }
      }
    }
  };
  const unsigned wanted =
      static_cast<unsigned>(std::min<std::size_t>(thread_count(threads), std::max<std::size_t>(blocks, 1)));
  std::vector<std::thread> started;
  for (unsigned t = 1; t < wanted; ++t) {
    try {
      started.emplace_back(work);
    } catch (...) {
      break;  // fewer threads, same result
    }
  }
  work();
  for (std::thread& t : started) t.join();
  return first_failed.load();
}

}  // namespace uncertainty
