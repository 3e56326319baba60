#include "column/bessel.h"

#include <cmath>
#include <limits>
#include <numbers>

#include "engine/exp.h"

namespace column {
namespace {

// Below this the power series (all terms positive, so a few roundings of
// relative error) times exp(-x); above it the asymptotic series, whose
// smallest term, near k = 2x, is about exp(-2x) < 1e-21 of the sum.
constexpr double kSeriesLimit = 25.0;

}  // namespace

double scaled_i1_ratio(double x) {
  if (!(x >= 0.0)) return std::numeric_limits<double>::quiet_NaN();
  if (x == std::numeric_limits<double>::infinity()) return 0.0;
  if (x <= kSeriesLimit) {
    // 2 I1(x) / x = sum_k (x^2/4)^k / (k! (k+1)!).
    const double q = 0.25 * x * x;
    double term = 1.0;
    double sum = 1.0;
    for (int k = 0; k < 200; ++k) {
      term *= q / ((k + 1.0) * (k + 2.0));
      sum += term;
      if (term < 1e-18 * sum) break;
    }
    return sum * engine::exp(-x);
  }
  // exp(-x) I1(x) ~ (2 pi x)^(-1/2) sum_k t_k, t_k = t_(k-1) ((2k-1)^2 - 4) / (8 k x).
  double term = 1.0;
  double sum = 1.0;
  for (int k = 1; k < 200; ++k) {
    const double m = 2.0 * k - 1.0;
    const double next = term * (m * m - 4.0) / (8.0 * k * x);
    if (std::fabs(next) >= std::fabs(term)) break;  // the series has begun to diverge
    term = next;
    sum += term;
    if (std::fabs(term) < 1e-18 * std::fabs(sum)) break;
  }
  return 2.0 * sum / (x * std::sqrt(2.0 * std::numbers::pi * x));
}

double scaled_i0(double x) {
  if (!(x >= 0.0)) return std::numeric_limits<double>::quiet_NaN();
  if (x == std::numeric_limits<double>::infinity()) return 0.0;
  if (x <= kSeriesLimit) {
    // I0(x) = sum_k (x^2/4)^k / (k!)^2.
    const double q = 0.25 * x * x;
    double term = 1.0;
    double sum = 1.0;
    for (int k = 1; k < 200; ++k) {
      term *= q / (static_cast<double>(k) * k);
      sum += term;
      if (term < 1e-18 * sum) break;
    }
    return sum * engine::exp(-x);
  }
  // exp(-x) I0(x) ~ (2 pi x)^(-1/2) sum_k t_k, t_k = t_(k-1) (2k-1)^2 / (8 k x).
  double term = 1.0;
  double sum = 1.0;
  for (int k = 1; k < 200; ++k) {
    const double m = 2.0 * k - 1.0;
    const double next = term * m * m / (8.0 * k * x);
    if (next >= term) break;  // the series has begun to diverge
    term = next;
    sum += term;
    if (term < 1e-18 * sum) break;
  }
  return sum / std::sqrt(2.0 * std::numbers::pi * x);
}

}  // namespace column
