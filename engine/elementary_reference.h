// Reads elementary_reference.txt (elementary_reference.py): mpmath values of
// log, sin, cos and sinh for the unit tests of the engine's own versions.
#ifndef ENGINE_ELEMENTARY_REFERENCE_H_
#define ENGINE_ELEMENTARY_REFERENCE_H_

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace engine::testing {

struct ElementaryRow {
  double x, value;
};

// The rows of the function called `name`.
inline std::vector<ElementaryRow> read_elementary_reference(const std::string& name) {
  std::ifstream in(std::string(ENGINE_REFERENCE_DIR) + "/elementary_reference.txt");
  std::vector<ElementaryRow> rows;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string kind, x, value;
    fields >> kind >> x >> value;
    if (kind != name) continue;
    rows.push_back({std::strtod(x.c_str(), nullptr), std::strtod(value.c_str(), nullptr)});
  }
  return rows;
}

// The largest error of f over the rows in units in the last place of the
// reference; below the normal range, in units of the smallest subnormal.
template <class F>
double worst_ulps(const std::vector<ElementaryRow>& rows, F f) {
  double worst = 0;
  for (const auto& r : rows) {
    const double got = f(r.x);
    if (got == r.value) continue;
    const double size = std::fabs(r.value);
    const double unit =
        size < 0x1p-1022 ? 0x1p-1074 : std::nextafter(size, INFINITY) - size;
    const double e = std::fabs(got - r.value) / unit;
    worst = e > worst || e != e ? e : worst;
  }
  return worst;
}

}  // namespace engine::testing

#endif  // ENGINE_ELEMENTARY_REFERENCE_H_
