#include "column/bessel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>

namespace column {
namespace {

// Against mpmath (the "i1" lines of nonequilibrium_reference.txt), on both
// sides of the switch from the power series to the asymptotic one.
TEST(ScaledI1Ratio, MatchesMpmath) {
  std::ifstream in(COLUMN_REFERENCE_DIR "/nonequilibrium_reference.txt");
  ASSERT_TRUE(in) << "the reference table is missing";
  std::string line;
  int count = 0;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string tag;
    double x = 0.0;
    double expected = 0.0;
    if (!(fields >> tag) || tag != "i1") continue;
    ASSERT_TRUE(fields >> x >> expected) << line;
    EXPECT_NEAR(scaled_i1_ratio(x), expected, 8 * std::numeric_limits<double>::epsilon() * expected)
        << "x = " << x;
    ++count;
  }
  EXPECT_GE(count, 8);
}

TEST(ScaledI1Ratio, EndsAndDomain) {
  EXPECT_EQ(scaled_i1_ratio(0.0), 1.0);
  EXPECT_EQ(scaled_i1_ratio(std::numeric_limits<double>::infinity()), 0.0);
  EXPECT_TRUE(std::isnan(scaled_i1_ratio(-1.0)));
  EXPECT_TRUE(std::isnan(scaled_i1_ratio(std::numeric_limits<double>::quiet_NaN())));
  // Large x: sqrt(2/pi) x^(-3/2) (1 - 3/(8x)) to O(x^-2).
  const double x = 1e6;
  EXPECT_NEAR(scaled_i1_ratio(x) / (std::sqrt(2.0 / M_PI) * std::pow(x, -1.5)), 1.0 - 3.0 / (8 * x),
              1e-12);
}

}  // namespace
}  // namespace column
