/*
 * Interpolates percentiles in presorted data and validates requested percentiles.
 */
#include "uncertainty/percentile.h"

#include <cmath>
#include <cstddef>

#include "uncertainty/number_text.h"

namespace uncertainty {

double sorted_percentile(std::span<const double> sorted, double p) {
  const double h = static_cast<double>(sorted.size() - 1) * (p / 100.0);
  const double low = std::floor(h);
  const std::size_t i = static_cast<std::size_t>(low);
  // At p = 100, or with a single value, there is no right neighbour.
  if (i + 1 >= sorted.size()) return sorted.back();
  const double a = sorted[i];
  const double b = sorted[i + 1];
  const double fraction = h - low;
  // Skipping b avoids 0 * infinity, a NaN, beside an infinite neighbour.
  return fraction == 0.0 ? a : a + fraction * (b - a);
}

std::string check_percentiles(std::span<const double> p) {
  // The negated test also refuses NaN.
  for (double x : p)
    if (!(x >= 0.0 && x <= 100.0))
      return "a percentile must lie in [0, 100], not " + number_text(x);
  return "";
}

}  // namespace uncertainty
