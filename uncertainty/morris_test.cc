#include "uncertainty/morris.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace uncertainty {
namespace {

std::vector<Distribution> unit_cube(std::size_t d) {
  return std::vector<Distribution>(d, *Distribution::uniform(0.0, 1.0));
}

// On uniform [0, 1] parameters the probability grid is the parameter itself:
// a linear model's effects are its coefficients in every trajectory (sigma
// 0), a parameter the model ignores has no effect at all, and an
// interaction gives both partners a spread.
TEST(Morris, EffectsOfLinearIgnoredAndInteractingParameters) {
  const Model model = [](std::span<const double> x, std::span<double> y) {
    y[0] = 3.0 * x[0] - 2.0 * x[1] + 0.5 * x[2];  // x3 ignored
    y[1] = x[0] * x[1];
    return true;
  };
  MorrisOptions options;
  options.trajectories = 40;
  options.levels = 6;
  options.seed = 3;
  const Result<MorrisResult> got = morris(unit_cube(4), 2, model, options);
  ASSERT_TRUE(got.ok()) << got.message();
  const double coefficients[] = {3.0, -2.0, 0.5, 0.0};
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(got->mu[i], coefficients[i], 1e-12) << i;
    EXPECT_NEAR(got->mu_star[i], std::fabs(coefficients[i]), 1e-12) << i;
    EXPECT_NEAR(got->sigma[i], 0.0, 1e-12) << i;
  }
  // y = x1 x2: EE of x1 is x2 at the time of the step, a value on the grid
  // (l + 1/2) / 6, so mu* lies within the grid's range and sigma > 0.
  for (int i = 0; i < 2; ++i) {
    EXPECT_GT(got->mu_star[4 + i], 1.0 / 12);
    EXPECT_LT(got->mu_star[4 + i], 11.0 / 12);
    EXPECT_GT(got->sigma[4 + i], 0.05);
  }
  EXPECT_EQ(got->mu_star[6], 0.0);
  EXPECT_EQ(got->sigma[7], 0.0);
}

// Effects are per unit of probability: a normal parameter through the
// identity has effect (q(u + 1/2) - q(u)) / (1/2), which on a 2-level grid
// (u = 1/4 and 3/4) is 2 (q(3/4) - q(1/4)) = 4 sd 0.6744897501960817.
TEST(Morris, EffectsAreInUnitsOfProbability) {
  const Model model = [](std::span<const double> x, std::span<double> y) {
    y[0] = x[0];
    return true;
  };
  MorrisOptions options;
  options.levels = 2;
  const MorrisResult got = *morris({*Distribution::normal(10.0, 2.0)}, 1, model, options);
  EXPECT_NEAR(got.mu[0], 8.0 * 0.6744897501960817, 1e-12);
  EXPECT_NEAR(got.sigma[0], 0.0, 1e-12);
}

TEST(Morris, SameBitsForAnyThreads) {
  const Model model = [](std::span<const double> x, std::span<double> y) {
    y[0] = std::sin(x[0]) * std::exp(x[1]) + x[2] * x[2];
    return true;
  };
  MorrisOptions options;
  options.trajectories = 50;
  options.threads = 1;
  const MorrisResult one = *morris(unit_cube(3), 1, model, options);
  options.threads = 5;
  const MorrisResult five = *morris(unit_cube(3), 1, model, options);
  EXPECT_EQ(std::memcmp(one.mu_star.data(), five.mu_star.data(), 3 * sizeof(double)), 0);
  EXPECT_EQ(std::memcmp(one.sigma.data(), five.sigma.data(), 3 * sizeof(double)), 0);
}

TEST(Morris, EveryRefusalSaysWhy) {
  const Model model = [](std::span<const double> x, std::span<double> y) {
    y[0] = x[0];
    return x[0] < 0.5;
  };
  MorrisOptions few;
  few.trajectories = 1;
  MorrisOptions odd;
  odd.levels = 5;
  EXPECT_EQ(morris({}, 1, model, {}).message(), "there are no uncertain parameters");
  EXPECT_EQ(morris(unit_cube(2), 0, model, {}).message(), "the model has no outputs");
  EXPECT_EQ(morris(unit_cube(2), 1, model, few).message(),
            "Morris needs at least 2 trajectories, not 1");
  EXPECT_EQ(morris(unit_cube(2), 1, model, odd).message(),
            "the Morris grid needs an even number of levels, at least 2, not 5");
  const std::string message = morris(unit_cube(2), 1, model, {}).message();
  EXPECT_EQ(message.rfind("the model failed at trajectory ", 0), 0u) << message;
}

}  // namespace
}  // namespace uncertainty
