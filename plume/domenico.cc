#include "plume/domenico.h"

#include <cmath>
#include <limits>

#include "engine/double_double.h"
#include "engine/exp.h"
#include "engine/quiet_environment.h"
#include "engine/scaled_erfc.h"

namespace plume {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kTwoOverSqrtPi = 1.1283791670955125739;

#include "engine/unit_gauss_rule.inc"

// exp(-u^2 + g), with u^2 formed exactly: for |u| near 27 an error of one
// unit in u^2 would be 700 eps in the result.
double exp_minus_square(double u, double g) {
  const engine::DoubleDouble q = engine::dd::two_product(u, u);
  const engine::DoubleDouble e = engine::dd::two_sum(g, -q.hi);
  return engine::exp(e.hi) * (1.0 + (e.lo - q.lo));
}

// erfc(u) for u >= 0 (u = +inf gives 0).
double erfc_positive(double u) {
  if (u == kInf) return 0.0;
  return exp_minus_square(u, 0.0) * engine::scaled_erfc(0, u);
}

// erf(u) for any u: its Taylor series below 1/2 (where 1 - erfc would lose
// the small value's digits), 1 - erfc(|u|) above (erfc <= 0.48 there).
double erf(double u) {
  const double a = std::fabs(u);
  double r;
  if (a < 0.5) {
    // sum (-1)^n u^(2n+1) / (n! (2n+1)); 13 terms reach 2e-19 relative at 1/2.
    const double u2 = a * a;
    double term = a;
    double sum = a;
    for (int n = 1; n <= 13; ++n) {
      term *= -u2 / n;
      sum += term / (2 * n + 1);
    }
    r = kTwoOverSqrtPi * sum;
  } else {
    r = 1.0 - erfc_positive(a);
  }
  return u < 0 ? -r : r;
}

// erf(a) - erf(b) for a >= b, as a difference of erfc in the tails so that
// a small result keeps its relative accuracy; erf(a) + erf(-b) where they
// straddle 0.
double erf_difference(double a, double b) {
  if (b >= 0.5) return erfc_positive(b) - erfc_positive(a);
  if (a <= -0.5) return erfc_positive(-a) - erfc_positive(-b);
  return erf(a) - erf(b);
}

double sign(double u) { return u > 0 ? 1.0 : (u < 0 ? -1.0 : 0.0); }

// [erf((u + h) / w) - erf((u - h) / w)], w = 2 sqrt(alpha x); at x = 0 (or an
// alpha x below the double range) its limit. A narrow source seen from far
// off its axis makes the two arguments c +- d nearly equal, and their
// difference would lose the digits the two roundings share: there the
// difference is the integral 2/sqrt(pi) int_{-d}^{d} exp(-(c + s)^2) ds by
// the 16-point Gauss-Legendre rule, whose error for an exponent varying by
// at most 4 d (|c| + 1) <= 4 over the interval is below 1e-25.
double transverse(double u, double h, double alpha, double x) {
  const double w = 2.0 * std::sqrt(alpha * x);
  if (w == 0.0) return sign(u + h) - sign(u - h);
  const double c = u / w;
  const double d = h / w;
  if (d * (std::fabs(c) + 1.0) > 1.0) return erf_difference(c + d, c - d);
  double sum = 0.0;
  for (int i = 0; i < kUnitGaussPoints; ++i) {
    sum += kUnitGaussWeight[i] * exp_minus_square(c + d * (2.0 * kUnitGaussNode[i] - 1.0), 0.0);
  }
  return 2.0 * d * kTwoOverSqrtPi * sum;
}

bool positive(double p) { return p > 0 && p < kInf; }

}  // namespace

DomenicoStatus domenico(const DomenicoModel& model, double x, double y, double z, double t,
                        double& c) {
  c = 0.0;
  const engine::QuietEnvironment quiet;
  const bool patch = model.source == DomenicoSource::kPatch;
  const bool water_table = patch && model.vertical == DomenicoVertical::kWaterTable;
  const double ax = model.dispersivity_x;
  const double V = model.velocity;
  if (!positive(V) || !positive(model.retardation) || !positive(ax) ||
      !positive(model.dispersivity_y) || !positive(model.width) || !std::isfinite(model.decay) ||
      !(x >= 0 && x < kInf) || !std::isfinite(y) || std::isnan(t)) {
    return DomenicoStatus::kInvalid;
  }
  if (patch && (!positive(model.dispersivity_z) || !positive(model.thickness) ||
                !std::isfinite(z) || (water_table && z < 0))) {
    return DomenicoStatus::kInvalid;
  }
  // 1 - s = -q / (1 + s): no cancellation for a slow decay.
  const double q = 4.0 * model.decay * ax / V;
  if (!(q >= -1.0)) return DomenicoStatus::kInvalid;
  const double s = std::sqrt(1.0 + q);
  const double a = -x * q / (2.0 * ax * (1.0 + s));  // x / (2 ax) (1 - s)

  // The longitudinal factor exp(a) erfc(b), in [0, 2 exp(a)].
  const double v = V / model.retardation;
  const double vt = v * t;
  double longitudinal;
  if (t <= 0) {
    if (x > 0) return DomenicoStatus::kOk;
    longitudinal = 1.0;  // erfc(0)
  } else if (!(ax * vt < kInf)) {  // beyond the double range: the steady state
    longitudinal = 2.0 * engine::exp(a);
  } else {
    const double b = (x - vt * s) / (2.0 * std::sqrt(ax * vt));
    if (b >= 0) {
      longitudinal = exp_minus_square(b, a) * engine::scaled_erfc(0, b);
    } else {
      longitudinal = engine::exp(a) * (2.0 - erfc_positive(-b));
    }
  }

  double r = longitudinal * transverse(y, model.width / 2, model.dispersivity_y, x);
  if (patch) {
    const double h = water_table ? model.thickness : model.thickness / 2;
    r *= transverse(z, h, model.dispersivity_z, x) / 8.0;
  } else {
    r /= 4.0;
  }
  if (!(r < kInf)) return DomenicoStatus::kOverflow;
  c = r;
  return DomenicoStatus::kOk;
}

}  // namespace plume
