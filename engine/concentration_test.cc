#include "engine/concentration.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfenv>
#if defined(__x86_64__) && defined(__SSE2__)
#include <immintrin.h>
#endif
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace engine {
namespace {

constexpr double kEps = 0x1p-53;

struct Row {
  int boundary;
  double x, t, V, D, R, mu, T0;
  double C;      // the reference C/C0 (0 where it is below the double range)
  double kappa;  // its relative condition number
};

std::vector<Row> read_reference() {
  std::ifstream in(std::string(ENGINE_REFERENCE_DIR) + "/engine_reference.txt");
  std::vector<Row> rows;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    Row r;
    std::string c_text;
    fields >> r.boundary >> r.x >> r.t >> r.V >> r.D >> r.R >> r.mu >> r.T0 >> c_text >> r.kappa;
    r.C = std::strtod(c_text.c_str(), nullptr);  // 0 below the double range
    rows.push_back(r);
  }
  return rows;
}

Model model_of(const Row& r) {
  Model m;
  m.boundary = r.boundary == 1 ? Boundary::kFirstType : Boundary::kThirdType;
  m.velocity = r.V;
  m.dispersion = r.D;
  m.retardation = r.R;
  m.decay = r.mu;
  m.pulse = r.T0;
  return m;
}

// The region of a point for the accuracy table: Peclet range, boundary,
// pulse or not.
std::string region_of(const Row& r) {
  const double peclet = r.V * r.x / r.D;
  const char* range = peclet < 1.0 ? "Pe < 1" : peclet < 1e3 ? "1 <= Pe < 1e3" : "Pe >= 1e3";
  return std::string(range) + (r.boundary == 1 ? " | first" : " | third") +
         (r.T0 > 0.0 ? " | pulse" : " | continuous");
}

// Every reference point within the contract: a relative error of at most
// (16 + 2 kappa) eps wherever C/C0 >= 1e-300, an absolute error of at most
// 1e-300 below. The table of error / ((1 + kappa) eps) per region is printed
// for docs/numerics.md.
TEST(EngineAccuracy, EveryReferencePointWithinTheContract) {
  const std::vector<Row> rows = read_reference();
  ASSERT_GE(rows.size(), 100000u);
  std::map<std::string, std::vector<double>> scaled;
  int failures = 0;
  for (const Row& r : rows) {
    double c;
    const Status status = concentration(model_of(r), r.x, r.t, c);
    const bool tiny = std::fabs(r.C) < 1e-300;
    bool ok = status == Status::kOk;
    double error = std::numeric_limits<double>::infinity();
    if (ok) {
      error = tiny ? std::fabs(c - r.C) : std::fabs(c - r.C) / std::fabs(r.C);
      ok = tiny ? error <= 1e-300 : error <= (16.0 + 2.0 * r.kappa) * kEps;
    }
    if (!tiny) scaled[region_of(r)].push_back(error / ((1.0 + r.kappa) * kEps));
    if (!ok && ++failures <= 20) {
      ADD_FAILURE() << "boundary " << r.boundary << " x " << r.x << " t " << r.t << " V " << r.V
                    << " D " << r.D << " R " << r.R << " mu " << r.mu << " T0 " << r.T0
                    << ": C " << c << " (status " << static_cast<int>(status) << "), reference "
                    << r.C << ", kappa " << r.kappa << ", error " << error;
    }
  }
  EXPECT_EQ(failures, 0);
  std::printf("| region | points | largest | 99.9th percentile |\n|---|---:|---:|---:|\n");
  for (auto& [region, values] : scaled) {
    std::sort(values.begin(), values.end());
    const double p999 = values[static_cast<std::size_t>(0.999 * (values.size() - 1))];
    std::printf("| %s | %zu | %.3g | %.3g |\n", region.c_str(), values.size(), values.back(),
                p999);
  }
}

Model first_type_model() {
  Model m;
  m.boundary = Boundary::kFirstType;
  m.velocity = 0.5;
  m.dispersion = 0.2;
  return m;
}

// Edge points where terms of the closed forms leave the double range or
// cancel although C/C0 is an ordinary number (edge_reference.py).
struct EdgeRow {
  int boundary;
  double V, D, R, mu, x, t, C;
};
constexpr EdgeRow kEdgeRows[] = {
#include "engine/edge_reference.inc"
};

void expect_edge_rows(bool (*selected)(const EdgeRow&)) {
  int checked = 0;
  for (const EdgeRow& row : kEdgeRows) {
    if (!selected(row)) continue;
    ++checked;
    const Model model{row.boundary == 1 ? Boundary::kFirstType : Boundary::kThirdType, row.V,
                      row.D, row.R, row.mu, 0.0};
    double c = -1.0;
    ASSERT_EQ(concentration(model, row.x, row.t, c), Status::kOk)
        << "boundary " << row.boundary << " V " << row.V << " mu " << row.mu << " x " << row.x
        << " t " << row.t;
    EXPECT_NEAR(c, row.C, 1e-13 * std::fabs(row.C) + 1e-300)
        << "boundary " << row.boundary << " V " << row.V << " mu " << row.mu << " x " << row.x
        << " t " << row.t;
  }
  EXPECT_GT(checked, 0);
}

TEST(EngineConcentration, AstronomicalAndTinyTimesGiveTheLimits) {
  expect_edge_rows([](const EdgeRow& row) { return row.t >= 1e100 || row.t <= 1e-100; });
  // Decay over a time where DK t and U t are beyond the double range: every
  // term carries a factor below exp(-1e300) (or the steady state
  // exp((VX - U) x / (2 DX)) with x = 25 and U = 223.6), so C/C0 is 0.
  for (const Boundary boundary : {Boundary::kFirstType, Boundary::kThirdType}) {
    double c = -1.0;
    EXPECT_EQ(concentration({boundary, 0.5, 1.25, 1.0, 1e4, 0.0}, 25.0, 9.887312241742738e305, c),
              Status::kOk);
    EXPECT_EQ(c, 0.0);
  }
}

TEST(EngineConcentration, ThirdTypeAgainstTheFlowWithLittleOrNoDecay) {
  expect_edge_rows([](const EdgeRow& row) { return row.V < 0.0; });
}

TEST(EngineConcentration, TimesUpToZeroFollowTheLimitFromAbove) {
  for (const Boundary boundary : {Boundary::kFirstType, Boundary::kThirdType}) {
    Model m = first_type_model();
    m.boundary = boundary;
    m.pulse = 2.0;
    for (const double t : {0.0, -0.0, -3.0}) {
      double c = -1.0;
      ASSERT_EQ(concentration(m, 0.0, t, c), Status::kOk);
      EXPECT_EQ(c, boundary == Boundary::kFirstType ? 1.0 : 0.0) << t;
      ASSERT_EQ(concentration(m, 0.5, t, c), Status::kOk);
      EXPECT_EQ(c, 0.0) << t;
    }
  }
}

TEST(EngineConcentration, PulseIsTheContinuousInjectionUntilItEndsThenTheDifference) {
  for (const Boundary boundary : {Boundary::kFirstType, Boundary::kThirdType}) {
    Model m = first_type_model();
    m.boundary = boundary;
    m.retardation = 2.0;
    m.decay = 0.05;
    Model pulse = m;
    pulse.pulse = 3.0;
    double with_pulse, now, before;
    // Until T0 the pulse is the continuous injection itself, to the bit.
    ASSERT_EQ(concentration(pulse, 1.0, 3.0, with_pulse), Status::kOk);
    ASSERT_EQ(concentration(m, 1.0, 3.0, now), Status::kOk);
    EXPECT_EQ(with_pulse, now);
    // After it, F(t) - F(t - T0) (which does not cancel here).
    for (const double t : {4.0, 6.5, 40.0}) {
      ASSERT_EQ(concentration(pulse, 1.0, t, with_pulse), Status::kOk);
      ASSERT_EQ(concentration(m, 1.0, t, now), Status::kOk);
      ASSERT_EQ(concentration(m, 1.0, t - 3.0, before), Status::kOk);
      EXPECT_NEAR(with_pulse, now - before, 1e-14) << t;
      EXPECT_GT(with_pulse, 0.0);
    }
  }
}

TEST(EngineConcentration, InputsOutsideTheModelAreInvalid) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* what;
    double velocity, dispersion, retardation, decay, pulse, x, t;
  } cases[] = {
      {"D = 0", 0.5, 0.0, 1.0, 0.0, 0.0, 1.0, 1.0},
      {"D < 0", 0.5, -0.2, 1.0, 0.0, 0.0, 1.0, 1.0},
      {"R = 0", 0.5, 0.2, 0.0, 0.0, 0.0, 1.0, 1.0},
      {"x < 0", 0.5, 0.2, 1.0, 0.0, 0.0, -1.0, 1.0},
      {"T0 < 0", 0.5, 0.2, 1.0, 0.0, -1.0, 1.0, 1.0},
      {"growth too strong", 0.5, 0.2, 1.0, -0.32, 0.0, 1.0, 1.0},
      {"NaN t", 0.5, 0.2, 1.0, 0.0, 0.0, 1.0, nan},
      {"infinite V", inf, 0.2, 1.0, 0.0, 0.0, 1.0, 1.0},
      {"NaN decay", 0.5, 0.2, 1.0, nan, 0.0, 1.0, 1.0},
  };
  for (const Boundary boundary : {Boundary::kFirstType, Boundary::kThirdType}) {
    for (const Case& k : cases) {
      Model m;
      m.boundary = boundary;
      m.velocity = k.velocity;
      m.dispersion = k.dispersion;
      m.retardation = k.retardation;
      m.decay = k.decay;
      m.pulse = k.pulse;
      double c = -1.0;
      EXPECT_EQ(concentration(m, k.x, k.t, c), Status::kInvalid) << k.what;
      EXPECT_EQ(c, 0.0) << k.what;
    }
  }
  // The edge of growth, VX^2 + 4 DX DK = 0, is inside the model.
  Model edge = first_type_model();
  edge.decay = -0.3125;
  double c;
  EXPECT_EQ(concentration(edge, 1.0, 1.0, c), Status::kOk);
}

