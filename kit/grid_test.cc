#include "kit/grid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "kit/arithmetic_test_support.h"

namespace kit {
namespace {

struct ReferenceRow {
  int boundary;
  double V, D, A, DM, R, L;
  int both;
  double T0, x, t, reference, rel_tol, abs_tol;
};

const std::vector<Arithmetic> kArithmetics = test_arithmetics();

constexpr ReferenceRow kReference[] = {
#include "kit/grid_reference.inc"
};

Case case_of(const ReferenceRow& row) {
  Case c;
  c.boundary = row.boundary == 1 ? solutions::Boundary::kFirstType
                                 : solutions::Boundary::kThirdType;
  c.velocity = row.V;
  if (row.D != 0.0) {
    c.dispersion = row.D;
  } else {
    c.dispersivity = row.A;
    if (row.DM != 0.0) c.diffusion = row.DM;
  }
  c.retardation = row.R;
  c.decay = row.L;
  c.decay_phase = row.both ? DecayPhase::kBoth : DecayPhase::kDissolved;
  if (row.T0 > 0.0) c.pulse = row.T0;
  c.x = {row.x};
  c.t = {row.t};
  return c;
}

// Every convention against the physical closed forms (grid_reference.py),
// point by point and through the grid, which must agree bit for bit.
void expect_reference(const ReferenceRow& row, Arithmetic arithmetic) {
  Case c = case_of(row);
  c.arithmetic = arithmetic;
  Derived d;
  std::string error;
  ASSERT_TRUE(derive(c, d, error)) << error;
  double value = std::numeric_limits<double>::quiet_NaN();
  ASSERT_TRUE(relative_concentration(c, d, row.x, row.t, value, error)) << error;
  const double allowed = row.rel_tol * std::fabs(row.reference) + row.abs_tol;
  EXPECT_LE(std::fabs(value - row.reference), allowed)
      << "boundary " << row.boundary << " V " << row.V << " D " << row.D << " A " << row.A
      << " DM " << row.DM << " R " << row.R << " L " << row.L << " both " << row.both
      << " T0 " << row.T0 << " x " << row.x << " t " << row.t << ": " << value << " vs "
      << row.reference << " (relative " << (value - row.reference) / row.reference << ")";
  Grid grid;
  ASSERT_TRUE(evaluate_case(c, d, grid, error)) << error;
  EXPECT_EQ(grid.c_rel[0], value);
}

// In both arithmetics: the calculator's routines and the engine.
TEST(Grid, AgreesWithTheIndependentReference) {
  for (const Arithmetic arithmetic : kArithmetics) {
    SCOPED_TRACE(arithmetic_name(arithmetic));
    for (const ReferenceRow& row : kReference) {
      expect_reference(row, arithmetic);
    }
  }
}

TEST(Grid, ZeroAndNegativeTimesFollowTheLimitAtTheBoundary) {
  for (const Arithmetic arithmetic : kArithmetics) {
    SCOPED_TRACE(arithmetic_name(arithmetic));
    for (const auto boundary : {solutions::Boundary::kFirstType, solutions::Boundary::kThirdType}) {
      Case c;
      c.arithmetic = arithmetic;
      c.boundary = boundary;
      c.c0 = 4.0;
      c.velocity = 1.0;
      c.dispersion = 1.0;
      c.x = {0.0, 1e-300, 2.0};
      c.t = {-3.0, 0.0};
      Derived d;
      std::string error;
      ASSERT_TRUE(derive(c, d, error)) << error;
      Grid grid;
      ASSERT_TRUE(evaluate_case(c, d, grid, error)) << error;
      const double at_zero = boundary == solutions::Boundary::kFirstType ? 1.0 : 0.0;
      const std::vector<double> expected = {at_zero, 0, 0, at_zero, 0, 0};
      EXPECT_EQ(grid.c_rel, expected);
      for (size_t k = 0; k < expected.size(); ++k) EXPECT_EQ(grid.c[k], 4.0 * expected[k]);
    }
  }
}

// A grid large enough for every core: the values are the same on one
// thread and on many, each equal to the single-point evaluation.
TEST(Grid, ValuesDoNotDependOnTheThreads) {
  for (const Arithmetic arithmetic : kArithmetics) {
    SCOPED_TRACE(arithmetic_name(arithmetic));
    Case c;
    c.arithmetic = arithmetic;
    c.boundary = solutions::Boundary::kThirdType;
    c.c0 = 2.5;
    c.velocity = 0.5;
    c.dispersivity = 2.5;
    c.diffusion = 1e-3;
    c.retardation = 1.7;
    c.decay = 1e-3;
    c.decay_phase = DecayPhase::kBoth;
    c.pulse = 40.0;
    for (int j = 0; j < 1500; ++j) c.x.push_back(0.1 * j);
    for (int i = 0; i < 7; ++i) c.t.push_back(-10.0 + 30.0 * i);
    Derived d;
    std::string error;
    ASSERT_TRUE(derive(c, d, error)) << error;
    Grid one, many;
    ASSERT_TRUE(evaluate_case(c, d, one, error, 1)) << error;
    ASSERT_TRUE(evaluate_case(c, d, many, error, 8)) << error;
    ASSERT_EQ(one.c_rel.size(), c.x.size() * c.t.size());
    EXPECT_EQ(one.c_rel, many.c_rel);
    EXPECT_EQ(one.c, many.c);
    for (size_t i = 0; i < c.t.size(); i += 3) {
      for (size_t j = 0; j < c.x.size(); j += 97) {
        double value = 0.0;
        ASSERT_TRUE(relative_concentration(c, d, c.x[j], c.t[i], value, error));
        EXPECT_EQ(one.c_rel[i * c.x.size() + j], value) << i << " " << j;
        EXPECT_EQ(one.c[i * c.x.size() + j], value * 2.5);
      }
    }
  }
}

// Strong growth overflows: the first such point in output order (times
// outer, x inner) is named, whichever thread met it, however many follow.
TEST(Grid, NamesTheFirstPointThatIsNotRepresentable) {
  for (const Arithmetic arithmetic : kArithmetics) {
    SCOPED_TRACE(arithmetic_name(arithmetic));
    Case c;
    c.arithmetic = arithmetic;
    c.boundary = solutions::Boundary::kFirstType;
    c.velocity = 1.0;
    c.dispersion = 1.0;
    c.decay = -0.25;  // V^2 + 4 D mu = 0: the edge the closed form still covers
    for (int j = 0; j < 3000; ++j) c.x.push_back(j);
    c.t = {1.0, 2000.0, 4000.0, 8000.0};
    Derived d;
    std::string error;
    ASSERT_TRUE(derive(c, d, error)) << error;
    for (unsigned threads : {1u, 8u}) {
      Grid grid;
      EXPECT_FALSE(evaluate_case(c, d, grid, error, threads));
      EXPECT_NE(error.find("is not representable as a double"), std::string::npos) << error;
      // Find the first faulting point independently, point by point.
      std::string expected;
      for (size_t i = 0; i < c.t.size() && expected.empty(); ++i) {
        for (size_t j = 0; j < c.x.size() && expected.empty(); ++j) {
          double value = 0.0;
          std::string point_error;
          if (!relative_concentration(c, d, c.x[j], c.t[i], value, point_error)) {
            expected = point_error;
          }
        }
      }
      ASSERT_FALSE(expected.empty());
      EXPECT_EQ(error, expected) << threads;
    }
  }
}

// C/C0 itself fits, C = C0 C/C0 does not: growth lifts C/C0 above 1
// (towards exp((V - U) x / 2D) = 4 at x = 5), and C0 is near the top of the
// doubles.
TEST(Grid, AConcentrationBeyondTheDoublesIsNotRepresentable) {
  Case c;
  c.boundary = solutions::Boundary::kFirstType;
  c.c0 = 1e308;
  c.velocity = 1.0;
  c.dispersion = 1.0;
  c.decay = -0.2;
  c.x = {0.0, 5.0};
  c.t = {100.0};
  Derived d;
  std::string error;
  ASSERT_TRUE(derive(c, d, error)) << error;
  Grid grid;
  EXPECT_FALSE(evaluate_case(c, d, grid, error));
  EXPECT_EQ(error, "the value at x = 5, t = 100 is not representable as a double "
                   "(floating-point error: overflow)");
  double c_rel = 0.0;
  EXPECT_TRUE(relative_concentration(c, d, 5.0, 100.0, c_rel, error));
  EXPECT_GT(c_rel, 1.8);
}

}  // namespace
}  // namespace kit

