// Percentiles of a sample by linear interpolation between order statistics
// (Hyndman and Fan's type 7, the default of R and numpy): for sorted
// x_0 <= ... <= x_(n-1) and p in [0, 100], h = (n - 1) p / 100 and
// Q(p) = x_floor(h) + (h - floor(h)) (x_floor(h)+1 - x_floor(h)).
#ifndef UNCERTAINTY_PERCENTILE_H_
#define UNCERTAINTY_PERCENTILE_H_

#include <span>
#include <string>

namespace uncertainty {

// Q(p) of values already sorted (at least one).
double sorted_percentile(std::span<const double> sorted, double p);

// Empty when every p lies in [0, 100], else the message.
std::string check_percentiles(std::span<const double> p);

}  // namespace uncertainty

#endif  // UNCERTAINTY_PERCENTILE_H_
