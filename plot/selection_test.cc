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

std::vector<double> chosen_preferring(const std::vector<double>& v, std::size_t limit,
                                      const std::vector<bool>& preferred) {
  std::vector<double> out;
  for (std::size_t k : plot::spread_selection(v, limit, preferred)) out.push_back(v[k]);
  return out;
}

// Values with observations take up to half the curves; the others are
// spread over the rest.
TEST(PlotSelection, PreferredValuesTakeUpToHalfTheCurves) {
  const std::vector<double> v = grid(21, 5);  // 0, 5, ..., 100
  std::vector<bool> well(21, false);
  well[5] = true;  // 25
  // The other seven at sixths of the range of the twenty others.
  EXPECT_EQ(chosen_preferring(v, 8, well),
            (std::vector<double>{0, 15, 25, 35, 50, 65, 85, 100}));
  std::vector<bool> odd(21, false);
  for (int k = 1; k < 21; k += 2) odd[k] = true;  // 5, 15, ..., 95
  EXPECT_EQ(chosen_preferring(v, 8, odd), (std::vector<double>{0, 5, 30, 35, 65, 70, 95, 100}));
  // Nothing preferred, or few enough values: as without a preference.
  EXPECT_EQ(chosen_preferring(v, 8, std::vector<bool>(21, false)), chosen_values(v, 8));
  EXPECT_EQ(chosen_preferring({30, 10, 20}, 8, {true, false, false}),
            (std::vector<double>{10, 20, 30}));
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
