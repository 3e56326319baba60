// The concentration an instrument measures. The closed forms of
// engine/concentration.h give the resident concentration C (solute per
// volume of pore water at a point: what a probe in the column sees). An
// effluent record is the flux-averaged one (solute flux over water flux),
//   C_f = C - (D/V) dC/dx,
// and the resident total, dissolved plus sorbed, per volume of pore water
// is R C for linear equilibrium sorption (R = 1 + rho_b Kd / theta; times
// theta it is the total per bulk volume).
//
// For a third-type (flux) inlet C_f is, exactly, the first-type closed form
// with the same parameters, so it has that form's bits and accuracy. For a
// first-type inlet C_f of a continuous injection is
//   exp(g)/(4 VX) [(U + VX) J_0(B_) - (U - VX) J_0(B+) + 2 S/(sqrt(pi) t)]
// (notation of concentration.h), whose bracket does not cancel for V > 0
// (see flux.cc); a pulse is the difference of two such values.
//
// Where the two values of a pulse cancel (long after a short pulse, both
// near the steady state) C_f is the integral of its instantaneous response
// over [t - T0, t] instead, as the resident pulse is taken.
//
// Accuracy of the first-type form against mpmath at 50 and 70 digits
// (flux_reference.py, 400 seeded points, V > 0, decay and growth, R up to
// about 30, pulses with their long tails): within 4 (1 + kappa) eps of
// C_f, kappa its relative condition number in the inputs (the test holds
// 16 + 2 kappa). Against the flow (V < 0) no bound is claimed.
#ifndef ENGINE_FLUX_H_
#define ENGINE_FLUX_H_

#include "engine/concentration.h"

namespace engine {

enum class Mode { kResident, kFlux, kTotal };

// C_f/C0 at (x, t) into `c` (0 unless kOk). kInvalid also for V = 0, where
// the flux-averaged concentration is undefined. For t <= 0 the value is 0
// at x > 0; at x = 0 it is the limit t -> 0+: 1 under a third-type inlet,
// unbounded under a first-type one (kOverflow).
Status flux_concentration(const Model& model, double x, double t, double& c);

// The concentration of `mode` at (x, t): resident (concentration()), flux
// (flux_concentration()) or resident total (R times the resident).
Status concentration_of(Mode mode, const Model& model, double x, double t, double& c);

}  // namespace engine

#endif  // ENGINE_FLUX_H_
