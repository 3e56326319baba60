/*
 * These tests hold the distributions to closed-form quantiles, to quantile and cdf undoing each
 * other, to the normal score path, and to the exact wording of each refusal listed. The tables are
 * written in the case-file form and go through from_input, so parsing, parameter checks and
 * truncation are exercised together with the arithmetic. The normal score test calls the checked
 * constructors directly instead.
 */
#include "uncertainty/distribution.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace uncertainty {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// Uses EXPECT because the ASSERT macros need a function returning void, and this one returns the
// distribution. A refusal prints its own message.
Distribution make(const DistributionInput& input) {
  Result<Distribution> d = Distribution::from_input("p", input);
  EXPECT_TRUE(d.ok()) << d.message();
  return *d;
}

// Quantiles with closed forms: normal and lognormal at Phi(1) = 0.841344746,
// the others by their elementary inverses.
TEST(Distribution, QuantilesOfEachKind) {
  // At this u the normal gives mean + sd = 2 + 3 = 5, and the lognormal median * gsd = 0.5 * 1.3 =
  // 0.65.
  const double phi1 = 0.8413447460685429;  // Phi(1)
  struct Case {
    DistributionInput input;
    double u;
    double want;
  } cases[] = {
      {{"normal", {{"mean", 2.0}, {"sd", 3.0}}, {}, {}}, phi1, 5.0},
      {{"normal", {{"mean", 2.0}, {"sd", 3.0}}, {}, {}}, 0.5, 2.0},
      {{"lognormal", {{"median", 0.5}, {"gsd", 1.3}}, {}, {}}, phi1, 0.65},
      {{"lognormal", {{"log_mean", 0.0}, {"log_sd", 2.0}}, {}, {}}, 0.5, 1.0},
      {{"uniform", {{"low", -1.0}, {"high", 3.0}}, {}, {}}, 0.25, 0.0},
      {{"log_uniform", {{"low", 0.01}, {"high", 100.0}}, {}, {}}, 0.75, 10.0},
      // low 0, mode 1, high 4: F(1) = 1/4; F(x) = x^2 / 4 below, 1 - (4-x)^2 / 12 above.
      {{"triangular", {{"low", 0.0}, {"mode", 1.0}, {"high", 4.0}}, {}, {}}, 0.0625, 0.5},
      {{"triangular", {{"low", 0.0}, {"mode", 1.0}, {"high", 4.0}}, {}, {}}, 0.25, 1.0},
      {{"triangular", {{"low", 0.0}, {"mode", 1.0}, {"high", 4.0}}, {}, {}}, 1.0 - 1.0 / 12, 3.0},
      {{"triangular", {{"low", 0.0}, {"mode", 0.0}, {"high", 2.0}}, {}, {}}, 0.75, 1.0},
  };
  // Each row is checked in both directions. For log_uniform, 0.01 to 100 spans four decades, so u
  // = 0.75 lies three decades up, at 10. The last triangular row has mode = low, so its rising
  // side has no width: F(1) = 1 - (2 - 1)^2 / 4 = 0.75.
  for (const Case& c : cases) {
    const Distribution d = make(c.input);
    // The tolerance is relative for large values but stays at 1e-13 where the wanted value is 0,
    // as in the uniform row.
    EXPECT_NEAR(d.quantile(c.u), c.want, 1e-13 * (1 + std::fabs(c.want))) << c.input.kind;
    EXPECT_NEAR(d.cdf(c.want), c.u, 1e-13) << c.input.kind;
  }
}

// quantile and cdf invert each other, plain and truncated, and truncated
// values stay within the bounds.
TEST(Distribution, QuantileAndCdfAreInverse) {
  // The bounds cover one-sided and two-sided cuts, an interval across the median, and a bound
  // outside the support (uniform to 5, cut at 10). Beyond 6 a standard normal holds only about
  // 1e-9, while doubles just below 1 are about 1e-16 apart. A cdf formed as a difference of
  // numbers near 1 would thus be good to only about 1e-7 and miss the 1e-9 tolerance below.
  const std::vector<DistributionInput> inputs = {
      {"normal", {{"mean", 1.0}, {"sd", 0.5}}, {}, {}},
      {"normal", {{"mean", 1.0}, {"sd", 0.5}}, 0.0, 1.2},
      {"normal", {{"mean", 0.0}, {"sd", 1.0}}, 6.0, {}},  // far upper tail
      {"normal", {{"mean", 0.0}, {"sd", 1.0}}, {}, -6.0},
      {"lognormal", {{"median", 2.0}, {"gsd", 3.0}}, {}, {}},
      {"lognormal", {{"median", 2.0}, {"gsd", 3.0}}, 1.0, 50.0},
      {"lognormal", {{"median", 2.0}, {"gsd", 3.0}}, 100.0, {}},
      {"uniform", {{"low", 2.0}, {"high", 5.0}}, 3.0, 10.0},
      {"log_uniform", {{"low", 1e-3}, {"high", 1e3}}, {}, 1.0},
      {"triangular", {{"low", 0.0}, {"mode", 3.0}, {"high", 4.0}}, 1.0, 3.5},
  };
  for (const DistributionInput& input : inputs) {
    const Distribution d = make(input);
    double previous = -kInf;
    // The u values must stay in ascending order, since each x is compared with the one before;
    // -kInf lets the first pass.
    for (double u : {1e-9, 0.01, 0.2, 0.5, 0.7, 0.99, 1.0 - 1e-9}) {
      const double x = d.quantile(u);
      EXPECT_GE(x, previous) << input.kind;
      previous = x;
      // A missing bound becomes an infinity, so the same two checks serve plain and truncated
      // rows.
      EXPECT_GE(x, input.lower.value_or(-kInf)) << input.kind;
      EXPECT_LE(x, input.upper.value_or(kInf)) << input.kind;
      EXPECT_NEAR(d.cdf(x), u, 1e-9) << input.kind << " u " << u << " x " << x;
    }
  }
}

