#include "engine/sinh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>

#include "engine/elementary_reference.h"

namespace engine {
namespace {

TEST(EngineSinh, WithinItsBoundOfTheReference) {
  // Each branch (series, (E - 1/E)/2, E/2, the split product) is sampled.
  const auto rows = testing::read_elementary_reference("sinh");
  ASSERT_GE(rows.size(), 3000u);
  const double worst = testing::worst_ulps(rows, [](double x) { return sinh(x); });
  EXPECT_LE(worst, 2.0);
  std::printf("sinh: largest error %.3f ulp\n", worst);
}

TEST(EngineSinh, EdgesOfTheRange) {
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(sinh(0.0), 0.0);
  EXPECT_TRUE(std::signbit(sinh(-0.0)));
  EXPECT_EQ(sinh(1e-300), 1e-300);
  EXPECT_EQ(sinh(-2.5), -sinh(2.5));
  // Finite just below the overflow (mpmath, rounded), within the bound.
  EXPECT_LE(std::fabs(sinh(710.4) - 0x1.da98a7371610bp+1023), 2 * 0x1p971);
  EXPECT_EQ(sinh(711.0), inf);
  EXPECT_EQ(sinh(-inf), -inf);
  EXPECT_TRUE(std::isnan(sinh(std::numeric_limits<double>::quiet_NaN())));
}

}  // namespace
}  // namespace engine
