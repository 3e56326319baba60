// Values per second of the nonequilibrium model, one core: a step and a
// pulse, each at points across a breakthrough curve.
#include <benchmark/benchmark.h>

#include <vector>

#include "column/nonequilibrium.h"

namespace {

// Each benchmark passes its inlet and mode here; one iteration evaluates the same fixed two-part
// column at Z = 1 for all 32 times, at the default tolerance.
void run(benchmark::State& state, const column::Inlet& inlet, column::Mode mode) {
  column::Model m;
  m.boundary = engine::Boundary::kThirdType;
  m.mode = mode;
  m.peclet = 30.0;
  m.retardation = 2.0;
  m.beta = 0.5;
  m.omega = 1.0;
  std::vector<double> times;
  // T runs from 0.25 to 8, four times R = 2, so early and late times weigh equally.
  for (int i = 1; i <= 32; ++i) times.push_back(0.25 * i);
  double sum = 0.0;
  for (auto _ : state) {
    for (double t : times) {
      column::Estimate e;
      column::concentration(m, inlet, 1.0, t, e);
      sum += e.value;
    }
  }
  // Using the sum keeps the evaluations from being optimized away.
  benchmark::DoNotOptimize(sum);
  // Counts values, not sweeps: 10 iterations give 320 items.
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(times.size()));
}

void BM_StepFlux(benchmark::State& state) {
  run(state, column::Inlet::step(), column::Mode::kFlux);
}
// The inlet's drop at T = 3 affects only the last 20 times.
void BM_PulseFlux(benchmark::State& state) {
  run(state, column::Inlet::pulse(3.0), column::Mode::kFlux);
}
void BM_PulseResident(benchmark::State& state) {
  run(state, column::Inlet::pulse(3.0), column::Mode::kResident);
}
BENCHMARK(BM_StepFlux)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PulseFlux)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PulseResident)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
