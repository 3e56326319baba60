// Monte Carlo over a model: K outputs per realization of a sampler, and
// their summary at each output -- mean, sample standard deviation (n - 1),
// percentiles (percentile.h, type 7), and the probability of exceeding
// each threshold (the fraction of realizations with output > threshold).
//
// A failing model (model.h) fails the run; the message names the first
// failing realization (the lowest index, whatever the threads).
//
// Memory: exact percentiles need every value, K x N doubles (8 K N bytes,
// plus a sorted column of N on each thread); without percentiles the run keeps the
// values of one wave of blocks (at most 64 MiB, or one block a thread) and
// a few numbers per output, whatever N.
// Means and standard deviations are combined block by block (256
// realizations) in block order (Chan's update), so their bits do not
// depend on the number of threads or on whether the values were kept.
#ifndef UNCERTAINTY_MONTE_CARLO_H_
#define UNCERTAINTY_MONTE_CARLO_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "uncertainty/model.h"
#include "uncertainty/sampler.h"
#include "uncertainty/status.h"

namespace uncertainty {

struct SummaryOptions {
  std::vector<double> percentiles = {5.0, 50.0, 95.0};
  std::vector<double> thresholds;
};

struct Summary {
  std::size_t outputs = 0;
  std::uint64_t realizations = 0;
  std::vector<double> mean;         // [k]
  std::vector<double> sd;           // [k]; NaN for one realization
  std::vector<double> percentiles;  // [k * P + p]
  std::vector<double> exceedance;   // [k * T + t]
};

// The model's outputs for realizations first .. first+count-1, realization
// by realization (values[(i - first) * outputs + k]): the piece of a run a
// chunk forms elsewhere.
Result<std::vector<double>> evaluate_range(const Sampler& sampler, std::uint64_t first,
                                           std::uint64_t count, std::size_t outputs,
                                           const Model& model, unsigned threads);

// The summary of count realizations' values laid out as evaluate_range gives
// them (the pieces of chunks joined in order give the whole run's bits).
Result<Summary> summarize(std::span<const double> values, std::uint64_t count,
                          std::size_t outputs, const SummaryOptions& options);

// The whole run: evaluate_range and summarize, or without percentiles the
// streaming form, with the same bits.
Result<Summary> monte_carlo(const Sampler& sampler, std::size_t outputs, const Model& model,
                            const SummaryOptions& options, unsigned threads);

}  // namespace uncertainty

#endif  // UNCERTAINTY_MONTE_CARLO_H_
