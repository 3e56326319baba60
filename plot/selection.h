// Which values a figure draws and in what order.
#ifndef PLOT_SELECTION_H_
#define PLOT_SELECTION_H_

namespace plot {

// The indices 0..n-1 in increasing order of value, equal values in index
// order, so a curve is drawn along its axis whatever order the deck lists.
void order_by_value(const double* values, int n, int* order);

// At most `limit` (2 or more) of the n values, spread over their range: for
// evenly spaced targets from the smallest to the largest value, the nearest
// value not chosen yet (the smaller on a tie). All n when n <= limit.
// Writes the chosen indices in increasing order of value and returns their
// count (0 when n <= 0).
int spread_selection(const double* values, int n, int limit, int* chosen);

}  // namespace plot

#endif  // PLOT_SELECTION_H_
