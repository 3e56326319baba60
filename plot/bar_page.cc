/*
 * Draws a page of horizontal bars with PLplot. draw_bar_page sets up the colours and hands
 * draw_page a callback, in which a Painter takes the axis from bar_range and draws the page.
 * Painter works in two coordinate systems: fractions of the page for title, legend and caption,
 * and value by row for the bars. PLplot keeps viewport, window, colour and pen as shared state, so
 * the order of calls decides where and how an item appears: what is tied to the bars' window comes
 * before legend(), which replaces it.
 */
#include "plot/bar_page.h"

#include <plplot.h>

#include <algorithm>
#include <cmath>

#include "plot/figure_axis.h"
#include "plot/style.h"
#include "plot/texts.h"

namespace plot {
namespace {

// Positions in the colour list built by draw_bar_page, where 0 is the paper: series k is painted
// in colour 3 + k. The two orders must change together.
constexpr int kInkColour = 1;
constexpr int kGridColour = 2;
constexpr int kFirstSeriesColour = 3;

struct Box {
  double x0, x1, y0, y1;
};
// Room on the left for the categories' names.
constexpr Box kBarBox = {0.30, 0.72, 0.30, 0.86};
constexpr double kLegendLeft = 0.745;
constexpr double kLegendRight = 0.985;
constexpr double kTitleTop = 0.965;
constexpr double kTitleStep = 0.021;
constexpr double kCaptionTop = 0.20;
constexpr double kCaptionStep = 0.02;
// Of a row's height, the share its bars fill together.
constexpr double kRowFill = 0.8;

class Painter {
 public:
  Painter(const BarPage& page, const PageStyle& style)
      : page_(page), style_(style), range_(bar_range(page)) {}

  void draw() {
    pladv(0);
    page_coordinates();
    plcol0(kInkColour);
    for (std::size_t k = 0; k < page_.title.size(); ++k) {
      text_at(0.5, kTitleTop - kTitleStep * static_cast<double>(k), 0.5, k == 0 ? 1.25 : 1.0,
              page_.title[k]);
    }
    // At least one row, since a page without categories would otherwise give plwind a window of no
    // height.
    const double rows = static_cast<double>(std::max<std::size_t>(1, page_.categories.size()));
    plvpor(kBarBox.x0, kBarBox.x1, kBarBox.y0, kBarBox.y1);
    plwind(range_.low, range_.high, 0, rows);
    plschr(style_.char_height, 1.0);
    // The grid goes first so that the bars cover it.
    plcol0(kGridColour);
    plwidth(style_.line_width * 0.4);
    plbox("g", 0, 0, "", 0, 0);
    const std::size_t n = page_.series.size();
    const double bar = kRowFill / static_cast<double>(std::max<std::size_t>(1, n));
    for (std::size_t i = 0; i < page_.categories.size(); ++i) {
      // Row i from the top: its band is [rows - i - 1, rows - i].
      const double top = rows - static_cast<double>(i) - (1 - kRowFill) / 2;
      for (std::size_t k = 0; k < n; ++k) {
        const BarSeries& s = page_.series[k];
        // The height comes from k, so a skipped value leaves its slot empty and the other bars
        // stay in place.
        if (i >= s.value.size() || !std::isfinite(s.value[i])) continue;
        // With two series bar is 0.4, of which 0.9 is filled: in the top row of two, top is 1.9,
        // series 0 fills 1.54 to 1.9 and series 1 fills 1.14 to 1.5.
        const double y1 = top - bar * static_cast<double>(k);
        const double y0 = y1 - bar * 0.9;
        const double v = std::clamp(s.value[i], range_.low, range_.high);
        PLFLT px[4] = {0, v, v, 0};
        PLFLT py[4] = {y0, y0, y1, y1};
        plcol0(kFirstSeriesColour + static_cast<int>(k));
        plfill(4, px, py);
        // The bounds may be shorter than the values; one finite bound alone draws no interval.
        const double lo = i < s.low.size() ? s.low[i] : NAN;
        const double hi = i < s.high.size() ? s.high[i] : NAN;
        if (std::isfinite(lo) && std::isfinite(hi)) {
          plcol0(kInkColour);
          plwidth(style_.line_width * 0.7);
          const double mid = (y0 + y1) / 2, tick = (y1 - y0) * 0.3;
          PLFLT lx[2] = {std::clamp(lo, range_.low, range_.high),
                         std::clamp(hi, range_.low, range_.high)};
          PLFLT ly[2] = {mid, mid};
          plline(2, lx, ly);
          for (double e : {lx[0], lx[1]}) {
            PLFLT ex[2] = {e, e};
            PLFLT ey[2] = {mid - tick, mid + tick};
            plline(2, ex, ey);
          }
        }
      }
      plcol0(kInkColour);
      plschr(style_.char_height, 1.0);
      // plmtex takes its position as a fraction of the viewport's height: the middle of the upper
      // of two rows is 1.5 / 2 = 0.75. Justification 1.0 makes the names end beside the axis.
      plmtex("lv", 0.8, (top - kRowFill / 2) / rows, 1.0,
             library_text(page_.categories[i]).c_str());
    }
    plcol0(kInkColour);
    plwidth(style_.line_width * 0.6);
    // The zero line, where every bar starts.
    PLFLT zx[2] = {0, 0};
    PLFLT zy[2] = {0, rows};
    plline(2, zx, zy);
    plbox("bcnst", 0, 0, "bc", 0, 0);
    pllab(library_text(page_.value_label).c_str(), "", "");
    legend();
    // legend() returns before switching coordinates when there are no series, so the caption sets
    // them itself.
    page_coordinates();
    plcol0(kInkColour);
    for (std::size_t k = 0; k < page_.caption.size(); ++k) {
      text_at(0.5, kCaptionTop - kCaptionStep * static_cast<double>(k), 0.5, 1.0,
              page_.caption[k]);
    }
  }

