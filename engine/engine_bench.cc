// The engine's scalar path on the grids of python/concentration_bench.py,
// beside the calculator's routines through the library on the same points
// (one thread each), and its special functions alone.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "engine/concentration.h"
#include "engine/exp.h"
#include "engine/scaled_erfc.h"
#ifdef ENGINE_VECTOR
#include "engine/vector_kernels.h"
#include <hwy/targets.h>
#endif
#include "solutions/evaluate.h"

namespace {

// 1000 x from 0 to 500 by 1000 t from 1 to 1000 (the README's grid).
constexpr int kSide = 1000;

std::vector<double> spaced(double low, double high) {
  std::vector<double> v(kSide);
  for (int i = 0; i < kSide; ++i) v[i] = low + (high - low) * i / (kSide - 1);
  return v;
}

void engine_grid(benchmark::State& state, const engine::Model& model) {
  const std::vector<double> x = spaced(0.0, 500.0);
  const std::vector<double> t = spaced(1.0, 1000.0);
  std::vector<double> out(x.size());
  std::vector<double> row(x.size());
  std::vector<engine::Status> status(x.size());
  for (auto _ : state) {
    for (const double ti : t) {
      std::fill(row.begin(), row.end(), ti);
      engine::concentrations(model, x.data(), row.data(), x.size(), out.data(), status.data());
      benchmark::DoNotOptimize(out.data());
    }
  }
  state.SetItemsProcessed(state.iterations() * kSide * kSide);
}

void BM_EngineFirstType(benchmark::State& state) {
  engine::Model m;
  m.boundary = engine::Boundary::kFirstType;
  m.velocity = 0.5;
  m.dispersion = 2.5;
  engine_grid(state, m);
}
BENCHMARK(BM_EngineFirstType)->Unit(benchmark::kMillisecond);

#ifdef ENGINE_VECTOR
// The vector path, dispatched to the best target of the machine.
void BM_EngineFirstTypeVector(benchmark::State& state) {
  engine::Model m;
  m.boundary = engine::Boundary::kFirstType;
  m.velocity = 0.5;
  m.dispersion = 2.5;
  const std::vector<double> x = spaced(0.0, 500.0);
  const std::vector<double> t = spaced(1.0, 1000.0);
  std::vector<double> out(x.size());
  std::vector<engine::Status> status(x.size());
  for (auto _ : state) {
    for (const double ti : t) {
      engine::first_type_row(m, x.data(), x.size(), ti, out.data(), status.data());
      benchmark::DoNotOptimize(out.data());
    }
  }
  state.SetItemsProcessed(state.iterations() * kSide * kSide);
}
BENCHMARK(BM_EngineFirstTypeVector)->Unit(benchmark::kMillisecond);

// The same on each instruction set the machine runs, forced in turn.
void BM_EngineFirstTypeVectorTarget(benchmark::State& state) {
  const std::vector<int64_t> targets = hwy::SupportedAndGeneratedTargets();
  const auto index = static_cast<std::size_t>(state.range(0));
  if (index >= targets.size()) {
    state.SkipWithError("no such target");
    for (auto _ : state) {
    }
    return;
  }
  hwy::SetSupportedTargetsForTest(targets[index]);
  state.SetLabel(hwy::TargetName(targets[index]));
  BM_EngineFirstTypeVector(state);
  hwy::SetSupportedTargetsForTest(0);
}
BENCHMARK(BM_EngineFirstTypeVectorTarget)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);
#endif

// One call a point: the environment saved and restored each time.
void BM_EngineFirstTypeSingleCalls(benchmark::State& state) {
  engine::Model m;
  m.boundary = engine::Boundary::kFirstType;
  m.velocity = 0.5;
  m.dispersion = 2.5;
  const std::vector<double> x = spaced(0.0, 500.0);
  const std::vector<double> t = spaced(1.0, 1000.0);
  std::vector<double> out(x.size());
  for (auto _ : state) {
    for (const double ti : t) {
      for (std::size_t j = 0; j < x.size(); ++j) engine::concentration(m, x[j], ti, out[j]);
      benchmark::DoNotOptimize(out.data());
    }
  }
  state.SetItemsProcessed(state.iterations() * kSide * kSide);
}
BENCHMARK(BM_EngineFirstTypeSingleCalls)->Unit(benchmark::kMillisecond);

// Third type with decay, retardation and a pulse.
void BM_EngineThirdTypeDecayPulse(benchmark::State& state) {
  engine::Model m;
  m.boundary = engine::Boundary::kThirdType;
  m.velocity = 0.5;
  m.dispersion = 2.5;
  m.retardation = 2.0;
  m.decay = 0.002;
  m.pulse = 100.0;
  engine_grid(state, m);
}
BENCHMARK(BM_EngineThirdTypeDecayPulse)->Unit(benchmark::kMillisecond);

void BM_CalculatorFirstType(benchmark::State& state) {
  const std::vector<double> x = spaced(0.0, 500.0);
  const std::vector<double> t = spaced(1.0, 1000.0);
  std::vector<double> out(x.size() * t.size());
  std::vector<solutions::Status> status(out.size());
  const solutions::Parameters p{0.0, 2.5, 0.5};
  for (auto _ : state) {
    solutions::evaluate_grid(solutions::Boundary::kFirstType, p, x.data(), x.size(), t.data(),
                             t.size(), out.data(), status.data());
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * kSide * kSide);
}
BENCHMARK(BM_CalculatorFirstType)->Unit(benchmark::kMillisecond);

void BM_EngineExp(benchmark::State& state) {
  std::vector<double> v = spaced(-700.0, 700.0);
  double sum = 0.0;
  for (auto _ : state) {
    for (const double a : v) sum += engine::exp(a);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kSide);
}
BENCHMARK(BM_EngineExp);

void BM_EngineErfcx(benchmark::State& state) {
  std::vector<double> v = spaced(0.0, 50.0);
  double sum = 0.0;
  for (auto _ : state) {
    for (const double a : v) sum += engine::scaled_erfc(0, a);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kSide);
}
BENCHMARK(BM_EngineErfcx);

}  // namespace

BENCHMARK_MAIN();
