// The boundary types a deck's code IBC can select: for each, the texts that
// name it in the report and in the toolkit's figures, and the routine that
// solves it. Every place that names or solves a boundary type looks it up
// here, so a new type is one more row.
#ifndef SOLUTIONS_BOUNDARY_TYPES_H_
#define SOLUTIONS_BOUNDARY_TYPES_H_

#include <cstdint>
#include <span>

#include "solutions/grid_memo.h"

namespace solutions {

// The interface both solution routines share: DK, t, x, DX, VX, result.
using SolutionRoutine = void(const double& DK, const double& t, const double& x, const double& DX,
                             const double& VX, double& result);
// The same over a grid, with the values of its times, x-coordinates and
// parameters kept in the memo.
using GridSolutionRoutine = void(GridMemo& memo, const double& DK, const double& t,
                                 const double& x, const double& DX, const double& VX,
                                 double& result);

struct BoundaryType {
  int32_t code;             // the IBC that selects it
  const char* report_line;  // the report's boundary-type line, after its indent
  const char* figure_text;  // the line that names it on a figure
  SolutionRoutine* solution;
  GridSolutionRoutine* grid_solution;
};

// Every type, in the order the calculator tests the code for each pair.
std::span<const BoundaryType> boundary_types();

// The type with this code, or nullptr: any other code selects no solution.
const BoundaryType* find_boundary_type(int32_t code);

}  // namespace solutions

#endif  // SOLUTIONS_BOUNDARY_TYPES_H_
