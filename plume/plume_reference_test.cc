// The plume against the independent mpmath references of plume_reference.txt
// (its format: plume_reference.py): the true error within the reported
// estimate at every point, and the estimate within the tolerance wherever
// the value is not negligible.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "plume/plume.h"

namespace plume {
namespace {

struct Row {
  Aquifer aquifer;
  SourceZone source;
  double x, y, z, t, c;
  std::string line;
};

bool parse(const std::string& line, Row& row) {
  std::istringstream in(line);
  std::string kind, vertical, phase, fields[19];
  if (!(in >> kind >> vertical >> phase)) return false;
  double v[19];
  for (int i = 0; i < 19; ++i) {
    if (!(in >> fields[i])) return false;
    v[i] = std::strtod(fields[i].c_str(), nullptr);
  }
  // V R Dx Dy Dz lambda ks T0 S n Y z1 z2 H x y z t C
  Aquifer& a = row.aquifer;
  a.velocity = v[0];
  a.retardation = v[1];
  a.dx = v[2];
  a.dy = v[3];
  a.dz = v[4];
  a.decay = v[5];
  a.decay_phase = phase == "both" ? DecayPhase::kBoth : DecayPhase::kDissolved;
  a.vertical = vertical == "top"      ? Vertical::kWaterTable
               : vertical == "finite" ? Vertical::kFinite
                                      : Vertical::kUnbounded;
  a.thickness = v[13];
  SourceZone& s = row.source;
  s.kind = kind == "point" ? Source::kPoint
           : kind == "well" ? Source::kWell
           : kind == "line" ? Source::kLine
                            : Source::kPatch;
  s.source_decay = v[6];
  s.duration = std::isinf(v[7]) ? 0 : v[7];
  s.c0 = v[8];
  s.mass_rate = v[8];
  s.porosity = v[9];
  s.width = v[10];
  s.thickness = v[12] - v[11];
  s.at_water_table = s.kind == Source::kPatch && v[11] == 0;
  row.x = v[14];
  row.y = v[15];
  row.z = v[16];
  row.t = v[17];
  row.c = v[18];
  row.line = line;
  return true;
}

std::vector<Row> read_rows() {
  const char* override_path = std::getenv("PLUME_REFERENCE");
  std::ifstream in(override_path ? override_path : PLUME_SOURCE_DIR "/plume_reference.txt");
  std::vector<Row> rows;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    Row row;
    if (parse(line, row)) {
      rows.push_back(row);
    } else {
      ADD_FAILURE() << "unreadable row: " << line;
    }
  }
  return rows;
}

TEST(PlumeReference, ErrorWithinEstimateAndEstimateWithinTolerance) {
  const std::vector<Row> rows = read_rows();
  ASSERT_GE(rows.size(), 30u);
  constexpr double kTolerance = 1e-10;
  int kinds[4] = {0, 0, 0, 0};
  for (const Row& r : rows) {
    ASSERT_EQ(validate(r.aquifer, r.source, kTolerance), "") << r.line;
    const Value v = concentration(r.aquifer, r.source, r.x, r.y, r.z, r.t, kTolerance);
    ASSERT_EQ(v.status, Status::kOk) << r.line;
    EXPECT_LE(std::fabs(v.c - r.c), v.error) << r.line << "\n got " << v.c;
    const double scale = r.source.kind == Source::kLine || r.source.kind == Source::kPatch
                             ? std::fabs(r.source.c0)
                             : 0;
    if (scale == 0 || std::fabs(r.c) >= 1e-12 * scale) {
      EXPECT_LE(v.error, kTolerance * std::fabs(v.c) + 1e-300) << r.line;
    }
    ++kinds[static_cast<int>(r.source.kind)];
  }
  for (int k = 0; k < 4; ++k) EXPECT_GT(kinds[k], 0) << "no rows of source kind " << k;
}

// The published screening case (the conventions plume/published_case.py
// found: decay in both phases, the source hanging from the water table).
struct Published {
  Aquifer aquifer;
  SourceZone source;
};

Published published_case(double half_life) {
  Published p;
  const double v = 335.2;
  p.aquifer.velocity = v;
  p.aquifer.dx = 28.887 * v;
  p.aquifer.dy = 2.889 * v;
  p.aquifer.dz = 0.289 * v;
  p.aquifer.retardation = 1.20672;
  p.aquifer.vertical = Vertical::kWaterTable;
  p.aquifer.decay_phase = DecayPhase::kBoth;
  p.aquifer.decay = half_life > 0 ? std::log(2.0) / half_life : 0;
  p.source.kind = Source::kPatch;
  p.source.width = 100;
  p.source.thickness = 10;
  p.source.at_water_table = true;
  p.source.c0 = 9;
  return p;
}

// Its exact centre line by mpmath (published_case.txt), far ahead of the
// front too: within the estimates everywhere, the estimates within the
// tolerance where C/C0 >= 1e-12.
TEST(PlumePublishedCase, CentreLineAgainstTheMpmathValues) {
  std::ifstream in(PLUME_SOURCE_DIR "/published_case.txt");
  std::string line;
  int rows = 0;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string kind;
    double half_life, x, t, c;
    if (line.empty() || line[0] == '#' || !(fields >> kind >> half_life >> x >> t >> c) ||
        kind != "exact")
      continue;
    const Published p = published_case(half_life);
    const Value v = concentration(p.aquifer, p.source, x, 0, 0, t);
    ASSERT_EQ(v.status, Status::kOk) << line;
    EXPECT_LE(std::fabs(v.c - c), v.error) << line << "\n got " << v.c;
    if (c >= 9e-12) {
      EXPECT_LE(v.error, 1e-10 * v.c) << line;
    }
    ++rows;
  }
  EXPECT_EQ(rows, 110);
}

// The published values themselves (rounded to 0.001 mg/L, from unrounded
// inputs) within 0.0015, x = 0 to 2500 ft by 250 ft.
TEST(PlumePublishedCase, ReproducesThePublishedCentreLine) {
  struct PublishedRow {
    double half_life, t;
    std::vector<double> c;
  };
  const PublishedRow rows[] = {
      {0, 1, {9.000, 3.635, 0.236, 0.001, 0, 0, 0, 0, 0, 0, 0}},
      {0, 2, {9.000, 4.649, 2.144, 0.452, 0.022, 0, 0, 0, 0, 0, 0}},
      {0, 3, {9.000, 4.696, 2.707, 1.505, 0.493, 0.064, 0.003, 0, 0, 0, 0}},
      {0, 4, {9.000, 4.699, 2.767, 1.872, 1.161, 0.483, 0.104, 0.010, 0, 0, 0}},
      {0, 5, {9.000, 4.699, 2.772, 1.932, 1.423, 0.947, 0.459, 0.134, 0.021, 0.002, 0.000}},
      {10, 5, {9.000, 4.450, 2.475, 1.624, 1.131, 0.721, 0.340, 0.097, 0.015, 0.001, 0.000}},
  };
  for (const PublishedRow& r : rows) {
    const Published p = published_case(r.half_life);
    for (std::size_t i = 0; i < r.c.size(); ++i) {
      const double x = 250.0 * static_cast<double>(i);
      const Value v = concentration(p.aquifer, p.source, x, 0, 0, r.t);
      ASSERT_EQ(v.status, Status::kOk);
      EXPECT_NEAR(v.c, r.c[i], 0.0015) << "x " << x << " t " << r.t << " half-life " << r.half_life;
    }
  }
}

}  // namespace
}  // namespace plume
