// The engine's scalar path on the grids of python/concentration_bench.py,
// beside the calculator's routines through the library on the same points
// (one thread each), and its special functions alone.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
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

// The ends are both included, so the step is (high - low) / 999: x from 0 to 500 goes by 500/999,
// about 0.5005, while t from 1 to 1000 lands on the whole numbers, 1 + 999 i / 999 = 1 + i. The
// product comes first and is already a double, so no integer division takes place.
std::vector<double> spaced(double low, double high) {
  std::vector<double> v(kSide);
  for (int i = 0; i < kSide; ++i) v[i] = low + (high - low) * i / (kSide - 1);
  return v;
}

// One iteration is the whole grid, a call of `concentrations` for each time. The buffers are
// allocated before the timed loop and each row overwrites the last, so neither allocation nor a
// growing output enters the time.
void engine_grid(benchmark::State& state, const engine::Model& model) {
  const std::vector<double> x = spaced(0.0, 500.0);
  const std::vector<double> t = spaced(1.0, 1000.0);
  std::vector<double> out(x.size());
  std::vector<double> row(x.size());
  std::vector<engine::Status> status(x.size());
  for (auto _ : state) {
    for (const double ti : t) {
      // `concentrations` takes a time for each point, so the row's one time is repeated along it.
      // This fill is inside the timed loop and counts towards the result.
      std::fill(row.begin(), row.end(), ti);
      engine::concentrations(model, x.data(), row.data(), x.size(), out.data(), status.data());
      benchmark::DoNotOptimize(out.data());
    }
  }
  // Items are grid points, 1,000,000 an iteration, so the reported rate is points per second and
  // can be set beside the other grid benchmarks.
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
  // The same model and grid as BM_EngineFirstType, so that the two rates compare; a change to one
  // belongs in the other. The row call takes the time as a single number, so there is no array of
  // times to fill here.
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
  // The targets both compiled in and supported by this processor, so the length of the list, and
  // which target an index means, differ between machines.
  const std::vector<int64_t> targets = hwy::SupportedAndGeneratedTargets();
  const auto index = static_cast<std::size_t>(state.range(0));
  if (index >= targets.size()) {
    state.SkipWithError("no such target");
    // After SkipWithError the loop over the state runs no pass, so the empty body ends at once and
    // nothing is timed.
    for (auto _ : state) {
    }
    return;
  }
  hwy::SetSupportedTargetsForTest(targets[index]);
  state.SetLabel(hwy::TargetName(targets[index]));
  BM_EngineFirstTypeVector(state);
  // Zero lifts the restriction, which holds for the whole process: without this the benchmarks
  // that run afterwards would stay on the forced target.
  hwy::SetSupportedTargetsForTest(0);
}
// The range includes both ends, five indices in all; on a machine with three targets, 3 and 4 are
// reported as skipped.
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
  // With T0 = 100 the times 1 to 100 lie within the pulse, and the 900 rows from 101 to 1000 come
  // after its end, where C = F(t) - F(t - T0) has both terms.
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

#ifdef ENGINE_VECTOR
// The same through the vector third-type row.
void third_type_vector_grid(benchmark::State& state, double pulse) {
  // These parameters repeat those of BM_EngineThirdTypeDecayPulse and have to stay equal to them
  // for the scalar and vector rates to compare.
  engine::Model m;
  m.boundary = engine::Boundary::kThirdType;
  m.velocity = 0.5;
  m.dispersion = 2.5;
  m.retardation = 2.0;
  m.decay = 0.002;
  m.pulse = pulse;
  const std::vector<double> x = spaced(0.0, 500.0);
  const std::vector<double> t = spaced(1.0, 1000.0);
  std::vector<double> out(x.size());
  std::vector<engine::Status> status(x.size());
  for (auto _ : state) {
    for (const double ti : t) {
      engine::third_type_row(m, x.data(), x.size(), ti, out.data(), status.data());
      benchmark::DoNotOptimize(out.data());
    }
  }
  state.SetItemsProcessed(state.iterations() * kSide * kSide);
}

