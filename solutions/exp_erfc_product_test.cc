#include "solutions/exp_erfc_product.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <iterator>

#include "records/float_check.h"
#include "solutions/solution_cases.h"

namespace solutions {
namespace {

struct Case {
  double A;
  double B;
  double expected;
};

constexpr Case kReference[] = {
#include "solutions/exp_erfc_product_reference.inc"
};

double product(double A, double B) {
  double result;
  exp_erfc_product(A, B, result);
  return result;
}

// Distance in units of the last place of `expected`.
double units_apart(double value, double expected) {
  const double unit = std::nextafter(std::fabs(expected), INFINITY) - std::fabs(expected);
  return std::fabs(value - expected) / unit;
}

TEST(ExpErfcProduct, MatchesHighPrecisionValuesToAFewUnitsInTheLastPlace) {
  for (const Case& c : kReference) {
    EXPECT_LE(units_apart(product(c.A, c.B), c.expected), 3.0)
        << "A = " << c.A << ", B = " << c.B << ": " << product(c.A, c.B) << " against "
        << c.expected;
  }
}

// Every range on both sides of its bounds, both signs of B and B = 0, to the
// last bit of the defined arithmetic: a moved bound or a changed coefficient
// shows here even where it stays within a few units in the last place.
TEST(ExpErfcProduct, ReproducesTheDefinedArithmeticBitForBit) {
  int rows = 0;
  for (const auto& row : cases::kBitExactRows) {
    if (row.routine != 0) continue;
    ++rows;
    const double got = product(row.in[0], row.in[1]);
    EXPECT_TRUE(cases::reproduces(row, got))
        << row.label << std::hexfloat << ": A = " << row.in[0] << ", B = " << row.in[1] << ": "
        << got << " against " << row.expected;
  }
  EXPECT_GT(rows, 500);
}

// The middle range over exponents of every size, where A - X^2 is taken as
// one exponential: exp(A) and exp(-X^2) apart would round twice and move the
// result by a unit now and then, mostly where |A| is large (a few rows in a
// hundred of this table, weighted to such A).
constexpr cases::BitExactRow kMiddleRangeRows[] = {
#include "solutions/exp_erfc_product_middle_range.inc"
};

TEST(ExpErfcProduct, MiddleRangeTakesOneExponentialOfTheCombinedExponent) {
  int differing = 0;
  for (const auto& row : kMiddleRangeRows) {
    const double got = product(row.in[0], row.in[1]);
    if (cases::reproduces(row, got)) continue;
    if (++differing <= 10) {
      ADD_FAILURE() << row.label << std::hexfloat << ": A = " << row.in[0] << ", B = "
                    << row.in[1] << ": " << got << " against " << row.expected;
    }
  }
  EXPECT_EQ(differing, 0) << "of " << std::size(kMiddleRangeRows) << " rows";
}

TEST(ExpErfcProduct, ZeroBGivesTheExponentialAsItIs) {
  for (double A : {0.0, 1.0, -3.5, 700.0, 709.75}) {
    const double exponential = static_cast<double>(std::exp(static_cast<long double>(A)));
    EXPECT_EQ(product(A, 0.0), exponential) << A;
    EXPECT_EQ(product(A, -0.0), exponential) << A;
  }
  EXPECT_EQ(product(0.0, 0.0), 1.0);
}

// The child process runs with the traps armed, as a run does, and exits 0
// only if every product is the expected one.
TEST(ExpErfcProduct, ExtremeArgumentsWithRepresentableProductsRaiseNothing) {
  EXPECT_EXIT(
      {
        records::install_fault_handlers();
        const bool ok = product(0.0, 30.0) == 0.0 && product(0.0, -30.0) == 2.0 &&
                        std::isfinite(product(710.0, 0.3)) && product(800.0, 30.0) > 0.0 &&
                        product(-800.0, 0.1) == 0.0 && product(-800.0, -40.0) == 0.0 &&
                        product(1e4, 100.0) > 0.0;
        std::_Exit(ok ? 0 : 3);
      },
      ::testing::ExitedWithCode(0), "");
}

struct Fault {
  double A;
  double B;
  int status;
  const char* message;
};

constexpr const char* kOverflow = "run-time error M6104: MATH\r\n- floating-point error: overflow\r\n";
constexpr const char* kExpOverflow = "run-time error M6203: MATH\r\n- exp: OVERFLOW error\r\n";

// Only a stored value beyond the double range overflows; an exponential's
// argument beyond the extended range is the exponential's own failure.
constexpr Fault kFaults[] = {
    {710.0, 0.1, 132, kOverflow},       // range 1: the product itself
    {800.0, -30.0, 132, kOverflow},     // reflection: about 2 exp(800)
    {709.5, -1.0, 132, kOverflow},      // reflection just beyond the range
    {2e4, 100.0, 132, kOverflow},       // exp(1e4) held extended, product too large
    {12000.0, 0.0, 1, kExpOverflow},    // exp(A) alone
    {12000.0, 0.3, 1, kExpOverflow},    // range 1
    {3e4, 100.0, 1, kExpOverflow},      // A - X^2 beyond the extended range
    {11400.0, -110.0, 1, kExpOverflow}, // the reflection's exp(A)
    // The middle range: exp(A) alone would leave the extended range, but
    // exp(A - X^2) does not; the product is beyond the double range.
    {11360.0, 3.0, 132, kOverflow},
    {11370.5, -3.9, 132, kOverflow},
};

TEST(ExpErfcProduct, ValuesBeyondTheRangesEndTheRunWithTheirReport) {
  for (const Fault& f : kFaults) {
    EXPECT_EXIT(
        {
          records::install_fault_handlers();
          product(f.A, f.B);
        },
        ::testing::ExitedWithCode(f.status), f.message)
        << "A = " << f.A << ", B = " << f.B;
  }
}

}  // namespace
}  // namespace solutions