TEST(EngineConcentration, GrowthBeyondTheDoubleRangeIsAnOverflow) {
  // Growth makes the steady state exp((VX - U) x / (2 DX)) = exp(x); the
  // front has long passed x = 2000 at t = 1e5.
  Model m = first_type_model();
  m.decay = -0.3;
  double c = -1.0;
  EXPECT_EQ(concentration(m, 2000.0, 1e5, c), Status::kOverflow);
  EXPECT_EQ(c, 0.0);
  // Far ahead of the front C/C0 falls below the double range to 0, an
  // ordinary value.
  m.decay = 0.0;
  EXPECT_EQ(concentration(m, 1000.0, 1.0, c), Status::kOk);
  EXPECT_EQ(c, 0.0);
}

TEST(EngineConcentration, ManyPointsAtOnceGiveTheBitsAndStatusesOfSingleCalls) {
  Model m = first_type_model();
  m.boundary = Boundary::kThirdType;
  m.decay = 0.01;
  m.pulse = 1.5;
  const std::vector<double> x = {0.0, 0.3, 2.0, -1.0, 40.0, 1.0};
  const std::vector<double> t = {1.0, 2.0, 0.5, 1.0, 3.0, std::nan("")};
  std::vector<double> c(x.size());
  std::vector<Status> status(x.size());
  concentrations(m, x.data(), t.data(), x.size(), c.data(), status.data());
  for (std::size_t i = 0; i < x.size(); ++i) {
    double single;
    EXPECT_EQ(status[i], concentration(m, x[i], t[i], single)) << i;
    EXPECT_EQ(c[i], single) << i;
  }
  EXPECT_EQ(status[3], Status::kInvalid);
}

