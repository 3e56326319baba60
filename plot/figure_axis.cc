/*
 * Turns a data extent into a drawable axis in a fixed order: a single value is opened, the
 * narrowest span enforced, the margin added, the ends clamped, and ends that met at a limit parted
 * again.
 */
#include "plot/figure_axis.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace plot {

double max_drawn() { return DBL_MAX / 4; }

AxisRange padded_range(double low, double high, double fraction, double single_half) {
  // Long double: neither the width nor the margins overflow on the way.
  long double lo = low;
  long double hi = high;
  const bool single = !(hi > lo);
  if (single) {
    lo -= single_half;
    hi += single_half;
  }
  const long double scale = std::max({std::fabs(lo), std::fabs(hi), 1.0L});
  const long double narrowest = static_cast<long double>(kMinAxisSpan) * scale;
  if (hi - lo < narrowest) {
    const long double middle = (lo + hi) / 2;
    lo = middle - narrowest / 2;
    hi = middle + narrowest / 2;
  }
  if (!single) {
    const long double pad = (hi - lo) * fraction;
    lo -= pad;
    hi += pad;
  }
  const long double limit = max_drawn();
  lo = std::clamp(lo, -limit, limit);
  hi = std::clamp(hi, -limit, limit);
  // For low = high = DBL_MAX both ends clamp to DBL_MAX / 4; halving the low one gives DBL_MAX /
  // 8, so the axis keeps a width.
  if (!(hi > lo)) {  // both ends at a limit
    if (hi > 0) {
      lo = hi / 2;
    } else {
      hi = lo / 2;
    }
  }
  return {static_cast<double>(lo), static_cast<double>(hi)};
}

}  // namespace plot
