// N realizations of a parameter vector, random or by Latin hypercube, each
// realization a function of (seed, N, i) alone: realization i of a run is
// the same bits whichever chunk, thread or process forms it.
//
// Realization i takes its uniforms from stream (seed, kSample, i), one word
// per parameter. Random sampling uses them as they are; the Latin hypercube
// puts parameter j in stratum pi_j(i) of N equal-probability strata, at
// (pi_j(i) + v) / N for the stream's uniform v, with pi_j a permutation
// keyed by (seed, j) (permutation.h). With a correlation the uniforms
// become normal scores, mixed by the Gaussian copula (correlation.h), then
// values; without one a uniform becomes a value by the inverse distribution
// function directly. The copula serves the Latin hypercube as well (rather
// than a rank reordering of the whole sample, which would tie realization
// i to all the others): the strata then hold for the independent scores,
// and so exactly for the first parameter and approximately for the others.
#ifndef UNCERTAINTY_SAMPLER_H_
#define UNCERTAINTY_SAMPLER_H_

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "uncertainty/correlation.h"
#include "uncertainty/distribution.h"
#include "uncertainty/permutation.h"
#include "uncertainty/status.h"

namespace uncertainty {

enum class Method { kRandom, kLatinHypercube };

class Sampler {
 public:
  // At least one distribution and one realization; a correlation must be
  // of the same size as the distributions.
  static Result<Sampler> create(std::vector<Distribution> distributions,
                                std::optional<Correlation> correlation, Method method,
                                std::uint64_t seed, std::uint64_t realizations);

  std::size_t dimension() const { return distributions_.size(); }
  std::uint64_t realizations() const { return n_; }
  std::uint64_t seed() const { return seed_; }
  Method method() const { return method_; }
  const std::vector<Distribution>& distributions() const { return distributions_; }

  // The uniforms of realization i (< realizations()), before the marginals.
  void uniforms(std::uint64_t i, std::span<double> u) const;
  // The parameters of realization i; out has dimension() entries.
  void realization(std::uint64_t i, std::span<double> out) const;

 private:
  Sampler() = default;
  std::vector<Distribution> distributions_;
  std::optional<Correlation> correlation_;
  Method method_ = Method::kRandom;
  std::uint64_t seed_ = 0;
  std::uint64_t n_ = 0;
  std::vector<IndexPermutation> strata_;
};

// Realizations first .. first+count-1, realization by realization
// (out[(i - first) * dimension() + j]), formed on `threads` threads (0: all
// processors) in fixed blocks; the bits do not depend on `threads`.
void sample_range(const Sampler& sampler, std::uint64_t first, std::uint64_t count,
                  std::span<double> out, unsigned threads);

}  // namespace uncertainty

#endif  // UNCERTAINTY_SAMPLER_H_
