// e^a in the 80-bit extended format, correctly rounded except in near-ties
// (within 0.51 units in the last place of the extended format).
//
// The library's expl is both slower and less accurate (over a unit in the
// last place in places); every exponential of a run goes through this one.
//
// a = (256 k + j) ln2/256 + r with |r| <= ln2/512, e^a = 2^k 2^(j/256) e^r:
// 2^(j/256) comes from a table as a high and a low part, e^r - 1 from a short
// polynomial, and the scaling by 2^k is exact, also where the result becomes
// subnormal (rounded once, at the subnormal grid) or 0.
//
// Nothing is raised beyond underflow and inexact: a NaN gives a NaN (without
// invalid), -inf and very negative arguments give 0, and an argument above
// the logarithm of the largest extended value gives +inf without the
// overflow flag; callers that must report that overflow check the argument
// first.
//
// The common case is inline: a long double argument of an out-of-line call
// travels through memory, and an 80-bit store and reload costs about as
// much as a third of the routine on some processors.
#ifndef SOLUTIONS_EXTENDED_EXP_H_
#define SOLUTIONS_EXTENDED_EXP_H_

#include <bit>
#include <cstdint>
#include <limits>

namespace solutions {
namespace extended_exp_detail {

// 2^(j/256) = 1 + hi_fraction 2^-63 + lo. The high part is an integer, which
// loads into the extended format exactly and cheaply; an 80-bit load is
// microcoded on some processors. For the same reason the constants are
// doubles wherever that is exact or enough.
struct PowerOfTwo {
  std::int64_t hi_fraction;
  double lo;
};

// kLn2By256Hi, kLn2By256Lo, k256ByLn2 and kPowersOfTwo.
#include "solutions/extended_exp_table.inc"

// Far below ln(2^-16446), about -11399.5, under which e^a rounds to 0; from
// it up the reduction stays exact (|N| < 2^22.1, see the table script).
inline constexpr double kLogZero = -11500.0;
// Just above the logarithm of the largest extended value; the exact bound is
// checked where the results reach the top binade.
inline constexpr double kAboveLogLargest = 11357.0;
// Storing a + 1.5 * 2^52 into a double rounds a to an integer, held in the
// low bits of the significand.
inline constexpr double kShifter = 0x1.8p52;

// e^r - 1 = r + r^2 (1/2 + r/6 + r^2/24 + r^3/120 + r^4/720) for |r| <= ln2/512:
// the first omitted term, r^7/5040, is below 2^-78 of the result, and the
// coefficients' rounding to double below 2^-84.
inline constexpr double kC2 = 0.5;
inline constexpr double kC3 = 1.0 / 6;
inline constexpr double kC4 = 1.0 / 24;
inline constexpr double kC5 = 1.0 / 120;
inline constexpr double kC6 = 1.0 / 720;

// (hi + lo) 2^k for k outside the double's exponent range, from the top of
// the extended range (where `a` decides between the largest values and +inf)
// down to the subnormals and 0.
long double scaled_far(long double hi, long double lo, int k, long double a);

}  // namespace extended_exp_detail

inline long double extended_exp(long double a) {
  namespace d = extended_exp_detail;
  // Relational comparisons would raise invalid for a NaN; equality does not.
  if (a != a) return a;
  if (a > d::kAboveLogLargest) return std::numeric_limits<long double>::infinity();
  if (a < d::kLogZero) return 0.0L;

  // N = a 256/ln2 rounded to an integer (the nearest one but for a rounding
  // far below the reach of the polynomial), k = floor(N / 256), j = N mod 256.
  const double shifted = static_cast<double>(a * d::k256ByLn2 + d::kShifter);
  const std::int64_t N =
      std::bit_cast<std::int64_t>(shifted) - std::bit_cast<std::int64_t>(d::kShifter);
  const long double n = static_cast<long double>(shifted) - d::kShifter;
  const int k = static_cast<int>(N >> 8);
  const d::PowerOfTwo& T = d::kPowersOfTwo[N & 255];

  // n kLn2By256Hi is exact (23 + 40 bits) and so is the subtraction.
  const long double r = (a - n * d::kLn2By256Hi) - n * d::kLn2By256Lo;
  const long double r2 = r * r;
  const long double poly =
      (d::kC2 + r * d::kC3) + r2 * ((d::kC4 + r * d::kC5) + r2 * d::kC6);
  const long double q = r + r2 * poly;  // e^r - 1

  // 2^(j/256) e^r = hi + (hi q + lo (1 + q)), the small terms first.
  const long double hi = 1.0L + static_cast<long double>(T.hi_fraction) * 0x1p-63L;
  const long double lo = hi * q + T.lo * (1.0L + q);
  if (k < -1022 || k > 1023) return d::scaled_far(hi, lo, k, a);
  return (hi + lo) * std::bit_cast<double>(static_cast<std::uint64_t>(k + 1023) << 52);
}

}  // namespace solutions

#endif  // SOLUTIONS_EXTENDED_EXP_H_
