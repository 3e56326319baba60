#include "kit/workers.h"

#include <sched.h>

#include <algorithm>
#include <exception>
#include <vector>

namespace kit {

unsigned available_threads() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return static_cast<unsigned>(count);
  }
  return std::max(1u, std::thread::hardware_concurrency());
}

unsigned run_workers(unsigned threads, const std::function<void(unsigned worker)>& work,
                     const ThreadStarter& start) {
  std::vector<std::thread> started;
  try {
    // Reserved before any start, so that keeping a started thread cannot fail.
    started.reserve(threads > 1 ? threads - 1 : 0);
  } catch (const std::exception&) {
    threads = 1;
  }
  for (unsigned k = 1; k < threads; ++k) {
    std::function<void()> task = [&work, k] { work(k); };
    try {
      started.push_back(start ? start(std::move(task)) : std::thread(std::move(task)));
    } catch (const std::exception&) {
      // std::system_error from a refused thread, std::bad_alloc for its
      // state: the threads already running share what is left.
      break;
    }
  }
  work(0);
  for (std::thread& t : started) t.join();
  return static_cast<unsigned>(started.size()) + 1;
}

}  // namespace kit
