/*
 * Checks interpolation against hand-worked values, and the refusal messages for percentiles out of
 * range.
 */
#include "uncertainty/percentile.h"

#include <gtest/gtest.h>

#include <vector>

namespace uncertainty {
namespace {

// Type 7 by hand: h = (n - 1) p / 100 between order statistics.
TEST(Percentile, LinearInterpolationBetweenOrderStatistics) {
  const std::vector<double> x = {1.0, 2.0, 4.0, 8.0, 16.0};  // n = 5, h = p / 25
  // For p = 90, h = 3.6 lies between 8 and 16, giving 8 + 0.6 * 8 = 12.8.
  struct Case {
    double p, want;
  } cases[] = {{0, 1}, {100, 16}, {50, 4}, {25, 2}, {10, 1.4}, {90, 12.8}, {62.5, 6}};
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(sorted_percentile(x, c.p), c.want) << c.p;
  // With one value h is 0 for every p, so that value is the answer.
  const std::vector<double> one = {3.0};
  EXPECT_EQ(sorted_percentile(one, 0), 3.0);
  EXPECT_EQ(sorted_percentile(one, 95), 3.0);
  // Here h = 0.05, a twentieth of the way from 0 to 10.
  const std::vector<double> two = {0.0, 10.0};
  EXPECT_DOUBLE_EQ(sorted_percentile(two, 5), 0.5);
}

TEST(Percentile, OutsideZeroToHundredIsRefused) {
  EXPECT_EQ(check_percentiles(std::vector<double>{0, 5, 100}), "");
  EXPECT_EQ(check_percentiles(std::vector<double>{5, 101}),
            "a percentile must lie in [0, 100], not 101");
  EXPECT_EQ(check_percentiles(std::vector<double>{-0.5}),
            "a percentile must lie in [0, 100], not -0.5");
}

}  // namespace
}  // namespace uncertainty
