#include "kit/fit_threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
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

// Once `stop` says so, no task starts after the caller's current one (on
// the caller alone: exactly the tasks up to it have run), and run says it
// ended early; a stop that never fires changes nothing.
TEST(FitThreads, StopEndsTheRunEarly) {
  FitThreads pool(1);
  int ran = 0;
  int asked = 0;
  const std::function<bool()> stop = [&] { return ++asked == 3; };
  EXPECT_FALSE(pool.run(1000, [&](std::size_t) { ++ran; }, &stop));
  EXPECT_EQ(asked, 3);
  EXPECT_EQ(ran, 3);
  // Not asked after the last task: there is nothing left to stop.
  asked = 0;
  ran = 0;
  EXPECT_TRUE(pool.run(3, [&](std::size_t) { ++ran; }, &stop));
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(ran, 3);
  for (unsigned threads : {1u, 4u}) {
    FitThreads shared(threads);
    const std::function<bool()> never = [] { return false; };
    std::atomic<int> count{0};
    EXPECT_TRUE(shared.run(50, [&](std::size_t) { count.fetch_add(1); }, &never));
    EXPECT_EQ(count.load(), 50);
  }
}

// The shared threads go to one lease at a time and are kept for the next;
// a lease that finds them held, or wants more than they are, or asks for
// none shared, has its own.
TEST(FitThreads, LeasesShareOneSetAtATime) {
  FitThreads* first = nullptr;
  {
    FitThreadsLease lease(3, 3);
    first = lease.get();
    ASSERT_NE(first, nullptr);
    FitThreadsLease meanwhile(3, 3);
    EXPECT_NE(meanwhile.get(), nullptr);
    EXPECT_NE(meanwhile.get(), first);
  }
  FitThreadsLease again(2, 3);
  EXPECT_EQ(again.get(), first);
  FitThreadsLease own(2, 0);
  EXPECT_NE(own.get(), first);
  EXPECT_EQ(FitThreadsLease(1, 3).get(), nullptr);
  std::atomic<int> count{0};
  again.get()->run(20, [&](std::size_t) { count.fetch_add(1); });
  EXPECT_EQ(count.load(), 20);
}

}  // namespace
}  // namespace kit
