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
    if (scale == 0 || std::fabs(r.c) >= 1e-12 * scale)
      EXPECT_LE(v.error, kTolerance * std::fabs(v.c) + 1e-300) << r.line;
    ++kinds[static_cast<int>(r.source.kind)];
  }
  for (int k = 0; k < 4; ++k) EXPECT_GT(kinds[k], 0) << "no rows of source kind " << k;
}

}  // namespace
}  // namespace plume
