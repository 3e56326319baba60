#include "plume/domenico.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace plume {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kEps = std::numeric_limits<double>::epsilon();

std::ifstream open_reference(const std::string& name) {
  std::ifstream in(std::string(PLUME_REFERENCE_DIR) + "/" + name);
  EXPECT_TRUE(in) << name;
  return in;
}

// The fields of a whitespace-separated line; 'inf' through strtod.
std::vector<std::string> fields(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> out;
  for (std::string f; in >> f;) out.push_back(f);
  return out;
}

double number(const std::string& s) { return std::strtod(s.c_str(), nullptr); }

// domenico_reference.py: the formula as published at 50 digits, with the
// condition number kappa of each point; the double evaluation must be as
// good as its inputs allow.
TEST(Domenico, MatchesThePublishedFormulaAtSeededPoints) {
  std::ifstream in = open_reference("domenico_reference.txt");
  int rows = 0;
  double worst = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    const std::vector<std::string> f = fields(line);
    ASSERT_EQ(f.size(), 16u) << line;
    DomenicoModel m;
    m.source = f[0] == "line" ? DomenicoSource::kLine : DomenicoSource::kPatch;
    m.vertical = f[1] == "top" ? DomenicoVertical::kWaterTable : DomenicoVertical::kCentred;
    m.velocity = number(f[2]);
    m.retardation = number(f[3]);
    m.dispersivity_x = number(f[4]);
    m.dispersivity_y = number(f[5]);
    m.dispersivity_z = number(f[6]);
    m.decay = number(f[7]);
    m.width = number(f[8]);
    m.thickness = number(f[9]);
    const double ref = number(f[14]);
    const double kappa = number(f[15]);
    double c = -1;
    ASSERT_EQ(domenico(m, number(f[10]), number(f[11]), number(f[12]), number(f[13]), c),
              DomenicoStatus::kOk)
        << line;
    // A few units of rounding in each input and intermediate, amplified by
    // the condition number; below the double range only an absolute 1e-300.
    const double bound = 8 * kEps * (kappa + 4) * std::fabs(ref) + 1e-300;
    EXPECT_LE(std::fabs(c - ref), bound) << line << "\n  got " << c;
    if (ref > 1e-300) worst = std::fmax(worst, std::fabs(c - ref) / ref / (kappa + 1));
    ++rows;
  }
  EXPECT_GT(rows, 300);
  // In units of eps, for the record (docs/numerics.md quotes it).
  RecordProperty("worst_error_eps_per_kappa", std::to_string(worst / kEps));
}

DomenicoModel published_case() {
  DomenicoModel m;
  m.source = DomenicoSource::kPatch;
  m.vertical = DomenicoVertical::kWaterTable;
  m.velocity = 335.2;
  m.retardation = 1.20672;
  m.dispersivity_x = 28.887;
  m.dispersivity_y = 2.889;
  m.dispersivity_z = 0.289;
  m.width = 100;
  m.thickness = 10;
  return m;
}

// published_case.py: the screening tool's default case (a 10 ft thick,
// 100 ft wide source at the water table) with and without a 10-yr half-life
// in both phases, on the centre line.
TEST(Domenico, ThePublishedCaseOnTheCentreLine) {
  std::ifstream in = open_reference("published_case.txt");
  int rows = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    const std::vector<std::string> f = fields(line);
    ASSERT_EQ(f.size(), 5u) << line;
    if (f[0] != "domenico") continue;
    DomenicoModel m = published_case();
    const double half_life = number(f[1]);
    m.decay = half_life > 0 ? std::log(2.0) / half_life * m.retardation : 0.0;
    const double ref = number(f[4]);
    double c = -1;
    ASSERT_EQ(domenico(m, number(f[2]), 0.0, 0.0, number(f[3]), c), DomenicoStatus::kOk);
    EXPECT_NEAR(9 * c, ref, 1e-13 * ref + 1e-300) << line;
    ++rows;
  }
  EXPECT_EQ(rows, 110);
}

