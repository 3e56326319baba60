// One concentration table row through the layout walk, against building the
// same 130 characters with snprintf, in one run so the ratio can be read.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "records/layout.h"
#include "records/units.h"
#include "records/write.h"

namespace {

// The widths add up to 1 + 5 + 12 + 2 + 2 + 9 * 12 = 130, and the ten values fill the fields
// exactly, so each pass writes one record.
constexpr records::Layout kRow = records::compiled_layout<R"(" ", 5X, F12.4, 2X, "! ", 9F12.5)">;
constexpr double kX = 137.5;
constexpr double kConc[9] = {0.99999, 0.87341234, 0.5123456789, 0.25, 0.0012345,
                             1.5e-7,  0.0,        0.33333333333, 0.6666666666};

void BM_LayoutRow(benchmark::State& state) {
  // The benchmark library may call this function several times to settle the iteration count, so
  // the unit is opened on the first call only, outside the timed loop.
  static bool opened = false;
  if (!opened) {
    records::open_unit(40, "NUL", 3, records::OpenStatus::kUnknown);
    opened = true;
  }
  for (auto _ : state) {
    // A Writer serves one write: put() after end() aborts, so each iteration needs its own.
    records::Writer row(40, kRow);
    row.put(kX);
    for (double c : kConc) row.put(c);
    row.end();
  }
}
BENCHMARK(BM_LayoutRow);

void BM_SnprintfRow(benchmark::State& state) {
  char line[160];
  for (auto _ : state) {
    int n = std::snprintf(line, sizeof line,
                          "      %12.4f  ! %12.5f%12.5f%12.5f%12.5f%12.5f%12.5f%12.5f%12.5f%12.5f",
                          kX, kConc[0], kConc[1], kConc[2], kConc[3], kConc[4], kConc[5],
                          kConc[6], kConc[7], kConc[8]);
    // Keeps the compiler from discarding the formatting as unused.
    benchmark::DoNotOptimize(n);
    benchmark::DoNotOptimize(line);
  }
}
BENCHMARK(BM_SnprintfRow);

}  // namespace

BENCHMARK_MAIN();
