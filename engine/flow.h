// The parameters of a model as the closed forms take them: VX = V/R,
// DX = D/R, DK = mu/R, U = sqrt(VX^2 + 4 DX DK), in doubles and (for the
// exponents) in double-double. Formed once per model.
#ifndef ENGINE_FLOW_H_
#define ENGINE_FLOW_H_

#include "engine/concentration.h"
#include "engine/double_double.h"

namespace engine {

// The parameters of the closed forms, with U = sqrt(VX^2 + 4 DX DK) and
// U + VX, U - VX formed without cancellation (their product is 4 DX DK).
struct Flow {
  double VX, DX, DK;
  double U, sum, diff;
  // The same to about 106 bits, for the exponents.
  DoubleDouble vx, dx, dk, u, steady_rate;  // steady_rate = (U - VX) / (2 DX)
};

// True where a third-type boundary's closed form is taken in its form for
// flow away from the boundary with little decay (U + VX < -VX), one by one.
inline bool against_flow_form(const Flow& f) { return f.VX < 0.0 && f.sum < -f.VX; }

// False where the model is outside the closed forms (a non-finite quotient,
// DX <= 0, VX^2 + 4 DX DK < 0).
bool make_flow(const Model& m, Flow& f);

// make_flow and the model's own checks (R > 0, a finite T0 >= 0).
bool valid_model(const Model& model, Flow& f);

// The continuous injection F = steady + rest: where B_ = (x - U t)/S < 0
// the closed form holds the steady state exp(A_) (times a weight) and a
// correction; keeping them apart lets a pulse's difference F(t) - F(t - T0)
// drop the steady parts exactly when both times have them.
// `growing` marks a steady part that changes with the time (a third-type
// boundary against the flow, behind the front): a pulse cannot drop it.
struct Split {
  double steady = 0.0;
  double rest = 0.0;
  bool growing = false;
};

// A pulse's C/C0 at t > T0 from the splits of F(t) and F(t - T0) (the latter
// at the exact time t - T0, and both as taken for a difference): their
// difference, or the quadrature of dF/dt where they cancel.
double pulse_of(Boundary boundary, const Flow& f, double x, double t, double T0, const Split& now,
                const Split& before);

// pulse_of's choice: the number of equal pieces of [t - T0, t] for the
// quadrature of dF/dt (Gauss-Legendre of `points`, 8 or 16, on each, the
// nodes t - T0 + (T0 / pieces) (k + node) as double-doubles, each piece's
// sum added in order, times T0 / pieces), or 0 where `difference` is C/C0.
// At most kMostPulsePieces pieces.
constexpr int kMostPulsePieces = 64;
// The difference is taken where its parts add up to at most this many
// times C (concentration.cc gives the reasons).
constexpr double kMostPulseCancellation = 2.0;
int pulse_plan(const Flow& f, double x, double t, double T0, const Split& now, const Split& before,
               double& difference, int& points);

// dF/dt at a time > 0: the response to an instantaneous injection, times
// the decay factor.
double instantaneous_at(Boundary boundary, const Flow& f, double x, DoubleDouble time);

// C/C0 at one point of a valid model, in the environment as it is.
Status evaluate_at(const Model& model, const Flow& f, double x, double t, double& c);

}  // namespace engine

#endif  // ENGINE_FLOW_H_
