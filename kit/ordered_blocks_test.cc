/*
 * Checks that a plan's blocks, walked in turn, visit a region's points in order, and that a run
 * consumes blocks in order whatever the speed of their preparation. The plan test compares against
 * a plain double loop over the region. The run tests vary the threads and record what consume is
 * given; their callbacks share vectors without a lock and so lean on the guarantees under test.
 */
#include "kit/ordered_blocks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace kit {
namespace {

// The points of every block in turn, in the plan's order.
std::vector<std::pair<std::size_t, std::size_t>> walk(const BlockPlan& plan, PointOrder order,
                                                      std::size_t budget) {
  std::vector<std::pair<std::size_t, std::size_t>> points;  // (t index, x index)
  for (std::size_t k = 0; k < plan.blocks(); ++k) {
    const Region b = plan.block(k);
    EXPECT_GE(b.size(), 1u);
    EXPECT_LE(b.size(), budget);
    if (order == PointOrder::kTimesOuter) {
      for (std::size_t i = b.t_begin; i < b.t_end; ++i) {
        for (std::size_t j = b.x_begin; j < b.x_end; ++j) points.emplace_back(i, j);
      }
    } else {
      for (std::size_t j = b.x_begin; j < b.x_end; ++j) {
        for (std::size_t i = b.t_begin; i < b.t_end; ++i) points.emplace_back(i, j);
      }
    }
  }
  return points;
}

TEST(BlockPlan, BlocksFollowEachOtherInTheOrder) {
  const struct {
    Region region;
    std::size_t budget;
    std::size_t blocks;  // in times-outer order
  } cases[] = {
      {{0, 5, 0, 7}, 100, 1},      // all in one
      {{0, 5, 0, 7}, 14, 3},       // two lines a block
      {{0, 5, 0, 7}, 7, 5},        // a line a block
      {{0, 5, 0, 7}, 3, 15},       // pieces of lines: 3 + 3 + 1
      {{0, 5, 0, 7}, 1, 35},       // a point a block
      {{2, 4, 3, 7}, 5, 2},        // a region inside the grid
      {{0, 1, 0, 100000}, 32768, 4},
      {{0, 0, 0, 7}, 10, 0},       // no point
  };
  for (const auto& k : cases) {
    for (const PointOrder order : {PointOrder::kTimesOuter, PointOrder::kXOuter}) {
      const BlockPlan plan(k.region, order, k.budget);
      // The counts hold for lines along x. With x outer and a budget of 14, lines of 5 points go
      // two to a block and 7 lines make 4 blocks, not 3.
      if (order == PointOrder::kTimesOuter) {
        EXPECT_EQ(plan.blocks(), k.blocks) << k.budget;
      }
      std::vector<std::pair<std::size_t, std::size_t>> expected;
      const Region& r = k.region;
      if (order == PointOrder::kTimesOuter) {
        for (std::size_t i = r.t_begin; i < r.t_end; ++i) {
          for (std::size_t j = r.x_begin; j < r.x_end; ++j) expected.emplace_back(i, j);
        }
      } else {
        for (std::size_t j = r.x_begin; j < r.x_end; ++j) {
          for (std::size_t i = r.t_begin; i < r.t_end; ++i) expected.emplace_back(i, j);
        }
      }
      // Comparing whole sequences catches a gap, a repeated point and a wrong order alike.
      EXPECT_EQ(walk(plan, order, k.budget), expected) << k.budget;
    }
  }
}

// Blocks prepared at uneven speeds are consumed in order, one at a time,
// each from the slot it was prepared in, with no more than `slots` in flight.
TEST(OrderedBlocks, ConsumedInOrderWithinTheSlots) {
  for (const unsigned threads : {1u, 2u, 5u}) {
    // With one slot the run falls back to a single thread, since no more threads are asked for
    // than there are slots.
    for (const std::size_t slots : {1u, 2u, 8u}) {
      const std::size_t blocks = 200;
      std::vector<std::size_t> slot_value(slots, 0);
      std::vector<std::size_t> consumed;
      std::atomic<int> in_consume{0};
      std::atomic<int> overlap{0};
      const auto prepare = [&](std::size_t k, std::size_t s) {
        // The delay lets later blocks become ready before an earlier one when several threads run.
        if (k % 7 == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
        slot_value[s] = k;
        return true;
      };
      const auto consume = [&](std::size_t k, std::size_t s) {
        // A nonzero count on entry means another call is still inside.
        if (in_consume++ != 0) ++overlap;
        // A slot handed out again before its block was consumed could hold a later k.
        EXPECT_EQ(slot_value[s], k);
        consumed.push_back(k);
        --in_consume;
        return true;
      };
      EXPECT_EQ(run_ordered_blocks(blocks, threads, slots, prepare, consume), blocks);
      EXPECT_EQ(overlap, 0);
      ASSERT_EQ(consumed.size(), blocks);
      for (std::size_t k = 0; k < blocks; ++k) EXPECT_EQ(consumed[k], k);
    }
  }
}

TEST(OrderedBlocks, AFalseEndsTheJobAtThatBlock) {
  for (const unsigned threads : {1u, 4u}) {
    for (const bool in_prepare : {true, false}) {
      std::vector<std::size_t> consumed;
      const auto prepare = [&](std::size_t k, std::size_t) { return !(in_prepare && k == 37); };
      const auto consume = [&](std::size_t k, std::size_t) {
        consumed.push_back(k);
        return in_prepare || k != 37;
      };
      // Block 37 is consumed in both cases, so 0 to 37 make 38; blocks prepared beyond it are
      // dropped and not counted.
      EXPECT_EQ(run_ordered_blocks(100, threads, 8, prepare, consume), 38u);
      ASSERT_EQ(consumed.size(), 38u);
      EXPECT_EQ(consumed.back(), 37u);
    }
  }
}

}  // namespace
}  // namespace kit
