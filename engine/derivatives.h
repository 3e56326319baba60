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
// third-type boundary they are NaN (see third_type_transport for dC/dV and
// dC/dD without decay) and a caller takes differences.
bool transport_derivatives(Boundary boundary);

// The derivatives at (x, t) into `g` (all 0 unless the status is kOk). The
// statuses are concentration's: kInvalid for an input outside the model,
// kOverflow where a derivative is beyond the doubles. At t <= 0 (and before
// the front's first term is representable) every derivative is 0.
Status gradient(const Model& model, double x, double t, Gradient& g);

// The derivatives a caller needs, so that the others cost nothing: NaN
// where not asked for.
struct GradientParts {
  bool transport = true;  // dC/dV and dC/dD
  bool decay = true;      // dC/dmu
  bool time = true;       // dC/dR and dC/dT0
};

// A block of first-type points for Kernels::first_type_partials: the rates
// VX, DX, DK, U, U + VX, U - VX, the m points, the parts asked for, and
// where F and its partials in VX, DX, DK and the time go (NaN where not
// asked; 0 at tau <= 0).
struct FirstTypeBlock {
  double VX, DX, DK, U, sum, diff;
  const double* x;
  const double* tau;
  std::size_t m;
  bool transport, decay, time;
  double *vx, *dx, *dk, *dtime, *value;
};

// The special functions over arrays: engine::exp and engine::scaled_erfc,
// or the vector kernels' exp_many and scaled_erfc_many, which give their
// bits (engine/vector_kernels.h, in soltran_engine_vector).
struct Kernels {
  void (*exp_many)(const double* in, double* out, std::size_t count);
  void (*scaled_erfc_many)(int n, const double* z, double* out, std::size_t count);
  // Optional (null: the loops of derivatives.cc over the two above): the
  // first type's partials of a block in one pass, with the loops'
  // operations lane by lane and so their bits (the vector kernels'
  // first_type_partials).
  void (*first_type_partials)(const FirstTypeBlock& block) = nullptr;
};

// The same at the n points (x[i], t[i]), the environment held once, the
// special functions taken a block of points at a time by `kernels` (null:
// the scalar ones; the same bits either way). Where `value` is given (C/C0
// of the model at the points, as `concentration` gives it) and
// third_type_transport applies, dC/dV and dC/dD are formed by it (and
// dC/dR and dC/dT0 with them).
void gradients(const Model& model, const double* x, const double* t, std::size_t n, Gradient* g,
               Status* status, GradientParts parts = {}, const double* value = nullptr,
               const Kernels* kernels = nullptr);

// True where third_type_transport applies: a third-type model without decay.
bool third_type_transport_applies(const Model& model);

// dC/dV and dC/dD of such a model at x into g, from its gradient's dC/dR
// there (as `gradient` gave it) and C/C0 at the point of this model (c3)
// and of the first-type one with the same parameters (c1), both as
// `concentration` gives them. The flux concentration of a third-type inlet
// is the first-type solution, c1 = c3 - (DX/VX) dc3/dx, so
//   a = x dC/dx = (VX x / DX) (c3 - c1),  b = t dC/dt + T0 dC/dT0 = -R dC/dR,
// and the invariance of C under x -> s x, V -> s V, D -> s^2 D and under
// t, T0 -> s t, s T0 with V, D -> V/s, D/s gives
//   D dC/dD = -a - b,  V dC/dV = a + 2 b.
// (a loses about eps times the Peclet number V x / D of C to the
// difference.) False, g unchanged, where V = 0.
bool third_type_transport(const Model& model, double x, double c3, double c1, Gradient& g);

}  // namespace engine

#endif  // ENGINE_DERIVATIVES_H_
