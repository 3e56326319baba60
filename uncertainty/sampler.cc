/*
 * Turns indices into parameter vectors in two steps, uniforms and then values, using a sampler
 * that create has validated and filled. realization uses the caller's span as work space for both
 * steps, and sample_range calls it for a run of indices in blocks. The sampler is only read
 * through const methods once built, so the threads can share one object.
 */
#include "uncertainty/sampler.h"

#include <algorithm>
#include <string>

#include "uncertainty/parallel.h"
#include "uncertainty/portable_math.h"
#include "uncertainty/random_stream.h"

namespace uncertainty {

Result<Sampler> Sampler::create(std::vector<Distribution> distributions,
                                std::optional<Correlation> correlation, Method method,
                                std::uint64_t seed, std::uint64_t realizations) {
  using R = Result<Sampler>;
  if (distributions.empty()) return R::failure("there are no uncertain parameters");
  if (realizations == 0) return R::failure("the number of realizations must be at least 1");
  if (correlation && correlation->size() != distributions.size())
    return R::failure("the correlation matrix is for " + std::to_string(correlation->size()) +
                      " parameters, not " + std::to_string(distributions.size()));
  Sampler s;
  s.distributions_ = std::move(distributions);
  s.correlation_ = std::move(correlation);
  s.method_ = method;
  s.seed_ = seed;
  s.n_ = realizations;
  if (method == Method::kLatinHypercube) {
    // The key of parameter j is word j of one stream, so appending a parameter leaves the earlier
    // permutations as they were.
    const RandomStream keys(seed, Purpose::kPermutation, 0);
    for (std::size_t j = 0; j < s.distributions_.size(); ++j)
      s.strata_.emplace_back(realizations, keys.word_at(j));
  }
  return s;
}

void Sampler::uniforms(std::uint64_t i, std::span<double> u) const {
  RandomStream stream(seed_, Purpose::kSample, i);
  const double n = static_cast<double>(n_);
  for (std::size_t j = 0; j < distributions_.size(); ++j) {
    const double v = stream.next_uniform();
    if (method_ == Method::kRandom) {
      u[j] = v;
    } else {
      // With N = 10, stratum 3 and v = 0.25 give u = 0.325.
      const double stratum = static_cast<double>(strata_[j](i));
      // Below 1 even where stratum + v rounds up to N.
      u[j] = std::min((stratum + v) / n, 1.0 - 0x1p-53);
    }
  }
}

void Sampler::realization(std::uint64_t i, std::span<double> out) const {
  uniforms(i, out);
  if (!correlation_) {
    for (std::size_t j = 0; j < distributions_.size(); ++j)
      out[j] = distributions_[j].quantile(out[j]);
    return;
  }
  // Each score must be in place before mix combines them, hence separate loops.
  for (double& x : out.first(distributions_.size())) x = normal_quantile(x);
  correlation_->mix(out);
  for (std::size_t j = 0; j < distributions_.size(); ++j)
    out[j] = distributions_[j].from_normal_score(out[j]);
}

void sample_range(const Sampler& sampler, std::uint64_t first, std::uint64_t count,
                  std::span<double> out, unsigned threads) {
  constexpr std::uint64_t kBlock = 1024;
  const std::size_t d = sampler.dimension();
  // Rounded up: a count of 2500 gives 3 blocks, the last with 452 realizations.
  const std::size_t blocks = static_cast<std::size_t>((count + kBlock - 1) / kBlock);
  run_blocks(blocks, threads, [&](std::size_t b) {
    // Indices here are relative to first, as out begins with realization first; blocks write
    // disjoint slices.
    const std::uint64_t begin = b * kBlock;
    const std::uint64_t end = std::min(count, begin + kBlock);
    for (std::uint64_t i = begin; i < end; ++i)
      sampler.realization(first + i, out.subspan(static_cast<std::size_t>(i) * d, d));
    return true;
  });
}

}  // namespace uncertainty
