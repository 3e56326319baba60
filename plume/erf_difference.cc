#include "plume/erf_difference.h"

#include <cmath>

#include "engine/double_double.h"
#include "engine/exp.h"
#include "engine/scaled_erfc.h"

namespace plume {

namespace {

// exp(-w) for w = hi + lo, with lo far below hi's last place: the exponent's
// rounding would otherwise cost |w| units of eps.
double exp_minus(engine::DoubleDouble w) { return engine::exp(-w.hi) * (1 - w.lo); }

double exp_minus_square(double z) { return exp_minus(engine::dd::two_product(z, z)); }

constexpr double kTwoOverSqrtPi = 1.1283791670955126;

// erf(m + h) - erf(m - h) for 0 < h <= 1/2 and 0 <= 2 m h <= 1 by the Taylor
// series about m: (4/sqrt(pi)) e^(-m^2) sum_j h^(2j+1)/(2j+1)! H_2j(m), H the
// Hermite polynomials. The terms fall at least like 1/(2j+1)! once 2 m h <= 1,
// and for large m they are all of one sign.
double centred_series(double m, double h, engine::DoubleDouble m_square) {
  const double h2 = h * h;
  double coefficient = h;       // h^(2j+1) / (2j+1)!
  double hermite_low = 1;       // H_(2j)
  double hermite_high = 2 * m;  // H_(2j+1)
  double sum = coefficient;
  for (int j = 0; j < 40; ++j) {
    const int n = 2 * j + 1;  // next: H_(2j+2) and H_(2j+3)
    const double h_even = 2 * m * hermite_high - 2 * n * hermite_low;
    const double h_odd = 2 * m * h_even - 2 * (n + 1) * hermite_high;
    hermite_low = h_even;
    hermite_high = h_odd;
    coefficient *= h2 / ((n + 1) * (n + 2));
    const double term = coefficient * hermite_low;
    sum += term;
    if (std::fabs(term) <= 1e-17 * std::fabs(sum)) break;
  }
  return 2 * kTwoOverSqrtPi * exp_minus(m_square) * sum;
}

}  // namespace

double erfc(double z) {
  if (std::isnan(z)) return z;
  if (z >= 0) return engine::scaled_erfc(0, z) * exp_minus_square(z);
  return 2 - engine::scaled_erfc(0, -z) * exp_minus_square(z);
}

double erf_difference(double a, double b) {
  if (std::isnan(a) || std::isnan(b)) return a + b;
  if (a == b) return 0;
  if (a < b) return -erf_difference(b, a);
  // Now a > b; reflect so that the interval leans to the positive side.
  if (a + b < 0 || (std::isinf(b) && std::isinf(a))) {
    if (std::isinf(b) && std::isinf(a)) return 2;
    const double t = a;
    a = -b;
    b = -t;
  }
  if (std::isinf(a)) return erfc(b);
  const double m = 0.5 * a + 0.5 * b;
  const double h = 0.5 * a - 0.5 * b;
  if (h <= 0.5 && 2 * m * h <= 1) {
    // m^2 = (a + b)^2 / 4 from the exact sum a + b.
    const engine::DoubleDouble sum = engine::dd::two_sum(a, b);
    const engine::DoubleDouble square = engine::dd::multiply(sum, sum);
    return centred_series(m, h, {0.25 * square.hi, 0.25 * square.lo});
  }
  if (b <= 0) {
    // erf(a) + erf(-b), at least erf(1/2); erfc beyond 6.5 is below 1e-19.
    const double upper = a > 6.5 ? 1 : 1 - erfc(a);
    const double lower = -b > 6.5 ? 1 : 1 - erfc(-b);
    return upper + lower;
  }
  if (2 * m * h > 1) {
    // erfc(b) - erfc(a) = e^(-b^2) (erfcx(b) - e^(b^2 - a^2) erfcx(a)), the
    // second term at most e^(-1) of the first, and left out below e^(-42).
    const double spread = 4 * m * h;
    const double first = engine::scaled_erfc(0, b);
    if (spread > 42) return exp_minus_square(b) * first;
    return exp_minus_square(b) * (first - engine::exp(-spread) * engine::scaled_erfc(0, a));
  }
  return erfc(b) - erfc(a);  // m < 1 and a - b > 1: no cancellation to speak of
}

}  // namespace plume
