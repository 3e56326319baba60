#include "kit/fit_threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <vector>

namespace kit {
namespace {

// Every task runs exactly once per run, whatever the number of threads and
// of tasks, and a run returns only when all have finished: the counts are
// read right after it.
TEST(FitThreads, EveryTaskRunsOnceAndRunReturnsAfterAll) {
  for (unsigned threads : {1u, 2u, 5u}) {
    FitThreads pool(threads);
    EXPECT_GE(pool.size(), 1u);
    EXPECT_LE(pool.size(), threads);
    for (std::size_t tasks : {0u, 1u, 3u, 64u, 1000u}) {
      for (int repeat = 0; repeat < 20; ++repeat) {
        std::vector<std::atomic<int>> count(tasks);
        for (auto& c : count) c.store(0);
        pool.run(tasks, [&](std::size_t k) { count[k].fetch_add(1); });
        for (std::size_t k = 0; k < tasks; ++k) {
          ASSERT_EQ(count[k].load(), 1) << threads << " threads, task " << k << " of " << tasks;
        }
      }
    }
  }
}

// A pool whose threads sleep between runs (longer than their spin) still
// wakes for the next one.
TEST(FitThreads, WakesAfterSleeping) {
  FitThreads pool(3);
  std::atomic<int> sum{0};
  for (int repeat = 0; repeat < 3; ++repeat) {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    pool.run(10, [&](std::size_t k) { sum.fetch_add(static_cast<int>(k)); });
  }
  EXPECT_EQ(sum.load(), 3 * 45);
}

}  // namespace
}  // namespace kit
