/*
 * Checks that run_blocks covers the blocks exactly once and reports failures independently of the
 * thread count.
 */
#include "uncertainty/parallel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace uncertainty {
namespace {

TEST(RunBlocks, EveryBlockRunsOnceOnAnyNumberOfThreads) {
  for (unsigned threads : {1u, 2u, 7u, 0u}) {
    std::vector<std::atomic<int>> runs(100);
    // The incremented count is positive, so the task both counts and succeeds.
    EXPECT_EQ(run_blocks(100, threads, [&](std::size_t b) { return ++runs[b] > 0; }), 100u);
    for (std::size_t b = 0; b < runs.size(); ++b) EXPECT_EQ(runs[b].load(), 1) << b;
  }
  // With no blocks, 0 is the success value, equal to blocks.
  EXPECT_EQ(run_blocks(0, 4, [](std::size_t) { return true; }), 0u);
}

// The smallest failing block is reported, thrown or returned, and every
// block before it has run.
TEST(RunBlocks, TheFirstFailureIsTheSmallestFailingBlock) {
  for (unsigned threads : {1u, 3u, 8u}) {
    std::vector<std::atomic<int>> runs(200);
    const std::size_t failed = run_blocks(200, threads, [&](std::size_t b) {
      ++runs[b];
      if (b == 150) throw 1;
      return b != 37 && b != 90;
    });
    EXPECT_EQ(failed, 37u) << threads;
    // Blocks after 37 go unchecked, because other threads may already have started some.
    for (std::size_t b = 0; b < 37; ++b) EXPECT_EQ(runs[b].load(), 1) << b;
  }
}

}  // namespace
}  // namespace uncertainty
