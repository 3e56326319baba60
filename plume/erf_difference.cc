#include "plume/erf_difference.h"

#include <cmath>

#include "engine/double_double.h"
#include "engine/exp.h"
#include "engine/scaled_erfc.h"
#if PLUME_ENGINE_VECTOR
#include "engine/vector_kernels.h"
#endif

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
// The series' sum alone: centred_series is 2 (2/sqrt(pi)) e^(-m^2) times it.
double centred_sum(double m, double h) {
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
  return sum;
}

// m^2 = (a + b)^2 / 4 from the exact sum a + b.
engine::DoubleDouble midpoint_square(double a, double b) {
  const engine::DoubleDouble sum = engine::dd::two_sum(a, b);
  const engine::DoubleDouble square = engine::dd::multiply(sum, sum);
  return {0.25 * square.hi, 0.25 * square.lo};
}

void exp_all(const double* in, double* out, int n) {
#if PLUME_ENGINE_VECTOR
  engine::exp_many(in, out, static_cast<std::size_t>(n));
#else
  for (int i = 0; i < n; ++i) out[i] = engine::exp(in[i]);
#endif
}

void scaled_erfc_all(const double* in, double* out, int n) {
#if PLUME_ENGINE_VECTOR
  engine::scaled_erfc_many(0, in, out, static_cast<std::size_t>(n));
#else
  for (int i = 0; i < n; ++i) out[i] = engine::scaled_erfc(0, in[i]);
#endif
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
  if (h <= 0.5 && 2 * m * h <= 1)
    return 2 * kTwoOverSqrtPi * exp_minus(midpoint_square(a, b)) * centred_sum(m, h);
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

void exps(const double* in, double* out, int n) { exp_all(in, out, n); }

void erf_differences(const double* a_in, const double* b_in, int n, double* out) {
  // Each pair's branch as in erf_difference, its exps and scaled erfcs
  // gathered into fixed slots (unused ones at 0) and taken at once.
  enum Branch : unsigned char { kDone, kSeries, kStraddle, kTail, kNear };
  Branch branch[kMaxBatch];
  double sign[kMaxBatch], pa[kMaxBatch], pb[kMaxBatch], lo_a[kMaxBatch], lo_b[kMaxBatch];
  double exp_in[3 * kMaxBatch] = {}, exp_out[3 * kMaxBatch];
  double erfc_in[2 * kMaxBatch] = {}, erfc_out[2 * kMaxBatch];
  for (int i = 0; i < n; ++i) {
    double a = a_in[i], b = b_in[i];
    branch[i] = kDone;
    if (!std::isfinite(a) || !std::isfinite(b) || a == b) {
      out[i] = erf_difference(a, b);
      continue;
    }
    sign[i] = 1;
    if (a < b) {
      const double t = a;
      a = b;
      b = t;
      sign[i] = -1;
    }
    if (a + b < 0) {
      const double t = a;
      a = -b;
      b = -t;
    }
    pa[i] = a;
    pb[i] = b;
    const double m = 0.5 * a + 0.5 * b;
    const double h = 0.5 * a - 0.5 * b;
    double* e = exp_in + 3 * i;
    double* z = erfc_in + 2 * i;
    if (h <= 0.5 && 2 * m * h <= 1) {
      branch[i] = kSeries;
      const engine::DoubleDouble square = midpoint_square(a, b);
      e[0] = -square.hi;
      lo_a[i] = square.lo;
    } else if (b <= 0) {
      branch[i] = kStraddle;
      const engine::DoubleDouble sa = engine::dd::two_product(a, a);
      const engine::DoubleDouble sb = engine::dd::two_product(-b, -b);
      e[0] = -sa.hi;
      e[1] = -sb.hi;
      lo_a[i] = sa.lo;
      lo_b[i] = sb.lo;
      z[0] = a > 6.5 ? 0 : a;
      z[1] = -b > 6.5 ? 0 : -b;
    } else if (2 * m * h > 1) {
      branch[i] = kTail;
      const engine::DoubleDouble sb = engine::dd::two_product(b, b);
      e[0] = -sb.hi;
      lo_b[i] = sb.lo;
      e[1] = -(4 * m * h);
      z[0] = b;
      z[1] = a;
    } else {
      branch[i] = kNear;
      const engine::DoubleDouble sa = engine::dd::two_product(a, a);
      const engine::DoubleDouble sb = engine::dd::two_product(b, b);
      e[0] = -sa.hi;
      e[1] = -sb.hi;
      lo_a[i] = sa.lo;
      lo_b[i] = sb.lo;
      z[0] = a;
      z[1] = b;
    }
  }
  exp_all(exp_in, exp_out, 3 * n);
  scaled_erfc_all(erfc_in, erfc_out, 2 * n);
  for (int i = 0; i < n; ++i) {
    const double* e = exp_out + 3 * i;
    const double* z = erfc_out + 2 * i;
    const double a = pa[i], b = pb[i];
    double value = 0;
    switch (branch[i]) {
      case kDone:
        continue;
      case kSeries: {
        const double m = 0.5 * a + 0.5 * b;
        const double h = 0.5 * a - 0.5 * b;
        value = 2 * kTwoOverSqrtPi * (e[0] * (1 - lo_a[i])) * centred_sum(m, h);
        break;
      }
      case kStraddle: {
        const double upper = a > 6.5 ? 1 : 1 - z[0] * (e[0] * (1 - lo_a[i]));
        const double lower = -b > 6.5 ? 1 : 1 - z[1] * (e[1] * (1 - lo_b[i]));
        value = upper + lower;
        break;
      }
      case kTail: {
        const double spread = 4 * (0.5 * a + 0.5 * b) * (0.5 * a - 0.5 * b);
        const double scale = e[0] * (1 - lo_b[i]);
        value = spread > 42 ? scale * z[0] : scale * (z[0] - e[1] * z[1]);
        break;
      }
      case kNear:
        value = z[1] * (e[1] * (1 - lo_b[i])) - z[0] * (e[0] * (1 - lo_a[i]));
        break;
    }
    out[i] = sign[i] * value;
  }
}

}  // namespace plume
