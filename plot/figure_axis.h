// The range of a figure's axis: the data's extent with a margin, never
// narrower than the plotting library can divide into ticks (on a range of a
// few units in the last place its tick search never ends) and never beyond
// the doubles.
#ifndef PLOT_FIGURE_AXIS_H_
#define PLOT_FIGURE_AXIS_H_

namespace plot {

// The narrowest axis, as a fraction of the larger magnitude of its ends
// (of 1 for ends within 1 of zero, as decades on a logarithmic axis are).
constexpr double kMinAxisSpan = 1e-9;

struct AxisRange {
  double low, high;
};

// [low, high] (low <= high, both finite) with `fraction` of its width added
// on each side, a range narrower than kMinAxisSpan first opened about its
// middle to that width; a range of one value becomes that value +-
// `single_half`. The ends are kept within +-max_drawn().
AxisRange padded_range(double low, double high, double fraction, double single_half);

// The largest magnitude of an end: a width between two ends stays finite.
double max_drawn();

}  // namespace plot

#endif  // PLOT_FIGURE_AXIS_H_
