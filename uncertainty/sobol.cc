/*
 * Runs the model on every needed row first and derives all indices from the stored outputs. sobol
 * draws both matrices from one sampler of doubled dimension and fills Evaluations block by block;
 * estimate then works once on all rows for the point values and once per replicate on resampled
 * rows, without running the model again. interval reduces the replicates to bounds. Parallel
 * blocks write only to their own slices or slots, so they need no lock.
 */
#include "uncertainty/sobol.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "uncertainty/number_text.h"
#include "uncertainty/parallel.h"
#include "uncertainty/percentile.h"
#include "uncertainty/random_stream.h"

namespace uncertainty {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The model's values: f(A), f(B) as [j * K + k], f(AB_i) as [(i N + j) K + k].
struct Evaluations {
  // Here k is the number of outputs; in estimate the loop variable k is one output and e.k their
  // number.
  std::size_t n, d, k;
  std::vector<double> a, b, ab;
};

// First and total indices of every (output, parameter) from rows
// rows[0 .. n), into first[k d + i] and total[k d + i]; rows empty = 0..n-1.
void estimate(const Evaluations& e, const std::vector<std::uint64_t>& rows,
              std::vector<double>& first, std::vector<double>& total,
              std::vector<double>* variance) {
  const std::size_t n = e.n;
  auto row = [&](std::size_t j) { return rows.empty() ? j : static_cast<std::size_t>(rows[j]); };
  const double two_n = 2.0 * static_cast<double>(n);
  first.assign(e.k * e.d, 0.0);
  total.assign(e.k * e.d, 0.0);
  for (std::size_t k = 0; k < e.k; ++k) {
    double sum = 0.0;
    for (std::size_t j = 0; j < n; ++j) sum += e.a[row(j) * e.k + k] + e.b[row(j) * e.k + k];
    const double mean = sum / two_n;
    double squares = 0.0;
    for (std::size_t j = 0; j < n; ++j) {
      const double da = e.a[row(j) * e.k + k] - mean;
      const double db = e.b[row(j) * e.k + k] - mean;
      squares += da * da + db * db;
    }
    const double v = squares / two_n;
    // Appended, unlike first and total, which are reset above: the caller must pass an empty
    // vector for entry k to belong to output k.
    if (variance) variance->push_back(v);
    for (std::size_t i = 0; i < e.d; ++i) {
      double sb = 0.0, sa = 0.0;
      for (std::size_t j = 0; j < n; ++j) {
        const std::size_t r = row(j);
        // With n = 1000, two outputs, i = 1, r = 5 and k = 1 this is entry 1005 * 2 + 1 = 2011.
        const double fab = e.ab[(i * n + r) * e.k + k];
        // AB_i shares only column i with B, so db shows the effect of all the other parameters; it
        // differs from A only in column i, so da shows the effect of parameter i. Both need the
        // same row r in all three arrays.
        const double db = e.b[r * e.k + k] - fab;
        const double da = e.a[r * e.k + k] - fab;
        sb += db * db;
        sa += da * da;
      }
      // With v = 4 and sb / two_n = 3 the index is 0.25. Sampling error can push sb / two_n above
      // v, which makes a small index slightly negative.
      first[k * e.d + i] = (v - sb / two_n) / v;
      total[k * e.d + i] = sa / two_n / v;
    }
  }
}

// The interval of one index over the replicates (NaN if any is NaN).
void interval(std::vector<double>& values, double level, double& low, double& high) {
  // NaN has to be caught before the sort, because it breaks the strict ordering std::sort
  // requires.
  if (values.empty() || std::any_of(values.begin(), values.end(), [](double x) { return std::isnan(x); })) {
    low = high = kNaN;
    return;
  }
  std::sort(values.begin(), values.end());
  // A level of 0.95 gives the percentiles 2.5 and 97.5.
  low = sorted_percentile(values, 50.0 * (1.0 - level));
  high = sorted_percentile(values, 50.0 * (1.0 + level));
}

}  // namespace

