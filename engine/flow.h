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

// False where the model is outside the closed forms (a non-finite quotient,
// DX <= 0, VX^2 + 4 DX DK < 0).
bool make_flow(const Model& m, Flow& f);

// make_flow and the model's own checks (R > 0, a finite T0 >= 0).
bool valid_model(const Model& model, Flow& f);

// C/C0 at one point of a valid model, in the environment as it is.
Status evaluate_at(const Model& model, const Flow& f, double x, double t, double& c);

}  // namespace engine

#endif  // ENGINE_FLOW_H_
