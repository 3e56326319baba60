#include "column/bessel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>

namespace column {
namespace {

// Against mpmath (the "i0" and "i1" lines of nonequilibrium_reference.txt),
// on both sides of the switch from the power series to the asymptotic one.
TEST(ScaledBessel, MatchesMpmath) {
  std::ifstream in(COLUMN_REFERENCE_DIR "/nonequilibrium_reference.txt");
  ASSERT_TRUE(in) << "the reference table is missing";
  std::string line;
  int count = 0;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string tag;
    double x = 0.0;
    double expected = 0.0;
    if (!(fields >> tag) || (tag != "i0" && tag != "i1")) continue;
    ASSERT_TRUE(fields >> x >> expected) << line;
    const double got = tag == "i0" ? scaled_i0(x) : scaled_i1_ratio(x);
    EXPECT_NEAR(got, expected, 8 * std::numeric_limits<double>::epsilon() * expected) << line;
    ++count;
  }
  EXPECT_GE(count, 16);
}

TEST(ScaledBessel, EndsAndDomain) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (double (*f)(double) : {scaled_i0, scaled_i1_ratio}) {
    EXPECT_EQ(f(0.0), 1.0);
    EXPECT_EQ(f(inf), 0.0);
    EXPECT_TRUE(std::isnan(f(-1.0)));
    EXPECT_TRUE(std::isnan(f(nan)));
  }
  // Large x: sqrt(2/pi) x^(-3/2) (1 - 3/(8x)) to O(x^-2).
  const double x = 1e6;
  EXPECT_NEAR(scaled_i1_ratio(x) / (std::sqrt(2.0 / M_PI) * std::pow(x, -1.5)), 1.0 - 3.0 / (8 * x),
              1e-12);
}

}  // namespace
}  // namespace column