#if defined(__x86_64__) && defined(__SSE2__)
// Flush-to-zero and denormals-are-zero, as fast-math code may leave them:
// the engine's bits stay those of IEEE arithmetic, subnormal results and
// inputs included, and the caller gets its modes back.
TEST(EngineConcentration, FlushToZeroInTheCallerChangesNoBit) {
  const std::vector<Row> rows = read_reference();
  std::vector<double> x;
  std::vector<double> plain;
  Model m = first_type_model();
  m.decay = 0.01;
  for (double xi = 0.0; xi <= 60.0; xi += 0.25) x.push_back(xi);  // down to subnormals
  x.push_back(0x1p-1060);
  for (const double xi : x) {
    double c;
    concentration(m, xi, 2.0, c);
    plain.push_back(c);
  }
  const unsigned before = _mm_getcsr();
  _mm_setcsr(before | 0x8040);  // FTZ and DAZ
  bool same = true;
  for (std::size_t i = 0; i < x.size(); ++i) {
    double c;
    concentration(m, x[i], 2.0, c);
    same = same && c == plain[i];
  }
  const unsigned after = _mm_getcsr();
  _mm_setcsr(before);
  EXPECT_TRUE(same);
  EXPECT_EQ(after & 0x8040u, 0x8040u);
  bool subnormal = false;
  for (const double c : plain) subnormal = subnormal || (c > 0.0 && c < 0x1p-1022);
  EXPECT_TRUE(subnormal);  // the case reaches the subnormal range
}
#endif

