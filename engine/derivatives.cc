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

void scalar_exp(const double* in, double* out, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) out[i] = exp(in[i]);
}

void scalar_erfc(int order, const double* z, double* out, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) out[i] = scaled_erfc(order, z[i]);
}

constexpr Kernels kScalarKernels{scalar_exp, scalar_erfc};

// Points a block takes: its arrays stay on the stack.
constexpr std::size_t kBlock = 64;

// The derivatives of the continuous injection's F at times tau[i] > 0 with
// respect to VX, DX, DK and tau, and F of the first type itself (for the
// third type's flux relation); at tau <= 0 all 0.
struct Partials {
  double vx[kBlock], dx[kBlock], dk[kBlock], time[kBlock], value[kBlock];
};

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
// state apart, so that exp(g) J_0 never meets an infinity. The special
// functions of a block are taken a whole array at a time.
void first_type(const Rates& r, const double* x, const double* tau, std::size_t m,
                const GradientParts& parts, const Kernels& k, Partials& p) {
  if (k.first_type_partials) {
    k.first_type_partials({r.VX, r.DX, r.DK, r.U, r.sum, r.diff, x, tau, m, parts.transport,
                           parts.decay, parts.time, p.vx, p.dx, p.dk, p.time, p.value});
    return;
  }
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  double S[kBlock], g[kBlock], Bm[kBlock], Bp[kBlock], absBm[kBlock], A[kBlock];
  double E[kBlock], J0p[kBlock], J0m[kBlock], steady[kBlock];
  for (std::size_t i = 0; i < m; ++i) {
    // A time <= 0 takes harmless arguments; its results are set to 0 below.
    const double t = tau[i] > 0.0 ? tau[i] : 1.0;
    S[i] = 2.0 * std::sqrt(r.DX * t);
    const double delta = (x[i] - r.VX * t) / S[i];
    g[i] = -(delta * delta) - r.DK * t;
    Bm[i] = (x[i] - r.U * t) / S[i];
    Bp[i] = (x[i] + r.U * t) / S[i];
    absBm[i] = Bm[i] < 0.0 ? -Bm[i] : Bm[i];
    A[i] = -r.diff * x[i] / (2.0 * r.DX);
  }
  k.exp_many(g, E, m);
  k.scaled_erfc_many(0, Bp, J0p, m);
  k.scaled_erfc_many(0, absBm, J0m, m);
  k.exp_many(A, steady, m);
  // At U = 0 (no flow, no decay) both ratios are 1 in the limit.
  const double rm = r.U > 0.0 ? r.diff / r.U : 1.0;
  const double rp = r.U > 0.0 ? r.sum / r.U : 1.0;
  double Tm[kBlock], Tp[kBlock];
  bool any_mean = false;
  for (std::size_t i = 0; i < m; ++i) {
    const double t = tau[i] > 0.0 ? tau[i] : 1.0;
    Tp[i] = E[i] * J0p[i];
    Tm[i] = Bm[i] >= 0.0 ? E[i] * J0m[i] : 2.0 * steady[i] - E[i] * J0m[i];
    p.vx[i] = parts.transport ? x[i] / (4.0 * r.DX) * (rm * Tm[i] + rp * Tp[i]) : nan;
    p.dx[i] = parts.transport ? x[i] / r.DX *
                                    ((r.diff * rm * Tm[i] - r.sum * rp * Tp[i]) / (8.0 * r.DX) +
                                     E[i] * kOneOverSqrtPi / S[i])
                              : nan;
    p.time[i] = parts.time ? E[i] * (x[i] / (S[i] * t)) * kOneOverSqrtPi : nan;
    p.value[i] = 0.5 * (Tm[i] + Tp[i]);
    const double width = Bp[i] - Bm[i];
    const bool mean = Bm[i] >= -1.0 && width <= 1.0 + (Bm[i] > 0.0 ? Bm[i] : 0.0);
    any_mean = any_mean || mean;
    // J_0(B+) is at most half of J_0(B-) off the mean's interval: no
    // cancellation.
    p.dk[i] = !parts.decay ? nan : mean ? 0.0 : x[i] / (2.0 * r.U) * (Tp[i] - Tm[i]);
  }
  if (parts.decay && any_mean) {
    // J_1 changes on the scale 1 + B-: twelve points leave about 1e-13 of
    // the mean on such an interval. exp(g) J_1(z) for z of either sign,
    // g + z^2 taken as one exponent behind the front
    // (J_1(-y) = 2 y exp(y^2) + J_1(y)).
    double mean[kBlock] = {};
    double z[kBlock], az[kBlock], j1[kBlock], e[kBlock];
    for (int j = 0; j < kRulePoints; ++j) {
      for (std::size_t i = 0; i < m; ++i) {
        z[i] = Bm[i] + (Bp[i] - Bm[i]) * kRuleNode[j];
        az[i] = z[i] < 0.0 ? -z[i] : z[i];
        e[i] = g[i] + az[i] * az[i];
      }
      k.scaled_erfc_many(1, az, j1, m);
      k.exp_many(e, e, m);
      for (std::size_t i = 0; i < m; ++i) {
        const double w = z[i] >= 0.0 ? E[i] * j1[i] : (2.0 * az[i]) * e[i] + E[i] * j1[i];
        mean[i] += kRuleWeight[j] * w;
      }
    }
    for (std::size_t i = 0; i < m; ++i) {
      const double width = Bp[i] - Bm[i];
      if (Bm[i] >= -1.0 && width <= 1.0 + (Bm[i] > 0.0 ? Bm[i] : 0.0)) {
        const double t = tau[i] > 0.0 ? tau[i] : 1.0;
        p.dk[i] = -(2.0 * x[i] * t / S[i]) * mean[i];
      }
    }
  }
  for (std::size_t i = 0; i < m; ++i) {
    if (tau[i] > 0.0) continue;
    p.vx[i] = parts.transport ? 0.0 : nan;
    p.dx[i] = parts.transport ? 0.0 : nan;
    p.dk[i] = parts.decay ? 0.0 : nan;
    p.time[i] = parts.time ? 0.0 : nan;
    p.value[i] = 0.0;
  }
}

