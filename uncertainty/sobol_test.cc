#include "uncertainty/sobol.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

namespace uncertainty {
namespace {

bool same_bits(const std::vector<double>& a, const std::vector<double>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

// The Ishigami function (a = 7, b = 0.1) on [-pi, pi]^3, and as a second
// output the same with x1 and x3 exchanged; its indices are derived in
// ishigami_reference.py (mpmath).
constexpr double kFirst[] = {0.31390519114781145, 0.44241114479004081, 0.0};
constexpr double kTotal[] = {0.55758885520995919, 0.44241114479004081, 0.24368366406214773};

bool ishigami(std::span<const double> x, std::span<double> y) {
  auto f = [](double x1, double x2, double x3) {
    return std::sin(x1) + 7.0 * std::sin(x2) * std::sin(x2) +
           0.1 * x3 * x3 * x3 * x3 * std::sin(x1);
  };
  y[0] = f(x[0], x[1], x[2]);
  y[1] = f(x[2], x[1], x[0]);
  return true;
}

std::vector<Distribution> cube() {
  return std::vector<Distribution>(3, *Distribution::uniform(-std::numbers::pi, std::numbers::pi));
}

// Within 0.01 of the analytic indices at N = 400000 (2 million runs; the
// largest standard error, of S3, is then about 0.0025), each
// estimate inside its bootstrap interval, and the intervals a plausible
// width: the distance to the truth at most twice the half-width.
TEST(Sobol, IshigamiIndicesWithinAHundredth) {
  SobolOptions options;
  options.base_samples = 400000;
  options.seed = 7;
  options.bootstrap = 100;
  const Result<SobolResult> got = sobol(cube(), 2, ishigami, options);
  ASSERT_TRUE(got.ok()) << got.message();
  for (std::size_t k = 0; k < 2; ++k)
    for (std::size_t i = 0; i < 3; ++i) {
      const std::size_t truth = k == 0 ? i : 2 - i;  // output 2 has x1 and x3 exchanged
      const std::size_t c = k * 3 + i;
      EXPECT_NEAR(got->first[c], kFirst[truth], 0.01) << "S" << i + 1 << " output " << k;
      EXPECT_NEAR(got->total[c], kTotal[truth], 0.01) << "ST" << i + 1 << " output " << k;
      EXPECT_LE(got->first_low[c], got->first[c]);
      EXPECT_GE(got->first_high[c], got->first[c]);
      EXPECT_LE(got->total_low[c], got->total[c]);
      EXPECT_GE(got->total_high[c], got->total[c]);
      const double first_half = 0.5 * (got->first_high[c] - got->first_low[c]);
      const double total_half = 0.5 * (got->total_high[c] - got->total_low[c]);
      EXPECT_GT(first_half, 0.0);
      EXPECT_LT(first_half, 0.02);
      EXPECT_LE(std::fabs(got->first[c] - kFirst[truth]), 2 * first_half + 1e-3);
      EXPECT_LE(std::fabs(got->total[c] - kTotal[truth]), 2 * total_half + 1e-3);
    }
  // V = a^2/8 + b pi^4/5 + b^2 pi^8/18 + 1/2 = 13.8446...
  EXPECT_NEAR(got->variance[0], 13.844587940719, 0.3);
}

// An additive model of independent parameters of other kinds: y = sum c_i x_i
// has S_i = ST_i = c_i^2 Var x_i / sum_j c_j^2 Var x_j. Variances: normal
// sd^2 = 4, uniform on [0, 6] 36/12 = 3, lognormal (log_sd 0.5, log_mean 0)
// (e^(1/4) - 1) e^(1/4) = 0.3646846...
TEST(Sobol, AdditiveModelOfOtherDistributions) {
  const std::vector<Distribution> d = {*Distribution::normal(1.0, 2.0),
                                       *Distribution::uniform(0.0, 6.0),
                                       *Distribution::lognormal_log(0.0, 0.5)};
  const double c[] = {1.0, -1.0, 3.0};
  const Model model = [&](std::span<const double> x, std::span<double> y) {
    y[0] = c[0] * x[0] + c[1] * x[1] + c[2] * x[2];
    return true;
  };
  const double e = std::exp(0.25);
  const double parts[] = {4.0, 3.0, 9.0 * (e - 1.0) * e};
  const double v = parts[0] + parts[1] + parts[2];
  SobolOptions options;
  options.base_samples = 100000;
  options.bootstrap = 0;
  const SobolResult got = *sobol(d, 1, model, options);
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(got.first[i], parts[i] / v, 0.01) << i;
    EXPECT_NEAR(got.total[i], parts[i] / v, 0.01) << i;
  }
  EXPECT_NEAR(got.variance[0], v, 0.02 * v);
}

TEST(Sobol, SameBitsForAnyThreads) {
  SobolOptions options;
  options.base_samples = 1000;
  options.bootstrap = 30;
  options.method = Method::kRandom;
  options.threads = 1;
  const SobolResult one = *sobol(cube(), 2, ishigami, options);
  options.threads = 6;
  const SobolResult six = *sobol(cube(), 2, ishigami, options);
  for (auto member : {&SobolResult::first, &SobolResult::total, &SobolResult::first_low,
                      &SobolResult::first_high, &SobolResult::total_low, &SobolResult::total_high})
    EXPECT_TRUE(same_bits(one.*member, six.*member));
}

// A constant output has no variance to share out: NaN indices, no error.
// Without replicates the interval is NaN.
TEST(Sobol, ConstantOutputAndNoBootstrap) {
  SobolOptions options;
  options.base_samples = 64;
  options.bootstrap = 0;
  const Model model = [](std::span<const double> x, std::span<double> y) {
    y[0] = 3.0;
    y[1] = x[0];
    return true;
  };
  const SobolResult got = *sobol(cube(), 2, model, options);
  EXPECT_TRUE(std::isnan(got.first[0]));
  EXPECT_TRUE(std::isnan(got.total[0]));
  // y = x1: f(B) = f(AB_1) row by row, so S1 is 1 exactly; x2 and x3 change
  // nothing, so their totals are 0 exactly.
  EXPECT_NEAR(got.first[3], 1.0, 1e-15);
  EXPECT_EQ(got.total[4], 0.0);
  EXPECT_EQ(got.total[5], 0.0);
  EXPECT_TRUE(std::isnan(got.first_low[3]));
}

TEST(Sobol, EveryRefusalSaysWhy) {
  SobolOptions small;
  small.base_samples = 1;
  SobolOptions level;
  level.level = 1.0;
  const Model failing = [](std::span<const double> x, std::span<double> y) {
    y[0] = x[0];
    return x[0] < 3.0;
  };
  EXPECT_EQ(sobol(cube(), 0, ishigami, {}).message(), "the model has no outputs");
  EXPECT_EQ(sobol(cube(), 1, ishigami, small).message(),
            "Sobol indices need at least 2 base samples, not 1");
  EXPECT_EQ(sobol(cube(), 1, ishigami, level).message(),
            "the confidence level must lie in (0, 1), not 1");
  EXPECT_EQ(sobol({}, 1, ishigami, {}).message(), "there are no uncertain parameters");
  const std::string message = sobol(cube(), 1, failing, {}).message();
  EXPECT_EQ(message.rfind("the model failed at row ", 0), 0u) << message;
}

}  // namespace
}  // namespace uncertainty
