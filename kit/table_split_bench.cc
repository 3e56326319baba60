// How a big CSV table's time splits between evaluating and writing: the
// grid of table_bench.sh (x from 0 to 500 by t from 1 to 1000, V = 0.5,
// D = 2.5, decay 1e-3), first and third type, 10 000 x 1000 points. Each
// is timed three ways on the same threads (one per processor of the
// affinity mask, so taskset chooses them):
//   Evaluation  evaluate_table: the table's blocks evaluated, nothing else;
//   Formatting  write_table into a sink that only counts the bytes;
//   (the whole process, with its writes, is timed by table_split_bench.sh).
// Real time and the process's CPU time are both reported.
//
//   build/table_split_bench [--benchmark_filter=...] [NX NT before the flags]
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <string_view>

#include "kit/table.h"

namespace {

std::size_t g_nx = 10000;
std::size_t g_nt = 1000;

kit::Case bench_case(solutions::Boundary boundary) {
  kit::Case c;
  c.boundary = boundary;
  c.velocity = 0.5;
  c.dispersion = 2.5;
  c.decay = 1e-3;
  for (std::size_t j = 0; j < g_nx; ++j) {
    c.x.push_back(g_nx == 1 ? 0.0 : 500.0 * static_cast<double>(j) / static_cast<double>(g_nx - 1));
  }
  for (std::size_t i = 0; i < g_nt; ++i) {
    c.t.push_back(g_nt == 1 ? 1.0
                            : 1.0 + 999.0 * static_cast<double>(i) / static_cast<double>(g_nt - 1));
  }
  return c;
}

solutions::Boundary boundary_of(const benchmark::State& state) {
  return state.range(0) == 1 ? solutions::Boundary::kFirstType : solutions::Boundary::kThirdType;
}

void BM_Evaluation(benchmark::State& state) {
  const kit::Case c = bench_case(boundary_of(state));
  kit::Derived d;
  std::string error;
  if (!kit::derive(c, d, error)) state.SkipWithError(error.c_str());
  for (auto _ : state) {
    if (kit::evaluate_table(c, d, kit::TableLayout::kCsv, error) != kit::TableOutcome::kWritten) {
      state.SkipWithError(error.c_str());
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(g_nx * g_nt));
}

void BM_Formatting(benchmark::State& state) {
  const kit::Case c = bench_case(boundary_of(state));
  kit::Derived d;
  std::string error;
  if (!kit::derive(c, d, error)) state.SkipWithError(error.c_str());
  std::size_t bytes = 0;
  const kit::ByteSink sink = [&bytes](std::string_view text) {
    bytes += text.size();
    benchmark::DoNotOptimize(text.data());
    return true;
  };
  for (auto _ : state) {
    bytes = 0;
    if (kit::write_table(c, d, kit::TableLayout::kCsv, sink, error) !=
        kit::TableOutcome::kWritten) {
      state.SkipWithError(error.c_str());
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(g_nx * g_nt));
  state.counters["bytes"] = static_cast<double>(bytes);
}

// Argument: 1 first type, 3 third type.
BENCHMARK(BM_Evaluation)
    ->ArgName("type")
    ->Arg(1)
    ->Arg(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();
BENCHMARK(BM_Formatting)
    ->ArgName("type")
    ->Arg(1)
    ->Arg(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

}  // namespace

int main(int argc, char** argv) {
  // The grid's size may come first: NX NT.
  if (argc >= 3 && argv[1][0] != '-' && argv[2][0] != '-') {
    g_nx = std::strtoul(argv[1], nullptr, 10);
    g_nt = std::strtoul(argv[2], nullptr, 10);
    argv[2] = argv[0];
    argv += 2;
    argc -= 2;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