// Third type: dF/dtau only (the response to an instantaneous injection of
// flux), 2 VX / S exp(g) (1/sqrt(pi) - (VX tau / S) J_0(b0)),
// b0 = (x + VX tau) / S, written for b0 >= 0 with
// 1/sqrt(pi) = J_1(b0) + b0 J_0(b0), and behind the front with the steady
// part exp(g + b0^2) = exp(VX x / DX - DK tau) apart. With `flux`, the
// first type's F beside it.
void third_type(const Rates& r, const double* x, const double* tau, std::size_t m,
                const GradientParts& parts, bool flux, const Kernels& k, Partials& p) {
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  if (flux) first_type(r, x, tau, m, GradientParts{false, false, false}, k, p);
  for (std::size_t i = 0; i < m; ++i) {
    p.vx[i] = p.dx[i] = p.dk[i] = nan;
    p.time[i] = parts.time ? 0.0 : nan;
    if (!flux) p.value[i] = 0.0;
  }
  if (!parts.time || r.VX == 0.0) return;
  double S[kBlock], g[kBlock], b0[kBlock], ab0[kBlock], s[kBlock];
  double E[kBlock], j0[kBlock], j1[kBlock];
  for (std::size_t i = 0; i < m; ++i) {
    const double t = tau[i] > 0.0 ? tau[i] : 1.0;
    S[i] = 2.0 * std::sqrt(r.DX * t);
    const double delta = (x[i] - r.VX * t) / S[i];
    g[i] = -(delta * delta) - r.DK * t;
    b0[i] = (x[i] + r.VX * t) / S[i];
    ab0[i] = b0[i] < 0.0 ? -b0[i] : b0[i];
    s[i] = r.VX * x[i] / r.DX - r.DK * t;
  }
  k.exp_many(g, E, m);
  k.scaled_erfc_many(0, ab0, j0, m);
  k.scaled_erfc_many(1, ab0, j1, m);
  k.exp_many(s, s, m);
  for (std::size_t i = 0; i < m; ++i) {
    if (!(tau[i] > 0.0)) continue;
    const double front = (2.0 * r.VX) / S[i];
    if (b0[i] >= 0.0) {
      p.time[i] = E[i] * (front * (j1[i] + (x[i] / S[i]) * j0[i]));
    } else {
      p.time[i] = front * (E[i] * kOneOverSqrtPi -
                           (r.VX * tau[i] / S[i]) * (2.0 * s[i] - E[i] * j0[i]));
    }
  }
}

