// C/C0 of the toolkit's models in plain double precision: a first-type
// (concentration) or third-type (flux) boundary, retardation, decay of
// either sign, a pulse; resident concentration.
//
//   R dC/dt = D d2C/dx2 - V dC/dx - mu C,  x >= 0, C(x, 0) = 0,
//   with VX = V/R, DX = D/R, DK = mu/R in the closed forms.
//
// No long double, no floating-point flag or trap is relied on or left
// behind, and no call of the system's math library but sqrt (exact in
// IEEE arithmetic): the same inputs give the same bits on every platform.
// A call leaves the caller's floating-point environment as it was.
// The closed forms are rearranged so that no subtraction of nearly equal
// large terms is left (see concentration.cc and docs/numerics.md).
#ifndef ENGINE_CONCENTRATION_H_
#define ENGINE_CONCENTRATION_H_

#include <cstddef>

namespace engine {

enum class Boundary { kFirstType, kThirdType };

enum class Status {
  kOk,
  kInvalid,   // an input outside the model: D <= 0, R <= 0, x < 0, T0 < 0,
              // a non-finite input, or growth with VX^2 + 4 DX DK < 0
  kOverflow,  // C/C0, or a term of it, beyond the double range
};

struct Model {
  Boundary boundary = Boundary::kFirstType;
  double velocity = 0.0;     // V
  double dispersion = 0.0;   // D > 0
  double retardation = 1.0;  // R > 0
  double decay = 0.0;        // mu of the equation (negative: growth)
  double pulse = 0.0;        // T0: injection from t = 0 to T0; 0 for a continuous one
};

// C/C0 at (x, t) into `c`; `c` is 0 unless the status is kOk. For t <= 0,
// C/C0 is 0 for x > 0 and at x = 0 the limit t -> 0+ (1 on a first-type
// boundary, 0 on a third-type one). A pulse gives F(x, t) - F(x, t - T0)
// for t > T0 and F(x, t) before, F the continuous injection.
Status concentration(const Model& model, double x, double t, double& c);

// The same at the n points (x[i], t[i]) into c[i] and status[i], with the
// environment saved and restored once for all of them. c and status must
// not overlap x or t.
void concentrations(const Model& model, const double* x, const double* t, std::size_t n,
                    double* c, Status* status);

}  // namespace engine

#endif  // ENGINE_CONCENTRATION_H_
