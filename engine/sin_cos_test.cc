#include "engine/sin_cos.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>

#include "engine/elementary_reference.h"

namespace engine {
namespace {

TEST(EngineSinCos, WithinOneUlpOfTheReference) {
  // Seeded points up to 1e6 and the doubles nearest k pi/2 for k < 400,
  // where the reduction cancels most.
  struct Function {
    const char* name;
    double (*f)(double);
  };
  for (const Function& fn : {Function{"sin", sin}, Function{"cos", cos}}) {
    const auto rows = testing::read_elementary_reference(fn.name);
    ASSERT_GE(rows.size(), 3500u) << fn.name;
    const double worst = testing::worst_ulps(rows, fn.f);
    EXPECT_LE(worst, 1.0) << fn.name;
    std::printf("%s: largest error %.3f ulp\n", fn.name, worst);
  }
}

TEST(EngineSinCos, SymmetriesAndEdges) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(sin(0.0), 0.0);
  EXPECT_TRUE(std::signbit(sin(-0.0)));
  EXPECT_EQ(cos(0.0), 1.0);
  EXPECT_EQ(cos(-0.0), 1.0);
  EXPECT_EQ(sin(1.0), 0x1.aed548f090ceep-1);  // mpmath, rounded
  EXPECT_EQ(cos(1.0), 0x1.14a280fb5068cp-1);
  // Odd and even in the bits, in every quadrant.
  for (double x : {1e-30, 0.3, 0.7853981633974483, 2.0, 3.5, 5.0, 100.0, 1e5}) {
    EXPECT_EQ(sin(-x), -sin(x)) << x;
    EXPECT_EQ(cos(-x), cos(x)) << x;
  }
  // Outside the accepted range, and infinities: NaN, not a wrong value.
  for (double x : {kSinCosLimit, -kSinCosLimit, 1e300, inf, -inf, nan}) {
    EXPECT_TRUE(std::isnan(sin(x))) << x;
    EXPECT_TRUE(std::isnan(cos(x))) << x;
  }
  EXPECT_FALSE(std::isnan(sin(std::nextafter(kSinCosLimit, 0.0))));
}

}  // namespace
}  // namespace engine
