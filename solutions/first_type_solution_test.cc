/*
 * Checks the plain overload through a by-value wrapper: against tabulated values, by tolerance and
 * bit for bit, and against properties that follow from the formula. Cases that could end the
 * process run in a child, which installs the fault handlers first and reports through its exit
 * status.
 */
#include "solutions/first_type_solution.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "records/float_check.h"
#include "solutions/solution_cases.h"

namespace solutions {
namespace {

using cases::kDomainFailures;
using cases::kReferenceRows;

double first_type(double DK, double t, double x, double DX, double VX) {
  double result;
  first_type_solution(DK, t, x, DX, VX, result);
  return result;
}

TEST(FirstTypeSolution, MatchesTheClosedFormEvaluatedInHighPrecision) {
  int rows = 0;
  for (const auto& row : kReferenceRows) {
    if (row.boundary_type != 1) continue;
    ++rows;
    EXPECT_NEAR(first_type(row.DK, row.t, row.x, row.DX, row.VX), row.expected, row.tolerance)
        << "DK = " << row.DK << ", t = " << row.t << ", x = " << row.x << ", DX = " << row.DX
        << ", VX = " << row.VX;
  }
  // The table is filtered by boundary type; without this count a loop that matched no row would
  // pass.
  EXPECT_GT(rows, 400);
}

TEST(FirstTypeSolution, ReproducesTheDefinedArithmeticBitForBit) {
  int rows = 0;
  for (const auto& row : cases::kBitExactRows) {
    if (row.routine != 1) continue;
    ++rows;
    const auto& [DK, t, x, DX, VX] = row.in;
    const double got = first_type(DK, t, x, DX, VX);
    EXPECT_TRUE(cases::reproduces(row, got))
        << row.label << std::hexfloat << ": DK = " << DK << ", t = " << t << ", x = " << x
        << ", DX = " << DX << ", VX = " << VX << ": " << got << " against " << row.expected;
  }
  EXPECT_GT(rows, 200);
}

// A fault in any row would end the child with another status than 0; status 3 marks a sum that is
// not finite.
TEST(FirstTypeSolution, TheTableRaisesNoFloatingPointFault) {
  EXPECT_EXIT(
      {
        records::install_fault_handlers();
        double sum = 0.0;
        for (const auto& row : kReferenceRows) {
          if (row.boundary_type == 1) sum += first_type(row.DK, row.t, row.x, row.DX, row.VX);
        }
        std::_Exit(std::isfinite(sum) ? 0 : 3);
      },
      ::testing::ExitedWithCode(0), "");
}

// At x = 0 both exponents are zero and the erfc arguments are b and -b, so the sum is 2 and half
// of it 1. The tolerance is just above 2^-52, the spacing of doubles above 1.
TEST(FirstTypeSolution, BoundaryHoldsTheInflowConcentration) {
  for (double DK : {0.0, 1e-3, 1.0}) {
    for (double VX : {1.0, 100.0, -1.0, 0.0}) {
      for (double t : {0.01, 1.0, 50.0}) {
        EXPECT_NEAR(first_type(DK, t, 0.0, 0.5, VX), 1.0, 2.3e-16)
            << "DK = " << DK << ", VX = " << VX << ", t = " << t;
      }
    }
  }
}

TEST(FirstTypeSolution, ZeroDecayOfEitherSignTakesTheDecayFreeForm) {
  for (double x : {0.0, 1.0, 3.7}) {
    const double decay_free = first_type(0.0, 2.0, x, 0.7, 1.3);
    EXPECT_EQ(first_type(-0.0, 2.0, x, 0.7, 1.3), decay_free) << x;
    // The decay form with U = |VX| to the last digits.
    EXPECT_NEAR(first_type(1e-30, 2.0, x, 0.7, 1.3), decay_free, 4e-16) << x;
    // With VX < 0 the two products change places between the forms: here U = 1.3 makes the second
    // exponent zero, while the decay-free form has its zero exponent in the first.
    EXPECT_NEAR(first_type(1e-30, 2.0, x, 0.7, -1.3), first_type(0.0, 2.0, x, 0.7, -1.3), 4e-16)
        << x;
  }
}

// In the first case the erfc arguments are 999 / 2 and 1001 / 2, far beyond where erfc underflows,
// while the second exponent is 1000, where exp alone would overflow a double.
TEST(FirstTypeSolution, FarAheadOfTheFrontIsZeroWithoutAReport) {
  EXPECT_EXIT(
      {
        records::install_fault_handlers();
        const bool ok = first_type(0.0, 1.0, 1000.0, 1.0, 1.0) == 0.0 &&
                        first_type(0.5, 1.0, 1000.0, 1.0, 1.0) == 0.0 &&
                        first_type(0.0, 0.1, 1e5, 0.1, 100.0) == 0.0;
        std::_Exit(ok ? 0 : 3);
      },
      ::testing::ExitedWithCode(0), "");
}

// Each case needs its own child because the fault ends the process. If no fault came, the
// statement would run to its end and the death test would fail.
TEST(FirstTypeSolution, OutsideTheDomainTheFailingArithmeticEndsTheRun) {
  for (const auto& f : kDomainFailures) {
    EXPECT_EXIT(
        {
          records::install_fault_handlers();
          first_type(f.DK, f.t, f.x, f.DX, f.VX);
        },
        ::testing::ExitedWithCode(f.status), f.message)
        << "DK = " << f.DK << ", t = " << f.t << ", x = " << f.x << ", DX = " << f.DX
        << ", VX = " << f.VX;
  }
}

}  // namespace
}  // namespace solutions
