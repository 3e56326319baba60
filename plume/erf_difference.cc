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
// 1 / ((2j + 2) (2j + 3)), the ratio of h^(2j+3)/(2j+3)! to h^(2j+1)/(2j+1)! over h^2.
constexpr auto kSeriesRatio = [] {
  struct Table {
    double v[40];
  } t{};
  for (int j = 0; j < 40; ++j) t.v[j] = 1.0 / ((2.0 * j + 2) * (2.0 * j + 3));
  return t;
}();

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
    coefficient *= h2 * kSeriesRatio.v[j];
    const double term = coefficient * hermite_low;
    sum += term;
    if (std::fabs(term) <= 1e-17 * std::fabs(sum)) break;
  }
  return sum;
}

// centred_sum for n pairs at once, the same operations element by element
// (an element stops where the single sum would), interleaved so that the
// pairs' recurrences overlap.
void centred_sums(const double* m, const double* h, int n, double* out) {
  double h2[kMaxBatch], coefficient[kMaxBatch], low[kMaxBatch], high[kMaxBatch];
  bool done[kMaxBatch];
  for (int i = 0; i < n; ++i) {
    h2[i] = h[i] * h[i];
    coefficient[i] = h[i];
    low[i] = 1;
    high[i] = 2 * m[i];
    out[i] = coefficient[i];
    done[i] = false;
  }
  int left = n;
  for (int j = 0; j < 40 && left > 0; ++j) {
    const int k = 2 * j + 1;
    for (int i = 0; i < n; ++i) {
      if (done[i]) continue;
      const double h_even = 2 * m[i] * high[i] - 2 * k * low[i];
      const double h_odd = 2 * m[i] * h_even - 2 * (k + 1) * high[i];
      low[i] = h_even;
      high[i] = h_odd;
      coefficient[i] *= h2[i] * kSeriesRatio.v[j];
      const double term = coefficient[i] * low[i];
      out[i] += term;
      if (std::fabs(term) <= 1e-17 * std::fabs(out[i])) {
        done[i] = true;
        --left;
      }
    }
  }
}

// m^2 = (a + b)^2 / 4 from the exact sum a + b.
engine::DoubleDouble midpoint_square(double a, double b) {
  const engine::DoubleDouble sum = engine::dd::two_sum(a, b);
  const engine::DoubleDouble square = engine::dd::multiply(sum, sum);
  return {0.25 * square.hi, 0.25 * square.lo};
}

// With the vector kernels, n is rounded up to whole vectors of 8 (the
// callers' arrays have room and zeros there), which keeps the remainder off
// the scalar path: the same bits either way.
constexpr int kLanes = 8;
#if PLUME_ENGINE_VECTOR
int padded(int n) { return (n + kLanes - 1) / kLanes * kLanes; }
#endif

void exp_all(const double* in, double* out, int n) {
#if PLUME_ENGINE_VECTOR
  engine::exp_many(in, out, static_cast<std::size_t>(padded(n)));
#else
  for (int i = 0; i < n; ++i) out[i] = engine::exp(in[i]);
#endif
}

