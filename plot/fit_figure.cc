/*
 * Draws the page of a fit: curves with bands and observed points above, residuals below when asked
 * for, a legend at the right, title and caption lines around them. draw_fit_page fills the colour
 * map and hands draw_page a callback that builds a Painter, which gets its axis ranges from
 * fit_ranges and issues the PLplot calls. PLplot keeps the current window, colour, width and
 * character size between calls, so the order of the drawing steps matters.
 */
#include "plot/fit_figure.h"

#include <plplot.h>

#include <algorithm>
#include <cmath>

#include "plot/figure_axis.h"
#include "plot/style.h"
#include "plot/texts.h"

namespace plot {
namespace {

// Colour map 0: paper, ink, grid, then one colour per series.
constexpr int kInkColour = 1;
constexpr int kGridColour = 2;
// Must agree with the order in which draw_fit_page fills the map. With two series, entries 3 and 4
// are the curves and 5 and 6 their bands.
constexpr int kFirstSeriesColour = 3;

// Edges as fractions of the page, 0 to 1 from the left and from the bottom.
struct Box {
  double x0, x1, y0, y1;
};
constexpr Box kValueBox = {0.12, 0.70, 0.42, 0.86};
constexpr Box kResidualBox = {0.12, 0.70, 0.18, 0.36};
// Without residuals the upper panel takes the lower one's place as well.
constexpr Box kTallValueBox = {0.12, 0.70, 0.22, 0.86};
constexpr double kLegendLeft = 0.725;
constexpr double kLegendRight = 0.985;
// Title lines step down from here: the fifth sits at 0.881, still above the panel's top edge at
// 0.86; a sixth would lie on that edge.
constexpr double kTitleTop = 0.965;
constexpr double kTitleStep = 0.021;
constexpr double kCaptionTop = 0.11;
constexpr double kCaptionStep = 0.02;
constexpr double kObservationScale = 1.1;
constexpr const char* kObservationGlyph = "\u25CB";

// PLplot's logarithmic axes take the exponent, so windows and points both go through here; v must
// be above 0 when log_axis is set.
double axis(double v, bool log_axis) { return log_axis ? std::log10(v) : v; }

std::vector<PLFLT> along(const std::vector<double>& v, bool log_axis) {
  std::vector<PLFLT> out;
  out.reserve(v.size());
  for (double p : v) out.push_back(axis(p, log_axis));
  return out;
}

// Keeps references to the page and the style, so both must outlive it; the ranges are worked out
// once, and both panels share the same horizontal one.
class Painter {
 public:
  Painter(const FitPage& page, const PageStyle& style)
      : page_(page), style_(style), ranges_(fit_ranges(page)) {}

  const Box& value_box() const { return page_.residuals ? kValueBox : kTallValueBox; }

  void draw() {
    pladv(0);
    page_coordinates();
    plcol0(kInkColour);
    for (std::size_t k = 0; k < page_.title.size(); ++k) {
      text_at(0.5, kTitleTop - kTitleStep * static_cast<double>(k), 0.5,
              k == 0 ? 1.25 : 1.0, page_.title[k]);
    }
    // Sets the window that the bands, curves and points below are drawn in; nothing before those
    // points may change it.
    frame(value_box(), ranges_.value_low, ranges_.value_high,
          page_.residuals ? "" : page_.axis_label, page_.value_label);
    bands();
    for (std::size_t k = 0; k < page_.series.size(); ++k) {
      const FitSeries& s = page_.series[k];
      // A line needs two points; a series without a curve still shows its observations.
      if (!s.has_curve || s.curve_x.size() < 2) continue;
      plcol0(colour(k));
      plwidth(style_.line_width);
      const std::vector<PLFLT> x = along(s.curve_x, page_.log_axis);
      std::vector<PLFLT> y(s.curve_y.begin(), s.curve_y.end());
      plline(static_cast<PLINT>(x.size()), x.data(), y.data());
    }
    // A second pass over the series, so that no curve covers the marks of an earlier one.
    for (std::size_t k = 0; k < page_.series.size(); ++k) {
      points(page_.series[k].observed_x, page_.series[k].observed_y, colour(k));
    }
    if (page_.residuals) {
      frame(kResidualBox, ranges_.residual_low, ranges_.residual_high, page_.axis_label,
            page_.residual_label);
      plcol0(kInkColour);
      plwidth(style_.line_width * 0.6);
      // The zero line; the residual range is symmetric, so it runs through the middle of the
      // panel.
      PLFLT zx[2] = {axis(ranges_.low, page_.log_axis), axis(ranges_.high, page_.log_axis)};
      PLFLT zy[2] = {0.0, 0.0};
      plline(2, zx, zy);
      for (std::size_t k = 0; k < page_.series.size(); ++k) {
        points(page_.series[k].observed_x, page_.series[k].residual, colour(k));
      }
    }
    legend();
    // legend() returns early when there are no series, leaving a panel's window in force, so page
    // coordinates are set again for the caption.
    page_coordinates();
    plcol0(kInkColour);
    for (std::size_t k = 0; k < page_.caption.size(); ++k) {
      text_at(0.5, kCaptionTop - kCaptionStep * static_cast<double>(k), 0.5, 1.0,
              page_.caption[k]);
    }
  }

