// A page of horizontal bars, one row a category (a parameter) and one bar
// a series in each row (first-order and total indices, say), each bar with
// an optional interval drawn as a line across its end: the tornado figure
// of sensitivity indices. What to draw is worked out by the caller.
#ifndef PLOT_BAR_PAGE_H_
#define PLOT_BAR_PAGE_H_

#include <string>
#include <vector>

#include "plot/figure.h"

namespace plot {

// At most this many series (bars a row).
constexpr std::size_t kMaxBarSeries = 4;

struct BarSeries {
  std::string legend;
  // Per category; NaN bounds: no interval. A NaN value draws no bar.
  std::vector<double> value, low, high;
};

struct BarPage {
  std::vector<std::string> title;
  std::string value_label;             // the horizontal axis
  std::vector<std::string> categories;  // the rows, top to bottom
  std::vector<BarSeries> series;
  std::vector<std::string> caption;
};

// The horizontal axis: over 0 and every finite value and bound, padded
// by a twentieth.
struct BarRange {
  double low, high;
};
BarRange bar_range(const BarPage& page);

DrawOutcome draw_bar_page(const BarPage& page, Format format, int fd);

}  // namespace plot

#endif  // PLOT_BAR_PAGE_H_
