// Correlation between uncertain parameters, imposed by a Gaussian copula:
// each realization's independent standard normal scores z are mixed as
// L z, L the Cholesky factor of the target matrix R, and each parameter is
// the value of its distribution at the mixed score. R is thus the
// correlation of the normal scores: the Pearson correlation of normal
// parameters and of the logarithms of lognormal ones, and for the others
// a rank correlation of (6 / pi) asin(R / 2).
#ifndef UNCERTAINTY_CORRELATION_H_
#define UNCERTAINTY_CORRELATION_H_

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "uncertainty/distribution.h"
#include "uncertainty/status.h"

namespace uncertainty {

class Correlation {
 public:
  // R as n x n values, row by row: symmetric, unit diagonal, off-diagonal
  // entries in [-1, 1] and positive definite (the Cholesky factorization
  // finds no pivot at or below 1e-12 times the diagonal).
  static Result<Correlation> from_matrix(std::size_t n, std::span<const double> r);

  std::size_t size() const { return n_; }
  // The lower-triangular factor L, row by row (L L^T = R).
  const std::vector<double>& cholesky() const { return l_; }
  // z <- L z in place (z has size() entries).
  void mix(std::span<double> z) const;

 private:
  std::size_t n_ = 0;
  std::vector<double> l_;
};

// Parameters with their joint distribution as a fit estimates it: the
// estimates and their covariance, taken as a multivariate normal of the
// parameters (kLinear) or of their logarithms (kLog: the estimates and the
// covariance are then those of ln p, and each parameter is lognormal).
enum class FitScale { kLinear, kLog };

struct FitDistributions {
  std::vector<Distribution> distributions;
  Correlation correlation;
};

Result<FitDistributions> from_fit_covariance(std::span<const double> estimates,
                                             std::span<const double> covariance, FitScale scale);

}  // namespace uncertainty

#endif  // UNCERTAINTY_CORRELATION_H_