// The normal score path is the quantile of Phi(z), and exact in form for
// the untruncated normal and lognormal.
TEST(Distribution, FromNormalScore) {
  // Exact equality is fair here: 1 + 2 * 1.5 = 4 has no rounding in binary.
  EXPECT_EQ(Distribution::normal(1.0, 2.0)->from_normal_score(1.5), 4.0);
  EXPECT_NEAR(Distribution::lognormal_log(0.0, 1.0)->from_normal_score(1.0), std::exp(1.0),
              1e-15);
  // The uniform on [0, 1] is its own inverse, so these results are Phi(z) itself.
  const Distribution u = *Distribution::uniform(0.0, 1.0);
  EXPECT_NEAR(u.from_normal_score(0.0), 0.5, 1e-16);
  EXPECT_NEAR(u.from_normal_score(-1.0), 0.15865525393145705, 1e-15);
  // The cut is symmetric, so z = 0 must give the centre. Phi(9) rounds to 1 in a double, so z = 9
  // tests that an extreme score still respects the bounds.
  const Distribution cut = *Distribution::normal(0.0, 1.0)->truncated(-1.0, 1.0);
  EXPECT_NEAR(cut.from_normal_score(0.0), 0.0, 1e-15);
  EXPECT_GE(cut.from_normal_score(-9.0), -1.0);
  EXPECT_LE(cut.from_normal_score(9.0), 1.0);
}

// Where a row breaks two rules, its message also fixes which check comes first: triangular 3, 3, 1
// is refused for low and high, not for its mode. The normal cut at 40 fails because the tail
// there, near 1e-350, is below the smallest double.
TEST(Distribution, EveryRefusalSaysWhy) {
  struct Case {
    DistributionInput input;
    std::string message;
  } cases[] = {
      {{"lognorm", {}, {}, {}},
       "p: unknown distribution 'lognorm' (one of normal, lognormal, uniform, log_uniform, "
       "triangular)"},
      {{"normal", {{"mean", 1.0}}, {}, {}}, "p: missing values: normal takes mean and sd"},
      {{"normal", {{"mean", 1.0}, {"sd", 1.0}, {"gsd", 2.0}}, {}, {}},
       "p: 'gsd' does not belong here: normal takes mean and sd"},
      {{"lognormal", {{"median", 1.0}, {"log_sd", 1.0}}, {}, {}},
       "p: missing values: lognormal takes median and gsd, or log_mean and log_sd"},
      {{"normal", {{"mean", 1.0}, {"sd", 0.0}}, {}, {}},
       "p: sd must be positive and finite, not 0"},
      {{"normal", {{"mean", 1.0}, {"sd", -2.0}}, {}, {}},
       "p: sd must be positive and finite, not -2"},
      {{"normal", {{"mean", kInf}, {"sd", 1.0}}, {}, {}}, "p: mean must be finite, not inf"},
      {{"lognormal", {{"median", 0.0}, {"gsd", 2.0}}, {}, {}},
       "p: median must be positive and finite, not 0"},
      {{"lognormal", {{"median", 1.0}, {"gsd", 1.0}}, {}, {}},
       "p: gsd must be above 1 and finite, not 1"},
      {{"lognormal", {{"log_mean", 1.0}, {"log_sd", 0.0}}, {}, {}},
       "p: log_sd must be positive and finite, not 0"},
      {{"uniform", {{"low", 2.0}, {"high", 2.0}}, {}, {}},
       "p: low (2) must be below high (2)"},
      {{"log_uniform", {{"low", 0.0}, {"high", 2.0}}, {}, {}},
       "p: log_uniform needs low > 0, not 0"},
      {{"triangular", {{"low", 0.0}, {"mode", 5.0}, {"high", 4.0}}, {}, {}},
       "p: mode (5) must lie within [low, high] = [0, 4]"},
      {{"triangular", {{"low", 3.0}, {"mode", 3.0}, {"high", 1.0}}, {}, {}},
       "p: low (3) must be below high (1)"},
      {{"uniform", {{"low", 0.0}, {"high", 1.0}}, 0.5, 0.5},
       "p: truncation lower bound (0.5) must be below the upper (0.5)"},
      {{"uniform", {{"low", 0.0}, {"high", 1.0}}, 2.0, 3.0},
       "p: truncation to [2, 3] leaves no probability"},
      {{"normal", {{"mean", 0.0}, {"sd", 1.0}}, 40.0, {}},
       "p: truncation to [40, inf] leaves no probability"},
      {{"lognormal", {{"median", 1.0}, {"gsd", 2.0}}, {}, -1.0},
       "p: truncation to [-inf, -1] leaves no probability"},
  };
  for (const Case& c : cases) {
    const Result<Distribution> d = Distribution::from_input("p", c.input);
    // ASSERT ends the test at an input that was wrongly accepted, before its message is compared.
    ASSERT_FALSE(d.ok()) << c.message;
    EXPECT_EQ(d.message(), c.message);
  }
}

}  // namespace
}  // namespace uncertainty