 private:
  void page_coordinates() {
    plvpor(0, 1, 0, 1);
    plwind(0, 1, 0, 1);
  }

  void text_at(double x, double y, double just, double scale, const std::string& text) {
    plschr(style_.char_height, scale);
    plptex(x, y, 1, 0, just, library_text(text).c_str());
  }

  void legend() {
    const std::size_t n = page_.series.size();
    if (n == 0) return;
    page_coordinates();
    constexpr double kPad = 0.01, kRow = 0.026;
    const double top = kBarBox.y1;
    // The box grows downwards with the series: two of them put its bottom at 0.86 - 0.02 - 0.052 =
    // 0.788.
    const double bottom = top - 2 * kPad - kRow * static_cast<double>(n);
    plcol0(kInkColour);
    plwidth(style_.line_width * 0.5);
    PLFLT bx[5] = {kLegendLeft, kLegendRight, kLegendRight, kLegendLeft, kLegendLeft};
    PLFLT by[5] = {top, top, bottom, bottom, top};
    plline(5, bx, by);
    for (std::size_t k = 0; k < n; ++k) {
      const double y = top - kPad - kRow * (static_cast<double>(k) + 0.5);
      const double x0 = kLegendLeft + 0.012, x1 = x0 + 0.04;
      PLFLT px[4] = {x0, x1, x1, x0};
      PLFLT py[4] = {y - kRow * 0.3, y - kRow * 0.3, y + kRow * 0.3, y + kRow * 0.3};
      plcol0(kFirstSeriesColour + static_cast<int>(k));
      plfill(4, px, py);
      plcol0(kInkColour);
      text_at(x1 + 0.012, y, 0, 0.95, page_.series[k].legend);
    }
  }

  const BarPage& page_;
  const PageStyle& style_;
  BarRange range_;
};

}  // namespace

BarRange bar_range(const BarPage& page) {
  double low = 0, high = 0;
  for (const BarSeries& s : page.series) {
    for (const std::vector<double>* v : {&s.value, &s.low, &s.high}) {
      for (double x : *v) {
        if (!std::isfinite(x)) continue;
        low = std::min(low, x);
        high = std::max(high, x);
      }
    }
  }
  // Values all zero, or none finite, leave low = high = 0; the axis then runs from 0 to 1 before
  // padding, which keeps plwind's limits apart.
  if (!(high > low)) high = low + 1;
  const AxisRange r = padded_range(low, high, 1.0 / 20, 0);
  return {r.low, r.high};
}

DrawOutcome draw_bar_page(const BarPage& page, Format format, int fd) {
  std::vector<Rgb> colours = {kPaper, kInk, kGrid};
  const int n = static_cast<int>(page.series.size());
  for (int k = 0; k < n; ++k) colours.push_back(curve_colour(Panel::kProfiles, k, n));
  return draw_page(format, fd, colours,
                   [&page](const PageStyle& style) { Painter(page, style).draw(); });
}

}  // namespace plot
