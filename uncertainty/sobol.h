// Sobol first-order and total indices by Saltelli's scheme with Jansen's
// estimators, and bootstrap confidence intervals.
//
// Realization j (of N) of a sampler over the parameters twice gives row j
// of two independent matrices A and B; AB_i is A with column i from B. The
// model runs on A, B and every AB_i: N (d + 2) evaluations. For output k,
// with V the variance of f over the 2N rows of A and B (divided by 2N),
//   first  S_i  = (V - sum_j (f(B)_j - f(AB_i)_j)^2 / (2N)) / V
//   total  ST_i = sum_j (f(A)_j - f(AB_i)_j)^2 / (2N) / V
// (Jansen 1999; Saltelli et al. 2010, table 2). An output that does not
// vary (V = 0) has NaN indices.
//
// The parameters are independent (the decomposition of the variance into
// the indices assumes it), so there is no correlation here.
//
// Bootstrap: replicate r draws N row numbers with replacement from stream
// (seed, kBootstrap, r) and evaluates the same estimators on those rows;
// the interval at `level` is the replicates' type-7 percentiles at
// (1 - level) / 2 and (1 + level) / 2 (the percentile method). Memory: the
// N (d + 2) K outputs are kept for the resampling.
#ifndef UNCERTAINTY_SOBOL_H_
#define UNCERTAINTY_SOBOL_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "uncertainty/distribution.h"
#include "uncertainty/model.h"
#include "uncertainty/sampler.h"
#include "uncertainty/status.h"

namespace uncertainty {

struct SobolOptions {
  std::uint64_t base_samples = 4096;  // N
  Method method = Method::kLatinHypercube;
  std::uint64_t seed = 0;
  std::size_t bootstrap = 200;  // replicates; 0 for no intervals (NaN bounds)
  double level = 0.95;
  unsigned threads = 0;
};

struct SobolResult {
  std::size_t parameters = 0;
  std::size_t outputs = 0;
  // [k * parameters + i]
  std::vector<double> first, first_low, first_high;
  std::vector<double> total, total_low, total_high;
  std::vector<double> variance;  // [k]
};

Result<SobolResult> sobol(const std::vector<Distribution>& distributions, std::size_t outputs,
                          const Model& model, const SobolOptions& options);

}  // namespace uncertainty

#endif  // UNCERTAINTY_SOBOL_H_
