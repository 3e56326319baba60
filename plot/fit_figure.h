// The page of a fit: the observations as points and the fitted curves
// through them in the upper panel, the residuals (observed - fitted) on the
// same horizontal axis in a panel below, a legend and the estimates as a
// caption. What to draw is worked out by the caller; this only draws it.
#ifndef PLOT_FIT_FIGURE_H_
#define PLOT_FIT_FIGURE_H_

#include <string>
#include <vector>

#include "plot/figure.h"

namespace plot {

// At most this many series get a colour of their own (and a fitted curve).
constexpr std::size_t kMaxFitSeries = 8;

struct FitSeries {
  std::string legend;
  bool has_curve = true;  // false: observations only, drawn in ink
  std::vector<double> curve_x, curve_y;  // dense, increasing in x
  // The bands of the curve at curve_x: the confidence band shaded, the
  // prediction band as dashed lines. Empty: no bands.
  std::vector<double> conf_low, conf_high, pred_low, pred_high;
  std::vector<double> observed_x, observed_y, residual;
};

struct FitPage {
  std::vector<std::string> title;
  std::string axis_label;      // the horizontal axis of both panels
  std::string value_label;     // the upper panel's vertical axis
  std::string residual_label;  // the lower panel's
  bool log_axis = false;       // the horizontal axis; every x then > 0
  std::vector<FitSeries> series;
  std::vector<std::string> caption;
  // False for curves without observations (bands of a Monte Carlo run):
  // no residual panel, the upper panel taller and labelled with axis_label.
  bool residuals = true;
};

// The axis ranges of a page: the horizontal one over every curve and
// observation, the vertical ones padded by a twentieth, the residuals'
// symmetric about 0.
struct FitRanges {
  double low, high;
  double value_low, value_high;
  double residual_low, residual_high;
};
FitRanges fit_ranges(const FitPage& page);

DrawOutcome draw_fit_page(const FitPage& page, Format format, int fd);

}  // namespace plot

#endif  // PLOT_FIT_FIGURE_H_
