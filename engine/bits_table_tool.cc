// engine_bits_table: writes the engine's bit table (bits_table.h) for seeded
// points to standard output. Run on x86-64 after a change of the engine's
// arithmetic, and commit the result:
//   build/engine_bits_table > engine/bits_table.txt
// The points are drawn here with the host's libm; their inputs are written
// exactly, so only the engine's results are compared on other platforms.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <vector>

#include "engine/bits_table.h"

namespace {

using engine::bits::Kind;
using engine::bits::Row;

constexpr std::uint64_t kSeed = 20270102;
constexpr int kConcentrationPoints = 3000;
constexpr int kExpPoints = 800;
constexpr int kScaledErfcPoints = 200;  // for each n
constexpr int kErfcxPoints = 400;
constexpr int kUpstreamPoints = 1000;  // drawn after the others, from kSeed + 1

// splitmix64: the same sequence from any standard library.
class Draw {
 public:
  explicit Draw(std::uint64_t seed) : state_(seed) {}
  double uniform() {  // [0, 1)
    return static_cast<double>(next() >> 11) * 0x1p-53;
  }
  double between(double a, double b) { return a + (b - a) * uniform(); }
  double log_uniform(double lo, double hi) {
    return std::pow(10.0, between(std::log10(lo), std::log10(hi)));
  }

 private:
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }
  std::uint64_t state_;
};

Row concentration_row(int boundary, double x, double t, double V, double D, double R, double mu,
                      double T0) {
  Row r;
  r.kind = Kind::kConcentration;
  r.order = boundary;
  r.in = {x, t, V, D, R, mu, T0};
  return r;
}

Row one_argument(Kind kind, int order, double arg) {
  Row r;
  r.kind = kind;
  r.order = order;
  r.in[0] = arg;
  return r;
}

// Peclet numbers 1e-3 to 1e7 and D t / x^2 from 1e-3 to 1e6 (half of the
// points near the front V t / R ~ x), R 1 to 100, no decay, decay (mu t / R
// from 1e-6 to 10) and growth in thirds, pulses on half with T0 / t from 1e-9
// to 2; then the edges: t <= 0, x = 0, no flow, growth at its limit and
// beyond the double range, invalid inputs.
void concentration_rows(Draw& draw, std::vector<Row>& rows) {
  for (int i = 0; i < kConcentrationPoints; ++i) {
    const int boundary = i % 2 == 0 ? 1 : 3;
    const double x = draw.log_uniform(1e-2, 1e2);
    const double D = draw.log_uniform(1e-3, 1e1);
    const double V = draw.log_uniform(1e-3, 1e7) * D / x;
    const double R = draw.log_uniform(1.0, 100.0);
    double t;
    if (draw.uniform() < 0.5) {
      t = draw.log_uniform(1e-3, 1e6) * x * x * R / D;
    } else {
      // Within four widths of the front, where C/C0 is neither 0 nor 1.
      const double width = std::sqrt(2.0 * D / (V * x));
      t = R * x / V * std::max(0.01, 1.0 + draw.between(-4.0, 4.0) * width);
    }
    double mu = 0.0;
    const int decay_kind = static_cast<int>(draw.uniform() * 3.0);
    if (decay_kind == 1) mu = draw.log_uniform(1e-6, 1e1) * R / t;
    // Growth up to its limit V^2 + 4 D mu = 0, mostly inside the double range.
    if (decay_kind == 2) mu = -draw.uniform() * std::min(V * V / (4.0 * D), 200.0 * R / t);
    const double T0 = draw.uniform() < 0.5 ? t * draw.log_uniform(1e-9, 2.0) : 0.0;
    rows.push_back(concentration_row(boundary, x, t, V, D, R, mu, T0));
  }
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (int boundary : {1, 3}) {
    for (double t : {0.0, -1.0, -0.0, 1e-300, 5e-324}) {
      rows.push_back(concentration_row(boundary, 0.0, t, 0.5, 6.25, 1.0, 0.0, 0.0));
      rows.push_back(concentration_row(boundary, 25.0, t, 0.5, 6.25, 1.0, 0.0, 0.0));
    }
    for (double x : {0.0, 5e-324, 1e-300, 1e300}) {
      rows.push_back(concentration_row(boundary, x, 10.0, 0.5, 6.25, 1.5, 0.01, 0.0));
    }
    for (double V : {0.0, -0.5}) {
      rows.push_back(concentration_row(boundary, 2.0, 10.0, V, 6.25, 1.0, 0.0, 0.0));
      rows.push_back(concentration_row(boundary, 2.0, 10.0, V, 6.25, 1.0, 0.01, 3.0));
    }
    // Growth exactly at its limit V^2 + 4 D mu = 0, then strong enough to
    // leave the double range.
    rows.push_back(concentration_row(boundary, 5.0, 20.0, 0.5, 6.25, 1.0, -0.01, 0.0));
    rows.push_back(concentration_row(boundary, 2000.0, 1e5, 0.5, 6.25, 1.0, -0.3, 0.0));
    rows.push_back(concentration_row(boundary, 2.0, 1e5, 0.5, 6.25, 1.0, -0.3, 0.0));
    // A Peclet number beyond the reference points', a pulse ending at t.
    rows.push_back(concentration_row(boundary, 100.0, 100.0, 1e8, 1e-3, 1e6, 0.0, 0.0));
    rows.push_back(concentration_row(boundary, 25.0, 50.0, 0.5, 6.25, 1.0, 0.0, 50.0));
    for (double bad : {0.0, -1.0, inf, nan}) {
      rows.push_back(concentration_row(boundary, 2.0, 10.0, 0.5, bad, 1.0, 0.0, 0.0));
      rows.push_back(concentration_row(boundary, 2.0, 10.0, 0.5, 6.25, bad, 0.0, 0.0));
    }
    rows.push_back(concentration_row(boundary, -1.0, 10.0, 0.5, 6.25, 1.0, 0.0, 0.0));
    rows.push_back(concentration_row(boundary, 2.0, nan, 0.5, 6.25, 1.0, 0.0, 0.0));
    rows.push_back(concentration_row(boundary, 2.0, 10.0, 0.5, 6.25, 1.0, 0.0, -1.0));
    rows.push_back(concentration_row(boundary, 2.0, 10.0, 0.5, 6.25, 1.0, -1.0, 0.0));
  }
}

