/*
 * Holds the solver and its statistics to answers known by other means: tabulated quantiles, closed
 * forms, exact data and a line's normal equations. Each solver test fills a LeastSquares with
 * sizes and two callbacks, hands it over with a start, and reads the result. The callbacks that
 * use data capture the test's vectors by reference, so those must outlive the call. The line test
 * also passes the returned Jacobian on to inverse_normal_matrix.
 */
#include "web/fit_solver.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

namespace web {
namespace {

TEST(StudentTQuantile, MatchesHighPrecisionValues) {
  // From web/t_quantile_reference.py (mpmath, 40 digits).
  const struct {
    double q, dof, t;
  } cases[] = {
      {0.975, 1, 12.706204736174693},  {0.975, 2, 4.3026527297494618},
      {0.975, 5, 2.5705818356363148},  {0.975, 10, 2.2281388519862742},
      {0.975, 38, 2.0243941639119692}, {0.975, 1000, 1.9623390808264081},
      {0.95, 10, 1.8124611228116759},  {0.995, 3, 5.8409093097333554},
      {0.975, 2.5, 3.5746548420036818},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(student_t_quantile(c.q, c.dof), c.t, 1e-12 * c.t) << c.q << " " << c.dof;
    // By symmetry the quantile at 1 - q is -t. The rounding error of 0.975 weighs about 39 times
    // more, relatively, in 0.025, hence the looser tolerance.
    EXPECT_NEAR(student_t_quantile(1.0 - c.q, c.dof), -c.t, 1e-11 * c.t) << c.dof;
  }
  // The median is compared exactly, since a tolerance relative to t would have no width at 0.
  EXPECT_EQ(student_t_quantile(0.5, 7), 0.0);
}

TEST(IncompleteBeta, ClosedForms) {
  // I_x(a, 1) = x^a, I_x(1, b) = 1 - (1 - x)^b.
  for (double x : {0.0, 1e-8, 0.2, 0.5, 0.9, 1.0}) {
    for (double a : {0.5, 1.0, 3.0, 17.5}) {
      EXPECT_NEAR(incomplete_beta(a, 1.0, x), std::pow(x, a), 1e-14) << a << " " << x;
      // Here `a` stands in the place of b. The tolerance is absolute because 1 - (1 - x)^b loses
      // relative digits at x = 1e-8.
      EXPECT_NEAR(incomplete_beta(1.0, a, x), 1.0 - std::pow(1.0 - x, a), 1e-14) << a << " " << x;
    }
  }
}

// y = a exp(b t) at exact data: the solver finds a and b from afar.
TEST(LevenbergMarquardt, RecoversAnExponentialFromExactData) {
  std::vector<double> t, y;
  for (int i = 0; i < 12; ++i) {
    t.push_back(0.5 * i);
    y.push_back(2.0 * std::exp(-0.7 * 0.5 * i));
  }
  LeastSquares problem;
  problem.n = t.size();
  problem.p = 2;
  problem.residuals = [&](const double* u, double* r) {
    // Data minus model, which is why both derivatives below carry a minus sign.
    for (std::size_t i = 0; i < t.size(); ++i) r[i] = y[i] - u[0] * std::exp(u[1] * t[i]);
    return true;
  };
  problem.jacobian = [&](const double* u, double* J) {
    for (std::size_t i = 0; i < t.size(); ++i) {
      J[2 * i] = -std::exp(u[1] * t[i]);
      J[2 * i + 1] = -u[0] * t[i] * std::exp(u[1] * t[i]);
    }
    return true;
  };
  // The start has the wrong sign of growth: at t = 5.5 it gives about 2.7 where the data are about
  // 0.043.
  const SolverResult result = levenberg_marquardt(problem, {0.3, 0.4}, 200);
  EXPECT_TRUE(result.stop == SolverStop::kSmallStep || result.stop == SolverStop::kNoReduction);
  EXPECT_NEAR(result.u[0], 2.0, 1e-12);
  EXPECT_NEAR(result.u[1], -0.7, 1e-12);
  EXPECT_LT(result.rss, 1e-25);
  // Two iterations cannot get there: the limit is reported.
  EXPECT_EQ(levenberg_marquardt(problem, {0.3, 0.4}, 2).stop, SolverStop::kIterationLimit);
}

// A straight line through scattered points: the normal equations' closed
// form, and the covariance of the slope and intercept.
TEST(LevenbergMarquardt, AgreesWithTheClosedFormOfALine) {
  const std::vector<double> x = {0, 1, 2, 3, 4, 5, 6, 7};
  const std::vector<double> y = {1.1, 2.9, 5.2, 6.8, 9.1, 11.2, 12.8, 15.1};
  const double n = x.size();
  double sx = 0, sy = 0, sxx = 0, sxy = 0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    sx += x[i];
    sy += y[i];
    sxx += x[i] * x[i];
    sxy += x[i] * y[i];
  }
  // With these points 8 * 140 - 28 * 28 = 336, which gives a slope near 1.9976 and an intercept
  // near 1.0333.
  const double det = n * sxx - sx * sx;
  const double slope = (n * sxy - sx * sy) / det;
  const double intercept = (sy - slope * sx) / n;
  LeastSquares problem;
  problem.n = x.size();
  problem.p = 2;
  problem.residuals = [&](const double* u, double* r) {
    for (std::size_t i = 0; i < x.size(); ++i) r[i] = y[i] - (u[0] + u[1] * x[i]);
    return true;
  };
  // The point goes unused because the model is linear in u, so its Jacobian is constant.
  problem.jacobian = [&](const double*, double* J) {
    for (std::size_t i = 0; i < x.size(); ++i) {
      J[2 * i] = -1.0;
      J[2 * i + 1] = -x[i];
    }
    return true;
  };
  const SolverResult result = levenberg_marquardt(problem, {0.0, 0.0}, 200);
  EXPECT_NEAR(result.u[0], intercept, 1e-12);
  EXPECT_NEAR(result.u[1], slope, 1e-12);
  std::vector<double> inverse;
  ASSERT_TRUE(inverse_normal_matrix(result.J, x.size(), 2, inverse));
  // The minus signs cancel in J^T J = [[n, sx], [sx, sxx]], so its inverse is [[sxx, -sx], [-sx,
  // n]] / det, with the intercept first: 140/336, -28/336 and 8/336.
  EXPECT_NEAR(inverse[0], sxx / det, 1e-13);
  EXPECT_NEAR(inverse[1], -sx / det, 1e-13);
  EXPECT_NEAR(inverse[3], n / det, 1e-13);
}

TEST(InverseNormalMatrix, RefusesDependentColumns) {
  // The second column twice the first.
  const std::vector<double> J = {1, 2, 2, 4, 3, 6};
  std::vector<double> inverse;
  // J^T J is [[14, 28], [28, 56]], so the second pivot is 56 - 28 * 28 / 14 = 0.
  EXPECT_FALSE(inverse_normal_matrix(J, 3, 2, inverse));
  // With all zeros the relative threshold is 0 too, so only a test that includes equality refuses
  // this matrix.
  EXPECT_FALSE(inverse_normal_matrix(std::vector<double>(6, 0.0), 3, 2, inverse));
}

TEST(LevenbergMarquardt, AStartOutsideTheModelIsAFailure) {
  LeastSquares problem;
  problem.n = 1;
  problem.p = 1;
  problem.residuals = [](const double*, double*) { return false; };
  problem.jacobian = [](const double*, double*) { return false; };
  EXPECT_EQ(levenberg_marquardt(problem, {1.0}, 10).stop, SolverStop::kFailure);
}

}  // namespace
}  // namespace web
