#include "engine/derivatives.h"

#include <cmath>
#include <limits>

#include "engine/exp.h"
#include "engine/quiet_environment.h"
#include "engine/scaled_erfc.h"

namespace engine {
namespace {

#include "engine/derivatives_rule.inc"

constexpr double kOneOverSqrtPi = 0x1.20dd750429b6dp-1;

// The closed forms' parameters, U + VX and U - VX formed without
// cancellation (their product is 4 DX DK).
struct Rates {
  double VX, DX, DK, U, sum, diff;
};

bool rates_of(const Model& m, Rates& r) {
  if (!(std::isfinite(m.velocity) && std::isfinite(m.dispersion) &&
        std::isfinite(m.retardation) && std::isfinite(m.decay) && std::isfinite(m.pulse))) {
    return false;
  }
  if (!(m.dispersion > 0.0 && m.retardation > 0.0 && m.pulse >= 0.0)) return false;
  r.VX = m.velocity / m.retardation;
  r.DX = m.dispersion / m.retardation;
  r.DK = m.decay / m.retardation;
  const double q = r.VX * r.VX + 4.0 * r.DX * r.DK;
  if (!(r.DX > 0.0) || !std::isfinite(q) || !(q >= 0.0)) return false;
  r.U = std::sqrt(q);
  const double product = 4.0 * r.DX * r.DK;
  if (r.VX >= 0.0) {
    r.sum = r.U + r.VX;
    r.diff = r.sum > 0.0 ? product / r.sum : 0.0;
  } else {
    r.diff = r.U - r.VX;
    r.sum = product / r.diff;
  }
  return true;
}

// The derivatives of the continuous injection's F at a time tau > 0 with
// respect to VX, DX, DK and tau.
struct Partials {
  double vx = 0.0, dx = 0.0, dk = 0.0, time = 0.0;
};

// exp(g) J_1(z) for z of either sign, g + z^2 taken as one exponent behind
// the front (J_1(-y) = 2 y exp(y^2) + J_1(y)).
double weighted_j1(double g, double E, double z) {
  if (z >= 0.0) return E * scaled_erfc(1, z);
  const double y = -z;
  return (2.0 * y) * exp(g + y * y) + E * scaled_erfc(1, y);
}

// First type, F = (T- + T+) / 2 with T-+ = exp(A-+) erfc(B-+),
// A-+ = (VX -+ U) x / (2 DX), B-+ = (x -+ U tau) / S, S = 2 sqrt(DX tau), and
// exp(A) erfc(B) = exp(g) J_0(B) for the common exponent
// g = A - B^2 = -delta^2 - DK tau, delta = (x - VX tau) / S. With
// dT/dtheta = A_theta T - (2/sqrt(pi)) exp(g) B_theta and the identities
// U -+ VX = diff, sum and DK/U -+ A-+/DX (their squares over 4 DX U):
//   dF/dVX = x / (4 DX) (diff/U T- + sum/U T+)
//   dF/dDX = x / DX [(diff^2/U T- - sum^2/U T+) / (8 DX) + exp(g) / (sqrt(pi) S)]
//   dF/dDK = x / (2 U) (T+ - T-)
//          = -(2 x tau / S) exp(g) mean of J_1 over [B-, B+] where that
//            interval is short (T+ and T- then cancel; U drops out)
//   dF/dtau = exp(g) x / (sqrt(pi) S tau).
// Behind the front (B- < 0) T- = 2 exp(A-) - exp(g) J_0(-B-): the steady
// state apart, so that exp(g) J_0 never meets an infinity.
Partials first_type(const Rates& r, double x, double tau, const GradientParts& parts) {
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  Partials p;
  const double S = 2.0 * std::sqrt(r.DX * tau);
  const double delta = (x - r.VX * tau) / S;
  const double g = -(delta * delta) - r.DK * tau;
  const double E = exp(g);
  const double Bm = (x - r.U * tau) / S;
  const double Bp = (x + r.U * tau) / S;
  const double Tp = E * scaled_erfc(0, Bp);
  const double Tm = Bm >= 0.0 ? E * scaled_erfc(0, Bm)
                              : 2.0 * exp(-r.diff * x / (2.0 * r.DX)) - E * scaled_erfc(0, -Bm);
  // At U = 0 (no flow, no decay) both ratios are 1 in the limit.
  const double rm = r.U > 0.0 ? r.diff / r.U : 1.0;
  const double rp = r.U > 0.0 ? r.sum / r.U : 1.0;
  p.vx = parts.transport ? x / (4.0 * r.DX) * (rm * Tm + rp * Tp) : nan;
  p.dx = parts.transport ? x / r.DX * ((r.diff * rm * Tm - r.sum * rp * Tp) / (8.0 * r.DX) +
                                       E * kOneOverSqrtPi / S)
                         : nan;
  p.time = parts.time ? E * (x / (S * tau)) * kOneOverSqrtPi : nan;
  const double width = Bp - Bm;
  if (!parts.decay) {
    p.dk = nan;
  } else if (Bm >= -1.0 && width <= 1.0 + (Bm > 0.0 ? Bm : 0.0)) {
    // J_1 changes on the scale 1 + B-: twelve points leave about 1e-13 of
    // the mean on an interval that short.
    double mean = 0.0;
    for (int i = 0; i < kRulePoints; ++i) {
      mean += kRuleWeight[i] * weighted_j1(g, E, Bm + width * kRuleNode[i]);
    }
    p.dk = -(2.0 * x * tau / S) * mean;
  } else {
    // J_0(B+) is at most half of J_0(B-) here: no cancellation.
    p.dk = x / (2.0 * r.U) * (Tp - Tm);
  }
  return p;
}

// Third type: dF/dtau only (the response to an instantaneous injection of
// flux), 2 VX / S exp(g) (1/sqrt(pi) - (VX tau / S) J_0(b0)),
// b0 = (x + VX tau) / S, written for b0 >= 0 with
// 1/sqrt(pi) = J_1(b0) + b0 J_0(b0), and behind the front with the steady
// part exp(g + b0^2) = exp(VX x / DX - DK tau) apart.
Partials third_type(const Rates& r, double x, double tau, const GradientParts& parts) {
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  Partials p;
  p.vx = p.dx = p.dk = nan;
  if (!parts.time) {
    p.time = nan;
    return p;
  }
  if (r.VX == 0.0) {
    p.time = 0.0;
    return p;
  }
  const double S = 2.0 * std::sqrt(r.DX * tau);
  const double delta = (x - r.VX * tau) / S;
  const double g = -(delta * delta) - r.DK * tau;
  const double E = exp(g);
  const double b0 = (x + r.VX * tau) / S;
  const double front = (2.0 * r.VX) / S;
  if (b0 >= 0.0) {
    double j0, j1;
    scaled_erfc_pair(0, b0, j0, j1);
    p.time = E * (front * (j1 + (x / S) * j0));
  } else {
    const double steady = exp(r.VX * x / r.DX - r.DK * tau);
    p.time = front * (E * kOneOverSqrtPi -
                      (r.VX * tau / S) * (2.0 * steady - E * scaled_erfc(0, -b0)));
  }
  return p;
}

Partials partials(Boundary boundary, const Rates& r, double x, double tau,
                  const GradientParts& parts) {
  if (!(tau > 0.0)) {
    Partials zero;
    if (!transport_derivatives(boundary)) {
      zero.vx = zero.dx = zero.dk = std::numeric_limits<double>::quiet_NaN();
    }
    return zero;
  }
  return boundary == Boundary::kFirstType ? first_type(r, x, tau, parts)
                                           : third_type(r, x, tau, parts);
}

// No infinity or NaN among the parts asked for (and given).
bool finite(const Gradient& g, Boundary boundary, const GradientParts& parts) {
  const bool given = transport_derivatives(boundary);
  const auto ok = [](bool asked, double v) { return !asked || std::isfinite(v); };
  return ok(given && parts.transport, g.velocity) && ok(given && parts.transport, g.dispersion) &&
         ok(given && parts.decay, g.decay) && ok(parts.time, g.retardation) &&
         ok(parts.time, g.pulse);
}

Status gradient_at(const Model& model, const Rates& r, double x, double t, Gradient& g,
                   const GradientParts& parts) {
  g = Gradient{};
  if (!std::isfinite(x) || !std::isfinite(t) || !(x >= 0.0)) return Status::kInvalid;
  const Partials now = partials(model.boundary, r, x, t, parts);
  const double R = model.retardation;
  // C = F(t) - F(t - T0) after a pulse's end, F(t) before it.
  const bool after = model.pulse > 0.0 && t > model.pulse;
  const double earlier = t - model.pulse;
  const Partials then = after ? partials(model.boundary, r, x, earlier, parts) : Partials{};
  g.velocity = (now.vx - then.vx) / R;
  g.dispersion = (now.dx - then.dx) / R;
  g.decay = (now.dk - then.dk) / R;
  g.retardation = -(t * now.time - (after ? earlier * then.time : 0.0)) / R;
  g.pulse = !parts.time ? std::numeric_limits<double>::quiet_NaN() : after ? then.time : 0.0;
  if (!finite(g, model.boundary, parts)) {
    g = Gradient{};
    return Status::kOverflow;
  }
  return Status::kOk;
}

}  // namespace

bool transport_derivatives(Boundary boundary) { return boundary == Boundary::kFirstType; }

Status gradient(const Model& model, double x, double t, Gradient& g) {
  QuietEnvironment quiet;
  Rates r;
  if (!rates_of(model, r)) {
    g = Gradient{};
    return Status::kInvalid;
  }
  return gradient_at(model, r, x, t, g, GradientParts{});
}

void gradients(const Model& model, const double* x, const double* t, std::size_t n, Gradient* g,
               Status* status, GradientParts parts) {
  QuietEnvironment quiet;
  Rates r;
  const bool valid = rates_of(model, r);
  for (std::size_t i = 0; i < n; ++i) {
    if (valid) {
      status[i] = gradient_at(model, r, x[i], t[i], g[i], parts);
    } else {
      g[i] = Gradient{};
      status[i] = Status::kInvalid;
    }
  }
}

bool third_type_transport_applies(const Model& model) {
  return model.boundary == Boundary::kThirdType && model.decay == 0.0;
}

bool third_type_transport(const Model& model, double x, double c3, double c1, Gradient& g) {
  if (model.velocity == 0.0) return false;
  const double a = (model.velocity * x / model.dispersion) * (c3 - c1);
  const double b = -model.retardation * g.retardation;
  g.velocity = (a + 2.0 * b) / model.velocity;
  g.dispersion = -(a + b) / model.dispersion;
  g.decay = std::numeric_limits<double>::quiet_NaN();
  return std::isfinite(g.velocity) && std::isfinite(g.dispersion);
}

}  // namespace engine
