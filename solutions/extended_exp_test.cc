#include "solutions/extended_exp.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "records/float_check.h"

namespace solutions {
namespace {

struct Reference {
  const char* range;
  long double a;
  long double nearest;  // the extended value nearest to e^a
  long double unit;     // unit in the last place at e^a
  double offset;        // (e^a - nearest) / unit
};

constexpr Reference kReference[] = {
#include "solutions/extended_exp_reference.inc"
};

// The largest extended value whose exponential is finite, and the next one.
constexpr long double kLogLargest = 0xb.17217f7d1cf79abp+10L;
constexpr long double kAboveLogLargest = 0xb.17217f7d1cf79acp+10L;

double units_off(const Reference& r) {
  // y - nearest is a few units at most, so exact; the unit is a power of two.
  return static_cast<double>((extended_exp(r.a) - r.nearest) / r.unit) - r.offset;
}

// Correctly rounded except in near-ties: the error before the last rounding
// must stay below a hundredth of a unit.
TEST(ExtendedExp, WithinAHundredthOfAUnitOfCorrectRoundingInEveryRange) {
  struct Worst {
    std::string range;
    double units;
    long double a;
    int rows;
  };
  std::vector<Worst> worst;
  for (const Reference& r : kReference) {
    const double off = std::fabs(units_off(r));
    EXPECT_LE(off, 0.51) << r.range << ": a = " << std::hexfloat << r.a << " gives "
                         << extended_exp(r.a) << " against " << r.nearest;
    if (worst.empty() || worst.back().range != r.range) worst.push_back({r.range, 0.0, 0.0L, 0});
    ++worst.back().rows;
    if (off > worst.back().units) {
      worst.back().units = off;
      worst.back().a = r.a;
    }
  }
  ASSERT_EQ(worst.size(), 9u);
  for (const Worst& w : worst) {
    std::printf("  largest error, %-32s %.4f units (%d arguments, at a = %La)\n",
                (w.range + ":").c_str(), w.units, w.rows, w.a);
  }
}

TEST(ExtendedExp, ExactValuesAndTheEndsOfTheRange) {
  EXPECT_EQ(extended_exp(0.0L), 1.0L);
  EXPECT_EQ(extended_exp(-0.0L), 1.0L);
  // Below half the smallest subnormal: 0, not a negative zero.
  for (long double a : {-11400.0L, -11500.0L, -11501.0L, -1.0e300L,
                        -std::numeric_limits<long double>::infinity()}) {
    const long double y = extended_exp(a);
    EXPECT_EQ(y, 0.0L) << a;
    EXPECT_FALSE(std::signbit(y)) << a;
  }
  EXPECT_GT(extended_exp(kLogLargest), 0.99L * std::numeric_limits<long double>::max());
  EXPECT_TRUE(std::isinf(extended_exp(kAboveLogLargest)));
  EXPECT_TRUE(std::isinf(extended_exp(std::numeric_limits<long double>::infinity())));
  EXPECT_TRUE(std::isnan(extended_exp(std::numeric_limits<long double>::quiet_NaN())));
}

// A run arms the invalid, divide-by-zero and overflow traps: no argument may
// raise them, the special ones included.
TEST(ExtendedExp, RaisesNeitherInvalidNorOverflowForAnyArgument) {
  const long double arguments[] = {
      std::numeric_limits<long double>::quiet_NaN(),
      -std::numeric_limits<long double>::quiet_NaN(),
      std::numeric_limits<long double>::infinity(),
      -std::numeric_limits<long double>::infinity(),
      kLogLargest,
      kAboveLogLargest,
      1.0e4000L,
      -11355.1L,  // subnormal results
      -11399.5L,
      -11450.0L,
      -11499.9L,
      -1.0e4000L,
      0x1p-16445L,
      -std::numeric_limits<long double>::min(),
  };
  feclearexcept(FE_ALL_EXCEPT);
  for (long double a : arguments) (void)extended_exp(a);
  EXPECT_FALSE(fetestexcept(FE_INVALID | FE_OVERFLOW | FE_DIVBYZERO));
  EXPECT_EXIT(
      {
        records::install_fault_handlers();
        volatile long double sink;
        for (long double a : arguments) sink = extended_exp(a);
        for (long double a = -11500.0L; a < 11356.0L; a += 0.37L) sink = extended_exp(a);
        (void)sink;
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

// Where the library's expl is off by more than its rounding, the double the
// value is stored into can come out one place apart. Count how often over
// the arguments a run meets, and check each such difference is one place.
TEST(ExtendedExp, RoundedToDoubleAgreesWithTheLibraryExpNearlyEverywhere) {
  std::mt19937_64 generator(7);
  std::uniform_real_distribution<double> wide(-745.0, 709.75);
  std::uniform_real_distribution<double> near_zero(-1.0, 1.0);
  constexpr int kArguments = 400000;
  int differing = 0;
  for (int i = 0; i < kArguments; ++i) {
    const long double a = (i % 4 == 0) ? near_zero(generator) : wide(generator);
    const double ours = static_cast<double>(extended_exp(a));
    const double library = static_cast<double>(expl(a));
    if (ours != library) {
      ++differing;
      EXPECT_EQ(ours, std::nextafter(library, ours))
          << std::hexfloat << a << ": " << ours << " against " << library;
    }
  }
  std::printf("  rounded to double, %d of %d exponentials differ from expl's\n", differing,
              kArguments);
  EXPECT_LT(differing, kArguments / 1000);
}

}  // namespace
}  // namespace solutions
