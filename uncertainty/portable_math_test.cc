/*
 * Compares the logarithm, normal distribution function and quantile with tabulated reference
 * values, then checks special arguments. The log tolerance is in units of last place, the others
 * are relative errors.
 */
#include "uncertainty/portable_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace uncertainty {
namespace {

#include "uncertainty/portable_math_reference.inc"

// |got - want| in units of the spacing of doubles at want.
double ulps(double got, double want) {
  // Equality comes first because equal infinities would otherwise subtract to NaN.
  if (got == want) return 0.0;
  const double spacing =
      std::nextafter(std::fabs(want), std::numeric_limits<double>::infinity()) - std::fabs(want);
  return std::fabs(got - want) / spacing;
}

// A relative error is undefined at want = 0, so the absolute error stands in there.
double relative(double got, double want) {
  return want == 0.0 ? std::fabs(got) : std::fabs(got - want) / std::fabs(want);
}

// Unqualified log finds the namespace's own function here, not the C library's.
TEST(PortableMath, LogAgainstMpmath) {
  for (const ReferencePoint& r : kLogReference)
    EXPECT_LE(ulps(log(r.x), r.value), 1.0) << "ln " << r.x << " = " << log(r.x);
}

TEST(PortableMath, LogSpecialArguments) {
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(log(0.0), -inf);
  EXPECT_EQ(log(inf), inf);
  EXPECT_TRUE(std::isnan(log(-1.0)));
  EXPECT_TRUE(std::isnan(log(std::numeric_limits<double>::quiet_NaN())));
  EXPECT_EQ(log(1.0), 0.0);
}

// Below 1e-307 the bound loosens, since results near the subnormal range carry fewer significant
// bits.
TEST(PortableMath, NormalCdfAgainstMpmath) {
  // The lower tail (and 1 - upper tail) to a few units of eps relative.
  for (const ReferencePoint& r : kNormalCdfReference)
    EXPECT_LE(relative(normal_cdf(r.x), r.value), r.value < 1e-307 ? 1e-8 : 8e-16)
        << "Phi(" << r.x << ") = " << normal_cdf(r.x);
}

TEST(PortableMath, NormalQuantileAgainstMpmath) {
  for (const ReferencePoint& r : kNormalQuantileReference)
    EXPECT_LE(relative(normal_quantile(r.x), r.value), 6e-16)
        << "Phi^-1(" << r.x << ") = " << normal_quantile(r.x);
}

TEST(PortableMath, NormalQuantileEnds) {
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(normal_quantile(0.0), -inf);
  EXPECT_EQ(normal_quantile(1.0), inf);
  EXPECT_TRUE(std::isnan(normal_quantile(-0.1)));
  EXPECT_TRUE(std::isnan(normal_quantile(1.5)));
  // Symmetric about 1/2 (at dyadic p, where 1 - p is exact).
  for (double p : {0x1p-9, 0.0625, 0.25, 0.375})
    EXPECT_EQ(normal_quantile(p), -normal_quantile(1.0 - p)) << p;
}

}  // namespace
}  // namespace uncertainty
