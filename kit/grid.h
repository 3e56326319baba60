// C/C0 and C of a case over its x and t lists, with the kit's conventions
// on top of the continuous-injection routines: a pulse of length T0 is the
// superposition C(x, t) = F(x, t) - F(x, t - T0) for t > T0, and t <= 0
// gives 0 for x > 0 and the limit t -> 0+ at x = 0 (1 for a first-type
// boundary, 0 for a third-type one) instead of a fault.
#ifndef KIT_GRID_H_
#define KIT_GRID_H_

#include <cstddef>
#include <string>
#include <vector>

#include "kit/case.h"

namespace kit {

struct Grid {
  std::size_t nx = 0;
  std::size_t nt = 0;
  // Times outer, x-coordinates inner: the point (x[j], t[i]) is at i * nx + j.
  std::vector<double> c_rel;
  std::vector<double> c;  // c_rel * C0
};

// Every point of the case, on every core; the values do not depend on the
// number of threads (0: one per core). False when a value is not
// representable as a double, with `error` naming the first such point in
// output order; `grid` is then unspecified.
bool evaluate_case(const Case& c, const Derived& derived, Grid& grid, std::string& error,
                   unsigned threads = 0);

// C/C0 at one point, as evaluate_case gives it there.
bool relative_concentration(const Case& c, const Derived& derived, double x, double t,
                            double& c_rel, std::string& error);

// The message for a point whose value is not representable.
std::string point_error(double x, double t, solutions::Status status);

}  // namespace kit

#endif  // KIT_GRID_H_