void scaled_erfc_all(const double* in, double* out, int n) {
#if PLUME_ENGINE_VECTOR
  engine::scaled_erfc_many(0, in, out, static_cast<std::size_t>(padded(n)));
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

void exps(const double* in, double* out, int n) {
#if PLUME_ENGINE_VECTOR
  engine::exp_many(in, out, static_cast<std::size_t>(n));
#else
  for (int i = 0; i < n; ++i) out[i] = engine::exp(in[i]);
#endif
}

void erf_differences(const double* a_in, const double* b_in, int n, double* out) {
  // Each pair's branch as in erf_difference; the exps and scaled erfcs it
  // needs are gathered into dense lists (slot -1: not needed; a pair
  // symmetric about 0 takes its one erfc twice) and taken at once.
  enum Branch : unsigned char { kDone, kSeries, kStraddle, kTail, kNear };
  struct Pair {
    Branch branch;
    double sign, a, b, lo_a, lo_b;
    int e0, e1, z0, z1;  // slots of the exps and scaled erfcs
  };
  Pair pairs[kMaxBatch];
  double exp_in[2 * kMaxBatch + kLanes] = {}, exp_out[2 * kMaxBatch + kLanes];
  double erfc_in[2 * kMaxBatch + kLanes] = {}, erfc_out[2 * kMaxBatch + kLanes];
  int exps_used = 0, erfcs_used = 0;
  const auto add_exp = [&](double v) {
    exp_in[exps_used] = v;
    return exps_used++;
  };
  const auto add_erfc = [&](double v) {
    erfc_in[erfcs_used] = v;
    return erfcs_used++;
  };
  for (int i = 0; i < n; ++i) {
    Pair& p = pairs[i];
    double a = a_in[i], b = b_in[i];
    p.branch = kDone;
    if (!std::isfinite(a) || !std::isfinite(b) || a == b) {
      out[i] = erf_difference(a, b);
      continue;
    }
    p.sign = 1;
    if (a < b) {
      const double t = a;
      a = b;
      b = t;
      p.sign = -1;
    }
    if (a + b < 0) {
      const double t = a;
      a = -b;
      b = -t;
    }
    p.a = a;
    p.b = b;
    p.e0 = p.e1 = p.z0 = p.z1 = -1;
    const double m = 0.5 * a + 0.5 * b;
    const double h = 0.5 * a - 0.5 * b;
    if (h <= 0.5 && 2 * m * h <= 1) {
      p.branch = kSeries;
      const engine::DoubleDouble square = midpoint_square(a, b);
      p.e0 = add_exp(-square.hi);
      p.lo_a = square.lo;
    } else if (b <= 0) {
      p.branch = kStraddle;
      if (a <= 6.5) {
        const engine::DoubleDouble sa = engine::dd::two_product(a, a);
        p.e0 = add_exp(-sa.hi);
        p.lo_a = sa.lo;
        p.z0 = add_erfc(a);
      }
      if (-b <= 6.5 && -b != a) {
        const engine::DoubleDouble sb = engine::dd::two_product(-b, -b);
        p.e1 = add_exp(-sb.hi);
        p.lo_b = sb.lo;
        p.z1 = add_erfc(-b);
      }
    } else if (2 * m * h > 1) {
      p.branch = kTail;
      const engine::DoubleDouble sb = engine::dd::two_product(b, b);
      p.e0 = add_exp(-sb.hi);
      p.lo_b = sb.lo;
      p.z0 = add_erfc(b);
      if (4 * m * h <= 42) {
        p.e1 = add_exp(-(4 * m * h));
        p.z1 = add_erfc(a);
      }
    } else {
      p.branch = kNear;
      const engine::DoubleDouble sa = engine::dd::two_product(a, a);
      const engine::DoubleDouble sb = engine::dd::two_product(b, b);
      p.e0 = add_exp(-sa.hi);
      p.e1 = add_exp(-sb.hi);
      p.lo_a = sa.lo;
      p.lo_b = sb.lo;
      p.z0 = add_erfc(a);
      p.z1 = add_erfc(b);
    }
  }
  exp_all(exp_in, exp_out, exps_used);
  scaled_erfc_all(erfc_in, erfc_out, erfcs_used);
  double series_m[kMaxBatch], series_h[kMaxBatch], series_sum[kMaxBatch];
  int series_slot[kMaxBatch], series_used = 0;
  for (int i = 0; i < n; ++i) {
    if (pairs[i].branch != kSeries) continue;
    series_m[series_used] = 0.5 * pairs[i].a + 0.5 * pairs[i].b;
    series_h[series_used] = 0.5 * pairs[i].a - 0.5 * pairs[i].b;
    series_slot[i] = series_used++;
  }
  centred_sums(series_m, series_h, series_used, series_sum);
  for (int i = 0; i < n; ++i) {
    const Pair& p = pairs[i];
    const double a = p.a, b = p.b;
    double value = 0;
    switch (p.branch) {
      case kDone:
        continue;
      case kSeries:
        value = 2 * kTwoOverSqrtPi * (exp_out[p.e0] * (1 - p.lo_a)) * series_sum[series_slot[i]];
        break;
      case kStraddle: {
        const double upper = a > 6.5 ? 1 : 1 - erfc_out[p.z0] * (exp_out[p.e0] * (1 - p.lo_a));
        double lower;
        if (-b > 6.5)
          lower = 1;
        else if (-b == a)
          lower = upper;
        else
          lower = 1 - erfc_out[p.z1] * (exp_out[p.e1] * (1 - p.lo_b));
        value = upper + lower;
        break;
      }
      case kTail: {
        const double scale = exp_out[p.e0] * (1 - p.lo_b);
        value = p.z1 < 0 ? scale * erfc_out[p.z0]
                         : scale * (erfc_out[p.z0] - exp_out[p.e1] * erfc_out[p.z1]);
        break;
      }
      case kNear:
        value = erfc_out[p.z1] * (exp_out[p.e1] * (1 - p.lo_b)) -
                erfc_out[p.z0] * (exp_out[p.e0] * (1 - p.lo_a));
        break;
    }
    out[i] = p.sign * value;
  }
}

}  // namespace plume