// T0 = 100, and 0 for a continuous injection.
void BM_EngineThirdTypeDecayPulseVector(benchmark::State& state) {
  third_type_vector_grid(state, static_cast<double>(state.range(0)));
}
BENCHMARK(BM_EngineThirdTypeDecayPulseVector)->Arg(100)->Arg(0)->Unit(benchmark::kMillisecond);

// The pulse (T0 = 100) on each instruction set the machine runs, forced in
// turn.
void BM_EngineThirdTypeDecayPulseVectorTarget(benchmark::State& state) {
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
  // The grid function is called directly with T0 = 100 because range(0) is the target's index
  // here; BM_EngineThirdTypeDecayPulseVector would read it as the pulse.
  third_type_vector_grid(state, 100.0);
  hwy::SetSupportedTargetsForTest(0);
}
BENCHMARK(BM_EngineThirdTypeDecayPulseVectorTarget)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);
#endif

#ifdef ENGINE_VECTOR
// The grid's points as pairs (x[i], t[i]): by columns (one x, its 1000
// times, as a table's column or a well's record) or shuffled, in pieces of
// 512 as the kit hands them over. range(0): 0 the first type, 1 the third
// type with decay, R and a pulse, 2 the same continuous; range(1): 0
// `concentrations` (point by point), 1 `concentration_pairs`; range(2): 0
// columns, 1 shuffled.
void BM_EnginePairs(benchmark::State& state) {
  engine::Model m;
  // The boundary is not set for range(0) = 0, so that case rests on the default of Model.
  m.velocity = 0.5;
  m.dispersion = 2.5;
  if (state.range(0) > 0) {
    m.boundary = engine::Boundary::kThirdType;
    m.retardation = 2.0;
    m.decay = 0.002;
    m.pulse = state.range(0) == 1 ? 100.0 : 0.0;
  }
  const std::vector<double> xs = spaced(0.0, 500.0);
  const std::vector<double> ts = spaced(1.0, 1000.0);
  std::vector<double> x, t;
  // With x in the outer loop, neighbouring pairs share their x. A piece need not: the first holds
  // times 1 to 512 of the first x, the second its remaining 488 times and then 24 of the next x.
  for (const double xi : xs) {
    for (const double ti : ts) {
      x.push_back(xi);
      t.push_back(ti);
    }
  }
  if (state.range(2) == 1) {
    // One permutation is applied to both arrays, which keeps each x with its t. The pairs are
    // copied into shuffled order before timing, so the timed loop reads contiguous memory in both
    // cases, and the fixed seed repeats the order from run to run.
    std::vector<std::size_t> order(x.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::shuffle(order.begin(), order.end(), std::mt19937_64(1));
    std::vector<double> x2(x.size()), t2(t.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
      x2[i] = x[order[i]];
      t2[i] = t[order[i]];
    }
    x.swap(x2);
    t.swap(t2);
  }
  constexpr std::size_t kPiece = 512;
  std::vector<double> out(kPiece);
  std::vector<engine::Status> status(kPiece);
  const bool pairs = state.range(1) == 1;
  for (auto _ : state) {
    for (std::size_t k = 0; k < x.size(); k += kPiece) {
      // The last piece is short: 1,000,000 points make 1953 pieces of 512 and one of 64.
      const std::size_t n = std::min(kPiece, x.size() - k);
      if (pairs) {
        engine::concentration_pairs(m, x.data() + k, t.data() + k, n, out.data(), status.data());
      } else {
        engine::concentrations(m, x.data() + k, t.data() + k, n, out.data(), status.data());
      }
      benchmark::DoNotOptimize(out.data());
    }
  }
  state.SetItemsProcessed(state.iterations() * kSide * kSide);
}
BENCHMARK(BM_EnginePairs)
    ->ArgsProduct({{0, 1, 2}, {0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond);
#endif

void BM_CalculatorFirstType(benchmark::State& state) {
  const std::vector<double> x = spaced(0.0, 500.0);
  const std::vector<double> t = spaced(1.0, 1000.0);
  // The library fills the whole grid in one call, so the output holds 1,000,000 values, where the
  // engine's grids reuse a row of 1000.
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

// The sum is carried through the passes and handed to DoNotOptimize, so that the calls cannot be
// dropped as unused. An item here is one call, 1000 a pass, not a grid point.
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
  // Only arguments from 0 up are timed, so the rate says nothing about negative ones.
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
