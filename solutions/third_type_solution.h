// Relative concentration for a boundary with the solute flux VX * C0
// (third-type condition).
#ifndef SOLUTIONS_THIRD_TYPE_SOLUTION_H_
#define SOLUTIONS_THIRD_TYPE_SOLUTION_H_

namespace solutions {

// C/C0 at x and t for decay rate DK, dispersion DX and velocity VX. Arguments
// outside t > 0, DX > 0, VX^2 + 4 DX DK >= 0 end the run through the
// arithmetic that fails on them.
void third_type_solution(const double& DK, const double& t, const double& x, const double& DX,
                         const double& VX, double& result);

}  // namespace solutions

#endif  // SOLUTIONS_THIRD_TYPE_SOLUTION_H_
