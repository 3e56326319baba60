#include "solutions/gauss_legendre.h"

#include <gtest/gtest.h>

#include <cmath>

namespace solutions {
namespace {

// Sixteen nodes with positive weights that integrate every polynomial of
// degree up to 31 exactly can only be the Gauss-Legendre rule.
TEST(GaussLegendre, IntegratesPolynomialsUpToDegree31Exactly) {
  for (int degree = 0; degree <= 2 * kGaussPoints - 1; ++degree) {
    long double mean = 0.0L;
    for (int i = 0; i < kGaussPoints; ++i) {
      mean += kUnitGaussLegendre.weight[i] * std::pow(kUnitGaussLegendre.node[i], degree);
    }
    EXPECT_NEAR(static_cast<double>(mean * (degree + 1)), 1.0, 1e-17) << degree;
  }
}

// The bits the bit-exact emulation of the small-decay form uses: the same
// Newton iteration carried out in 64-bit arithmetic.
TEST(GaussLegendre, TableHasTheBitsOfItsDefiningIteration) {
  struct Point {
    long double node;
    long double weight;
  };
  constexpr Point kEmulated[kGaussPoints] = {
#include "solutions/bit_exact_gauss_legendre.inc"
  };
  for (int i = 0; i < kGaussPoints; ++i) {
    EXPECT_EQ(kUnitGaussLegendre.node[i], kEmulated[i].node) << i;
    EXPECT_EQ(kUnitGaussLegendre.weight[i], kEmulated[i].weight) << i;
  }
}

TEST(GaussLegendre, NodesAscendSymmetricallyInsideTheInterval) {
  for (int i = 0; i < kGaussPoints; ++i) {
    const int mirror = kGaussPoints - 1 - i;
    EXPECT_GT(kUnitGaussLegendre.weight[i], 0.0L);
    EXPECT_NEAR(static_cast<double>(kUnitGaussLegendre.node[i] + kUnitGaussLegendre.node[mirror]),
                1.0, 1e-18);
    EXPECT_NEAR(static_cast<double>(kUnitGaussLegendre.weight[i] - kUnitGaussLegendre.weight[mirror]),
                0.0, 1e-18);
    if (i > 0) {
      EXPECT_GT(kUnitGaussLegendre.node[i], kUnitGaussLegendre.node[i - 1]);
    }
  }
  EXPECT_GT(kUnitGaussLegendre.node[0], 0.0L);
  EXPECT_LT(kUnitGaussLegendre.node[kGaussPoints - 1], 1.0L);
}

}  // namespace
}  // namespace solutions
