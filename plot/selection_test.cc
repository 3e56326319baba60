#include "plot/selection.h"

#include <vector>

#include "gtest/gtest.h"

namespace {

std::vector<double> grid(int n, double step) {
  std::vector<double> v;
  for (int k = 0; k < n; ++k) v.push_back(step * k);
  return v;
}

std::vector<double> chosen_values(const std::vector<double>& v, std::size_t limit) {
  std::vector<double> out;
  for (std::size_t k : plot::spread_selection(v, limit)) out.push_back(v[k]);
  return out;
}

TEST(PlotSelection, OrderByValueIsStable) {
  const std::vector<double> v = {3, 1, 2, 1, -5};
  EXPECT_EQ(plot::order_by_value(v), (std::vector<std::size_t>{4, 1, 3, 2, 0}));
}

TEST(PlotSelection, SpreadsOverTheRangeWithBothEnds) {
  // Targets at sevenths of the range, each taking the nearest free value.
  EXPECT_EQ(chosen_values(grid(50, 10), 8),
            (std::vector<double>{0, 70, 140, 210, 280, 350, 420, 490}));
  EXPECT_EQ(chosen_values(grid(60, 5), 8),
            (std::vector<double>{0, 40, 85, 125, 170, 210, 255, 295}));
  // Crowded values near one end still give the far end its share.
  EXPECT_EQ(chosen_values({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 1000}, 3),
            (std::vector<double>{0, 9, 1000}));
}

// Counts beyond a deck's 100 values (a case has no limit) are spread the
// same way: 20 of 1000 evenly spaced values land on the nineteenths.
TEST(PlotSelection, LongListsAreSpreadWithoutACap) {
  const std::vector<double> chosen = chosen_values(grid(1000, 1), 20);
  ASSERT_EQ(chosen.size(), 20u);
  EXPECT_EQ(chosen.front(), 0);
  EXPECT_EQ(chosen[1], 53);  // 999 / 19 = 52.58
  EXPECT_EQ(chosen[10], 526);  // 10 x 52.58 = 525.79
  EXPECT_EQ(chosen.back(), 999);
}

TEST(PlotSelection, SmallUnsortedAndRepeatedLists) {
  EXPECT_EQ(chosen_values({30, 10, 20}, 8), (std::vector<double>{10, 20, 30}));
  EXPECT_EQ(chosen_values({}, 8), std::vector<double>{});
  // Equal values are still distinct curves: never the same index twice.
  std::vector<double> same(10, 4.0);
  const std::vector<std::size_t> chosen = plot::spread_selection(same, 8);
  ASSERT_EQ(chosen.size(), 8u);
  for (std::size_t a = 0; a < 8; ++a) {
    for (std::size_t b = a + 1; b < 8; ++b) EXPECT_NE(chosen[a], chosen[b]);
  }
}

}  // namespace
