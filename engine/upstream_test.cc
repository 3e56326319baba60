// The engine against mpmath with the flow toward the boundary (V < 0) or no
// flow (V = 0): engine/upstream_reference.py -> upstream_reference.txt.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/concentration.h"

namespace engine {
namespace {

constexpr double kEps = 0x1p-53;

struct Row {
  int boundary;
  double x, t, V, D, R, mu, T0;
  double C;      // the reference C/C0 (0 where it is below the double range)
  double kappa;  // its relative condition number
};

std::vector<Row> read_rows() {
  std::ifstream in(std::string(ENGINE_REFERENCE_DIR) + "/upstream_reference.txt");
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

std::string region_of(const Row& r) {
  const double peclet = -r.V * r.x / r.D;
  const char* range = peclet == 0.0  ? "V = 0"
                      : peclet < 1.0 ? "Pe < 1"
                      : peclet < 1e3 ? "1 <= Pe < 1e3"
                                     : "Pe >= 1e3";
  const char* decay = r.mu > 0.0 ? " | decay" : r.mu < 0.0 ? " | growth" : " | no decay";
  return std::string(range) + (r.boundary == 1 ? " | first" : " | third") + decay;
}

// Every point within the contract: a relative error of at most
// (16 + 2 kappa) eps wherever |C/C0| >= 1e-300 (on a third-type boundary
// against the flow C/C0 is negative), an absolute error of at most 1e-300
// below, and never a failing status: every input is valid and every C/C0
// representable. The table of error / ((1 + kappa) eps) per region is
// printed for docs/numerics.md.
TEST(EngineUpstream, EveryReferencePointWithinTheContract) {
  const std::vector<Row> rows = read_rows();
  ASSERT_GE(rows.size(), 10000u);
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

}  // namespace
}  // namespace engine