// The limits the formula is written around: the source plane, the steady
// state, no time yet, the line as a patch of unlimited thickness.
TEST(Domenico, LimitsAndSymmetries) {
  DomenicoModel m = published_case();
  double c = -1;
  // x = 0: 1/8 erfc(-s sqrt(v t / ax) / 2) 2 2 inside, half that on an edge,
  // nothing outside.
  const double v = m.velocity / m.retardation;
  const double inside = std::erfc(-std::sqrt(v * 2.0 / m.dispersivity_x) / 2) / 2;
  struct Edge {
    double y, z, factor;
  } edges[] = {{0, 0, 1}, {50, 3, 0.5}, {-50, 3, 0.5}, {50, 10, 0.25}, {0, 10, 0.5}, {51, 3, 0},
               {0, 10.5, 0}};
  for (const Edge& e : edges) {
    ASSERT_EQ(domenico(m, 0.0, e.y, e.z, 2.0, c), DomenicoStatus::kOk);
    EXPECT_NEAR(c, inside * e.factor, 1e-15) << e.y << " " << e.z;
  }
  // Symmetric in y; the centred patch in z too.
  double a = -1, b = -1;
  ASSERT_EQ(domenico(m, 400, 37, 4, 3, a), DomenicoStatus::kOk);
  ASSERT_EQ(domenico(m, 400, -37, 4, 3, b), DomenicoStatus::kOk);
  EXPECT_EQ(a, b);
  // The steady state is the large-t limit.
  double steady = -1, late = -1;
  ASSERT_EQ(domenico(m, 700, 10, 2, kInf, steady), DomenicoStatus::kOk);
  ASSERT_EQ(domenico(m, 700, 10, 2, 1e6, late), DomenicoStatus::kOk);
  EXPECT_NEAR(late, steady, 1e-15 * steady);
  ASSERT_EQ(domenico(m, 700, 10, 2, 5e305, late), DomenicoStatus::kOk);  // ax v t overflows
  EXPECT_EQ(late, steady);
  EXPECT_GT(steady, 0.0);
  // Before the release: nothing beyond the source plane.
  ASSERT_EQ(domenico(m, 700, 0, 0, 0.0, c), DomenicoStatus::kOk);
  EXPECT_EQ(c, 0.0);
  // A line is a centred patch far thicker than the vertical spread.
  DomenicoModel line = m;
  line.source = DomenicoSource::kLine;
  DomenicoModel thick = m;
  thick.vertical = DomenicoVertical::kCentred;
  thick.thickness = 1e9;
  ASSERT_EQ(domenico(line, 900, 20, 0, 4, a), DomenicoStatus::kOk);
  ASSERT_EQ(domenico(thick, 900, 20, 0, 4, b), DomenicoStatus::kOk);
  EXPECT_NEAR(a, b, 1e-15 * a);
}

// The far tails keep their relative accuracy: the transverse erf difference
// is a difference of erfc values, not of two numbers near 1, and the erfc
// of the front is exp(-b^2) erfcx(b) with the exponent combined.
TEST(Domenico, TailsAreNotLostToCancellation) {
  DomenicoModel m = published_case();
  double c = -1;
  // Far ahead of the front (erfc of about 25) and far off the axis.
  ASSERT_EQ(domenico(m, 3000, 0, 0, 1, c), DomenicoStatus::kOk);
  EXPECT_GT(c, 0.0);
  ASSERT_EQ(domenico(m, 500, 300, 0, 5, c), DomenicoStatus::kOk);
  EXPECT_GT(c, 0.0);
  ASSERT_EQ(domenico(m, 500, 0, 60, 5, c), DomenicoStatus::kOk);
  EXPECT_GT(c, 0.0);
}

TEST(Domenico, RejectsInputsOutsideTheModel) {
  const DomenicoModel good = published_case();
  struct Bad {
    const char* what;
    void (*change)(DomenicoModel&);
    double x, z, t;
  } cases[] = {
      {"upstream of the source", [](DomenicoModel&) {}, -1, 0, 1},
      {"x not finite", [](DomenicoModel&) {}, kInf, 0, 1},
      {"t NaN", [](DomenicoModel&) {}, 10, 0, std::nan("")},
      {"above the water table", [](DomenicoModel&) {}, 10, -0.5, 1},
      {"no flow", [](DomenicoModel& m) { m.velocity = 0; }, 10, 0, 1},
      {"retardation 0", [](DomenicoModel& m) { m.retardation = 0; }, 10, 0, 1},
      {"ax 0", [](DomenicoModel& m) { m.dispersivity_x = 0; }, 10, 0, 1},
      {"ay negative", [](DomenicoModel& m) { m.dispersivity_y = -1; }, 10, 0, 1},
      {"az 0", [](DomenicoModel& m) { m.dispersivity_z = 0; }, 10, 0, 1},
      {"width 0", [](DomenicoModel& m) { m.width = 0; }, 10, 0, 1},
      {"thickness inf", [](DomenicoModel& m) { m.thickness = kInf; }, 10, 0, 1},
      {"decay NaN", [](DomenicoModel& m) { m.decay = std::nan(""); }, 10, 0, 1},
      {"growth beyond the root", [](DomenicoModel& m) { m.decay = -3; }, 10, 0, 1},
  };
  for (const Bad& b : cases) {
    DomenicoModel m = good;
    b.change(m);
    double c = -1;
    EXPECT_EQ(domenico(m, b.x, 0.0, b.z, b.t, c), DomenicoStatus::kInvalid) << b.what;
    EXPECT_EQ(c, 0.0) << b.what;
  }
  // The line source has no vertical inputs to check.
  DomenicoModel line = good;
  line.source = DomenicoSource::kLine;
  line.dispersivity_z = 0;
  line.thickness = 0;
  double c = -1;
  EXPECT_EQ(domenico(line, 10, 0, -5, 1, c), DomenicoStatus::kOk);
  EXPECT_GT(c, 0.0);
}

TEST(Domenico, StrongGrowthOverflowsWithAStatus) {
  DomenicoModel m = published_case();
  m.decay = -0.99 * m.velocity / (4 * m.dispersivity_x);  // 1 + 4 mu ax / V = 0.01
  double c = -1;
  EXPECT_EQ(domenico(m, 1e6, 0, 0, kInf, c), DomenicoStatus::kOverflow);
  EXPECT_EQ(c, 0.0);
}

}  // namespace
}  // namespace plume
