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

// Below this many points a grid is evaluated on one thread: threads cost
// more than they save.
constexpr std::size_t kSerialGridLimit = 4096;

struct Grid {
  std::size_t nx = 0;
  std::size_t nt = 0;
  // Times outer, x-coordinates inner: the point (x[j], t[i]) is at i * nx + j.
  std::vector<double> c_rel;
  std::vector<double> c;  // c_rel * C0
};

// Every point of the case, on every core; the values do not depend on the
// number of threads (0: one per processor this process may use; threads the
// system refuses to start leave their share to the others). False when a value is not
// representable as a double, with `error` naming the first such point in
// output order; `grid` is then unspecified.
bool evaluate_case(const Case& c, const Derived& derived, Grid& grid, std::string& error,
                   unsigned threads = 0);

// A rectangle of a case's grid: the times [t_begin, t_end) by the
// x-coordinates [x_begin, x_end).
struct Region {
  std::size_t t_begin = 0, t_end = 0, x_begin = 0, x_end = 0;
  std::size_t width() const { return x_end - x_begin; }
  std::size_t height() const { return t_end - t_begin; }
  std::size_t size() const { return width() * height(); }
};

// What evaluate_region keeps between calls on one thread.
struct RegionScratch {
  std::vector<double> value, later_t, later_value;
  std::vector<solutions::Status> later_status;
  std::vector<std::size_t> later_index;
};

// The points of `region` on the calling thread, times outer: the point
// (x[j], t[i]) at (i - t_begin) * width + (j - x_begin) of c_rel, c and
// status. The values and statuses are those of evaluate_case (a point whose
// C is not finite has kOverflow); c_rel and c are unspecified where the
// status is not kOk.
void evaluate_region(const Case& c, const Derived& derived, const Region& region, double* c_rel,
                     double* conc, solutions::Status* status, RegionScratch& scratch);

// C/C0 at one point, as evaluate_case gives it there.
bool relative_concentration(const Case& c, const Derived& derived, double x, double t,
                            double& c_rel, std::string& error);

// The message for a point whose value is not representable.
std::string point_error(double x, double t, solutions::Status status);

}  // namespace kit

#endif  // KIT_GRID_H_
