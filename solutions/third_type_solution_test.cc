#include "solutions/third_type_solution.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <span>

#include "records/float_check.h"
#include "solutions/solution_cases.h"

namespace solutions {
namespace {

using cases::DomainFailure;
using cases::kDivideByZero;
using cases::kDomainFailures;
using cases::kReferenceRows;
using cases::kSqrtDomain;

double third_type(double DK, double t, double x, double DX, double VX) {
  double result;
  third_type_solution(DK, t, x, DX, VX, result);
  return result;
}

// The rows include decay rates tiny against VX^2 / (4 DX), where the closed
// form's bracket cancels by up to 30 digits, and decay rates on both sides
// of the point where the evaluation changes.
TEST(ThirdTypeSolution, MatchesTheClosedFormEvaluatedInHighPrecision) {
  int rows = 0;
  for (const auto& row : kReferenceRows) {
    if (row.boundary_type != 3) continue;
    ++rows;
    EXPECT_NEAR(third_type(row.DK, row.t, row.x, row.DX, row.VX), row.expected, row.tolerance)
        << "DK = " << row.DK << ", t = " << row.t << ", x = " << row.x << ", DX = " << row.DX
        << ", VX = " << row.VX;
  }
  EXPECT_GT(rows, 400);
}

// The decay form on both sides of the switch to the small-decay evaluation,
// both branches of that evaluation, the decay-free form with its Gaussian
// term, and the velocities that count as none.
TEST(ThirdTypeSolution, ReproducesTheDefinedArithmeticBitForBit) {
  int rows = 0;
  for (const auto& row : cases::kBitExactRows) {
    if (row.routine != 3) continue;
    ++rows;
    const auto& [DK, t, x, DX, VX] = row.in;
    const double got = third_type(DK, t, x, DX, VX);
    EXPECT_TRUE(cases::reproduces(row, got))
        << row.label << std::hexfloat << ": DK = " << DK << ", t = " << t << ", x = " << x
        << ", DX = " << DX << ", VX = " << VX << ": " << got << " against " << row.expected;
  }
  EXPECT_GT(rows, 400);
}

TEST(ThirdTypeSolution, TheTableRaisesNoFloatingPointFault) {
  EXPECT_EXIT(
      {
        records::install_fault_handlers();
        double sum = 0.0;
        for (const auto& row : kReferenceRows) {
          if (row.boundary_type == 3) sum += third_type(row.DK, row.t, row.x, row.DX, row.VX);
        }
        std::_Exit(std::isfinite(sum) ? 0 : 3);
      },
      ::testing::ExitedWithCode(0), "");
}

// A decay rate far below VX^2 / (4 DX) gives nearly the decay-free value,
// not the 0 or the arbitrary value of a cancelled bracket.
TEST(ThirdTypeSolution, TinyDecayRatesKeepTheirDigits) {
  EXPECT_NEAR(third_type(1e-30, 10.0, 5.0, 2.0, 1.5), 0.95274324679633597, 1e-13);
  EXPECT_NEAR(third_type(1e-8, 0.1, 10.0, 0.1, 100.0), 0.49999971749539869, 1e-10);
  for (double x : {0.0, 2.0, 7.5}) {
    EXPECT_NEAR(third_type(1e-30, 3.0, x, 1.0, 1.0), third_type(0.0, 3.0, x, 1.0, 1.0), 1e-14)
        << x;
    EXPECT_NEAR(third_type(1e-30, 3.0, x, 1.0, -1.0), third_type(0.0, 3.0, x, 1.0, -1.0), 1e-14)
        << x;
  }
}

TEST(ThirdTypeSolution, ZeroDecayOfEitherSignTakesTheDecayFreeForm) {
  for (double x : {0.0, 1.0, 3.7}) {
    EXPECT_EQ(third_type(-0.0, 2.0, x, 0.7, 1.3), third_type(0.0, 2.0, x, 0.7, 1.3)) << x;
  }
}

// Without flow the boundary flux VX C0 is zero: no solute enters.
TEST(ThirdTypeSolution, WithoutFlowNothingEntersAndNothingIsReported) {
  EXPECT_EXIT(
      {
        records::install_fault_handlers();
        bool ok = true;
        for (double DK : {0.0, -0.0, 1e-30, 0.3, 50.0}) {
          for (double x : {0.0, 0.5, 4.0}) {
            for (double t : {0.1, 10.0}) ok = ok && third_type(DK, t, x, 2.0, 0.0) == 0.0;
          }
        }
        ok = ok && third_type(0.3, 1.0, 1.0, 1.0, -0.0) == 0.0;
        std::_Exit(ok ? 0 : 3);
      },
      ::testing::ExitedWithCode(0), "");
}

// Where U / VX would overflow, the velocity counts as none. At DK = DX = 1 U
// is 2, and U / VX reaches the double range between VX = 2^-1023 and the next
// double up, where the weights are still formed and the value is about
// 2.6e-309.
TEST(ThirdTypeSolution, AVelocityTooSmallForTheWeightsLetsNothingIn) {
  EXPECT_EXIT(
      {
        records::install_fault_handlers();
        const double last_none = 0x1p-1023;
        const double first_some = std::nextafter(last_none, 1.0);
        const double beyond = third_type(1.0, 1.0, 1.0, 1.0, first_some);
        const bool ok = third_type(1.0, 1.0, 1.0, 1.0, 1e-308) == 0.0 &&
                        third_type(1.0, 1.0, 1.0, 1.0, -1e-308) == 0.0 &&
                        third_type(1.0, 1.0, 1.0, 1.0, last_none) == 0.0 &&
                        third_type(1.0, 1.0, 1.0, 1.0, -last_none) == 0.0 &&
                        third_type(1.0, 1.0, 1.0, 1.0, 4.9e-324) == 0.0 &&
                        beyond > 2e-309 && beyond < 3e-309;
        std::_Exit(ok ? 0 : 3);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(ThirdTypeSolution, FarAheadOfTheFrontIsZeroWithoutAReport) {
  EXPECT_EXIT(
      {
        records::install_fault_handlers();
        const bool ok = third_type(0.0, 1.0, 1000.0, 1.0, 1.0) == 0.0 &&
                        third_type(0.5, 1.0, 1000.0, 1.0, 1.0) == 0.0 &&
                        third_type(1e-9, 1.0, 1000.0, 1.0, 1.0) == 0.0 &&
                        third_type(0.0, 0.1, 1e5, 0.1, 100.0) == 0.0;
        std::_Exit(ok ? 0 : 3);
      },
      ::testing::ExitedWithCode(0), "");
}

// Without flow the failures that come before the weights still end the run.
constexpr DomainFailure kWithoutFlowFailures[] = {
    {0.1, 0.0, 1.0, 1.0, 0.0, 131, kDivideByZero},  // t = 0
    {0.1, 1.0, 1.0, 0.0, 0.0, 131, kDivideByZero},  // DX = 0
    {-0.1, 1.0, 1.0, 1.0, 0.0, 1, kSqrtDomain},     // 4 DX DK < 0
    {0.1, -1.0, 1.0, 1.0, 0.0, 1, kSqrtDomain},     // DX t < 0
};

TEST(ThirdTypeSolution, OutsideTheDomainTheFailingArithmeticEndsTheRun) {
  using Table = std::span<const DomainFailure>;
  for (Table table : {Table(kDomainFailures), Table(kWithoutFlowFailures)}) {
    for (const auto& f : table) {
      EXPECT_EXIT(
          {
            records::install_fault_handlers();
            third_type(f.DK, f.t, f.x, f.DX, f.VX);
          },
          ::testing::ExitedWithCode(f.status), f.message)
          << "DK = " << f.DK << ", t = " << f.t << ", x = " << f.x << ", DX = " << f.DX
          << ", VX = " << f.VX;
    }
  }
}

}  // namespace
}  // namespace solutions
