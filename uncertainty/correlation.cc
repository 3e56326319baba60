/*
 * Checks a target correlation matrix, factors it into a lower-triangular L and applies L to a
 * vector of scores. The same checks serve a fit's covariance, which is split into one marginal
 * distribution per parameter and a scaled matrix handed to from_matrix. A refusal returns at once
 * with the first problem found, so no partly filled result gets out.
 */
#include "uncertainty/correlation.h"

#include <cmath>

#include "uncertainty/number_text.h"

namespace uncertainty {

namespace {

// Indices count from 0 in the code and from 1 in messages: entry(1, 0) reads "(2, 1)".
std::string entry(std::size_t i, std::size_t j) {
  return "(" + std::to_string(i + 1) + ", " + std::to_string(j + 1) + ")";
}

}  // namespace

Result<Correlation> Correlation::from_matrix(std::size_t n, std::span<const double> r) {
  using R = Result<Correlation>;
  if (n == 0) return R::failure("the correlation matrix is empty");
  if (r.size() != n * n)
    return R::failure("the correlation matrix has " + std::to_string(r.size()) +
                      " entries; " + std::to_string(n) + " parameters need " +
                      std::to_string(n * n));
  for (std::size_t i = 0; i < n; ++i) {
    // Compared exactly, with no tolerance; a NaN also differs from 1 and is refused here.
    if (r[i * n + i] != 1.0)
      return R::failure("the correlation matrix's diagonal entry " + entry(i, i) + " is " +
                        number_text(r[i * n + i]) + ", not 1");
    // Walking only below the diagonal is enough, since each entry is also compared with its mirror
    // image above it.
    for (std::size_t j = 0; j < i; ++j) {
      const double x = r[i * n + j];
      // Written as a negated range test so that NaN, which fails both comparisons, is refused.
      if (!(x >= -1.0 && x <= 1.0))
        return R::failure("the correlation matrix's entry " + entry(i, j) + " is " +
                          number_text(x) + ", outside [-1, 1]");
      if (r[j * n + i] != x)
        return R::failure("the correlation matrix is not symmetric: " + entry(i, j) + " is " +
                          number_text(x) + ", " + entry(j, i) + " is " +
                          number_text(r[j * n + i]));
    }
  }
  Correlation c;
  c.n_ = n;
  c.l_.assign(n * n, 0.0);
  std::vector<double>& l = c.l_;
  // Cholesky by columns: column j needs only the columns to its left. For {1, 0.6, 0.6, 1} the
  // first column is 1 and 0.6, the second pivot is 1 - 0.36 = 0.64, and its root 0.8 ends the
  // diagonal.
  for (std::size_t j = 0; j < n; ++j) {
    double pivot = r[j * n + j];
    for (std::size_t k = 0; k < j; ++k) pivot -= l[j * n + k] * l[j * n + k];
    // A perfect correlation leaves a pivot of 1 - 1 = 0. The threshold also keeps the divisor d
    // above 1e-6.
    if (!(pivot > 1e-12))
      return R::failure("the correlation matrix is not positive definite (its Cholesky "
                        "factorization fails at row " + std::to_string(j + 1) + ")");
    const double d = std::sqrt(pivot);
    l[j * n + j] = d;
    for (std::size_t i = j + 1; i < n; ++i) {
      double s = r[i * n + j];
      for (std::size_t k = 0; k < j; ++k) s -= l[i * n + k] * l[j * n + k];
      l[i * n + j] = s / d;
    }
  }
  return c;
}

void Correlation::mix(std::span<double> z) const {
  // From the last row up, so each row reads scores not yet replaced.
  for (std::size_t i = n_; i-- > 0;) {
    double s = 0.0;
    // The sum stops at the diagonal because L is zero beyond it. With rows (1, 0) and (0.6, 0.8),
    // z = (1, 2) becomes 0.6 + 1.6 = 2.2 in the last place, then 1 in the first.
    for (std::size_t k = 0; k <= i; ++k) s += l_[i * n_ + k] * z[k];
    z[i] = s;
  }
}

Result<FitDistributions> from_fit_covariance(std::span<const double> estimates,
                                             std::span<const double> covariance,
                                             FitScale scale) {
  using R = Result<FitDistributions>;
  const std::size_t n = estimates.size();
  if (n == 0) return R::failure("the fit has no parameters");
  if (covariance.size() != n * n)
    return R::failure("the covariance has " + std::to_string(covariance.size()) +
                      " entries; " + std::to_string(n) + " estimates need " +
                      std::to_string(n * n));
  FitDistributions out{{}, {}};
  std::vector<double> sd(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double v = covariance[i * n + i];
    // Checked before the root is taken, since sd is later a divisor; NaN fails the first test and
    // infinity the second.
    if (!(v > 0.0) || !std::isfinite(v))
      return R::failure("the variance of parameter " + std::to_string(i + 1) + " is " +
                        number_text(v) + "; it must be positive and finite");
    sd[i] = std::sqrt(v);
    Result<Distribution> d = scale == FitScale::kLinear
                                 ? Distribution::normal(estimates[i], sd[i])
                                 : Distribution::lognormal_log(estimates[i], sd[i]);
    if (!d) return R::failure("parameter " + std::to_string(i + 1) + ": " + d.message());
    out.distributions.push_back(*d);
  }
  std::vector<double> r(n * n);
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = 0; j < n; ++j) {
      if (covariance[i * n + j] != covariance[j * n + i])
        return R::failure("the covariance is not symmetric: " + entry(i, j) + " is " +
                          number_text(covariance[i * n + j]) + ", " + entry(j, i) + " is " +
                          number_text(covariance[j * n + i]));
      // The diagonal is set to 1 outright because v / (sd * sd) can round away from 1, which
      // from_matrix would refuse. Off the diagonal, -0.03 with sds 0.2 and 0.5 gives -0.3.
      r[i * n + j] = i == j ? 1.0 : covariance[i * n + j] / (sd[i] * sd[j]);
    }
  Result<Correlation> c = Correlation::from_matrix(n, r);
  if (!c) return R::failure("the covariance: " + c.message());
  out.correlation = *c;
  return out;
}

}  // namespace uncertainty
