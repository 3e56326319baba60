/*
 * Checks the sampler at three levels: bit-for-bit reproducibility under any division of the work,
 * the exact stratification of the Latin hypercube, and statistical agreement of correlations and
 * marginals with their targets. Samples are stored realization by realization, so parameter j of
 * realization i is at i * d + j throughout. Seeds are fixed, which makes the statistical tests
 * repeatable: their tolerances matter when a seed or the way draws are used changes, not from run
 * to run.
 */
#include "uncertainty/sampler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

#include "uncertainty/portable_math.h"

namespace uncertainty {
namespace {

// Four marginals of different shapes. The order matters: MarginalsFollowTheirDistributions reads
// the normal from column 0 and the truncated triangular from column 2.
std::vector<Distribution> mixed_distributions() {
  return {*Distribution::normal(2.0, 3.0), *Distribution::lognormal_median_gsd(0.5, 1.3),
          *Distribution::triangular(0.0, 1.0, 4.0)->truncated(0.5, 3.0),
          *Distribution::log_uniform(1e-3, 10.0)};
}

Correlation four_by_four() {
  const std::vector<double> r = {1.0,  0.5, 0.0, -0.2,  //
                                 0.5,  1.0, 0.3, 0.0,   //
                                 0.0,  0.3, 1.0, 0.4,   //
                                 -0.2, 0.0, 0.4, 1.0};
  return *Correlation::from_matrix(4, r);
}

// Comparing bytes is stricter than == on doubles: it tells 0.0 from -0.0, and it accepts identical
// NaNs. The size test comes first so that memcmp does not read past the shorter vector.
bool same_bits(const std::vector<double>& a, const std::vector<double>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

// Realization i depends on (seed, N, i) alone: every thread count and every
// split into chunks gives the same bits as forming the realizations one by one.
TEST(Sampler, SameBitsForAnyThreadsAndChunks) {
  // 5000 realizations fill four blocks of 1024 in sample_range and leave 904 for a fifth, so both
  // full and partial blocks occur.
  constexpr std::uint64_t n = 5000;
  for (Method method : {Method::kRandom, Method::kLatinHypercube})
    for (bool correlated : {false, true}) {
      std::optional<Correlation> c;
      if (correlated) c = four_by_four();
      const Sampler s = *Sampler::create(mixed_distributions(), c, method, 2027, n);
      std::vector<double> one_by_one(n * 4);
      for (std::uint64_t i = 0; i < n; ++i)
        s.realization(i, std::span<double>(one_by_one).subspan(i * 4, 4));
      for (unsigned threads : {1u, 3u, 8u}) {
        std::vector<double> whole(n * 4);
        sample_range(s, 0, n, whole, threads);
        EXPECT_TRUE(same_bits(whole, one_by_one)) << threads;
      }
      std::vector<double> chunks(n * 4);
      // Chunks of 1, 999, 1, 2332 and 1667 realizations: single ones, and long ones whose inner
      // blocks start away from multiples of 1024.
      const std::uint64_t cuts[] = {0, 1, 1000, 1001, 3333, n};
      for (int k = 0; k + 1 < 6; ++k)
        sample_range(s, cuts[k], cuts[k + 1] - cuts[k],
                     std::span<double>(chunks).subspan(cuts[k] * 4), 2);
      EXPECT_TRUE(same_bits(chunks, one_by_one));
    }
}

TEST(Sampler, SeedsAndMethodsGiveOtherSamples) {
  std::vector<double> a(4), b(4), c(4);
  // All three calls form realization 3 of 10. Only the seed differs between a and b, and only the
  // method between a and c.
  Sampler::create(mixed_distributions(), std::nullopt, Method::kRandom, 1, 10)->realization(3, a);
  Sampler::create(mixed_distributions(), std::nullopt, Method::kRandom, 2, 10)->realization(3, b);
  Sampler::create(mixed_distributions(), std::nullopt, Method::kLatinHypercube, 1, 10)
      ->realization(3, c);
  for (int j = 0; j < 4; ++j) {
    EXPECT_NE(a[j], b[j]);
    EXPECT_NE(a[j], c[j]);
  }
}

// Each parameter has exactly one realization in each of the N strata; with
// a correlation the first parameter still does.
TEST(Sampler, LatinHypercubeFillsEveryStratumOnce) {
  constexpr std::uint64_t n = 997;
  std::vector<Distribution> d(3, *Distribution::uniform(0.0, 1.0));
  const Sampler s = *Sampler::create(d, std::nullopt, Method::kLatinHypercube, 5, n);
  std::vector<double> x(n * 3);
  sample_range(s, 0, n, x, 0);
  for (int j = 0; j < 3; ++j) {
    std::vector<int> hits(n, 0);
    // Multiplying by N undoes the stratification: u = (k + v) / 997 becomes k + v, whose integer
    // part is the stratum k.
    for (std::uint64_t i = 0; i < n; ++i) ++hits[static_cast<std::size_t>(x[i * 3 + j] * n)];
    for (std::uint64_t k = 0; k < n; ++k) ASSERT_EQ(hits[k], 1) << "parameter " << j << " stratum " << k;
  }
  const std::vector<double> r = {1.0, 0.7, 0.7, 1.0};
  const std::vector<Distribution> two(2, *Distribution::normal(0.0, 1.0));
  const Sampler sc =
      *Sampler::create(two, *Correlation::from_matrix(2, r), Method::kLatinHypercube, 5, n);
  std::vector<double> y(n * 2);
  sample_range(sc, 0, n, y, 0);
  std::vector<int> hits(n, 0);
  // The first parameter is a standard normal that the mixing leaves alone, so its cdf leads back
  // to the stratified uniform. The second is a blend of both scores and is not checked.
  for (std::uint64_t i = 0; i < n; ++i)
    ++hits[static_cast<std::size_t>(normal_cdf(y[i * 2]) * n)];
  for (std::uint64_t k = 0; k < n; ++k) ASSERT_EQ(hits[k], 1) << k;
}

// Correlation of columns a and b of a sample with d values per row, taken on logarithms if logs is
// set, which needs positive values. The sums are not divided by n because that factor cancels in
// the quotient.
double pearson(const std::vector<double>& x, std::size_t d, std::size_t a, std::size_t b,
               bool logs) {
  const std::size_t n = x.size() / d;
  auto v = [&](std::size_t i, std::size_t j) { return logs ? std::log(x[i * d + j]) : x[i * d + j]; };
  double ma = 0, mb = 0;
  for (std::size_t i = 0; i < n; ++i) {
    ma += v(i, a);
    mb += v(i, b);
  }
  ma /= n;
  mb /= n;
  double sab = 0, saa = 0, sbb = 0;
  for (std::size_t i = 0; i < n; ++i) {
    sab += (v(i, a) - ma) * (v(i, b) - mb);
    saa += (v(i, a) - ma) * (v(i, a) - ma);
    sbb += (v(i, b) - mb) * (v(i, b) - mb);
  }
  return sab / std::sqrt(saa * sbb);
}

// The target is the correlation of the normal scores: of normal parameters
// themselves and of lognormal ones' logarithms. The sample correlation's
// standard error is about (1 - rho^2) / sqrt(N); allowed: 4 of them.
TEST(Sampler, CorrelationsAreRecoveredWithinSamplingError) {
  constexpr std::uint64_t n = 20000;
  const std::vector<double> r = {1.0, 0.6, -0.3,  //
                                 0.6, 1.0, 0.2,   //
                                 -0.3, 0.2, 1.0};
  const Correlation c = *Correlation::from_matrix(3, r);
  for (bool logs : {false, true})
    for (Method method : {Method::kRandom, Method::kLatinHypercube}) {
      // The normals have different means and scales on purpose: a correlation is unchanged by
      // shifts and positive scaling, so the same target holds for them.
      const std::vector<Distribution> d =
          logs ? std::vector<Distribution>(3, *Distribution::lognormal_median_gsd(1.0, 2.0))
               : std::vector<Distribution>{*Distribution::normal(0, 1), *Distribution::normal(5, 2),
                                           *Distribution::normal(-1, 0.1)};
      const Sampler s = *Sampler::create(d, c, method, 11, n);
      std::vector<double> x(n * 3);
      sample_range(s, 0, n, x, 0);
      for (std::size_t a = 0; a < 3; ++a)
        for (std::size_t b = a + 1; b < 3; ++b) {
          const double rho = r[a * 3 + b];
          // For rho = 0.6 the allowance is 4 * 0.64 / 141.4, about 0.018; for rho = 0.2 it is
          // about 0.027.
          EXPECT_NEAR(pearson(x, 3, a, b, logs), rho, 4 * (1 - rho * rho) / std::sqrt(n))
              << a << b << " logs " << logs;
        }
    }
}

// The marginals: mean and sd of a normal within 4 standard errors, and the
// empirical distribution of a truncated triangular against its cdf
// (Kolmogorov-Smirnov distance under its 0.1 % critical value 1.95 / sqrt(N)).
TEST(Sampler, MarginalsFollowTheirDistributions) {
  constexpr std::uint64_t n = 20000;
  for (Method method : {Method::kRandom, Method::kLatinHypercube}) {
    const Sampler s = *Sampler::create(mixed_distributions(), std::nullopt, method, 3, n);
    std::vector<double> x(n * 4);
    sample_range(s, 0, n, x, 0);
    double sum = 0, squares = 0;
    std::vector<double> t(n);
    for (std::uint64_t i = 0; i < n; ++i) {
      sum += x[i * 4];
      squares += x[i * 4] * x[i * 4];
      t[i] = x[i * 4 + 2];
    }
    const double mean = sum / n;
    // Dividing by n instead of n - 1 changes the result far less than the tolerance below.
    const double sd = std::sqrt(squares / n - mean * mean);
    // The allowances come to about 0.085 for the mean and 0.06 for the standard deviation.
    EXPECT_NEAR(mean, 2.0, 4 * 3.0 / std::sqrt(n));
    EXPECT_NEAR(sd, 3.0, 4 * 3.0 / std::sqrt(2.0 * n));
    std::sort(t.begin(), t.end());
    const Distribution& tri = s.distributions()[2];
    double distance = 0;
    for (std::uint64_t i = 0; i < n; ++i) {
      const double f = tri.cdf(t[i]);
      // The empirical distribution jumps from i / n to (i + 1) / n at the i-th sorted value, so
      // the largest gap can lie on either side of the jump and both are measured.
      distance = std::max({distance, std::fabs(f - double(i) / n), std::fabs(f - double(i + 1) / n)});
    }
    EXPECT_LT(distance, 1.95 / std::sqrt(n));
  }
}

// Each case breaks exactly one condition of create, so the expected text does not depend on the
// order of the checks.
TEST(Sampler, EveryRefusalSaysWhy) {
  EXPECT_EQ(Sampler::create({}, std::nullopt, Method::kRandom, 1, 10).message(),
            "there are no uncertain parameters");
  EXPECT_EQ(Sampler::create(mixed_distributions(), std::nullopt, Method::kRandom, 1, 0).message(),
            "the number of realizations must be at least 1");
  const std::vector<double> r = {1.0, 0.1, 0.1, 1.0};
  EXPECT_EQ(Sampler::create(mixed_distributions(), *Correlation::from_matrix(2, r),
                            Method::kRandom, 1, 10)
                .message(),
            "the correlation matrix is for 2 parameters, not 4");
}

}  // namespace
}  // namespace uncertainty
