#include "engine/flux.h"

#include <cmath>
#include <limits>

#include "engine/double_double.h"
#include "engine/exp.h"
#include "engine/flow.h"
#include "engine/quiet_environment.h"
#include "engine/scaled_erfc.h"

namespace engine {
namespace {

#include "engine/unit_gauss_rule.inc"

constexpr double kOneOverSqrtPi = 0x1.20dd750429b6dp-1;

double magnitude(double v) { return v < 0.0 ? -v : v; }

double exp_of(DoubleDouble e) {
  const double v = exp(e.hi);
  return v + v * e.lo;
}

// g = -(x - VX t)^2 / (4 DX t) - DK t in double-double (exp(g) turns an
// absolute error of g into a relative one); -inf where it is far below the
// exponent range, so that exp(g) is 0 rather than inf/inf.
DoubleDouble exponent(const Flow& f, DoubleDouble d, DoubleDouble time, double delta) {
  const double square = delta * delta;
  if (!(square <= 0x1p900) || f.DK * time.hi > 0x1p900) {
    return {-std::numeric_limits<double>::infinity(), 0.0};
  }
  if (!(magnitude(d.hi) <= 0x1p480)) {
    return dd::negate(dd::add({square, 0.0}, dd::multiply(f.dk, time)));
  }
  const DoubleDouble spread = dd::times_four(dd::multiply(f.dx, time));
  return dd::negate(dd::add(dd::divide(dd::multiply(d, d), spread), dd::multiply(f.dk, time)));
}

// The first-type inlet's flux concentration of a continuous injection at a
// time > 0:
//   C_f = [(U + VX) exp(A_) erfc(B_) - (U - VX) exp(A+) erfc(B+)
//          + 2 (S / (sqrt(pi) t)) exp(g)] / (4 VX),
// every exp(A) erfc(B) written exp(g) J_0(B) (A - B^2 = g for both). With
// V > 0 the only negative term, with decay, is (U - VX) exp(g) J_0(B+), and
// since J_0(z) < 1/(sqrt(pi) z) and B+ >= U t / S it is below half the
// last term: the bracket keeps its digits. Behind the front (B_ < 0)
// exp(A_) erfc(B_) = 2 exp(A_) - exp(g) J_0(-B_), which loses at most a bit
// since erfc(-B_) <= 1. Against the flow (V < 0) the terms may cancel.
double first_type_flux(const Flow& f, double x, DoubleDouble time) {
  const double t = time.hi;
  const double S = 2.0 * std::sqrt(f.DX * t);
  const bool beyond = !(magnitude(f.VX * t) <= 0x1p1000 && magnitude(f.U * t) <= 0x1p1000);
  const DoubleDouble d = beyond ? DoubleDouble{x - f.VX * t, 0.0}
                                : dd::add({x, 0.0}, dd::negate(dd::multiply(f.vx, time)));
  const double eg = exp_of(exponent(f, d, time, d.hi / S));
  const double Bm =
      (beyond ? x - f.U * t : dd::add({x, 0.0}, dd::negate(dd::multiply(f.u, time))).hi) / S;
  const double Bp = (x + f.U * t) / S;
  const double tail = (2.0 * kOneOverSqrtPi) * (S / t);
  // Far ahead of the front at a tiny time S/t may be inf where exp(g) is 0.
  const double ahead = eg == 0.0 ? 0.0 : eg * (tail - f.diff * scaled_erfc(0, Bp));
  double front;
  if (Bm >= 0.0) {
    front = eg * scaled_erfc(0, Bm);
  } else {
    const double steady = exp_of(dd::negate(dd::multiply(f.steady_rate, x)));
    front = 2.0 * steady - eg * scaled_erfc(0, -Bm);
  }
  return (f.sum * front + ahead) / (4.0 * f.VX);
}

// dC_f/dt of a continuous first-type injection at a time > 0, the flux
// concentration's response to an instantaneous one:
//   exp(g) / (sqrt(pi) S t) [x (x + VX t) / (2 VX t) - DX / VX].
double first_type_flux_rate(const Flow& f, double x, DoubleDouble time) {
  const double t = time.hi;
  const double S = 2.0 * std::sqrt(f.DX * t);
  const DoubleDouble d = dd::add({x, 0.0}, dd::negate(dd::multiply(f.vx, time)));
  const double eg = exp_of(exponent(f, d, time, d.hi / S));
  if (eg == 0.0) return 0.0;
  return eg * (kOneOverSqrtPi / (S * t)) * ((x * (x + f.VX * t)) / (2.0 * f.VX * t) - f.DX / f.VX);
}

// Where a pulse's two values cancel by more than this factor (long after a
// short pulse both are near the steady state) and the pulse is at most
// 3/4 of the time, C_f is the integral of dC_f/dt over [t - T0, t] instead,
// by 16-point Gauss-Legendre on pieces as many as the response's rate of
// change asks (as the resident pulse takes them), at most kMostPieces.
constexpr double kMostCancellation = 2.0;
constexpr int kMostPieces = 64;

bool pulse_by_rule(const Flow& f, double x, double t, double T0, double& value) {
  if (!(T0 <= 0.75 * t)) return false;
  const double early = t - T0;
  const double S = 2.0 * std::sqrt(f.DX * early);
  const double delta = (x - f.VX * early) / S, b0 = (x + f.VX * early) / S;
  const double rate = magnitude(delta * b0 / early - f.DK) + (1.5 * (x / S) + 2.0) / early;
  const double pieces = std::ceil(T0 * rate * (1.0 / 3.0));
  if (!(pieces <= kMostPieces)) return false;
  const int n = pieces < 1.0 ? 1 : static_cast<int>(pieces);
  const double step = T0 / n;
  const DoubleDouble begin = dd::two_sum(t, -T0);
  double total = 0.0;
  for (int k = 0; k < n; ++k) {
    double sum = 0.0;
    for (int i = 0; i < kUnitGaussPoints; ++i) {
      const double offset = step * (k + kUnitGaussNode[i]);
      sum += kUnitGaussWeight[i] * first_type_flux_rate(f, x, dd::add(begin, {offset, 0.0}));
    }
    total += sum;
  }
  value = step * total;
  return true;
}

Status first_type_at(const Model& model, const Flow& f, double x, double t, double& c) {
  c = 0.0;
  if (!std::isfinite(x) || !std::isfinite(t) || !(x >= 0.0)) return Status::kInvalid;
  const auto continuous = [&](DoubleDouble time) {
    if (!(time.hi > 0.0)) {
      // The gradient at the inlet is unbounded as t -> 0+.
      return x == 0.0 ? std::numeric_limits<double>::infinity() : 0.0;
    }
    return first_type_flux(f, x, time);
  };
  double value = continuous({t, 0.0});
  if (model.pulse > 0.0 && t > model.pulse) {
    const double before = continuous(dd::two_sum(t, -model.pulse));
    const double parts = magnitude(value) + magnitude(before);
    value -= before;
    if (parts > kMostCancellation * magnitude(value) && std::isfinite(parts)) {
      double integral;
      if (pulse_by_rule(f, x, t, model.pulse, integral)) value = integral;
    }
  }
  if (!std::isfinite(value)) return Status::kOverflow;
  c = value;
  return Status::kOk;
}

}  // namespace

Status flux_concentration(const Model& model, double x, double t, double& c) {
  c = 0.0;
  if (!(model.velocity != 0.0)) return Status::kInvalid;
  if (model.boundary == Boundary::kThirdType) {
    // The identity C_f(third type) = C(first type), same parameters.
    Model first = model;
    first.boundary = Boundary::kFirstType;
    return concentration(first, x, t, c);
  }
  QuietEnvironment quiet;
  Flow f;
  if (!valid_model(model, f)) return Status::kInvalid;
  return first_type_at(model, f, x, t, c);
}

Status concentration_of(Mode mode, const Model& model, double x, double t, double& c) {
  switch (mode) {
    case Mode::kFlux: return flux_concentration(model, x, t, c);
    case Mode::kTotal: {
      const Status status = concentration(model, x, t, c);
      if (status != Status::kOk) return status;
      c *= model.retardation;
      if (!std::isfinite(c)) {
        c = 0.0;
        return Status::kOverflow;
      }
      return Status::kOk;
    }
    case Mode::kResident: break;
  }
  return concentration(model, x, t, c);
}

}  // namespace engine
