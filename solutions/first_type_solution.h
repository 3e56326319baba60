// Relative concentration for a boundary held at C0 (first-type condition).
#ifndef SOLUTIONS_FIRST_TYPE_SOLUTION_H_
#define SOLUTIONS_FIRST_TYPE_SOLUTION_H_

namespace solutions {

// C/C0 at x and t for decay rate DK, dispersion DX and velocity VX. Arguments
// outside t > 0, DX > 0, VX^2 + 4 DX DK >= 0 end the run through the
// arithmetic that fails on them.
void first_type_solution(const double& DK, const double& t, const double& x, const double& DX,
                         const double& VX, double& result);

}  // namespace solutions

#endif  // SOLUTIONS_FIRST_TYPE_SOLUTION_H_
