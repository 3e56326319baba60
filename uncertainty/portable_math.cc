#include "uncertainty/portable_math.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "engine/double_double.h"
#include "engine/exp.h"
#include "engine/scaled_erfc.h"

namespace uncertainty {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// ln 2 = kLn2Hi + kLn2Lo; kLn2Hi has 32 trailing zero bits, so k * kLn2Hi is
// exact for every exponent k of a double.
constexpr double kLn2Hi = 6.93147180369123816490e-01;
constexpr double kLn2Lo = 1.90821492927058770002e-10;

// The representation's bits (memcpy rather than std::bit_cast, which not
// every C++ library has).
std::uint64_t bits_of(double x) {
  std::uint64_t b;
  std::memcpy(&b, &x, sizeof b);
  return b;
}

double from_bits(std::uint64_t b) {
  double x;
  std::memcpy(&x, &b, sizeof x);
  return x;
}

}  // namespace

double log(double x) {
  if (std::isnan(x) || x < 0.0) return kNaN;
  if (x == 0.0) return -kInf;
  if (x == kInf) return kInf;
  std::uint64_t bits = bits_of(x);
  int k = static_cast<int>((bits >> 52) & 0x7ff);
  if (k == 0) {  // subnormal: scale into the normal range exactly
    bits = bits_of(x * 0x1p54);
    k = static_cast<int>((bits >> 52) & 0x7ff) - 54;
  }
  k -= 1023;
  // m in [1, 2), then halved above sqrt(2) (exactly).
  double m = from_bits((bits & 0x000fffffffffffffULL) | 0x3ff0000000000000ULL);
  if (m > 1.4142135623730951) {
    m *= 0.5;
    ++k;
  }
  const double f = m - 1.0;  // exact (Sterbenz)
  const double s = f / (2.0 + f);
  const double t = s * s;
  // 1 + t/3 + t^2/5 + ... + t^11/23 by Horner's rule.
  constexpr double c[] = {1.0 / 3, 1.0 / 5, 1.0 / 7, 1.0 / 9, 1.0 / 11, 1.0 / 13,
                          1.0 / 15, 1.0 / 17, 1.0 / 19, 1.0 / 21, 1.0 / 23};
  double p = c[10];
  for (int i = 9; i >= 0; --i) p = c[i] + t * p;
  // ln m = 2s + 2s t p = f - (f - 2s) + ..., written as f - s f + s t p' to
  // keep the leading term exact: 2s = f - s f exactly in real arithmetic.
  const double hf = s * f;  // f - 2s = s f
  const double log_m = (f - hf) + 2.0 * s * t * p;
  const double kd = static_cast<double>(k);
  return kd * kLn2Hi + (kd * kLn2Lo + log_m);
}

double normal_cdf(double z) {
  if (std::isnan(z)) return kNaN;
  if (z > 0.0) return 1.0 - normal_cdf(-z);
  if (z < -40.0) return 0.0;
  // w = -z / sqrt 2 >= 0; exp(-w^2) with w^2 = z^2 / 2 = hi + lo.
  const engine::DoubleDouble square = engine::dd::two_product(z, z);
  const double hi = 0.5 * square.hi;
  const double lo = 0.5 * square.lo;
  const double w = -z * 0.70710678118654752440;
  return 0.5 * engine::erfcx(w) * (engine::exp(-hi) * (1.0 - lo));
}

double normal_quantile(double p) {
  if (std::isnan(p) || p < 0.0 || p > 1.0) return kNaN;
  if (p == 0.0) return -kInf;
  if (p == 1.0) return kInf;
  const double q = p - 0.5;
  if (std::fabs(q) <= 0.425) {
    const double r = 0.180625 - q * q;
    return q *
           (((((((2.5090809287301226727e+3 * r + 3.3430575583588128105e+4) * r +
                 6.7265770927008700853e+4) * r + 4.5921953931549871457e+4) * r +
               1.3731693765509461125e+4) * r + 1.9715909503065514427e+3) * r +
             1.3314166789178437745e+2) * r + 3.3871328727963666080e+0) /
           (((((((5.2264952788528545610e+3 * r + 2.8729085735721942674e+4) * r +
                 3.9307895800092710610e+4) * r + 2.1213794301586595867e+4) * r +
               5.3941960214247511077e+3) * r + 6.8718700749205790830e+2) * r +
             4.2313330701600911252e+1) * r + 1.0);
  }
  double r = q < 0.0 ? p : 1.0 - p;
  r = std::sqrt(-log(r));
  double z;
  if (r <= 5.0) {
    r -= 1.6;
    z = (((((((7.74545014278341407640e-4 * r + 2.27238449892691845833e-2) * r +
              2.41780725177450611770e-1) * r + 1.27045825245236838258e+0) * r +
            3.64784832476320460504e+0) * r + 5.76949722146069140550e+0) * r +
          4.63033784615654529590e+0) * r + 1.42343711074968357734e+0) /
        (((((((1.05075007164441684324e-9 * r + 5.47593808499534494600e-4) * r +
              1.51986665636164571966e-2) * r + 1.48103976427480074590e-1) * r +
            6.89767334985100004550e-1) * r + 1.67638483018380384940e+0) * r +
          2.05319162663775882187e+0) * r + 1.0);
  } else {
    r -= 5.0;
    z = (((((((2.01033439929228813265e-7 * r + 2.71155556874348757815e-5) * r +
              1.24266094738807843860e-3) * r + 2.65321895265761230930e-2) * r +
            2.96560571828504891230e-1) * r + 1.78482653991729133580e+0) * r +
          5.46378491116411436990e+0) * r + 6.65790464350110377720e+0) /
        (((((((2.04426310338993978564e-15 * r + 1.42151175831644588870e-7) * r +
              1.84631831751005468180e-5) * r + 7.86869131145613259100e-4) * r +
            1.48753612908506148525e-2) * r + 1.36929880922735805310e-1) * r +
          5.99832206555887937690e-1) * r + 1.0);
  }
  return q < 0.0 ? -z : z;
}

}  // namespace uncertainty
