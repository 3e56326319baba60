/*
 * Keeps one constant table of boundary types and hands out pointers into it, never copies.
 */
#include "solutions/boundary_types.h"

#include "solutions/first_type_solution.h"
#include "solutions/third_type_solution.h"

namespace solutions {
namespace {

// Each routine name stands twice because it is overloaded: the field's pointer type picks the
// plain or the GridMemo version.
const BoundaryType kTypes[] = {
    {1, "FIRST-TYPE BOUNDARY CONDITION AT X = 0.0", "FIRST-TYPE BOUNDARY CONDITION AT X = 0.0",
     &first_type_solution, &first_type_solution},
    {3, "THIRD-TYPE BOUNDARY CONDITION AT X = 0.0", "THIRD-TYPE BOUNDARY CONDITION AT X = 0.0",
     &third_type_solution, &third_type_solution},
};

}  // namespace

std::span<const BoundaryType> boundary_types() { return kTypes; }

const BoundaryType* find_boundary_type(int32_t code) {
  for (const BoundaryType& type : kTypes) {
    // type refers to the table's row itself, so its address outlives the loop.
    if (type.code == code) return &type;
  }
  return nullptr;
}

}  // namespace solutions
