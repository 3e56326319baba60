#include "plume/bessel_k0.h"

#include <gtest/gtest.h>

#include <cmath>

#include "plume/special_reference.h"

namespace plume {
namespace {

// Both branches (the trapezoidal integral below 25, the asymptotic series
// above) against mpmath, the switch included.
TEST(ScaledBesselK0, AgreesWithReference) {
  for (const BesselPoint& p : kScaledK0Points)
    EXPECT_NEAR(scaled_bessel_k0(p.x), p.value, 2e-15 * p.value) << p.x;
}

TEST(ScaledBesselK0, EdgesOfTheDomain) {
  EXPECT_TRUE(std::isinf(scaled_bessel_k0(0)));
  EXPECT_TRUE(std::isnan(scaled_bessel_k0(-1)));
  EXPECT_EQ(scaled_bessel_k0(INFINITY), 0);
}

}  // namespace
}  // namespace plume
