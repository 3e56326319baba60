// Morris elementary effects: r one-at-a-time trajectories on a p-level grid.
//
// The grid is in probability: level l of p stands for the parameter's
// quantile at (l + 1/2) / p, so unbounded distributions have a grid too.
// p is even and each step moves one parameter by p / 2 levels (a change of
// 1/2 in probability). Trajectory t takes from stream (seed, kTrajectory,
// t), per parameter, a base level in [0, p/2) and a direction, then an order
// of the parameters (Fisher-Yates); it starts with each parameter at the
// low or high end of its step as the direction says and moves them one at a
// time in that order: d + 1 model runs. The elementary effect of parameter
// i is (f(after) - f(before)) / (u_after - u_before), the change of f per
// unit of probability. Over the trajectories, per output:
//   mu = mean EE, mu* = mean |EE|, sigma = sample standard deviation of EE
// (n - 1).
#ifndef UNCERTAINTY_MORRIS_H_
#define UNCERTAINTY_MORRIS_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "uncertainty/distribution.h"
#include "uncertainty/model.h"
#include "uncertainty/status.h"

namespace uncertainty {

struct MorrisOptions {
  std::size_t trajectories = 20;
  int levels = 4;
  std::uint64_t seed = 0;
  unsigned threads = 0;
};

struct MorrisResult {
  std::size_t parameters = 0;
  std::size_t outputs = 0;
  std::vector<double> mu, mu_star, sigma;  // [k * parameters + i]
};

Result<MorrisResult> morris(const std::vector<Distribution>& distributions, std::size_t outputs,
                            const Model& model, const MorrisOptions& options);

}  // namespace uncertainty

#endif  // UNCERTAINTY_MORRIS_H_
