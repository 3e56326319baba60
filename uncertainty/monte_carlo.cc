/*
 * Runs a model over a sampler's realizations in fixed blocks and reduces the outputs to means,
 * standard deviations, exceedance fractions and percentiles. When percentiles are asked,
 * monte_carlo keeps all values through evaluate_range and passes them to summarize; otherwise it
 * streams waves of blocks and keeps only their statistics. Both paths use the same block
 * boundaries, block_stats, in-order merge and finish, which is what makes their bits agree.
 * Parallel tasks write only to their own slots, and merging waits until they are done.
 */
#include "uncertainty/monte_carlo.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "uncertainty/number_text.h"
#include "uncertainty/parallel.h"
#include "uncertainty/percentile.h"

namespace uncertainty {

namespace {

// Part of the numerical result, not just a tuning value: another size groups the additions
// differently and can change the last bits of means and deviations.
constexpr std::uint64_t kBlock = 256;

struct Moments {
  double n = 0.0;
  double mean = 0.0;
  double m2 = 0.0;  // sum of squared deviations from the mean
};

// Welford's update: d is taken from the old mean and the second factor from the new one, so their
// order matters. For 1 then 3: d = 2, the mean becomes 2, and m2 = 2 * (3 - 2) = 2.
void add(Moments& m, double x) {
  m.n += 1.0;
  const double d = x - m.mean;
  m.mean += d / m.n;
  m.m2 += d * (x - m.mean);
}

// Joins two groups as if their values had been added together. {1, 3} (mean 2, m2 2) with {5}
// gives d = 3, mean 2 + 3 / 3 = 3 and m2 = 2 + 0 + 9 * 2/3 = 8. The early returns also keep two
// empty groups from dividing 0 by 0.
void merge(Moments& a, const Moments& b) {
  if (b.n == 0.0) return;
  if (a.n == 0.0) {
    a = b;
    return;
  }
  const double n = a.n + b.n;
  const double d = b.mean - a.mean;
  a.mean += d * (b.n / n);
  a.m2 += b.m2 + d * d * (a.n * (b.n / n));
  // Set last, because the m2 line above still needs the old count.
  a.n = n;
}

// One block's contribution: its moments and exceedance counts per output.
struct BlockStats {
  std::vector<Moments> moments;           // [k]
  std::vector<std::uint64_t> exceedances;  // [k * T + t]
};

void block_stats(std::span<const double> values, std::size_t rows, std::size_t outputs,
                 std::span<const double> thresholds, BlockStats& stats) {
  // assign clears what an earlier block left, so one BlockStats can be reused.
  stats.moments.assign(outputs, Moments{});
  stats.exceedances.assign(outputs * thresholds.size(), 0);
  for (std::size_t r = 0; r < rows; ++r)
    for (std::size_t k = 0; k < outputs; ++k) {
      const double x = values[r * outputs + k];
      add(stats.moments[k], x);
      for (std::size_t t = 0; t < thresholds.size(); ++t)
        stats.exceedances[k * thresholds.size() + t] += x > thresholds[t] ? 1 : 0;
    }
}

struct Totals {
  std::vector<Moments> moments;
  std::vector<std::uint64_t> exceedances;
};

// Must be called in block order: the counts would not mind, but the floating-point moments would
// round differently.
void merge(Totals& totals, const BlockStats& block) {
  for (std::size_t k = 0; k < totals.moments.size(); ++k) merge(totals.moments[k], block.moments[k]);
  for (std::size_t i = 0; i < totals.exceedances.size(); ++i)
    totals.exceedances[i] += block.exceedances[i];
}

std::string check_options(const SummaryOptions& options) {
  std::string message = check_percentiles(options.percentiles);
  if (!message.empty()) return message;
  // A NaN threshold would compare false with every value and pass for a probability of 0.
  for (double t : options.thresholds)
    if (!std::isfinite(t)) return "a threshold must be finite, not " + number_text(t);
  return "";
}

// Appends to the vectors, so it needs a fresh Summary with outputs and realizations already set.
void finish(Summary& s, const Totals& totals, std::size_t thresholds) {
  const double n = static_cast<double>(s.realizations);
  for (std::size_t k = 0; k < s.outputs; ++k) {
    s.mean.push_back(totals.moments[k].mean);
    s.sd.push_back(s.realizations > 1 ? std::sqrt(totals.moments[k].m2 / (n - 1.0))
                                      : std::numeric_limits<double>::quiet_NaN());
    for (std::size_t t = 0; t < thresholds; ++t)
      s.exceedance.push_back(static_cast<double>(totals.exceedances[k * thresholds + t]) / n);
  }
}

// The model over rows first .. first+rows-1 into values (rows x outputs);
// on failure the message, naming the realization.
std::string evaluate_rows(const Sampler& sampler, std::uint64_t first, std::size_t rows,
                          std::size_t outputs, const Model& model, std::span<double> values) {
  std::vector<double> parameters(sampler.dimension());
  for (std::size_t r = 0; r < rows; ++r) {
    // The index in the whole run, not in the block, so a failure names the same realization
    // however the run is divided.
    const std::uint64_t i = first + r;
    sampler.realization(i, parameters);
    std::string message = call_model(model, parameters, values.subspan(r * outputs, outputs),
                                     "realization", i);
    if (!message.empty()) return message;
  }
  return "";
}

}  // namespace

Result<std::vector<double>> evaluate_range(const Sampler& sampler, std::uint64_t first,
                                           std::uint64_t count, std::size_t outputs,
                                           const Model& model, unsigned threads) {
  using R = Result<std::vector<double>>;
  if (outputs == 0) return R::failure("the model has no outputs");
  // first is tested before the subtraction, which would otherwise wrap; subtracting rather than
  // adding keeps a huge count from overflowing. With 10 realizations, first 8 and count 3 are
  // refused since 3 > 2.
  if (first > sampler.realizations() || count > sampler.realizations() - first)
    return R::failure("realizations " + std::to_string(first) + " to " +
                      std::to_string(first + count) + " lie beyond the run's " +
                      std::to_string(sampler.realizations()));
  std::vector<double> values(static_cast<std::size_t>(count) * outputs);
  // Rounds up: 3001 realizations make 12 blocks, the last of 185 rows.
  const std::size_t blocks = static_cast<std::size_t>((count + kBlock - 1) / kBlock);
  std::vector<std::string> failures(blocks);
  const std::size_t failed = run_blocks(blocks, threads, [&](std::size_t b) {
    const std::uint64_t begin = b * kBlock;
    const std::size_t rows = static_cast<std::size_t>(std::min(kBlock, count - begin));
    // begin alone places the block in values; first + begin places it in the run.
    failures[b] = evaluate_rows(sampler, first + begin, rows, outputs, model,
                                std::span<double>(values).subspan(begin * outputs, rows * outputs));
    return failures[b].empty();
  });
  // A result equal to blocks means that none failed; otherwise it is the index of the failed
  // block's message.
  if (failed < blocks) return R::failure(failures[failed]);
  return values;
}

Result<Summary> summarize(std::span<const double> values, std::uint64_t count,
                          std::size_t outputs, const SummaryOptions& options) {
  using R = Result<Summary>;
  if (count == 0) return R::failure("there are no realizations to summarize");
  if (outputs == 0) return R::failure("the model has no outputs");
  if (values.size() != count * outputs)
    return R::failure(std::to_string(values.size()) + " values are not " +
                      std::to_string(count) + " realizations of " + std::to_string(outputs) +
                      " outputs");
  if (std::string m = check_options(options); !m.empty()) return R::failure(m);
  const std::size_t thresholds = options.thresholds.size();
  Totals totals{std::vector<Moments>(outputs), std::vector<std::uint64_t>(outputs * thresholds)};
  BlockStats block;
  // Blocks are counted from the start of values, so chunks must be joined before summarizing, not
  // summarized apart.
  for (std::uint64_t begin = 0; begin < count; begin += kBlock) {
    const std::size_t rows = static_cast<std::size_t>(std::min(kBlock, count - begin));
    block_stats(values.subspan(begin * outputs, rows * outputs), rows, outputs,
                options.thresholds, block);
    merge(totals, block);
  }
  Summary s;
  s.outputs = outputs;
  s.realizations = count;
  finish(s, totals, thresholds);
  if (options.percentiles.empty()) return s;
  // Each output's values sorted on its own thread (a sort of a million
  // values is most of a summary); each writes only its own percentiles.
  const std::size_t per = options.percentiles.size();
  // Sized before the threads start, so that no write moves the storage under another.
  s.percentiles.assign(outputs * per, 0.0);
  run_blocks(outputs, 0, [&](std::size_t k) {
    std::vector<double> column(static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < column.size(); ++i) column[i] = values[i * outputs + k];
    std::sort(column.begin(), column.end());
    for (std::size_t j = 0; j < per; ++j) {
      s.percentiles[k * per + j] = sorted_percentile(column, options.percentiles[j]);
    }
    return true;
  });
  return s;
}

Result<Summary> monte_carlo(const Sampler& sampler, std::size_t outputs, const Model& model,
                            const SummaryOptions& options, unsigned threads) {
  using R = Result<Summary>;
  if (outputs == 0) return R::failure("the model has no outputs");
  // Checked before any model call, so a bad option does not surface only after a long run. The
  // outputs check above also keeps the wave size below from dividing by zero.
  if (std::string m = check_options(options); !m.empty()) return R::failure(m);
  const std::uint64_t n = sampler.realizations();
  if (!options.percentiles.empty()) {
    Result<std::vector<double>> values = evaluate_range(sampler, 0, n, outputs, model, threads);
    if (!values) return R::failure(values.message());
    return summarize(*values, n, outputs, options);
  }
  // Streaming: waves of blocks evaluated in parallel, merged in block order.
  const std::size_t thresholds = options.thresholds.size();
  const std::uint64_t blocks = (n + kBlock - 1) / kBlock;
  // Sixteen blocks a thread, unless that would hold more than 2^23 values
  // (64 MiB, a map of many outputs); never fewer blocks than threads.
  const std::size_t workers = thread_count(threads);
  // For 5000 outputs this is 2^23 / 1280000 = 6 blocks: two workers then get a wave of 6, nine
  // workers a wave of 9. Above 32768 outputs it is 0 and the worker count alone decides.
  const std::size_t affordable = (std::size_t{1} << 23) / (kBlock * outputs);
  const std::size_t wave = std::max(workers, std::min(16 * workers, affordable));
  Totals totals{std::vector<Moments>(outputs), std::vector<std::uint64_t>(outputs * thresholds)};
  std::vector<BlockStats> slots(wave);
  // Buffers are reused from wave to wave. A short last block leaves old values behind its rows,
  // which block_stats does not read because it is given the row count.
  std::vector<std::vector<double>> scratch(wave, std::vector<double>(kBlock * outputs));
  std::vector<std::string> failures(wave);
  for (std::uint64_t first_block = 0; first_block < blocks; first_block += wave) {
    const std::size_t in_wave = static_cast<std::size_t>(std::min<std::uint64_t>(wave, blocks - first_block));
    const std::size_t failed = run_blocks(in_wave, threads, [&](std::size_t s) {
      const std::uint64_t begin = (first_block + s) * kBlock;
      const std::size_t rows = static_cast<std::size_t>(std::min(kBlock, n - begin));
      failures[s] = evaluate_rows(sampler, begin, rows, outputs, model, scratch[s]);
      if (!failures[s].empty()) return false;
      block_stats(scratch[s], rows, outputs, options.thresholds, slots[s]);
      return true;
    });
    // Returns before a later wave starts, so a failure in an earlier wave is the one reported.
    if (failed < in_wave) return R::failure(failures[failed]);
    // Merged by slot index, not by order of completion, so thread timing cannot affect the bits.
    for (std::size_t s = 0; s < in_wave; ++s) merge(totals, slots[s]);
  }
  Summary s;
  s.outputs = outputs;
  s.realizations = n;
  finish(s, totals, thresholds);
  return s;
}

}  // namespace uncertainty
