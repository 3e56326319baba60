#include "plot/selection.h"

#include <vector>

#include "gtest/gtest.h"

namespace {

std::vector<double> grid(int n, double step) {
  std::vector<double> v;
  for (int k = 0; k < n; ++k) v.push_back(step * k);
  return v;
}

std::vector<double> chosen_values(const std::vector<double>& v, int limit) {
  int chosen[100];
  const int n = plot::spread_selection(v.data(), static_cast<int>(v.size()), limit, chosen);
  std::vector<double> out;
  for (int k = 0; k < n; ++k) out.push_back(v[chosen[k]]);
  return out;
}

TEST(PlotSelection, OrderByValueIsStable) {
  const double v[] = {3, 1, 2, 1, -5};
  int order[5];
  plot::order_by_value(v, 5, order);
  EXPECT_EQ(std::vector<int>(order, order + 5), (std::vector<int>{4, 1, 3, 2, 0}));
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

TEST(PlotSelection, SmallUnsortedAndRepeatedLists) {
  EXPECT_EQ(chosen_values({30, 10, 20}, 8), (std::vector<double>{10, 20, 30}));
  EXPECT_EQ(chosen_values({}, 8), std::vector<double>{});
  // Equal values are still distinct curves: never the same index twice.
  std::vector<double> same(10, 4.0);
  int chosen[10];
  ASSERT_EQ(plot::spread_selection(same.data(), 10, 8, chosen), 8);
  for (int a = 0; a < 8; ++a) {
    for (int b = a + 1; b < 8; ++b) EXPECT_NE(chosen[a], chosen[b]);
  }
}

}  // namespace
