// Which values a figure draws and in what order.
#ifndef PLOT_SELECTION_H_
#define PLOT_SELECTION_H_

#include <cstddef>
#include <span>
#include <vector>

namespace plot {

// The indices of `values` in increasing order of value, equal values in
// index order, so a curve is drawn along its axis whatever order the case
// lists.
std::vector<std::size_t> order_by_value(std::span<const double> values);

// At most `limit` (2 or more) of the values, spread over their range: for
// evenly spaced targets from the smallest to the largest value, the nearest
// value not chosen yet (the smaller on a tie). All of them when there are no
// more than `limit`. The chosen indices in increasing order of value.
std::vector<std::size_t> spread_selection(std::span<const double> values, std::size_t limit);

// The same, giving up to half of `limit` to the values marked `preferred`
// (those that have observations, say), spread among themselves; the rest
// spread over the others. All of them when there are no more than `limit`.
std::vector<std::size_t> spread_selection(std::span<const double> values, std::size_t limit,
                                          const std::vector<bool>& preferred);

}  // namespace plot

#endif  // PLOT_SELECTION_H_
