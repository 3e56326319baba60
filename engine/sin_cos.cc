#include "engine/sin_cos.h"

#include <cstdint>
#include <limits>

namespace engine {
namespace {

constexpr double kTwoOverPi = 0x1.45f306dc9c883p-1;
// pi/2 = kPio2a + kPio2b + kPio2c; the first two have 33 significant bits,
// so their products with k (|k| < 2^20) are exact.
constexpr double kPio2a = 0x1.921fb54400000p+0;
constexpr double kPio2b = 0x1.0b4611a600000p-34;
constexpr double kPio2c = 0x1.3198a2e037073p-69;
// Adding and subtracting 1.5 * 2^52 rounds to the nearest integer.
constexpr double kRoundShift = 0x1.8p52;

struct Reduced {
  double hi, lo;  // x - k pi/2 = hi + lo, |lo| below half an ulp of hi
  std::int64_t quadrant;  // k mod 4
};

Reduced reduce(double x) {
  const double kd = (x * kTwoOverPi + kRoundShift) - kRoundShift;
  const double a = x - kd * kPio2a;  // exact: the product is exact and near x
  const double b = kd * kPio2b;      // exact
  // a - b as a sum of two doubles (Knuth's two-sum), then the third part.
  const double r = a - b;
  const double bv = a - r;
  const double err = (a - (r + bv)) + (bv - b);
  const double tail = err - kd * kPio2c;
  const double hi = r + tail;
  const double lo = (r - hi) + tail;
  return {hi, lo, static_cast<std::int64_t>(kd) & 3};
}

// sin(hi + lo) for |hi| <= pi/4 + a little, |lo| tiny.
double sin_kernel(double hi, double lo) {
  const double z = hi * hi;
  // sin r = r + r^3 S(r^2), S = -1/3! + z/5! - ... - z^8/19!.
  double p = -1.0 / 121645100408832000.0;
  p = 1.0 / 355687428096000.0 + z * p;
  p = -1.0 / 1307674368000.0 + z * p;
  p = 1.0 / 6227020800.0 + z * p;
  p = -1.0 / 39916800.0 + z * p;
  p = 1.0 / 362880.0 + z * p;
  p = -1.0 / 5040.0 + z * p;
  p = 1.0 / 120.0 + z * p;
  p = -1.0 / 6.0 + z * p;
  // The tail lo enters through the derivative cos r = 1 - r^2/2.
  return hi + (hi * z * p + lo * (1.0 - 0.5 * z));
}

// cos(hi + lo) for |hi| <= pi/4 + a little, |lo| tiny.
double cos_kernel(double hi, double lo) {
  const double z = hi * hi;
  // cos r = 1 - r^2/2 + r^4 C(r^2), C = 1/4! - z/6! + ... - z^7/18!.
  double p = -1.0 / 6402373705728000.0;
  p = 1.0 / 20922789888000.0 + z * p;
  p = -1.0 / 87178291200.0 + z * p;
  p = 1.0 / 479001600.0 + z * p;
  p = -1.0 / 3628800.0 + z * p;
  p = 1.0 / 40320.0 + z * p;
  p = -1.0 / 720.0 + z * p;
  p = 1.0 / 24.0 + z * p;
  // 1 - r^2/2 loses up to two bits near r = pi/4: the rounding of 1 - hz is
  // recovered exactly and added back with the small terms (and the tail lo
  // through the derivative -sin r = -r).
  const double hz = 0.5 * z;
  const double w = 1.0 - hz;
  return w + (((1.0 - w) - hz) + (z * z * p - hi * lo));
}

}  // namespace

double sin(double x) {
  if (!(x > -kSinCosLimit && x < kSinCosLimit)) return std::numeric_limits<double>::quiet_NaN();
  if (x > -0x1p-27 && x < 0x1p-27) return x;  // x^3/6 is below half an ulp of x
  const Reduced r = reduce(x);
  switch (r.quadrant) {
    case 0: return sin_kernel(r.hi, r.lo);
    case 1: return cos_kernel(r.hi, r.lo);
    case 2: return -sin_kernel(r.hi, r.lo);
    default: return -cos_kernel(r.hi, r.lo);
  }
}

double cos(double x) {
  if (!(x > -kSinCosLimit && x < kSinCosLimit)) return std::numeric_limits<double>::quiet_NaN();
  if (x > -0x1p-27 && x < 0x1p-27) return 1.0;  // x^2/2 is below half an ulp of 1
  const Reduced r = reduce(x);
  switch (r.quadrant) {
    case 0: return cos_kernel(r.hi, r.lo);
    case 1: return -sin_kernel(r.hi, r.lo);
    case 2: return -cos_kernel(r.hi, r.lo);
    default: return sin_kernel(r.hi, r.lo);
  }
}

}  // namespace engine
