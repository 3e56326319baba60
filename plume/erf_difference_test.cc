#include "plume/erf_difference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "plume/special_reference.h"

namespace plume {
namespace {

// mpmath values where the plain difference of two erfs loses digits.
TEST(ErfDifference, AgreesWithReferenceToAFewUlps) {
  for (const ErfDifferencePoint& p : kErfDifferencePoints) {
    const double got = erf_difference(p.a, p.b);
    EXPECT_NEAR(got, p.value, 8e-16 * std::fabs(p.value)) << p.a << " " << p.b;
    // Antisymmetric in its arguments, and symmetric under reflection.
    EXPECT_EQ(erf_difference(p.b, p.a), -got) << p.a << " " << p.b;
    EXPECT_NEAR(erf_difference(-p.b, -p.a), p.value, 8e-16 * std::fabs(p.value));
  }
}

TEST(ErfDifference, InfinitiesAndEqualArguments) {
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(erf_difference(inf, -inf), 2);
  EXPECT_EQ(erf_difference(3, 3), 0);
  EXPECT_NEAR(erf_difference(inf, 1), erfc(1), 1e-16);
  EXPECT_NEAR(erf_difference(-1, -inf), erfc(1), 1e-16);
  EXPECT_EQ(erf_difference(inf, 40), 0);
  EXPECT_TRUE(std::isnan(erf_difference(std::nan(""), 1)));
}

}  // namespace
}  // namespace plume
