// Realizations per second of the sampler alone (no model): four parameters
// (normal, lognormal, truncated triangular, log-uniform), random and Latin
// hypercube, with and without a correlation, on one thread and on all.
//
//   build/sampler_bench --benchmark_counters_tabular=true
#include <benchmark/benchmark.h>

#include <optional>
#include <thread>
#include <vector>

#include "uncertainty/sampler.h"

namespace {

using uncertainty::Correlation;
using uncertainty::Distribution;
using uncertainty::Method;
using uncertainty::Sampler;

constexpr std::uint64_t kRealizations = 1 << 20;

Sampler make(Method method, bool correlated) {
  std::vector<Distribution> d = {
      *Distribution::normal(2.0, 3.0), *Distribution::lognormal_median_gsd(0.5, 1.3),
      *Distribution::triangular(0.0, 1.0, 4.0)->truncated(0.5, 3.0),
      *Distribution::log_uniform(1e-3, 10.0)};
  std::optional<Correlation> c;
  if (correlated) {
    const std::vector<double> r = {1.0, 0.5, 0.0, -0.2, 0.5, 1.0, 0.3, 0.0,
                                   0.0, 0.3, 1.0, 0.4,  -0.2, 0.0, 0.4, 1.0};
    c = *Correlation::from_matrix(4, r);
  }
  return *Sampler::create(d, c, method, 1, kRealizations);
}

// Arguments: method (0 random, 1 Latin hypercube), correlated, threads (0 = all).
void BM_Sample(benchmark::State& state) {
  const Sampler s = make(state.range(0) ? Method::kLatinHypercube : Method::kRandom,
                         state.range(1) != 0);
  const unsigned threads = static_cast<unsigned>(state.range(2));
  std::vector<double> out(kRealizations * s.dimension());
  for (auto _ : state) {
    uncertainty::sample_range(s, 0, kRealizations, out, threads);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.counters["realizations/s"] = benchmark::Counter(
      static_cast<double>(kRealizations) * static_cast<double>(state.iterations()),
      benchmark::Counter::kIsRate);
  state.counters["threads"] = threads == 0 ? std::thread::hardware_concurrency() : threads;
}

BENCHMARK(BM_Sample)
    ->ArgsProduct({{0, 1}, {0, 1}, {1, 0}})
    ->ArgNames({"lhs", "correlated", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
