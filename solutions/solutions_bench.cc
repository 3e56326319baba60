// Cost of one exp_erfc_product against the plain double exp(A) * erfc(B), of
// the extended exponential against the library's expl, of one full 100 x 20
// concentration table of each boundary solution, and of such a table through
// the library's evaluation with its statuses.
#include <benchmark/benchmark.h>

#include <cmath>

#include "solutions/evaluate.h"
#include "solutions/exp_erfc_product.h"
#include "solutions/extended_exp.h"
#include "solutions/first_type_solution.h"
#include "solutions/third_type_solution.h"

namespace {

constexpr int kPairs = 64;

struct Pairs {
  double A[kPairs];
  double B[kPairs];
};

// Arguments over all three ranges and both signs, with exponents that the
// plain product can take too.
Pairs argument_pairs() {
  Pairs p{};
  for (int i = 0; i < kPairs; ++i) {
    p.B[i] = -3.0 + 9.0 * i / (kPairs - 1);
    p.A[i] = -2.0 + 0.0625 * (i % 16);
  }
  return p;
}

void BM_ExpErfcProduct(benchmark::State& state) {
  const Pairs p = argument_pairs();
  for (auto _ : state) {
    for (int i = 0; i < kPairs; ++i) {
      double result;
      solutions::exp_erfc_product(p.A[i], p.B[i], result);
      benchmark::DoNotOptimize(result);
    }
  }
  state.SetItemsProcessed(state.iterations() * kPairs);
}
BENCHMARK(BM_ExpErfcProduct);

void BM_StdExpTimesErfc(benchmark::State& state) {
  const Pairs p = argument_pairs();
  for (auto _ : state) {
    for (int i = 0; i < kPairs; ++i) {
      double A = p.A[i];
      double B = p.B[i];
      benchmark::DoNotOptimize(A);
      benchmark::DoNotOptimize(B);
      double result = std::exp(A) * std::erfc(B);
      benchmark::DoNotOptimize(result);
    }
  }
  state.SetItemsProcessed(state.iterations() * kPairs);
}
BENCHMARK(BM_StdExpTimesErfc);

// The exponents the products take (A - X^2 and A over the pairs above).
template <long double (*Exp)(long double)>
void exponential(benchmark::State& state) {
  const Pairs p = argument_pairs();
  long double a[kPairs];
  for (int i = 0; i < kPairs; ++i) a[i] = p.A[i] - static_cast<long double>(p.B[i]) * p.B[i];
  for (auto _ : state) {
    for (int i = 0; i < kPairs; ++i) {
      long double y = Exp(a[i]);
      benchmark::DoNotOptimize(y);
    }
  }
  state.SetItemsProcessed(state.iterations() * kPairs);
}

long double library_expl(long double a) { return expl(a); }

BENCHMARK(exponential<solutions::extended_exp>)->Name("BM_ExtendedExp");
BENCHMARK(exponential<library_expl>)->Name("BM_Expl");

using Solution = void (*)(const double&, const double&, const double&, const double&,
                          const double&, double&);

// A full deck: 100 x-coordinates through and beyond the front, 20 times.
void table(benchmark::State& state, Solution solution, double DK, double DX, double VX) {
  double X[100];
  double T[20];
  for (int j = 0; j < 100; ++j) X[j] = 0.25 * j;
  for (int i = 0; i < 20; ++i) T[i] = 0.5 * (i + 1);
  double CONC[20][100];
  for (auto _ : state) {
    for (int i = 0; i < 20; ++i) {
      for (int j = 0; j < 100; ++j) solution(DK, T[i], X[j], DX, VX, CONC[i][j]);
    }
    benchmark::DoNotOptimize(CONC);
  }
  state.SetItemsProcessed(state.iterations() * 2000);
}

BENCHMARK_CAPTURE(table, first_type_decay_free, solutions::first_type_solution, 0.0, 0.5, 1.0);
BENCHMARK_CAPTURE(table, first_type_decay, solutions::first_type_solution, 0.05, 0.5, 1.0);
BENCHMARK_CAPTURE(table, third_type_decay_free, solutions::third_type_solution, 0.0, 0.5, 1.0);
BENCHMARK_CAPTURE(table, third_type_decay, solutions::third_type_solution, 0.05, 0.5, 1.0);
// Decay tiny against VX^2 / (4 DX): the cancellation-free form.
BENCHMARK_CAPTURE(table, third_type_small_decay, solutions::third_type_solution, 1e-6, 0.5, 1.0);

using GridSolution = void (*)(solutions::GridMemo&, const double&, const double&, const double&,
                              const double&, const double&, double&);

// The same tables as the calculator computes them: what depends on the time
// alone, the x-coordinate alone or on neither formed once (grid_memo.h).
void memo_table(benchmark::State& state, GridSolution solution, double DK, double DX, double VX) {
  double X[100];
  double T[20];
  for (int j = 0; j < 100; ++j) X[j] = 0.25 * j;
  for (int i = 0; i < 20; ++i) T[i] = 0.5 * (i + 1);
  double CONC[20][100];
  solutions::GridMemo::Slots places[100];
  for (auto _ : state) {
    solutions::GridMemo memo(places, 100);
    for (int i = 0; i < 20; ++i) {
      memo.start_time();
      for (int j = 0; j < 100; ++j) {
        memo.at_place(j);
        solution(memo, DK, T[i], X[j], DX, VX, CONC[i][j]);
      }
    }
    benchmark::DoNotOptimize(CONC);
  }
  state.SetItemsProcessed(state.iterations() * 2000);
}

BENCHMARK_CAPTURE(memo_table, first_type_decay, solutions::first_type_solution, 0.05, 0.5, 1.0);
BENCHMARK_CAPTURE(memo_table, third_type_decay, solutions::third_type_solution, 0.05, 0.5, 1.0);

// The same tables through the library's evaluation: one held environment
// for the whole grid, or one per point.
void grid(benchmark::State& state, solutions::Boundary boundary, double DK, double DX, double VX) {
  double X[100];
  double T[20];
  for (int j = 0; j < 100; ++j) X[j] = 0.25 * j;
  for (int i = 0; i < 20; ++i) T[i] = 0.5 * (i + 1);
  double out[2000];
  solutions::Status status[2000];
  for (auto _ : state) {
    solutions::evaluate_grid(boundary, {DK, DX, VX}, X, 100, T, 20, out, status);
    benchmark::DoNotOptimize(out);
    benchmark::DoNotOptimize(status);
  }
  state.SetItemsProcessed(state.iterations() * 2000);
}

void points(benchmark::State& state, double DK, double DX, double VX) {
  double X[100];
  double T[20];
  for (int j = 0; j < 100; ++j) X[j] = 0.25 * j;
  for (int i = 0; i < 20; ++i) T[i] = 0.5 * (i + 1);
  double out[20][100];
  solutions::Status status[20][100];
  for (auto _ : state) {
    for (int i = 0; i < 20; ++i) {
      for (int j = 0; j < 100; ++j) {
        status[i][j] = solutions::first_type(DK, T[i], X[j], DX, VX, out[i][j]);
      }
    }
    benchmark::DoNotOptimize(out);
    benchmark::DoNotOptimize(status);
  }
  state.SetItemsProcessed(state.iterations() * 2000);
}

BENCHMARK_CAPTURE(grid, first_type_decay, solutions::Boundary::kFirstType, 0.05, 0.5, 1.0);
BENCHMARK_CAPTURE(grid, third_type_decay, solutions::Boundary::kThirdType, 0.05, 0.5, 1.0);
BENCHMARK_CAPTURE(points, first_type_decay, 0.05, 0.5, 1.0);

}  // namespace

BENCHMARK_MAIN();
