// The page's own nonlinear least squares: Levenberg-Marquardt with
// Marquardt's scaling, small enough to compile into the WebAssembly module
// without a numerical library, and the statistics of its optimum
// (covariance s^2 (J^T J)^-1, Student's t quantiles for the intervals).
// Library code: no call ends the process or throws.
#ifndef WEB_FIT_SOLVER_H_
#define WEB_FIT_SOLVER_H_

#include <cstddef>
#include <functional>
#include <vector>

namespace web {

struct LeastSquares {
  std::size_t n = 0;  // residuals
  std::size_t p = 0;  // parameters
  // r(u) into r[0..n); false where the model cannot be evaluated at u.
  std::function<bool(const double* u, double* r)> residuals;
  // dr/du into J, row-major n x p; false where it cannot be formed.
  std::function<bool(const double* u, double* J)> jacobian;
};

enum class SolverStop {
  kSmallStep,       // converged: the step fell below the tolerance
  kNoReduction,     // converged: no step reduces the sum of squares (rounding)
  kIterationLimit,  // not converged
  kFailure,         // the model could not be evaluated at the start
};

struct SolverResult {
  std::vector<double> u;  // the optimum (or the last point)
  double rss = 0.0;       // sum of squared residuals there
  std::vector<double> J;  // the Jacobian there, row-major
  std::size_t iterations = 0;
  SolverStop stop = SolverStop::kFailure;
};

// Minimises |r(u)|^2 from u0; steps stop below `step_tolerance` relative
// to |u| + step_tolerance in each coordinate.
SolverResult levenberg_marquardt(const LeastSquares& problem, std::vector<double> u0,
                                 std::size_t max_iterations, double step_tolerance = 1e-12);

// (J^T J)^-1 of the row-major n x p J into `inverse` (p x p); false where
// J^T J is singular (its Cholesky factor has a pivot at or below
// `relative_pivot` times the largest diagonal).
bool inverse_normal_matrix(const std::vector<double>& J, std::size_t n, std::size_t p,
                           std::vector<double>& inverse, double relative_pivot = 1e-16);

// The regularized incomplete beta function I_x(a, b), a, b > 0, 0 <= x <= 1.
double incomplete_beta(double a, double b, double x);

// The quantile q of Student's t with `dof` degrees of freedom: P(T <= t) = q,
// 0 < q < 1, dof > 0.
double student_t_quantile(double q, double dof);

}  // namespace web

#endif  // WEB_FIT_SOLVER_H_
