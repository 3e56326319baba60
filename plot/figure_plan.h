// A figure worked out before anything is drawn: which panels, which curves,
// the dense evaluation of every curve, the markers at the case's own points,
// the observations placed in their panels, and the axis ranges. Every value
// is computed here, so a point that cannot be evaluated is known before an
// output file exists, and the drawing itself can no longer fail on a value.
#ifndef PLOT_FIGURE_PLAN_H_
#define PLOT_FIGURE_PLAN_H_

#include <cstddef>
#include <string>
#include <vector>

#include "plot/figure_data.h"

namespace plot {

// Points of a dense curve, spread evenly (logarithmically on a logarithmic
// axis) over the case's range; the case's own values are added to them, so
// a curve passes exactly through its markers.
constexpr std::size_t kDensePoints = 400;
// At most this many profiles (a deck's capacity of times) and breakthrough
// curves, spread over their range, so a panel stays legible; up to half of
// them go to the times (x-coordinates) that have observations.
constexpr std::size_t kMaxProfileCurves = 20;
constexpr std::size_t kMaxBreakthroughCurves = 8;
// Markers along a curve when the case has many points on it: about this
// many of the case's own points, staggered from curve to curve.
constexpr std::size_t kMarkersPerCurve = 8;
// An observation belongs to a curve when its t (profiles) or x
// (breakthrough) equals the curve's within this fraction of the larger of
// the two values and the case's span on that axis: the same number as
// written, give or take the rounding of a generated list (0:1:11 gives
// 0.30000000000000004).
constexpr double kObservationTolerance = 1e-6;

struct PlanCurve {
  std::string legend;
  double at = 0;              // the curve's time (profiles) or x (breakthrough)
  std::vector<double> x, y;   // the dense curve, increasing along the axis
  std::vector<double> marker_x, marker_y;
  std::vector<double> observed_x, observed_y;
};

struct PlanPanel {
  bool shown = false;
  std::string title;
  std::string axis_label;   // the horizontal axis
  bool log_axis = false;
  double low = 0, high = 1;  // the horizontal axis, padded, in data units
  std::vector<PlanCurve> curves;
  std::string note;  // said in the middle of a panel without curves
};

struct FigurePlan {
  std::vector<std::string> title;
  std::string boundary;
  PlanPanel profiles;
  PlanPanel breakthrough;
  double c_low = 0, c_high = 1;  // the vertical axes, padded
  std::vector<std::string> caption;
  std::size_t observations_drawn = 0;
};

// Texts of the figure.
std::string profile_axis_label(const std::string& length_unit);
std::string breakthrough_axis_label(const std::string& time_unit);
std::string concentration_axis_label();
std::string time_legend_entry(double t, const std::string& time_unit);
std::string x_legend_entry(double x, const std::string& length_unit);

// Whether an observed coordinate belongs to a curve's (see above).
bool same_coordinate(double observed, double curve, double span);

// Every text the page of `plan` draws.
std::vector<std::string> plan_texts(const FigurePlan& plan);

// Works out the figure. False, with `error` from the evaluation (or naming a
// value that is not finite), when a point of a curve cannot be evaluated.
bool plan_figure(const FigureData& data, FigurePlan& plan, std::string& error);

}  // namespace plot

#endif  // PLOT_FIGURE_PLAN_H_