Result<SobolResult> sobol(const std::vector<Distribution>& distributions, std::size_t outputs,
                          const Model& model, const SobolOptions& options) {
  using R = Result<SobolResult>;
  if (outputs == 0) return R::failure("the model has no outputs");
  if (options.base_samples < 2)
    return R::failure("Sobol indices need at least 2 base samples, not " +
                      std::to_string(options.base_samples));
  // The negated form also refuses a NaN level, for which both comparisons are false.
  if (!(options.level > 0.0 && options.level < 1.0))
    return R::failure("the confidence level must lie in (0, 1), not " + number_text(options.level));
  const std::size_t d = distributions.size();
  // Entries 0 .. d-1 of a realization become a row of A and d .. 2d-1 the row of B.
  std::vector<Distribution> doubled = distributions;
  doubled.insert(doubled.end(), distributions.begin(), distributions.end());
  Result<Sampler> sampler =
      Sampler::create(doubled, std::nullopt, options.method, options.seed, options.base_samples);
  if (!sampler) return R::failure(sampler.message());

  const std::size_t n = static_cast<std::size_t>(options.base_samples);
  Evaluations e{n, d, outputs, std::vector<double>(n * outputs), std::vector<double>(n * outputs),
                std::vector<double>(d * n * outputs)};
  constexpr std::size_t kBlock = 256;
  const std::size_t blocks = (n + kBlock - 1) / kBlock;
  std::vector<std::string> failures(blocks);
  // Blocks may run at the same time, so the model must tolerate concurrent calls.
  const std::size_t failed = run_blocks(blocks, options.threads, [&](std::size_t b) {
    std::vector<double> row(2 * d), mixed(d);
    const std::size_t end = std::min(n, (b + 1) * kBlock);
    for (std::size_t j = b * kBlock; j < end; ++j) {
      sampler->realization(j, row);
      const std::span<const double> a(row.data(), d), bb(row.data() + d, d);
      std::string& f = failures[b];
      f = call_model(model, a, std::span<double>(e.a).subspan(j * outputs, outputs), "row", j);
      if (f.empty())
        f = call_model(model, bb, std::span<double>(e.b).subspan(j * outputs, outputs), "row", j);
      for (std::size_t i = 0; i < d && f.empty(); ++i) {
        // Copying the whole row again restores column i - 1, which the previous pass replaced.
        std::copy(a.begin(), a.end(), mixed.begin());
        mixed[i] = bb[i];
        f = call_model(model, mixed,
                       std::span<double>(e.ab).subspan((i * n + j) * outputs, outputs), "row", j);
      }
      if (!f.empty()) return false;
    }
    return true;
  });
  if (failed < blocks) return R::failure(failures[failed]);

  SobolResult out;
  out.parameters = d;
  out.outputs = outputs;
  estimate(e, {}, out.first, out.total, &out.variance);

  const std::size_t cells = d * outputs;
  std::vector<std::vector<double>> first_reps(options.bootstrap), total_reps(options.bootstrap);
  run_blocks(options.bootstrap, options.threads, [&](std::size_t r) {
    RandomStream stream(options.seed, Purpose::kBootstrap, r);
    std::vector<std::uint64_t> rows(n);
    // Whole rows are resampled, which keeps each row's A, B and AB_i values together.
    for (std::uint64_t& x : rows) x = stream.next_below(n);
    estimate(e, rows, first_reps[r], total_reps[r], nullptr);
    return true;
  });
  // These NaNs remain as the bounds when there are no replicates.
  out.first_low.assign(cells, kNaN);
  out.first_high.assign(cells, kNaN);
  out.total_low.assign(cells, kNaN);
  out.total_high.assign(cells, kNaN);
  std::vector<double> column(options.bootstrap);
  for (std::size_t c = 0; c < cells && options.bootstrap > 0; ++c) {
    // interval sorts column in place, so it is refilled completely before each call.
    for (std::size_t r = 0; r < options.bootstrap; ++r) column[r] = first_reps[r][c];
    interval(column, options.level, out.first_low[c], out.first_high[c]);
    for (std::size_t r = 0; r < options.bootstrap; ++r) column[r] = total_reps[r][c];
    interval(column, options.level, out.total_low[c], out.total_high[c]);
  }
  return out;
}

}  // namespace uncertainty
