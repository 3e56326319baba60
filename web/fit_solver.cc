/*
 * Minimizes a sum of squared residuals by damped Gauss-Newton steps and supplies the numbers for
 * its statistics. levenberg_marquardt draws residuals and slopes from the problem's callbacks,
 * reduces them to normal equations and solves these by Cholesky factorization.
 * inverse_normal_matrix runs the same factorization undamped, on the Jacobian its caller passes.
 * student_t_quantile stands apart from the solver and inverts incomplete_beta by bisection.
 * Matrices are flat row-major vectors, entry (i, j) at i * p + j.
 */
#include "web/fit_solver.h"

#include <algorithm>
#include <cmath>

namespace web {
namespace {

// A = J^T J and g = J^T r.
void normal_equations(const std::vector<double>& J, const std::vector<double>& r, std::size_t n,
                      std::size_t p, std::vector<double>& A, std::vector<double>& g) {
  A.assign(p * p, 0.0);
  g.assign(p, 0.0);
  for (std::size_t i = 0; i < n; ++i) {
    const double* row = &J[i * p];
    for (std::size_t j = 0; j < p; ++j) {
      g[j] += row[j] * r[i];
      for (std::size_t k = 0; k <= j; ++k) A[j * p + k] += row[j] * row[k];
    }
  }
  // The sums above fill only k <= j; the upper half is mirrored from them.
  for (std::size_t j = 0; j < p; ++j) {
    for (std::size_t k = j + 1; k < p; ++k) A[j * p + k] = A[k * p + j];
  }
}

// The lower Cholesky factor of the symmetric p x p M in place; false where
// a pivot is at or below `floor`.
bool cholesky(std::vector<double>& M, std::size_t p, double floor) {
  // Only the lower triangle is read and written, so the upper one keeps M's old entries. A refusal
  // leaves M half overwritten, which is why callers factor a copy.
  for (std::size_t j = 0; j < p; ++j) {
    double d = M[j * p + j];
    for (std::size_t k = 0; k < j; ++k) d -= M[j * p + k] * M[j * p + k];
    // Written as a negation so that a NaN pivot is refused too.
    if (!(d > floor)) return false;
    const double l = std::sqrt(d);
    M[j * p + j] = l;
    for (std::size_t i = j + 1; i < p; ++i) {
      double s = M[i * p + j];
      for (std::size_t k = 0; k < j; ++k) s -= M[i * p + k] * M[j * p + k];
      M[i * p + j] = s / l;
    }
  }
  return true;
}

// Solves L L^T x = b with the factor from cholesky.
void solve(const std::vector<double>& L, std::size_t p, std::vector<double>& b) {
  for (std::size_t i = 0; i < p; ++i) {
    for (std::size_t k = 0; k < i; ++k) b[i] -= L[i * p + k] * b[k];
    b[i] /= L[i * p + i];
  }
  // Back substitution with L^T, read from the lower triangle as L[k * p + i]. Testing before the
  // decrement lets the unsigned index end after row 0 without wrapping.
  for (std::size_t i = p; i-- > 0;) {
    for (std::size_t k = i + 1; k < p; ++k) b[i] -= L[k * p + i] * b[k];
    b[i] /= L[i * p + i];
  }
}

double sum_of_squares(const std::vector<double>& r) {
  double s = 0.0;
  for (double v : r) s += v * v;
  return s;
}

// The continued fraction of the incomplete beta (modified Lentz).
double beta_fraction(double a, double b, double x) {
  constexpr double kTiny = 1e-300;
  double c = 1.0;
  double d = 1.0 - (a + b) * x / (a + 1.0);
  if (std::fabs(d) < kTiny) d = kTiny;
  d = 1.0 / d;
  double h = d;
  for (int m = 1; m <= 10000; ++m) {
    const double m2 = 2.0 * m;
    double aa = m * (b - m) * x / ((a - 1.0 + m2) * (a + m2));
    d = 1.0 + aa * d;
    if (std::fabs(d) < kTiny) d = kTiny;
    c = 1.0 + aa / c;
    if (std::fabs(c) < kTiny) c = kTiny;
    d = 1.0 / d;
    h *= d * c;
    aa = -(a + m) * (a + b + m) * x / ((a + m2) * (a + 1.0 + m2));
    d = 1.0 + aa * d;
    if (std::fabs(d) < kTiny) d = kTiny;
    c = 1.0 + aa / c;
    if (std::fabs(c) < kTiny) c = kTiny;
    d = 1.0 / d;
    const double step = d * c;
    h *= step;
    // Doubles next to 1 differ from it by more than 1e-16, so the loop ends early only once a
    // factor is exactly 1.
    if (std::fabs(step - 1.0) < 1e-16) break;
  }
  return h;
}

}  // namespace

SolverResult levenberg_marquardt(const LeastSquares& problem, std::vector<double> u0,
                                 std::size_t max_iterations, double step_tolerance) {
  const std::size_t n = problem.n, p = problem.p;
  SolverResult result;
  result.u = std::move(u0);
  std::vector<double> r(n), trial_r(n), J(n * p), A, g, M, delta(p), trial(p);
  if (!problem.residuals(result.u.data(), r.data()) ||
      !problem.jacobian(result.u.data(), J.data())) {
    return result;
  }
  double f2 = sum_of_squares(r);
  normal_equations(J, r, n, p, A, g);
  // Marquardt's scaling: the damping in the units of each column.
  const auto scaling = [&](std::size_t j) { return std::max(A[j * p + j], 1e-300); };
  double lambda = 1e-3;
  result.stop = SolverStop::kIterationLimit;
  while (result.iterations < max_iterations) {
    // A stays undamped, so a rejected step is retried with a larger lambda without a new Jacobian.
    M = A;
    for (std::size_t j = 0; j < p; ++j) M[j * p + j] += lambda * scaling(j);
    bool reduced = false;
    if (cholesky(M, p, 0.0)) {
      for (std::size_t j = 0; j < p; ++j) delta[j] = -g[j];
      solve(M, p, delta);
      for (std::size_t j = 0; j < p; ++j) trial[j] = result.u[j] + delta[j];
      // A trial the model cannot evaluate counts as a rejected step, not a failure: the damping
      // grows and the next step is shorter. A NaN sum is rejected by the comparison below.
      if (problem.residuals(trial.data(), trial_r.data())) {
        const double trial_f2 = sum_of_squares(trial_r);
        reduced = trial_f2 < f2;
        if (reduced) {
          // Only accepted steps count against max_iterations; runs of rejected ones end at the
          // limit on lambda.
          ++result.iterations;
          bool small = true;
          for (std::size_t j = 0; j < p; ++j) {
            // Measured against u before the update below. The inner step_tolerance keeps the bound
            // above zero for a parameter at u = 0.
            small = small && std::fabs(delta[j]) <=
                                 step_tolerance * (std::fabs(result.u[j]) + step_tolerance);
          }
          result.u = trial;
          r = trial_r;
          f2 = trial_f2;
          if (!problem.jacobian(result.u.data(), J.data())) {
            result.stop = SolverStop::kFailure;
            break;
          }
          normal_equations(J, r, n, p, A, g);
          lambda = std::max(lambda / 10.0, 1e-12);
          if (small) {
            result.stop = SolverStop::kSmallStep;
            break;
          }
        }
      }
    }
    if (!reduced) {
      lambda *= 10.0;
      // No damping finds a smaller sum: the optimum to rounding.
      if (lambda > 1e16) {
        result.stop = SolverStop::kNoReduction;
        break;
      }
    }
  }
  result.rss = f2;
  result.J = std::move(J);
  return result;
}

bool inverse_normal_matrix(const std::vector<double>& J, std::size_t n, std::size_t p,
                           std::vector<double>& inverse, double relative_pivot) {
  std::vector<double> A, g;
  normal_equations(J, std::vector<double>(n, 0.0), n, p, A, g);
  double largest = 0.0;
  for (std::size_t j = 0; j < p; ++j) largest = std::max(largest, A[j * p + j]);
  std::vector<double> L = A;
  // The pivot floor scales with the largest diagonal entry: 400 with a relative pivot of 1e-16
  // gives 4e-14. On refusal inverse is left untouched.
  if (!(largest > 0.0) || !cholesky(L, p, relative_pivot * largest)) return false;
  inverse.assign(p * p, 0.0);
  std::vector<double> column(p);
  // Solving for each unit vector gives one column of the inverse.
  for (std::size_t k = 0; k < p; ++k) {
    std::fill(column.begin(), column.end(), 0.0);
    column[k] = 1.0;
    solve(L, p, column);
    for (std::size_t j = 0; j < p; ++j) inverse[j * p + k] = column[j];
  }
  return true;
}

double incomplete_beta(double a, double b, double x) {
  if (x <= 0.0) return 0.0;
  if (x >= 1.0) return 1.0;
  // Summing logarithms keeps large gamma values from overflowing; the returns above keep log away
  // from 0.
  const double front = std::exp(std::lgamma(a + b) - std::lgamma(a) - std::lgamma(b) +
                                a * std::log(x) + b * std::log1p(-x));
  // The fraction converges fast below this bound; above it the symmetry I_x(a, b) = 1 - I_(1-x)(b,
  // a) is used. For a = 5, b = 0.5 the switch is at 6 / 7.5 = 0.8.
  if (x < (a + 1.0) / (a + b + 2.0)) return front * beta_fraction(a, b, x) / a;
  return 1.0 - front * beta_fraction(b, a, 1.0 - x) / b;
}

double student_t_quantile(double q, double dof) {
  if (q == 0.5) return 0.0;
  if (q < 0.5) return -student_t_quantile(1.0 - q, dof);
  // P(T > t) = I_x(dof/2, 1/2) / 2 with x = dof / (dof + t^2), increasing
  // in x: bisection on x to the last bit.
  const double target = 2.0 * (1.0 - q);
  // For q = 0.975 the target is 0.05, both tails together.
  double lo = 0.0, hi = 1.0;
  for (int i = 0; i < 2000; ++i) {
    const double mid = lo + (hi - lo) / 2.0;
    // The midpoint rounds onto an end once lo and hi are neighbouring doubles.
    if (mid <= lo || mid >= hi) break;
    if (incomplete_beta(dof / 2.0, 0.5, mid) < target) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  const double x = lo + (hi - lo) / 2.0;
  // Solves x = dof / (dof + t^2) for t: dof = 4 and x = 0.5 give t = 2.
  return std::sqrt(dof * (1.0 - x) / x);
}

}  // namespace web
