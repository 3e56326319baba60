/*
 * Runs both solution routines over whole grids, with and without a memo, and requires the same
 * outcome. One test compares the bits of each result, with slots for all, some or none of the
 * x-coordinates; the other compares the place and kind of the first fault. Both sides walk times
 * in the outer loop and x-coordinates in the inner one, so equal indices mean the same point. The
 * memo depends on that order: it is told of each new time and of each x-coordinate before the
 * routine is called.
 */
#include "solutions/grid_memo.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfenv>
#include <cstdint>
#include <string>
#include <vector>

#include "solutions/first_fault.h"
#include "solutions/first_type_solution.h"
#include "solutions/third_type_solution.h"

namespace solutions {
namespace {

using Plain = void (*)(const double&, const double&, const double&, const double&, const double&,
                       double&);
using Memoized = void (*)(GridMemo&, const double&, const double&, const double&, const double&,
                          const double&, double&);

struct Routine {
  const char* name;
  Plain plain;
  Memoized memoized;
};

// The member types Plain and Memoized select the overload, so the same name can stand twice in a
// row.
const Routine kRoutines[] = {
    {"first type", first_type_solution, first_type_solution},
    {"third type", third_type_solution, third_type_solution},
};

// The parameters are listed as DK, DX, VX, while the routines take t and x between DK and DX.
struct Grid {
  const char* name;
  double DK, DX, VX;
  std::vector<double> x, t;
};

// Each value is formed from its index instead of by repeated addition, so rounding errors do not
// pile up along the grid.
std::vector<double> steps(double from, double step, int count) {
  std::vector<double> v;
  for (int k = 0; k < count; ++k) v.push_back(from + step * k);
  return v;
}

// Every form of both routines: the decay form, decay-free, decay tiny
// against VX^2 (the quadrature and the plain difference), growth, no flow,
// a velocity too small for the weights, flow against x; repeated and
// negative coordinates, times out of order.
std::vector<Grid> grids() {
  return {
      {"decay", 0.05, 0.5, 1.0, steps(0.0, 0.25, 100), steps(0.5, 0.5, 20)},
      {"the example deck", 0.0005, 4.0, 0.8, steps(0.0, 4.0, 100), steps(25.0, 25.0, 20)},
      {"decay-free", 0.0, 2.0, 0.3, steps(0.0, 1.5, 40), steps(1.0, 3.0, 9)},
      {"tiny decay", 1e-7, 1.0, 1.0, steps(0.0, 0.5, 30), steps(1.0, 2.0, 8)},
      {"tiny decay over long times against the flow", 1e-6, 0.5, -0.4, steps(0.0, 3.0, 20),
       {400.0, 1000.0, 5000.0}},
      {"growth", -0.01, 1.0, 0.6, steps(0.0, 0.5, 25), steps(0.5, 1.0, 6)},
      {"no flow", 0.1, 1.0, 0.0, steps(0.0, 0.5, 10), {1.0, 2.0}},
      {"velocity too small for the weights", 1.0, 1.0, 1e-310, {0.0, 1.0, 2.0}, {1.0, 3.0}},
      {"repeated, negative and unordered points", 0.02, 0.7, 0.9,
       {3.0, -1.0, 3.0, 0.0, 12.5, 3.0, 1e-300}, {2.0, 0.25, 2.0, 40.0, 7.5}},
  };
}

// Stricter than ==, which takes 0 and -0 as equal, and still usable for NaN, which == finds
// unequal to itself.
bool same_bits(double a, double b) {
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// The grid in the calculator's order, times outer; `kept` x-coordinates have
// memo slots.
std::vector<double> memoized_grid(const Routine& routine, const Grid& g, int kept) {
  std::vector<GridMemo::Slots> places(static_cast<size_t>(kept));
  // A fresh memo for each grid: start_time() does not clear the values kept for the whole run, so
  // those of another DK, DX or VX would be reused.
  GridMemo memo(places.data(), kept);
  std::vector<double> out;
  for (double t : g.t) {
    memo.start_time();
    for (size_t j = 0; j < g.x.size(); ++j) {
      // Slots go by index, not by value: an x-coordinate that occurs twice in the grid has two
      // slots. With kept = 2, indices 0 and 1 are remembered and the values of index 2 onwards are
      // formed at every time.
      memo.at_place(static_cast<int>(j));
      double result;
      routine.memoized(memo, g.DK, t, g.x[j], g.DX, g.VX, result);
      out.push_back(result);
    }
  }
  return out;
}

std::vector<double> plain_grid(const Routine& routine, const Grid& g) {
  std::vector<double> out;
  for (double t : g.t) {
    for (double x : g.x) {
      double result;
      routine.plain(g.DK, t, x, g.DX, g.VX, result);
      out.push_back(result);
    }
  }
  return out;
}

TEST(GridMemo, EveryPointHasThePlainRoutinesBits) {
  for (const Routine& routine : kRoutines) {
    for (const Grid& g : grids()) {
      const std::vector<double> expected = plain_grid(routine, g);
      // Slots for every x-coordinate, for some, for none.
      for (int kept : {static_cast<int>(g.x.size()), 2, 0}) {
        const std::vector<double> got = memoized_grid(routine, g, kept);
        // An assertion that stops the test, since the loop below indexes both vectors by the same
        // k.
        ASSERT_EQ(got.size(), expected.size());
        for (size_t k = 0; k < got.size(); ++k) {
          EXPECT_TRUE(same_bits(got[k], expected[k]))
              << routine.name << ", " << g.name << ", " << kept << " slots, point " << k << ": "
              << got[k] << " instead of " << expected[k];
        }
      }
    }
  }
}

// Where and how the first fault of a grid comes, with the traps masked and
// the flags read at every stored value, as an evaluation's ordered run does.
struct FirstFaultAt {
  // Stays -1 when the whole grid runs without a fault; otherwise the point counts through the
  // grid, times outer.
  int point = -1;
  int flags = 0;
  bool math_failure = false;
  MathFunction function = MathFunction::kExp;
  bool operator==(const FirstFaultAt&) const = default;
};

// Calls evaluate(time index, x index) point by point until the record has seen a fault. The traps
// are masked meanwhile, so a fault is recorded instead of ending the test.
template <typename EvaluatePoint>
FirstFaultAt first_fault_of(const Grid& g, EvaluatePoint evaluate) {
  fenv_t saved;
  feholdexcept(&saved);
  FirstFault record;
  record.ordered = true;
  watched_fault = &record;
  FirstFaultAt at;
  int point = 0;
  for (size_t i = 0; i < g.t.size() && at.point < 0; ++i) {
    // The increment still runs after the faulting point, but `at` has already taken the number
    // before it.
    for (size_t j = 0; j < g.x.size() && at.point < 0; ++j, ++point) {
      evaluate(i, j);
      // Picks up flags that the point raised but did not pass through stored(), so they are not
      // charged to the next point.
      note_raised_flags();
      if (record.seen()) {
        at = {point, record.flags, record.math_failure, record.function};
      }
    }
  }
  // The record is a local variable, so the pointer to it must be cleared before the function
  // returns.
  watched_fault = nullptr;
  fesetenv(&saved);
  return at;
}

// The position shows that the memo hides no fault and moves none. In the first grid the third time
// is negative; with five x-coordinates to a time, the first-type routine fails in the square root
// for S at point 2 * 5 + 0 = 10. In the last grid x = -800 with VX = -1 and DX = 1 gives the
// exponent 800 with an erfc near 2, too large for a double, at point 2.
TEST(GridMemo, TheFirstFaultComesAtThePointAndOfTheKindItComesWithout) {
  constexpr double huge = 1e300;
  // Each fault first appears at a later time or x-coordinate, in a value the
  // memo keeps for the points after.
  const std::vector<Grid> faulting = {
      {"a negative time third: the square root of DX t", 0.05, 0.5, 1.0, steps(0.0, 1.0, 5),
       {1.0, 2.0, -1.0, 4.0}},
      {"the decay-free form, a negative time third", 0.0, 0.5, 1.0, steps(0.0, 1.0, 5),
       {1.0, 2.0, -1.0, 4.0}},
      {"a zero time second: a division by zero (invalid at x = 0)", 0.05, 0.5, 1.0,
       {1.0, 0.0, 2.0}, {1.0, 0.0, 3.0}},
      {"an x-coordinate whose Peclet number overflows", 0.05, 1e-10, 1.0,
       {1.0, 2.0, huge, 3.0}, {1.0, 2.0}},
      {"a product too large for a double at a later x-coordinate", 0.0, 1.0, -1.0,
       {-1.0, -2.0, -800.0}, {1.0, 2.0}},
  };
  for (const Routine& routine : kRoutines) {
    for (const Grid& g : faulting) {
      const FirstFaultAt without = first_fault_of(g, [&](size_t i, size_t j) {
        double result;
        routine.plain(g.DK, g.t[i], g.x[j], g.DX, g.VX, result);
      });
      std::vector<GridMemo::Slots> places(g.x.size());
      GridMemo memo(places.data(), static_cast<int>(places.size()));
      const FirstFaultAt with = first_fault_of(g, [&](size_t i, size_t j) {
        // The first x-coordinate of a row marks a new time; without this call S of the previous
        // time would be reused, and a bad time would go unnoticed.
        if (j == 0) memo.start_time();
        memo.at_place(static_cast<int>(j));
        double result;
        routine.memoized(memo, g.DK, g.t[i], g.x[j], g.DX, g.VX, result);
      });
      EXPECT_EQ(with, without) << routine.name << ", " << g.name << ": point " << with.point
                               << " flags " << with.flags << " instead of point "
                               << without.point << " flags " << without.flags;
      // A fault at point 0 would come before the memo held values from an earlier point, and -1
      // would mean that the case does not fault at all.
      EXPECT_GT(without.point, 0) << routine.name << ", " << g.name
                                  << ": the case must fault after its first point";
    }
  }
}

}  // namespace
}  // namespace solutions