TEST(EngineConcentration, NoVelocityLetsNothingThroughAThirdTypeBoundary) {
  Model m = first_type_model();
  m.boundary = Boundary::kThirdType;
  m.velocity = 0.0;
  m.decay = 0.01;
  double c = -1.0;
  ASSERT_EQ(concentration(m, 0.0, 10.0, c), Status::kOk);
  EXPECT_EQ(c, 0.0);
}

// Traps on, upward rounding and raised flags in the caller: the call raises
// no signal, gives the same bits as under the default environment, and
// leaves the environment as it found it. (wasm32 has no such environment:
// one rounding mode, no flags.)
#ifdef FE_INEXACT
TEST(EngineConcentration, LeavesTheCallersFloatingPointEnvironmentAlone) {
  const std::vector<Row> rows = read_reference();
  ASSERT_FALSE(rows.empty());
  std::vector<double> plain;
  for (std::size_t i = 0; i < rows.size(); i += 97) {
    double c;
    concentration(model_of(rows[i]), rows[i].x, rows[i].t, c);
    plain.push_back(c);
  }
  std::fenv_t before;
  std::fegetenv(&before);
  std::feclearexcept(FE_ALL_EXCEPT);
  std::feraiseexcept(FE_INEXACT);
  std::fesetround(FE_UPWARD);
#ifdef __GLIBC__
  feenableexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW);
#endif
  std::fenv_t set;
  std::fegetenv(&set);
  std::size_t k = 0;
  bool same = true;
  for (std::size_t i = 0; i < rows.size(); i += 97, ++k) {
    double c;
    concentration(model_of(rows[i]), rows[i].x, rows[i].t, c);
    same = same && (c == plain[k] || (c != c && plain[k] != plain[k]));
  }
  Model strong = first_type_model();
  strong.decay = -0.3;
  double c;
  const Status overflow = concentration(strong, 2000.0, 1e5, c);
  const int flags = std::fetestexcept(FE_ALL_EXCEPT);
  const int rounding = std::fegetround();
#ifdef __GLIBC__
  const int traps = fegetexcept();
#endif
  std::fesetenv(&before);
  EXPECT_TRUE(same);
  EXPECT_EQ(overflow, Status::kOverflow);
  EXPECT_EQ(flags, FE_INEXACT);
  EXPECT_EQ(rounding, FE_UPWARD);
#ifdef __GLIBC__
  EXPECT_EQ(traps, FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW);
#endif
}
#endif  // FE_INEXACT

}  // namespace
}  // namespace engine