void partials(Boundary boundary, const Rates& r, const double* x, const double* tau,
              std::size_t m, const GradientParts& parts, bool flux, const Kernels& k,
              Partials& p) {
  if (boundary == Boundary::kFirstType) {
    first_type(r, x, tau, m, parts, k, p);
  } else {
    third_type(r, x, tau, m, parts, flux, k, p);
  }
}

// No infinity or NaN among the parts asked for (and given).
bool finite(const Gradient& g, bool transport, bool decay, const GradientParts& parts) {
  const auto ok = [](bool asked, double v) { return !asked || std::isfinite(v); };
  return ok(transport && parts.transport, g.velocity) &&
         ok(transport && parts.transport, g.dispersion) && ok(decay && parts.decay, g.decay) &&
         ok(parts.time, g.retardation) && ok(parts.time, g.pulse);
}

// The block's points, valid inputs; `value` (C/C0 of the model, or null)
// for the third type's flux relation.
void gradient_block(const Model& model, const Rates& r, const double* x, const double* t,
                    const double* value, std::size_t m, GradientParts parts, const Kernels& k,
                    Gradient* g, Status* status) {
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  const bool flux = value && parts.transport && third_type_transport_applies(model);
  if (flux) parts.time = true;  // the flux relation takes dC/dR
  const bool transport = transport_derivatives(model.boundary) || flux;
  const bool decay = transport_derivatives(model.boundary);
  double xs[kBlock], now_t[kBlock], then_t[kBlock];
  bool ok[kBlock];
  bool any_after = false;
  for (std::size_t i = 0; i < m; ++i) {
    ok[i] = std::isfinite(x[i]) && std::isfinite(t[i]) && x[i] >= 0.0;
    xs[i] = ok[i] ? x[i] : 0.0;
    now_t[i] = ok[i] ? t[i] : 0.0;
    const bool after = ok[i] && model.pulse > 0.0 && t[i] > model.pulse;
    then_t[i] = after ? t[i] - model.pulse : 0.0;
    any_after = any_after || after;
  }
  Partials now, then;
  partials(model.boundary, r, xs, now_t, m, parts, flux, k, now);
  if (any_after) partials(model.boundary, r, xs, then_t, m, parts, flux, k, then);
  const double R = model.retardation;
  for (std::size_t i = 0; i < m; ++i) {
    Gradient& out = g[i];
    out = Gradient{};
    if (!ok[i]) {
      status[i] = Status::kInvalid;
      continue;
    }
    // C = F(t) - F(t - T0) after a pulse's end, F(t) before it.
    const bool after = model.pulse > 0.0 && t[i] > model.pulse;
    const auto before = [&](const double* a) { return after ? a[i] : 0.0; };
    out.velocity = (now.vx[i] - before(then.vx)) / R;
    out.dispersion = (now.dx[i] - before(then.dx)) / R;
    out.decay = (now.dk[i] - before(then.dk)) / R;
    out.retardation = -(t[i] * now.time[i] - (after ? then_t[i] * then.time[i] : 0.0)) / R;
    out.pulse = !parts.time ? nan : after ? then.time[i] : 0.0;
    if (flux) {
      const double first = now.value[i] - before(then.value);
      if (!third_type_transport(model, x[i], value[i], first, out)) out.velocity = nan;
    }
    if (!finite(out, transport, decay, parts)) {
      out = Gradient{};
      status[i] = Status::kOverflow;
      continue;
    }
    status[i] = Status::kOk;
  }
}

}  // namespace

bool transport_derivatives(Boundary boundary) { return boundary == Boundary::kFirstType; }

Status gradient(const Model& model, double x, double t, Gradient& g) {
  Status status;
  gradients(model, &x, &t, 1, &g, &status);
  return status;
}

void gradients(const Model& model, const double* x, const double* t, std::size_t n, Gradient* g,
               Status* status, GradientParts parts, const double* value,
               const Kernels* kernels) {
  QuietEnvironment quiet;
  Rates r;
  const bool valid = rates_of(model, r);
  const Kernels& k = kernels ? *kernels : kScalarKernels;
  for (std::size_t b = 0; b < n; b += kBlock) {
    const std::size_t m = n - b < kBlock ? n - b : kBlock;
    if (!valid) {
      for (std::size_t i = b; i < b + m; ++i) {
        g[i] = Gradient{};
        status[i] = Status::kInvalid;
      }
      continue;
    }
    gradient_block(model, r, x + b, t + b, value ? value + b : nullptr, m, parts, k, g + b,
                   status + b);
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
