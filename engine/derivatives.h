// The derivatives of C/C0 with respect to the model's parameters, for the
// Jacobian of a fit. In plain double arithmetic like the rest of the engine
// (no long double, no traps, the caller's environment left as it was), but
// held to about 1e-9 of the derivative's scale rather than to the last bit:
// a Jacobian steers the solver, the residuals decide where it stops
// (docs/numerics.md, "The fit's derivatives").
//
// F(x, t) depends on V, D, mu and R only through V/R, D/R, mu/R, that is
// F(x, t; V, D, mu, R) = G(x, t / R; V, D, mu): dF/dR = -(t / R) dF/dt, and
// dF/dt is the response to an instantaneous injection, closed-form for both
// boundaries. A pulse's C = F(t) - F(t - T0) has dC/dT0 = dF/dt at t - T0.
#ifndef ENGINE_DERIVATIVES_H_
#define ENGINE_DERIVATIVES_H_

#include <cstddef>

#include "engine/concentration.h"

namespace engine {

struct Gradient {
  double velocity = 0.0;     // dC/dV at fixed D, R, mu (C meaning C/C0)
  double dispersion = 0.0;   // dC/dD
  double decay = 0.0;        // dC/dmu
  double retardation = 0.0;  // dC/dR at fixed V, D, mu
  double pulse = 0.0;        // dC/dT0; 0 for a continuous injection
};

// True where dC/dV, dC/dD and dC/dmu are given (the first type); on a
// third-type boundary they are NaN and a caller takes differences.
bool transport_derivatives(Boundary boundary);

// The derivatives at (x, t) into `g` (all 0 unless the status is kOk). The
// statuses are concentration's: kInvalid for an input outside the model,
// kOverflow where a derivative is beyond the doubles. At t <= 0 (and before
// the front's first term is representable) every derivative is 0.
Status gradient(const Model& model, double x, double t, Gradient& g);

// The same at the n points (x[i], t[i]), the environment held once.
void gradients(const Model& model, const double* x, const double* t, std::size_t n, Gradient* g,
               Status* status);

}  // namespace engine

#endif  // ENGINE_DERIVATIVES_H_
