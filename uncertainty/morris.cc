/*
 * Estimates how strongly each parameter moves each output by walking the model through random
 * one-at-a-time steps. Trajectories run in parallel, but each draws from its own stream and writes
 * only its own slots of effects and failures. The statistics are then summed serially in
 * trajectory order, so the rounding does not depend on the number of threads.
 */
#include "uncertainty/morris.h"

#include <cmath>
#include <numeric>
#include <string>
#include <utility>

#include "uncertainty/parallel.h"
#include "uncertainty/random_stream.h"

namespace uncertainty {

Result<MorrisResult> morris(const std::vector<Distribution>& distributions, std::size_t outputs,
                            const Model& model, const MorrisOptions& options) {
  using R = Result<MorrisResult>;
  const std::size_t d = distributions.size();
  if (d == 0) return R::failure("there are no uncertain parameters");
  if (outputs == 0) return R::failure("the model has no outputs");
  // Two is the least for which the n - 1 divisor of sigma is not zero.
  if (options.trajectories < 2)
    return R::failure("Morris needs at least 2 trajectories, not " +
                      std::to_string(options.trajectories));
  if (options.levels < 2 || options.levels % 2 != 0)
    return R::failure("the Morris grid needs an even number of levels, at least 2, not " +
                      std::to_string(options.levels));
  const int p = options.levels;
  const int step = p / 2;
  const std::size_t r = options.trajectories;
  // effects[t][k d + i]
  std::vector<std::vector<double>> effects(r, std::vector<double>(outputs * d));
  std::vector<std::string> failures(r);
  // Cell midpoints never reach 0 or 1, where an unbounded quantile is infinite: p = 4 gives 0.125,
  // 0.375, 0.625 and 0.875.
  auto probability = [&](int level) { return (level + 0.5) / p; };
  const std::size_t failed = run_blocks(r, options.threads, [&](std::size_t t) {
    RandomStream stream(options.seed, Purpose::kTrajectory, t);
    std::vector<int> level(d), target(d);
    for (std::size_t i = 0; i < d; ++i) {
      // A base below step keeps base + step on the grid: for p = 4 the pairs are (0, 2) and (1,
      // 3).
      const int base = static_cast<int>(stream.next_below(static_cast<std::uint64_t>(step)));
      const bool up = (stream.next_word() & 1) != 0;
      level[i] = up ? base : base + step;
      target[i] = up ? base + step : base;
    }
    std::vector<std::size_t> order(d);
    std::iota(order.begin(), order.end(), std::size_t{0});
    for (std::size_t i = d; i-- > 1;) std::swap(order[i], order[stream.next_below(i + 1)]);

    std::vector<double> x(d), before(outputs), after(outputs);
    for (std::size_t i = 0; i < d; ++i) x[i] = distributions[i].quantile(probability(level[i]));
    failures[t] = call_model(model, x, before, "trajectory", t);
    for (std::size_t s = 0; s < d && failures[t].empty(); ++s) {
      const std::size_t i = order[s];
      x[i] = distributions[i].quantile(probability(target[i]));
      failures[t] = call_model(model, x, after, "trajectory", t);
      // The sign of du follows the direction, so a downward step yields the same effect as the
      // upward one.
      const double du = probability(target[i]) - probability(level[i]);
      for (std::size_t k = 0; k < outputs; ++k)
        effects[t][k * d + i] = (after[k] - before[k]) / du;
      // The point just evaluated starts the next step, which saves a second run per step.
      std::swap(before, after);
    }
    return failures[t].empty();
  });
  if (failed < r) return R::failure(failures[failed]);

  MorrisResult out;
  out.parameters = d;
  out.outputs = outputs;
  const double n = static_cast<double>(r);
  for (std::size_t c = 0; c < outputs * d; ++c) {
    double sum = 0.0, sum_abs = 0.0;
    for (std::size_t t = 0; t < r; ++t) {
      sum += effects[t][c];
      // Absolute values keep opposite effects from cancelling: 1 and -1 give mu 0 but mu* 1.
      sum_abs += std::fabs(effects[t][c]);
    }
    const double mean = sum / n;
    double squares = 0.0;
    for (std::size_t t = 0; t < r; ++t) squares += (effects[t][c] - mean) * (effects[t][c] - mean);
    out.mu.push_back(mean);
    out.mu_star.push_back(sum_abs / n);
    out.sigma.push_back(std::sqrt(squares / (n - 1.0)));
  }
  return out;
}

}  // namespace uncertainty
