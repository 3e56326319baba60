// Reads special_reference.txt (special_reference.py): mpmath values of exp
// and of J_0..J_3 for the unit tests of the engine's special functions.
#ifndef ENGINE_SPECIAL_REFERENCE_H_
#define ENGINE_SPECIAL_REFERENCE_H_

#include <array>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace engine::testing {

struct ExpRow {
  double x, value;
};
struct ScaledErfcRow {
  double z;
  std::array<double, 4> value;
};

inline void read_special_reference(std::vector<ExpRow>& exps, std::vector<ScaledErfcRow>& js) {
  std::ifstream in(std::string(ENGINE_REFERENCE_DIR) + "/special_reference.txt");
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string kind;
    fields >> kind;
    std::string text;
    if (kind == "exp") {
      ExpRow r;
      fields >> r.x >> text;
      r.value = std::strtod(text.c_str(), nullptr);
      exps.push_back(r);
    } else if (kind == "J") {
      ScaledErfcRow r;
      fields >> r.z;
      for (double& v : r.value) {
        fields >> text;
        v = std::strtod(text.c_str(), nullptr);
      }
      js.push_back(r);
    }
  }
}

// |a - b| in units in the last place of b (the reference, rounded to double).
inline double ulps(double a, double b) {
  if (a == b) return 0.0;
  const double unit = std::nextafter(std::fabs(b), INFINITY) - std::fabs(b);
  return std::fabs(a - b) / unit;
}

}  // namespace engine::testing

#endif  // ENGINE_SPECIAL_REFERENCE_H_
