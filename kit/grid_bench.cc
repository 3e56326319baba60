// The grid evaluation alone, without output: the benchmark's 1000 x 1000
// third-type grid with decay at moderate Peclet numbers (V x / D up to
// 100), on one thread (the per-core figure) and on every core.
#include <benchmark/benchmark.h>

#include <thread>

#include "kit/grid.h"

namespace {

kit::Case bench_case() {
  kit::Case c;
  c.boundary = solutions::Boundary::kThirdType;
  c.velocity = 0.5;
  c.dispersion = 2.5;
  c.decay = 1e-3;
  for (int j = 0; j < 1000; ++j) c.x.push_back(500.0 * j / 999);
  for (int i = 0; i < 1000; ++i) c.t.push_back(1.0 + 999.0 * i / 999);
  return c;
}

void BM_EvaluateGrid(benchmark::State& state) {
  const kit::Case c = bench_case();
  kit::Derived d;
  std::string error;
  if (!kit::derive(c, d, error)) state.SkipWithError(error.c_str());
  kit::Grid grid;
  for (auto _ : state) {
    if (!kit::evaluate_case(c, d, grid, error, static_cast<unsigned>(state.range(0)))) {
      state.SkipWithError(error.c_str());
    }
    benchmark::DoNotOptimize(grid.c.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(grid.c.size()));
}
BENCHMARK(BM_EvaluateGrid)
    ->Arg(1)
    ->Arg(static_cast<int>(std::max(1u, std::thread::hardware_concurrency())))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
