// Relative concentration C/C0 for a boundary held at C0 from t = 0 on
// (first-type condition), in a semi-infinite column x >= 0 that holds no
// solute at t = 0, with uniform velocity VX, dispersion DX and first-order
// decay rate DK:
//
//   C/C0 = 1/2 [ exp((VX - U) H) erfc((x - U t) / S)
//              + exp((VX + U) H) erfc((x + U t) / S) ]
//
// with S = 2 sqrt(DX t), the spread of the front, U = sqrt(VX^2 + 4 DX DK)
// and H = x / (2 DX). DK = 0 (an exact test, so -0 counts as 0 and any other
// value takes the decay form) takes the decay-free form, the same value with
// U = |VX|:
//
//   C/C0 = 1/2 [ erfc((x - VX t) / S) + exp(VX x / DX) erfc((x + VX t) / S) ]
//
// Each exponential reaches exp_erfc_product together with its erfc: the
// exponents grow with the Peclet number VX x / DX and leave the double range
// above about 709, while the products stay between 0 and 2.
//
// Domain: t > 0, DX > 0, VX^2 + 4 DX DK >= 0. Nothing is validated; outside
// it the arithmetic itself fails and its first fault ends the run with the
// usual report: DX t < 0 or VX^2 + 4 DX DK < 0, the square root's domain
// error; DX = 0, a division by zero in H (invalid at x = 0); t = 0, a
// division by zero in the first erfc argument (invalid at x = 0). x < 0, VX < 0
// and a negative DK inside the domain are evaluated by the same forms.
// Accuracy by regime and Peclet number: docs/numerics.md.
#ifndef SOLUTIONS_FIRST_TYPE_SOLUTION_H_
#define SOLUTIONS_FIRST_TYPE_SOLUTION_H_

#include "solutions/grid_memo.h"

namespace solutions {

void first_type_solution(const double& DK, const double& t, const double& x, const double& DX,
                         const double& VX, double& result);

// The same at a point of a grid whose values of its time, x-coordinate and
// parameters the memo keeps (grid_memo.h); the result is the same to the
// bit, and so is the first fault.
void first_type_solution(GridMemo& memo, const double& DK, const double& t, const double& x,
                         const double& DX, const double& VX, double& result);

}  // namespace solutions

#endif  // SOLUTIONS_FIRST_TYPE_SOLUTION_H_
