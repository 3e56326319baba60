// The exact plume on a plan map: 200 x 100 points of the patch source of the
// published screening case (V = 335.2 ft/yr, dispersivities 28.887, 2.889,
// 0.289 ft, R = 1.20672, a source 100 ft wide and 10 ft thick hanging from
// the water table) at t = 5 yr on the water table, x from 12.5 to 2500 ft,
// y from -250 to 250 ft, relative tolerance 1e-10; on one thread and on all.
// plume_bench.py sets the time per value beside scipy's quad.
#include <benchmark/benchmark.h>

#include <thread>
#include <vector>

#include "plume/plume.h"

namespace {

struct Map {
  plume::Aquifer aquifer;
  plume::SourceZone source;
  std::vector<double> x, y, z, t;
  std::vector<plume::Value> out;
};

Map published_map() {
  Map m;
  const double v = 335.2;
  m.aquifer.velocity = v;
  m.aquifer.dx = 28.887 * v;
  m.aquifer.dy = 2.889 * v;
  m.aquifer.dz = 0.289 * v;
  m.aquifer.retardation = 1.20672;
  m.aquifer.vertical = plume::Vertical::kWaterTable;
  m.source.kind = plume::Source::kPatch;
  m.source.width = 100;
  m.source.thickness = 10;
  m.source.at_water_table = true;
  m.source.c0 = 9;
  for (int i = 0; i < 200; ++i) {
    for (int j = 0; j < 100; ++j) {
      m.x.push_back(12.5 * (i + 1));
      m.y.push_back(-250 + 500.0 * j / 99);
      m.z.push_back(0);
      m.t.push_back(5);
    }
  }
  m.out.resize(m.x.size());
  return m;
}

void BM_PlumeMap(benchmark::State& state) {
  Map m = published_map();
  const unsigned threads = static_cast<unsigned>(state.range(0));
  for (auto _ : state) {
    plume::concentrations(m.aquifer, m.source, m.x.data(), m.y.data(), m.z.data(), m.t.data(),
                          m.x.size(), m.out.data(), 1e-10, threads);
    benchmark::DoNotOptimize(m.out.data());
  }
  state.counters["values"] = static_cast<double>(m.x.size());
  state.counters["seconds_per_value"] = benchmark::Counter(
      static_cast<double>(m.x.size()),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["threads"] =
      threads == 0 ? std::thread::hardware_concurrency() : static_cast<double>(threads);
}
// 1: one core; 0: all of them (the default of concentrations).
BENCHMARK(BM_PlumeMap)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