 private:
  // Under the curves: each confidence band a translucent fill of its
  // curve's colour (its own entry of the map, after the series'), each
  // prediction band two dashed lines.
  void bands() {
    const std::size_t n = page_.series.size();
    for (std::size_t k = 0; k < n; ++k) {
      const FitSeries& s = page_.series[k];
      if (!s.has_curve || s.conf_low.size() != s.curve_x.size() || s.curve_x.size() < 2) {
        continue;
      }
      const std::vector<PLFLT> x = along(s.curve_x, page_.log_axis);
      // The outline runs along the upper edge and back along the lower one: x of 0, 1, 2 becomes
      // 0, 1, 2, 2, 1, 0.
      std::vector<PLFLT> px(x.begin(), x.end()), py(s.conf_high.begin(), s.conf_high.end());
      px.insert(px.end(), x.rbegin(), x.rend());
      py.insert(py.end(), s.conf_low.rbegin(), s.conf_low.rend());
      PLINT r = 0, g = 0, b = 0;
      plgcol0(colour(k), &r, &g, &b);
      const int band_colour = kFirstSeriesColour + static_cast<int>(n + k);
      // The translucent colour goes to an entry of its own, because changing the curve's entry
      // would make its line and marks translucent too.
      plscol0a(band_colour, r, g, b, 0.25);
      plcol0(band_colour);
      plfill(static_cast<PLINT>(px.size()), px.data(), py.data());
      plcol0(colour(k));
      plwidth(style_.line_width * 0.7);
      pllsty(3);
      for (const std::vector<double>* edge : {&s.pred_low, &s.pred_high}) {
        if (edge->size() != x.size()) continue;
        std::vector<PLFLT> y(edge->begin(), edge->end());
        plline(static_cast<PLINT>(x.size()), x.data(), y.data());
      }
      // Back to solid lines, or the curves and frames drawn later would be dashed.
      pllsty(1);
    }
  }

  // Series without a curve are drawn in ink, though their entry in the map stays reserved.
  int colour(std::size_t k) const {
    return page_.series[k].has_curve ? kFirstSeriesColour + static_cast<int>(k) : kInkColour;
  }

  void page_coordinates() {
    plvpor(0, 1, 0, 1);
    plwind(0, 1, 0, 1);
  }

  void text_at(double x, double y, double just, double scale, const std::string& text) {
    plschr(style_.char_height, scale);
    plptex(x, y, 1, 0, just, library_text(text).c_str());
  }

  // Leaves its window current, which is how later calls draw in data units. The grid goes first so
  // that the ink frame and ticks lie over it.
  void frame(const Box& b, double low, double high, const std::string& x_label,
             const std::string& y_label) {
    plvpor(b.x0, b.x1, b.y0, b.y1);
    plwind(axis(ranges_.low, page_.log_axis), axis(ranges_.high, page_.log_axis), low, high);
    plschr(style_.char_height, 1.0);
    plcol0(kGridColour);
    plwidth(style_.line_width * 0.4);
    plbox(page_.log_axis ? "gl" : "g", 0, 0, "g", 0, 0);
    plcol0(kInkColour);
    plwidth(style_.line_width * 0.6);
    plbox(page_.log_axis ? "bcnstl" : "bcnst", 0, 0, "bcnstv", 0, 0);
    pllab(library_text(x_label).c_str(), library_text(y_label).c_str(), "");
  }

  // The count comes from x, so y must hold at least as many values.
  void points(const std::vector<double>& x, const std::vector<double>& y, int c) {
    if (x.empty()) return;
    plcol0(c);
    plschr(style_.char_height, kObservationScale);
    const std::vector<PLFLT> px = along(x, page_.log_axis);
    std::vector<PLFLT> py(y.begin(), y.end());
    plstring(static_cast<PLINT>(px.size()), px.data(), py.data(), kObservationGlyph);
  }