namespace kit {
namespace {

// A region's values and statuses are those of the whole grid, whether the
// region is a part of some rows or one x at many times (a column).
TEST(GridRegion, RowsAndColumnsAgreeWithTheGrid) {
  Case c;
  c.boundary = solutions::Boundary::kThirdType;
  c.c0 = 1e305;
  c.velocity = 1.0;
  c.dispersion = 1.0;
  c.decay = -0.2;  // growth: C overflows at large x and t
  c.pulse = 7.0;
  c.x = {0.0, 3.0, 12.0, 35.0, 40.0};
  for (int i = 0; i < 40; ++i) c.t.push_back(-1.0 + 2.5 * i);
  Derived d;
  std::string error;
  ASSERT_TRUE(derive(c, d, error)) << error;
  std::size_t failing = 0;
  const Region regions[] = {{0, 40, 0, 5}, {3, 30, 1, 4}, {0, 40, 3, 4}, {5, 6, 0, 5}};
  for (const Region& r : regions) {
    std::vector<double> c_rel(r.size()), conc(r.size());
    std::vector<solutions::Status> status(r.size());
    RegionScratch scratch;
    evaluate_region(c, d, r, c_rel.data(), conc.data(), status.data(), scratch);
    for (std::size_t i = r.t_begin; i < r.t_end; ++i) {
      for (std::size_t j = r.x_begin; j < r.x_end; ++j) {
        const std::size_t k = (i - r.t_begin) * r.width() + (j - r.x_begin);
        Case one = c;
        one.x = {c.x[j]};
        one.t = {c.t[i]};
        Grid grid;
        std::string point;
        const bool ok = evaluate_case(one, d, grid, point);
        EXPECT_EQ(status[k] == solutions::Status::kOk, ok) << c.x[j] << " " << c.t[i];
        if (!ok) {
          ++failing;
          EXPECT_EQ(point, point_error(c.x[j], c.t[i], status[k]));
          continue;
        }
        EXPECT_EQ(c_rel[k], grid.c_rel[0]) << c.x[j] << " " << c.t[i];
        EXPECT_EQ(conc[k], grid.c[0]) << c.x[j] << " " << c.t[i];
      }
    }
  }
  EXPECT_GT(failing, 0u);
}

}  // namespace
}  // namespace kit