// The flow toward the boundary or none: |V| x / D from 1e-3 to 1e7 (V = 0
// on one in four), D t / x^2 from 1e-4 to 1e6, R 1 to 100, no decay, decay
// and growth (up to its limit) in thirds, pulses on half.
void upstream_rows(Draw& draw, std::vector<Row>& rows) {
  for (int i = 0; i < kUpstreamPoints; ++i) {
    const int boundary = i % 2 == 0 ? 1 : 3;
    const double x = draw.log_uniform(1e-2, 1e2);
    const double D = draw.log_uniform(1e-3, 1e1);
    const double V = i % 8 < 2 ? 0.0 : -draw.log_uniform(1e-3, 1e7) * D / x;
    const double R = draw.log_uniform(1.0, 100.0);
    const double t = draw.log_uniform(1e-4, 1e6) * x * x * R / D;
    double mu = 0.0;
    const int decay_kind = static_cast<int>(draw.uniform() * 3.0);
    if (decay_kind == 1) mu = draw.log_uniform(1e-6, 1e1) * R / t;
    if (decay_kind == 2) mu = -draw.uniform() * std::min(V * V / (4.0 * D), 200.0 * R / t);
    const double T0 = draw.uniform() < 0.5 ? t * draw.log_uniform(1e-9, 2.0) : 0.0;
    rows.push_back(concentration_row(boundary, x, t, V, D, R, mu, T0));
  }
}

void special_rows(Draw& draw, std::vector<Row>& rows) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (int i = 0; i < kExpPoints; ++i) {
    // A quarter where the result is subnormal or at the top of the range.
    const double x = i % 4 == 0   ? draw.between(-746.0, -708.0)
                     : i % 4 == 1 ? draw.between(700.0, 710.0)
                                  : draw.between(-700.0, 700.0);
    rows.push_back(one_argument(Kind::kExp, 0, x));
  }
  for (double x : {0.0, -0.0, 5e-324, -5e-324, 1e-17, 709.782712893384, 709.79, -745.1,
                   -745.2, inf, -inf, nan}) {
    rows.push_back(one_argument(Kind::kExp, 0, x));
  }
  for (int n = 0; n <= 3; ++n) {
    for (int i = 0; i < kScaledErfcPoints; ++i) {
      const double z = i % 2 == 0 ? draw.between(0.0, 10.0) : draw.log_uniform(1e-6, 1e12);
      rows.push_back(one_argument(Kind::kScaledErfc, n, z));
    }
    for (double z : {0.0, 4.0, 1e300, inf}) rows.push_back(one_argument(Kind::kScaledErfc, n, z));
  }
  for (int i = 0; i < kErfcxPoints; ++i) {
    const double z = i % 2 == 0 ? draw.between(-27.0, 30.0) : draw.log_uniform(1e-6, 1e12);
    rows.push_back(one_argument(Kind::kErfcx, 0, z));
  }
  for (double z : {0.0, -0.0, -26.0, -26.7, -30.0, 1e300, inf, -inf, nan}) {
    rows.push_back(one_argument(Kind::kErfcx, 0, z));
  }
}

}  // namespace

int main() {
#ifndef __x86_64__
  // The table is the reference the other platforms are held to.
  std::fprintf(stderr, "engine_bits_table: the table is written on x86-64 only\n");
  return 1;
#endif
  Draw draw(kSeed);
  std::vector<Row> rows;
  concentration_rows(draw, rows);
  special_rows(draw, rows);
  Draw upstream(kSeed + 1);
  upstream_rows(upstream, rows);
  std::printf(
      "# The engine's results on x86-64, bit for bit (engine_bits_table, seed %llu).\n"
      "# C boundary x t V D R mu T0 status C/C0 | E x exp | J n z J_n | X z erfcx\n",
      static_cast<unsigned long long>(kSeed));
  for (const Row& row : rows) {
    std::printf("%s\n", engine::bits::format_row(engine::bits::evaluate(row)).c_str());
  }
  return std::ferror(stdout) ? 1 : 0;
}
