// Relative concentration C/C0 for a boundary with the solute flux VX C0 from
// t = 0 on (third-type condition: VX C - DX dC/dx = VX C0 at x = 0), in a
// semi-infinite column x >= 0 that holds no solute at t = 0, with uniform
// velocity VX, dispersion DX and first-order decay rate DK. With
// S = 2 sqrt(DX t), K = 4 DX DK, U = sqrt(VX^2 + K), H = x / (2 DX) and the
// point's Peclet number P = VX x / DX, the decay form is
//
//   C/C0 = VX^2 / K [ 2 exp(P - DK t) erfc((x + VX t) / S)
//                   + (U / VX - 1) exp((VX - U) H) erfc((x - U t) / S)
//                   - (U / VX + 1) exp((VX + U) H) erfc((x + U t) / S) ]
//
// (the bracket summed first, then two multiplications by VX and a division
// by K), and DK = 0 (an exact test; -0 counts as 0) takes the decay-free form
//
//   C/C0 = 1/2 erfc((x - VX t) / S)
//        - 1/2 (1 + P + VX^2 t / DX) exp(P) erfc((x + VX t) / S)
//        + VX sqrt(t / (pi DX)) exp(-(x - VX t)^2 / (4 DX t))
//
// whose Gaussian term carries the sign of VX. Each exponential of the erfc
// terms reaches exp_erfc_product together with its erfc, since the exponents
// grow with P and leave the double range above about 709.
//
// Two cases are evaluated differently from the decay form above:
// - Tiny decay, VX^2 > 1e4 |K|: the bracket is a difference of nearly equal
//   terms whose value is of the order K / VX^2, so the factor VX^2 / K would
//   magnify the products' last-digit errors beyond four digits (a DK of 1e-30
//   could give 0 or a value of huge size). The same closed form is then taken
//   apart so that the difference is formed as a mean slope over [VX, U],
//   without the cancellation (see third_type_solution.cc).
// - VX = 0 with DK != 0: no solute enters through a zero flux, so the
//   result is 0; the weights U / VX would divide by zero. The same holds for
//   a velocity so small that U / VX lies beyond the double range: the true
//   value is then below the smallest normal double, and the result is 0.
//
// Domain: t > 0, DX > 0, VX^2 + 4 DX DK >= 0. Nothing is validated; outside
// it the arithmetic itself fails and its first fault ends the run with the
// usual report: DX t < 0 or VX^2 + K < 0, the square root's domain error;
// DX = 0, a division by zero in H (invalid at x = 0); t = 0, a division by
// zero in the first erfc argument (invalid at x = 0). x < 0, VX < 0 and a
// negative DK inside the domain are evaluated by the same forms.
// Accuracy by regime and Peclet number: docs/numerics.md.
#ifndef SOLUTIONS_THIRD_TYPE_SOLUTION_H_
#define SOLUTIONS_THIRD_TYPE_SOLUTION_H_

#include "solutions/grid_memo.h"

namespace solutions {

void third_type_solution(const double& DK, const double& t, const double& x, const double& DX,
                         const double& VX, double& result);

// The same at a point of a grid whose values of its time, x-coordinate and
// parameters the memo keeps (grid_memo.h); the result is the same to the
// bit, and so is the first fault.
void third_type_solution(GridMemo& memo, const double& DK, const double& t, const double& x,
                         const double& DX, const double& VX, double& result);

}  // namespace solutions

#endif  // SOLUTIONS_THIRD_TYPE_SOLUTION_H_
