#include "uncertainty/monte_carlo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <stdexcept>
#include <vector>

#include "uncertainty/portable_math.h"

namespace uncertainty {
namespace {

bool same_bits(const std::vector<double>& a, const std::vector<double>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

void expect_same_bits(const Summary& a, const Summary& b) {
  EXPECT_TRUE(same_bits(a.mean, b.mean));
  EXPECT_TRUE(same_bits(a.sd, b.sd));
  EXPECT_TRUE(same_bits(a.percentiles, b.percentiles));
  EXPECT_TRUE(same_bits(a.exceedance, b.exceedance));
}

// X lognormal (median m, gsd g) through two monotone functions, so every
// output's distribution is closed-form: Y1 = X^2 + 1 (increasing), Y2 = 1/X
// (decreasing). The p-th percentile of Y1 is q(p)^2 + 1 with q(p) = m g^z_p,
// of Y2 1/q(1 - p). A sample percentile's standard error is about
// sqrt(p (1 - p) / N) / f_Y(y_p), f_Y the output's density, so the test
// allows 4 of those (for random sampling; a Latin hypercube does better).
TEST(MonteCarlo, PercentilesOfAClosedFormCaseWithinSamplingError) {
  constexpr std::uint64_t n = 20000;
  const double m = 0.5, g = 1.3, sigma = std::log(g);
  const Model model = [](std::span<const double> x, std::span<double> y) {
    y[0] = x[0] * x[0] + 1.0;
    y[1] = 1.0 / x[0];
    return true;
  };
  const double z95 = 1.6448536269514722;
  const double tail_x = m * std::pow(g, 1.2815515655446004);  // q(0.9)
  SummaryOptions options;
  options.percentiles = {5, 50, 95};
  options.thresholds = {m * m + 1.0, tail_x * tail_x + 1.0, 1.0 / m};
  for (Method method : {Method::kRandom, Method::kLatinHypercube}) {
    const Sampler s = *Sampler::create({*Distribution::lognormal_median_gsd(m, g)}, std::nullopt,
                                       method, 99, n);
    const Result<Summary> got = monte_carlo(s, 2, model, options, 0);
    ASSERT_TRUE(got.ok()) << got.message();
    const double zs[] = {-z95, 0.0, z95};
    const double ps[] = {0.05, 0.5, 0.95};
    for (int i = 0; i < 3; ++i) {
      const double x = m * std::pow(g, zs[i]);
      const double density_x = std::exp(-0.5 * zs[i] * zs[i]) /
                               (std::sqrt(2 * std::numbers::pi) * x * sigma);
      const double spread = std::sqrt(ps[i] * (1 - ps[i]) / n);
      // Y1 = x^2 + 1: f_Y1 = f_X / 2x at the same p.
      EXPECT_NEAR(got->percentiles[i], x * x + 1.0, 4 * spread / (density_x / (2 * x)));
      // Y2 = 1/x: its percentile p is at X's 1 - p; f_Y2 = f_X x^2.
      const double x_mirror = m * std::pow(g, -zs[i]);
      const double density_mirror = std::exp(-0.5 * zs[i] * zs[i]) /
                                    (std::sqrt(2 * std::numbers::pi) * x_mirror * sigma);
      EXPECT_NEAR(got->percentiles[3 + i], 1.0 / x_mirror,
                  4 * spread / (density_mirror * x_mirror * x_mirror));
    }
    // E[X^2] = m^2 exp(2 sigma^2), Var[X^2] = m^4 (exp(8 sigma^2) - exp(4 sigma^2)).
    const double mean = m * m * std::exp(2 * sigma * sigma) + 1.0;
    const double sd = m * m * std::sqrt(std::exp(8 * sigma * sigma) - std::exp(4 * sigma * sigma));
    EXPECT_NEAR(got->mean[0], mean, 4 * sd / std::sqrt(n));
    EXPECT_NEAR(got->sd[0], sd, 0.05 * sd);
    // Exceedance of Y1's median and 90th percentile, and of Y2's median.
    EXPECT_NEAR(got->exceedance[0], 0.5, 4 * std::sqrt(0.25 / n));
    EXPECT_NEAR(got->exceedance[1], 0.1, 4 * std::sqrt(0.09 / n));
    EXPECT_NEAR(got->exceedance[5], 0.5, 4 * std::sqrt(0.25 / n));
    EXPECT_EQ(got->realizations, n);
  }
}

// The summary's bits depend neither on the number of threads, nor on the
// values being kept (percentiles asked) or streamed, nor on the run being
// formed in chunks elsewhere and joined.
TEST(MonteCarlo, SameBitsForAnyThreadsChunksAndMemoryForm) {
  constexpr std::uint64_t n = 3001;  // not a whole number of blocks
  const Sampler s = *Sampler::create(
      {*Distribution::normal(1.0, 0.3), *Distribution::uniform(0.0, 2.0)}, std::nullopt,
      Method::kLatinHypercube, 4, n);
  const Model model = [](std::span<const double> x, std::span<double> y) {
    y[0] = x[0] * x[1];
    y[1] = std::exp(-x[1]) + x[0];
    y[2] = x[0] / (1.0 + x[1] * x[1]);
    return true;
  };
  SummaryOptions options;
  options.percentiles = {0, 2.5, 50, 97.5, 100};
  options.thresholds = {0.5, 1.0};
  const Summary one = *monte_carlo(s, 3, model, options, 1);
  for (unsigned threads : {2u, 7u, 0u}) expect_same_bits(one, *monte_carlo(s, 3, model, options, threads));

  std::vector<double> joined;
  for (std::uint64_t first : {0, 1000, 1001}) {
    const std::uint64_t count = first == 0 ? 1000 : first == 1000 ? 1 : n - 1001;
    const std::vector<double> piece = *evaluate_range(s, first, count, 3, model, 3);
    joined.insert(joined.end(), piece.begin(), piece.end());
  }
  expect_same_bits(one, *summarize(joined, n, 3, options));

  SummaryOptions streaming = options;
  streaming.percentiles.clear();
  for (unsigned threads : {1u, 5u}) {
    const Summary streamed = *monte_carlo(s, 3, model, streaming, threads);
    EXPECT_TRUE(streamed.percentiles.empty());
    EXPECT_TRUE(same_bits(streamed.mean, one.mean));
    EXPECT_TRUE(same_bits(streamed.sd, one.sd));
    EXPECT_TRUE(same_bits(streamed.exceedance, one.exceedance));
  }
}

// A model of many outputs (a map) streams in short waves, which hold at
// most 2^23 values: the same bits as the kept values still.
TEST(MonteCarlo, ManyOutputsStreamInShortWavesWithTheSameBits) {
  constexpr std::uint64_t n = 700;
  constexpr std::size_t outputs = 5000;  // 6 blocks of 256 a wave
  const Sampler s = *Sampler::create({*Distribution::lognormal_median_gsd(1.0, 2.0)},
                                     std::nullopt, Method::kRandom, 12, n);
  const Model model = [](std::span<const double> x, std::span<double> y) {
    for (std::size_t k = 0; k < y.size(); ++k) y[k] = x[0] * static_cast<double>(k % 17) - 3.0;
    return true;
  };
  SummaryOptions kept;
  kept.percentiles = {50};
  kept.thresholds = {0.0};
  SummaryOptions streaming = kept;
  streaming.percentiles.clear();
  const Summary whole = *monte_carlo(s, outputs, model, kept, 2);
  for (unsigned threads : {1u, 9u}) {
    const Summary streamed = *monte_carlo(s, outputs, model, streaming, threads);
    EXPECT_TRUE(same_bits(streamed.mean, whole.mean));
    EXPECT_TRUE(same_bits(streamed.sd, whole.sd));
    EXPECT_TRUE(same_bits(streamed.exceedance, whole.exceedance));
  }
}

// A failing model ends the run with the lowest failing realization,
// whatever the threads and whether the values are kept.
TEST(MonteCarlo, TheFirstFailingRealizationIsNamed) {
  constexpr std::uint64_t n = 5000;
  const Sampler s = *Sampler::create({*Distribution::uniform(0.0, 1.0)}, std::nullopt,
                                     Method::kRandom, 8, n);
  std::uint64_t first = n;
  std::vector<double> x(1);
  for (std::uint64_t i = 0; i < n && first == n; ++i) {
    s.realization(i, x);
    if (x[0] > 0.999) first = i;
  }
  ASSERT_LT(first, n);
  const Model model = [](std::span<const double> p, std::span<double> y) {
    y[0] = p[0];
    return p[0] <= 0.999;
  };
  SummaryOptions streaming;
  streaming.percentiles.clear();
  for (unsigned threads : {1u, 8u})
    for (const SummaryOptions& options : {SummaryOptions{}, streaming})
      EXPECT_EQ(monte_carlo(s, 1, model, options, threads).message(),
                "the model failed at realization " + std::to_string(first));

  struct Case {
    Model model;
    std::string message;
  } cases[] = {
      {[](std::span<const double>, std::span<double> y) {
         y[0] = 1.0;
         y[1] = std::nan("");
         return true;
       },
       "the model gave nan for output 1 at realization 0"},
      {[](std::span<const double>, std::span<double> y) {
         y[0] = 1.0;
         y[1] = -HUGE_VAL;
         return true;
       },
       "the model gave -inf for output 1 at realization 0"},
      {[](std::span<const double>, std::span<double>) -> bool { throw std::runtime_error("boom"); },
       "the model failed at realization 0: boom"},
  };
  for (const Case& c : cases) EXPECT_EQ(monte_carlo(s, 2, c.model, {}, 4).message(), c.message);
}

TEST(MonteCarlo, EveryRefusalSaysWhy) {
  const Sampler s = *Sampler::create({*Distribution::uniform(0.0, 1.0)}, std::nullopt,
                                     Method::kRandom, 8, 10);
  const Model model = [](std::span<const double> p, std::span<double> y) {
    y[0] = p[0];
    return true;
  };
  SummaryOptions bad_percentile;
  bad_percentile.percentiles = {50, 120};
  SummaryOptions bad_threshold;
  bad_threshold.thresholds = {std::nan("")};
  EXPECT_EQ(monte_carlo(s, 0, model, {}, 1).message(), "the model has no outputs");
  EXPECT_EQ(monte_carlo(s, 1, model, bad_percentile, 1).message(),
            "a percentile must lie in [0, 100], not 120");
  EXPECT_EQ(monte_carlo(s, 1, model, bad_threshold, 1).message(),
            "a threshold must be finite, not nan");
  EXPECT_EQ(summarize({}, 0, 1, {}).message(), "there are no realizations to summarize");
  const std::vector<double> three = {1, 2, 3};
  EXPECT_EQ(summarize(three, 2, 2, {}).message(), "3 values are not 2 realizations of 2 outputs");
  EXPECT_EQ(evaluate_range(s, 8, 3, 1, model, 1).message(),
            "realizations 8 to 11 lie beyond the run's 10");
  // One realization: percentiles are its value, the sd is undefined.
  const Summary single = *summarize(three, 1, 3, {});
  EXPECT_EQ(single.percentiles[4], 2.0);
  EXPECT_TRUE(std::isnan(single.sd[0]));
}

}  // namespace
}  // namespace uncertainty
