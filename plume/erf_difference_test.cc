#include "plume/erf_difference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <limits>
#include <vector>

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

// The batch gives the single calls' bits in every branch: the series, the
// straddling sum, the tails, the near-equal erfcs, reflections, swaps and
// the non-finite pairs.
TEST(ErfDifference, BatchGivesTheSameBits) {
  const double inf = std::numeric_limits<double>::infinity();
  std::vector<double> a, b;
  // Symmetric pairs (u, -u) among them: the batch takes their one erfc twice.
  const double values[] = {-30, -6.6, -3, -1, -0.4, -1e-3, 0,  2e-4, 0.3, 0.4,
                           0.7, 1,    1.1, 2.5, 3,    6.4,  6.6, 9,   27,  30};
  for (double u : values)
    for (double v : values) {
      a.push_back(u);
      b.push_back(v);
    }
  for (double u : {inf, -inf, std::nan("")}) {
    a.push_back(u);
    b.push_back(1);
    a.push_back(2);
    b.push_back(u);
  }
  for (std::size_t begin = 0; begin < a.size(); begin += kMaxBatch) {
    const int n = static_cast<int>(std::min<std::size_t>(kMaxBatch, a.size() - begin));
    double out[kMaxBatch];
    erf_differences(a.data() + begin, b.data() + begin, n, out);
    for (int i = 0; i < n; ++i) {
      const double single = erf_difference(a[begin + i], b[begin + i]);
      if (std::isnan(single)) {
        EXPECT_TRUE(std::isnan(out[i]));
      } else {
        EXPECT_EQ(out[i], single) << a[begin + i] << " " << b[begin + i];
      }
    }
  }
}

}  // namespace
}  // namespace plume
