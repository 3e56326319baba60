/*
 * Checks log against reference rows by its largest error in ulps, then at single points: zeros,
 * infinities, negative input, NaN and both ends of the positive range.
 */
#include "engine/log.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>

#include "engine/elementary_reference.h"

namespace engine {
namespace {

TEST(EngineLog, WithinOneUlpOfTheReferenceOverTheWholeRange) {
  const auto rows = testing::read_elementary_reference("log");
  // A short or empty table would otherwise meet the error bound with little tested.
  ASSERT_GE(rows.size(), 3000u);
  const double worst = testing::worst_ulps(rows, [](double x) { return log(x); });
  EXPECT_LE(worst, 1.0);
  std::printf("log: largest error %.3f ulp\n", worst);
}

TEST(EngineLog, EdgesOfTheRange) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(log(1.0), 0.0);
  EXPECT_EQ(log(2.0), 0x1.62e42fefa39efp-1);  // ln 2, rounded
  EXPECT_EQ(log(0.0), -inf);
  EXPECT_EQ(log(-0.0), -inf);
  EXPECT_EQ(log(inf), inf);
  EXPECT_TRUE(std::isnan(log(-1.0)));
  EXPECT_TRUE(std::isnan(log(-inf)));
  EXPECT_TRUE(std::isnan(log(nan)));
  // Powers of two across the range, the subnormal ones too: k ln 2 exactly
  // rounded (mpmath: -1074 ln 2 = -744.44007192138126...).
  EXPECT_EQ(log(0x1p-1074), -0x1.74385446d71c3p+9);
  // The largest double is just below 2^1024, so its log rounds to 1024 ln 2: the digits of ln 2
  // above, with the exponent raised by 10.
  EXPECT_EQ(log(std::numeric_limits<double>::max()), 0x1.62e42fefa39efp+9);
}

}  // namespace
}  // namespace engine
