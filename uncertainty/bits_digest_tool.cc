// Digests of the room's results on seeded cases: samples (random and Latin
// hypercube, with and without a correlation), a Monte Carlo summary, Sobol
// and Morris indices, one 64-bit FNV-1a hash of the bits each. The same
// digests from every compiler and processor are the promise of identical
// bits; uncertainty/cross_check.sh compares x86-64 (gcc and clang) with
// aarch64 (under qemu).
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

#include "uncertainty/monte_carlo.h"
#include "uncertainty/morris.h"
#include "uncertainty/sampler.h"
#include "uncertainty/sobol.h"

namespace {

using uncertainty::Distribution;

std::uint64_t fnv(const std::vector<double>& v, std::uint64_t h = 1469598103934665603ULL) {
  for (double x : v) {
    std::uint64_t b;
    std::memcpy(&b, &x, 8);
    for (int i = 0; i < 8; ++i) {
      h ^= (b >> (8 * i)) & 0xff;
      h *= 1099511628211ULL;
    }
  }
  return h;
}

void print(const char* what, std::uint64_t digest) {
  std::printf("%s %016llx\n", what, static_cast<unsigned long long>(digest));
}

}  // namespace

int main() {
  using namespace uncertainty;
  const std::vector<Distribution> d = {
      *Distribution::normal(2.0, 3.0), *Distribution::lognormal_median_gsd(0.5, 1.3),
      *Distribution::triangular(0.0, 1.0, 4.0)->truncated(0.5, 3.0),
      *Distribution::log_uniform(1e-3, 10.0), *Distribution::normal(0.0, 1.0)->truncated(6.0, 1e300),
      *Distribution::uniform(-1.0, 1.0)};
  const std::vector<double> r = {1,   .5, 0,  -.2, 0, .1, .5, 1, .3, 0, 0, 0, 0,  .3, 1, .4, 0, 0,
                                 -.2, 0,  .4, 1,   0, 0,  0,  0, 0,  0, 1, 0, .1, 0,  0, 0,  0, 1};
  const Correlation c = *Correlation::from_matrix(6, r);
  const char* names[2][2] = {{"sample random", "sample random correlated"},
                             {"sample lhs", "sample lhs correlated"}};
  for (int m = 0; m < 2; ++m)
    for (int correlated = 0; correlated < 2; ++correlated) {
      const Sampler s =
          *Sampler::create(d, correlated ? std::optional<Correlation>(c) : std::nullopt,
                           m ? Method::kLatinHypercube : Method::kRandom, 2027, 100000);
      std::vector<double> out(100000 * 6);
      sample_range(s, 0, 100000, out, 4);
      print(names[m][correlated], fnv(out));
    }
  const Sampler s = *Sampler::create(d, c, Method::kLatinHypercube, 5, 20000);
  const Model model = [](std::span<const double> x, std::span<double> y) {
    y[0] = x[0] * x[1] + x[2];
    y[1] = x[3] / (1 + x[4] * x[4]);
    y[2] = x[5] * x[0];
    return true;
  };
  SummaryOptions o;
  o.thresholds = {0.1, 1.0};
  const Summary sum = *monte_carlo(s, 3, model, o, 4);
  print("monte_carlo", fnv(sum.exceedance, fnv(sum.percentiles, fnv(sum.sd, fnv(sum.mean)))));
  SobolOptions so;
  so.base_samples = 5000;
  so.bootstrap = 20;
  const SobolResult sr = *sobol(d, 3, model, so);
  print("sobol", fnv(sr.total_high, fnv(sr.first_low, fnv(sr.total, fnv(sr.first)))));
  MorrisOptions mo;
  mo.trajectories = 30;
  const MorrisResult mr = *morris(d, 3, model, mo);
  print("morris", fnv(mr.sigma, fnv(mr.mu_star, fnv(mr.mu))));
  return 0;
}
