// Nonequilibrium transport in a semi-infinite column, in dimensionless form:
//
//   beta R dC1/dT       = (1/P) d2C1/dZ2 - dC1/dZ - omega (C1 - C2) - mu1 C1,
//   (1 - beta) R dC2/dT = omega (C1 - C2) - mu2 C2,
//
// T = V t / L, Z = x / L, P = V L / D, C1 = C2 = 0 at T = 0, and at Z = 0
// either C1 = g(T) (first type) or C1 - (1/P) dC1/dZ = g(T) (third type),
// g a piecewise-constant inlet history relative to C0. Optionally C1 = C2 =
// CI uniform at T = 0 and a zero-order production gamma1, gamma2 added to
// the right-hand sides of the two equations (relative to C0, per unit T).
// A stepwise initial profile (both parts) adds to the uniform CI.
//
// The two physical models map onto these equations:
// - two-site (kinetic sorption, a fraction f of the sites at equilibrium):
//   C1 = C the solution, C2 = S2 / ((1 - f) k C0) the kinetic sites relative
//   to their equilibrium with C; R = 1 + rho k / theta, beta = (theta +
//   f rho k) / (theta R), omega = alpha (1 - beta) R L / V;
// - two-region (mobile-immobile, water contents theta = theta_m + theta_im):
//   C1 = Cm, C2 = Cim; V = q / theta, D = theta_m D_m / theta, R and beta as
//   above with theta_m in place of theta in beta's numerator (f the fraction
//   of the sites in contact with the mobile water), omega = alpha L / q;
// in both, mu1 and mu2 are the first-order losses of the two parts (liquid
// and sorbed, each weighted by its capacity) divided by theta, times L / V.
// The equilibrium model is beta = 1 (or omega -> inf), with R and the decay
// mu1 (or mu1 + mu2) of the whole.
//
// The solution is the equilibrium one in a time tau of the mobile phase,
// mixed over the times spent in the second phase: C1(Z, T) is a double
// integral of the equilibrium impulse response against the exchange kernel
// exp(-xi - eta) sqrt(xi/eta) I1(2 sqrt(xi eta)) (see nonequilibrium.cc and
// docs/numerics.md), evaluated by adaptive Gauss-Legendre quadrature with an
// error estimate returned beside each value. Double precision throughout.
#ifndef COLUMN_NONEQUILIBRIUM_H_
#define COLUMN_NONEQUILIBRIUM_H_

#include <vector>

#include "column/adaptive_gauss.h"
#include "engine/concentration.h"

namespace column {

// Resident: C1 itself. Flux-averaged: C1 - (1/P) dC1/dZ, what leaves a
// column's end (an effluent record). Second: C2, the immobile water or the
// kinetic sites (resident), from which with C1 the total follows.
enum class Mode { kResident, kFlux, kSecond };

// One step of an initial profile: `value` (relative to C0) from Z = x on,
// until the next step's x.
struct ProfileStep {
  double x = 0.0;
  double value = 0.0;
};

struct Model {
  engine::Boundary boundary = engine::Boundary::kFirstType;
  Mode mode = Mode::kResident;
  double peclet = 1.0;       // P > 0
  double retardation = 1.0;  // R > 0
  double beta = 1.0;         // 0 < beta <= 1
  double omega = 0.0;        // >= 0
  double mu1 = 0.0;          // >= 0
  double mu2 = 0.0;          // >= 0
  double initial = 0.0;      // CI / C0, uniform in both parts at T = 0
  double production1 = 0.0;  // gamma1
  double production2 = 0.0;  // gamma2 (with beta = 1 passed on to the first part)
  // Added to `initial`: 0 before the first step's x; x ascending, >= 0.
  std::vector<ProfileStep> initial_profile;
};

// g(T) = value[i] on [time[i], time[i + 1]) and value.back() from
// time.back() on; 0 before time[0]. Times ascending, finite and >= 0.
// An exponentially changing part, exponential exp(-rate T) from T = 0 on,
// adds to the steps.
struct Inlet {
  std::vector<double> time;
  std::vector<double> value;
  double exponential = 0.0;
  double rate = 0.0;

  static Inlet step() { return Inlet{{0.0}, {1.0}}; }
  // 1 from T = 0 to T0, then 0.
  static Inlet pulse(double t0) { return Inlet{{0.0, t0}, {1.0, 0.0}}; }
  // c exp(-rate T) from T = 0 on.
  static Inlet decaying(double c, double rate) { return Inlet{{}, {}, c, rate}; }
};

enum class Status {
  kOk,
  kInvalid,  // an input outside the model, a non-finite input, Z < 0, the
             // flux of a first-type inlet at Z = 0 (unbounded there), or C2
             // with beta = 1 and neither exchange nor loss
};

// C1 / C0 (or C2 / C0) at (Z, T) with its error estimate into `c`. The
// quadrature aims at an estimated relative error of `relative` (default and
// smallest 1e-12; a smaller one is raised to it), and reports what it
// reached.
Status concentration(const Model& model, const Inlet& inlet, double z, double t, Estimate& c,
                     double relative = 1e-12);

}  // namespace column

#endif  // COLUMN_NONEQUILIBRIUM_H_
