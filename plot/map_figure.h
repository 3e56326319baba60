// A map of a field over a plane: the values on a rectangular grid shaded
// between contour levels (linear, or 1-2-5 steps per decade on a log
// scale), the levels drawn as labelled lines, a colour bar with the
// value's label and unit, a source outline and labelled receptors. The
// plan below is worked out before anything is drawn, as figure_plan's is.
#ifndef PLOT_MAP_FIGURE_H_
#define PLOT_MAP_FIGURE_H_

#include <cstddef>
#include <string>
#include <vector>

#include "plot/style.h"

namespace plot {

struct MapMarker {
  double x = 0, y = 0;
  std::string label;
};

struct MapFigure {
  std::vector<std::string> title;
  std::string subtitle;            // what the plane is: the source, the time, the cut
  std::string x_label, y_label;    // the axes, with their units
  std::string value_label;         // the colour bar's, with its unit
  std::vector<double> x, y;        // the grid, each strictly increasing, at least 2
  std::vector<double> values;      // values[j * x.size() + i] at (x[i], y[j]), finite
  bool log_levels = false;
  bool y_downward = false;         // the vertical axis a depth: increasing down the page
  // The source's outline, a polyline; one point: a point source's mark.
  std::vector<double> source_x, source_y;
  std::vector<MapMarker> receptors;
  std::vector<std::string> caption;
};

// Shades on a log scale reach this many decades below the top level.
constexpr int kLogDecades = 5;
// A linear scale has about this many levels up to the largest value.
constexpr int kLinearLevels = 10;

// The levels for values up to `high` (> 0): linear, a 1-2-5 step times a
// power of ten from one step up to the first level at or above `high`; log,
// the 1-2-5 values of kLogDecades decades up to the first at or above
// `high`. Empty when `high` is not above 0 (nothing to shade).
std::vector<double> map_levels(double high, bool log_levels);

// A level as its labels show it: the shortest of up to 3 significant
// digits ("0.5", "20", "1e-05").
std::string level_text(double level);

// The map's box in page coordinates (0..1 each way) and the vertical
// exaggeration: the axes to the same scale when the box that gives is not
// too flat or too narrow, otherwise the box as it is and the exaggeration
// of the vertical scale over the horizontal one (1 when equal).
struct MapBox {
  double x0, x1, y0, y1;
  double exaggeration;
};

struct MapPlan {
  MapFigure figure;
  std::vector<double> levels;     // the shade edges, increasing; shade k is [k, k+1)
  std::vector<Rgb> shades;        // levels.size() - 1 colours, light to dark
  MapBox box{};
  double x_low = 0, x_high = 1, y_low = 0, y_high = 1;  // the grid's extent
};

// The colour of shade k of n: a sequential scale from pale yellow to dark
// blue, so a higher level is darker in grey as well.
Rgb shade_colour(int k, int n);

// Works out the map; false with `error` when the grid or its values cannot
// make one (a grid of fewer than 2 values or not increasing, a value count
// that does not match, a value not finite).
bool plan_map(const MapFigure& figure, MapPlan& plan, std::string& error);

// The line under a map whose vertical scale is exaggerated ("VERTICAL
// SCALE EXAGGERATED 6.2 TIMES"), or "" for one to scale.
std::string scale_note(const MapBox& box);

// Every text the page draws but the contour labels (which the plotting
// library writes itself, from level_text's digits).
std::vector<std::string> map_texts(const MapPlan& plan);

}  // namespace plot

#endif  // PLOT_MAP_FIGURE_H_
