#include "solutions/boundary_types.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "solutions/first_type_solution.h"
#include "solutions/third_type_solution.h"

namespace solutions {
namespace {

// The code is compared as a whole 32-bit value: codes that agree with 1 or 3
// only in their low bytes select nothing.
TEST(BoundaryTypes, OnlyCodesOneAndThreeSelectASolution) {
  struct Case {
    int32_t code;
    SolutionRoutine* solution;
  };
  for (const Case& c :
       {Case{1, &first_type_solution}, Case{3, &third_type_solution}, Case{0, nullptr},
        Case{2, nullptr}, Case{4, nullptr}, Case{-1, nullptr}, Case{-3, nullptr},
        Case{257, nullptr}, Case{65537, nullptr}, Case{0x01000003, nullptr},
        Case{INT32_MIN, nullptr}, Case{INT32_MAX, nullptr}}) {
    const BoundaryType* type = find_boundary_type(c.code);
    if (c.solution == nullptr) {
      EXPECT_EQ(type, nullptr) << c.code;
    } else {
      ASSERT_NE(type, nullptr) << c.code;
      EXPECT_EQ(type->code, c.code);
      EXPECT_EQ(type->solution, c.solution) << c.code;
    }
  }
}

// The calculator makes its tests in this order for every pair; the lookup
// hands out the table's own rows.
TEST(BoundaryTypes, TableOrderIsFirstTypeThenThirdType) {
  const auto types = boundary_types();
  ASSERT_EQ(types.size(), 2u);
  EXPECT_EQ(types[0].code, 1);
  EXPECT_EQ(types[1].code, 3);
  for (const BoundaryType& type : types) EXPECT_EQ(find_boundary_type(type.code), &type);
}

}  // namespace
}  // namespace solutions
