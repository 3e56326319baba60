// F12.5 of typical concentrations, and one whole table row, against the C
// library's %12.5f in the same binary, so the ratio can be read in one run.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "records/render.h"

namespace {

// Concentrations of a table: C0 times relative values from about 1 down to
// 1e-8, some exact zeros far ahead of the front and x-coordinates to 1000.
struct Values {
  std::vector<double> conc;
  std::vector<double> x;
  Values() {
    std::mt19937_64 rng(42);
    std::uniform_real_distribution<double> expo(-8.0, 0.0);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int i = 0; i < 1024; ++i) {
      const double c0 = (i % 3 == 0) ? 100.0 : 1.0;
      conc.push_back(i % 17 == 0 ? 0.0 : c0 * std::pow(10.0, expo(rng)));
      x.push_back(std::floor(unit(rng) * 10000.0) / 10.0);
    }
  }
};

const Values& values() {
  static const Values v;
  return v;
}

void BM_RenderFixedF12_5(benchmark::State& state) {
  const std::vector<double>& c = values().conc;
  char buf[16];
  size_t i = 0;
  for (auto _ : state) {
    records::render_fixed(buf, c[i], 12, 5, 0, false);
    benchmark::DoNotOptimize(buf);
    benchmark::ClobberMemory();
    i = (i + 1) & 1023;
  }
}
BENCHMARK(BM_RenderFixedF12_5);

void BM_SnprintfF12_5(benchmark::State& state) {
  const std::vector<double>& c = values().conc;
  char buf[16];
  size_t i = 0;
  for (auto _ : state) {
    std::snprintf(buf, sizeof buf, "%12.5f", c[i]);
    benchmark::DoNotOptimize(buf);
    benchmark::ClobberMemory();
    i = (i + 1) & 1023;
  }
}
BENCHMARK(BM_SnprintfF12_5);

// " ", 5X, F12.4, 2X, "! ", 9F12.5: 130 characters.
void BM_RenderTableRow(benchmark::State& state) {
  const Values& v = values();
  char row[131];
  size_t i = 0;
  for (auto _ : state) {
    char* p = row;
    std::memset(p, ' ', 6);
    p += 6;
    p += records::render_fixed(p, v.x[i], 12, 4, 0, false);
    std::memcpy(p, "  ! ", 4);
    p += 4;
    for (int k = 0; k < 9; ++k) p += records::render_fixed(p, v.conc[(i + k) & 1023], 12, 5, 0, false);
    benchmark::DoNotOptimize(row);
    benchmark::ClobberMemory();
    i = (i + 9) & 1023;
  }
}
BENCHMARK(BM_RenderTableRow);

void BM_SnprintfTableRow(benchmark::State& state) {
  const Values& v = values();
  char row[131];
  size_t i = 0;
  for (auto _ : state) {
    const double* c = v.conc.data();
    std::snprintf(row, sizeof row,
                  "      %12.4f  ! %12.5f%12.5f%12.5f%12.5f%12.5f%12.5f%12.5f%12.5f%12.5f", v.x[i],
                  c[i & 1023], c[(i + 1) & 1023], c[(i + 2) & 1023], c[(i + 3) & 1023],
                  c[(i + 4) & 1023], c[(i + 5) & 1023], c[(i + 6) & 1023], c[(i + 7) & 1023],
                  c[(i + 8) & 1023]);
    benchmark::DoNotOptimize(row);
    benchmark::ClobberMemory();
    i = (i + 9) & 1023;
  }
}
BENCHMARK(BM_SnprintfTableRow);

}  // namespace

BENCHMARK_MAIN();