  void legend() {
    const int n = static_cast<int>(page_.series.size());
    if (n == 0) return;
    page_coordinates();
    constexpr double kPad = 0.01;
    // Rows shrink once the legend would outgrow the upper panel. With the 0.44 high box, 16 rows
    // keep the full 0.026; 17 get 0.42 / 17, about 0.0247.
    const double row = std::min(0.026, (value_box().y1 - value_box().y0 - 2 * kPad) / n);
    const double top = value_box().y1;
    const double bottom = top - 2 * kPad - row * n;
    plcol0(kInkColour);
    plwidth(style_.line_width * 0.5);
    PLFLT bx[5] = {kLegendLeft, kLegendRight, kLegendRight, kLegendLeft, kLegendLeft};
    PLFLT by[5] = {top, top, bottom, bottom, top};
    plline(5, bx, by);
    const double sample0 = kLegendLeft + 0.012;
    const double sample1 = sample0 + 0.06;
    for (int k = 0; k < n; ++k) {
      const FitSeries& s = page_.series[static_cast<std::size_t>(k)];
      const double y = top - kPad - row * (k + 0.5);
      plcol0(colour(static_cast<std::size_t>(k)));
      if (s.has_curve) {
        plwidth(style_.line_width);
        PLFLT lx[2] = {sample0, sample1};
        PLFLT ly[2] = {y, y};
        plline(2, lx, ly);
      }
      PLFLT mx[1] = {(sample0 + sample1) / 2};
      PLFLT my[1] = {y};
      plschr(style_.char_height, kObservationScale);
      plstring(1, mx, my, kObservationGlyph);
      plcol0(kInkColour);
      text_at(sample1 + 0.012, y, 0, 0.95, s.legend);
    }
  }

  const FitPage& page_;
  const PageStyle& style_;
  const FitRanges ranges_;
};

// Opens an empty range around its value before adding margins: 3 to 3 with a minimum span of 1
// becomes 2.5 to 3.5.
void padded(double& low, double& high, double minimum_span) {
  if (!(high > low)) {
    low -= minimum_span / 2;
    high += minimum_span / 2;
  }
  const AxisRange r = padded_range(low, high, 1.0 / 20, minimum_span / 2);
  low = r.low;
  high = r.high;
}

}  // namespace

FitRanges fit_ranges(const FitPage& page) {
  bool any = false;
  // The value range starts at 0 to 0, so the vertical axis takes in zero whatever the data.
  double low = 0, high = 1, v_low = 0, v_high = 0, r_extent = 0;
  const auto horizontal = [&](double x) {
    // Zero and negative x have no logarithm and must not reach log10 below.
    if (page.log_axis && !(x > 0)) return;
    low = any ? std::min(low, x) : x;
    high = any ? std::max(high, x) : x;
    any = true;
  };
  for (const FitSeries& s : page.series) {
    for (double x : s.curve_x) horizontal(x);
    for (double x : s.observed_x) horizontal(x);
    for (double y : s.curve_y) {
      v_low = std::min(v_low, y);
      v_high = std::max(v_high, y);
    }
    for (const std::vector<double>* edge : {&s.pred_low, &s.pred_high, &s.conf_low,
                                            &s.conf_high}) {
      for (double y : *edge) {
        v_low = std::min(v_low, y);
        v_high = std::max(v_high, y);
      }
    }
    for (double y : s.observed_y) {
      v_low = std::min(v_low, y);
      v_high = std::max(v_high, y);
    }
    for (double r : s.residual) r_extent = std::max(r_extent, std::fabs(r));
  }
  FitRanges r{};
  // With no usable x, the axis falls back to 0 to 1, or to the one decade from 1 to 10.
  if (!any) {
    low = page.log_axis ? 1 : 0;
    high = page.log_axis ? 10 : 1;
  }
  if (page.log_axis) {
    // Margins are added in decades: 1 to 100 is padded as 0 to 2, then raised back to data units.
    double a = std::log10(low), b = std::log10(high);
    padded(a, b, 1.0);
    r.low = std::pow(10.0, a);
    r.high = std::pow(10.0, b);
  } else {
    padded(low, high, 1.0);
    r.low = low;
    r.high = high;
  }
  padded(v_low, v_high, 1.0);
  r.value_low = v_low;
  r.value_high = v_high;
  // Without residuals, or with all of them zero, the panel spans about -1.1 to 1.1. Otherwise the
  // factor 1.1 keeps the largest one off the frame.
  if (!(r_extent > 0)) r_extent = 1.0;
  // Residuals of an exact fit may be a few units in the last place.
  const AxisRange residuals = padded_range(-1.1 * r_extent, 1.1 * r_extent, 0, 0);
  r.residual_low = residuals.low;
  r.residual_high = residuals.high;
  return r;
}

DrawOutcome draw_fit_page(const FitPage& page, Format format, int fd) {
  std::vector<Rgb> colours = {kPaper, kInk, kGrid};
  const int n = static_cast<int>(page.series.size());
  for (int k = 0; k < n; ++k) colours.push_back(curve_colour(Panel::kBreakthrough, k, n));
  // The bands' fills: the same colours, made translucent when drawn.
  for (int k = 0; k < n; ++k) colours.push_back(curve_colour(Panel::kBreakthrough, k, n));
  return draw_page(format, fd, colours,
                   [&page](const PageStyle& style) { Painter(page, style).draw(); });
}

}  // namespace plot
