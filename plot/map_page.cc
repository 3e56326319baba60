/*
 * Paints a finished map plan through PLplot, inside a callback that draw_page runs with the page's
 * style. The painter switches between two coordinate systems: the whole page from 0 to 1 for
 * titles, colour bar and captions, and the map's own units for the field, source, receptors and
 * axes. PLplot keeps the current window, colour, pen width and character size as global state, so
 * each step sets what it needs, and later steps paint over earlier ones.
 */
#include "plot/map_page.h"

#include <plplot.h>

#include <algorithm>
#include <vector>

#include "plot/texts.h"

namespace plot {
namespace {

// Colour map 0: paper, ink, grid, the source's colour, then the shades.
constexpr int kInkColour = 1;
constexpr int kGridColour = 2;
constexpr int kSourceColour = 3;
// Shade k is entry 4 + k of colour map 0, after the four fixed colours. These indices must match
// the order of the list built in draw_map_page.
constexpr int kFirstShade = 4;
constexpr Rgb kSource = {204, 0, 0};

constexpr double kTitleTop = 0.965;
constexpr double kTitleStep = 0.021;
constexpr double kCaptionStep = 0.02;
constexpr double kBarGap = 0.035;
constexpr double kBarWidth = 0.03;
// Positions and sizes here are fractions of the page.
constexpr double kMinBarHeight = 0.3;
constexpr const char* kReceptorGlyph = "\u25CF";
constexpr const char* kSourceGlyph = "\u2605";

class Painter {
 public:
  Painter(const MapPlan& plan, const PageStyle& style) : plan_(plan), style_(style) {}

  void draw() {
    const MapFigure& f = plan_.figure;
    const MapBox& b = plan_.box;
    pladv(0);
    page_coordinates();
    plcol0(kInkColour);
    std::vector<std::string> lines = f.title;
    lines.push_back(f.subtitle);
    // The subtitle, pushed last, is the one line at scale 1.0. With one title line the two stand
    // at 0.965 and 0.944.
    for (std::size_t k = 0; k < lines.size(); ++k) {
      text_at(0.5, kTitleTop - kTitleStep * static_cast<double>(k), 0.5,
              k + 1 == lines.size() ? 1.0 : 1.25, lines[k]);
    }
    plvpor(b.x0, b.x1, b.y0, b.y1);
    // A depth runs down the page: the window's vertical ends swapped.
    plwind(plan_.x_low, plan_.x_high, f.y_downward ? plan_.y_high : plan_.y_low,
           f.y_downward ? plan_.y_low : plan_.y_high);
    // The shades are filled areas, so they come first; painted later they would cover the source,
    // the receptors and the ticks. The colour bar comes after the axes because it leaves the map's
    // window.
    field();
    outline_and_receptors();
    axes();
    colour_bar();
    page_coordinates();
    plcol0(kInkColour);
    double y = b.y0 - 0.065;
    if (const std::string note = scale_note(b); !note.empty()) {
      text_at((b.x0 + b.x1) / 2, y, 0.5, 0.9, note);
      // The note takes one and a half caption steps, 0.03 of the page; without it the caption
      // starts in its place.
      y -= kCaptionStep * 1.5;
    }
    for (const std::string& line : f.caption) {
      text_at(0.5, y, 0.5, 1.0, line);
      y -= kCaptionStep;
    }
  }

 private:
  void page_coordinates() {
    plvpor(0, 1, 0, 1);
    plwind(0, 1, 0, 1);
  }

  // `just` is 0 for text that starts at x and 0.5 for text centred on it; `scale` multiplies the
  // style's character height.
  void text_at(double x, double y, double just, double scale, const std::string& text) {
    plschr(style_.char_height, scale);
    plptex(x, y, 1, 0, just, library_text(text).c_str());
  }

  // The shades, then the level lines with their labels, on the grid as
  // given (its spacing need not be even).
  void field() {
    const MapFigure& f = plan_.figure;
    if (plan_.levels.size() < 2) return;
    const PLINT nx = static_cast<PLINT>(f.x.size()), ny = static_cast<PLINT>(f.y.size());
    std::vector<PLFLT> xg(f.x.begin(), f.x.end()), yg(f.y.begin(), f.y.end());
    std::vector<PLFLT> cells(f.values.size());
    std::vector<PLFLT*> rows(f.x.size());
    for (PLINT i = 0; i < nx; ++i) {
      rows[i] = cells.data() + static_cast<std::size_t>(i) * ny;
      // The figure stores x fastest, while PLplot wants a[x][y], so the grid is transposed: with 3
      // by 3 values, i = 1 and j = 2 copies values[7] to cells[5]. The row pointers point into
      // `cells`, which must not be resized after this.
      for (PLINT j = 0; j < ny; ++j) rows[i][j] = f.values[static_cast<std::size_t>(j) * nx + i];
    }
    // pltr1 looks up grid indices in these two axis arrays, which is how uneven spacing reaches
    // the page.
    PLcGrid grid{xg.data(), yg.data(), nullptr, nx, ny, 0};
    const PLFLT* const* a = rows.data();
    const std::size_t n = plan_.levels.size() - 1;
    for (std::size_t k = 0; k < n; ++k) {
      // The 0 before the colour selects colour map 0, and the zeros after it leave the band
      // without edge lines. Values below the lowest level stay unshaded.
      plshade(a, nx, ny, nullptr, plan_.x_low, plan_.x_high, plan_.y_low, plan_.y_high,
              plan_.levels[k], plan_.levels[k + 1], 0, kFirstShade + static_cast<int>(k), 0, 0,
              0, 0, 0, plfill, 0, pltr1, &grid);
    }
    // Every level but the top one (above every value) as a labelled line.
    std::vector<PLFLT> lines(plan_.levels.begin(), plan_.levels.end() - 1);
    plcol0(kInkColour);
    plwidth(style_.line_width * 0.5);
    plschr(style_.char_height, 1.0);
    pl_setcontlabelformat(3, 2);
    pl_setcontlabelparam(0.006, 0.45, 0.15, 1);
    plcont(a, nx, ny, 1, nx, 1, ny, lines.data(), static_cast<PLINT>(lines.size()), pltr1,
           &grid);
    // Contour labelling is a global setting of the library, so it is switched off again once the
    // lines are drawn.
    pl_setcontlabelparam(0.006, 0.45, 0.15, 0);
  }

  // Two or more points make a line and a single point a star; with no points, or unequal counts of
  // x and y, no source is drawn.
  void outline_and_receptors() {
    const MapFigure& f = plan_.figure;
    if (f.source_x.size() >= 2 && f.source_x.size() == f.source_y.size()) {
      plcol0(kSourceColour);
      plwidth(style_.line_width * 3);
      std::vector<PLFLT> x(f.source_x.begin(), f.source_x.end());
      std::vector<PLFLT> y(f.source_y.begin(), f.source_y.end());
      plline(static_cast<PLINT>(x.size()), x.data(), y.data());
    } else if (f.source_x.size() == 1 && f.source_y.size() == 1) {
      // A point source (or a well in plan): a mark where it stands.
      PLFLT x[1] = {f.source_x[0]}, y[1] = {f.source_y[0]};
      plcol0(kSourceColour);
      plschr(style_.char_height, 1.6);
      plstring(1, x, y, kSourceGlyph);
    }
    const double dx = (plan_.x_high - plan_.x_low) * 0.012;
    for (const MapMarker& m : f.receptors) {
      PLFLT x[1] = {m.x}, y[1] = {m.y};
      plcol0(kInkColour);
      plschr(style_.char_height, 1.0);
      plstring(1, x, y, kReceptorGlyph);
      plschr(style_.char_height, 0.9);
      plptex(m.x + dx, m.y, 1, 0, 0, library_text(m.label).c_str());
    }
  }

  void axes() {
    const MapFigure& f = plan_.figure;
    plcol0(kInkColour);
    plwidth(style_.line_width * 0.6);
    plschr(style_.char_height, 1.0);
    // The zeros let PLplot choose the tick spacing, and "v" keeps the y axis's numbers upright.
    plbox("bcnst", 0, 0, "bcnstv", 0, 0);
    pllab(library_text(f.x_label).c_str(), library_text(f.y_label).c_str(), "");
  }

  // One box per shade, from the lowest level up, each edge labelled.
  void colour_bar() {
    const MapFigure& f = plan_.figure;
    const MapBox& b = plan_.box;
    page_coordinates();
    const double x0 = b.x1 + kBarGap, x1 = x0 + kBarWidth;
    // A flat map still gets a readable bar: a box from 0.7 to 0.8 gives a bar from 0.5 to 0.8.
    const double top = b.y1, bottom = std::min(b.y0, b.y1 - kMinBarHeight);
    plcol0(kInkColour);
    text_at(x0, top + 0.012, 0, 0.95, f.value_label);
    // The test comes before the subtraction because the size is unsigned and an empty list would
    // wrap round.
    const std::size_t n = plan_.levels.size() < 2 ? 0 : plan_.levels.size() - 1;
    if (n == 0) {
      text_at(x0, (top + bottom) / 2, 0, 0.9, "0 everywhere");
      return;
    }
    // The boxes are equally high whatever the gap between their levels, so the small 1-2-5 levels
    // stay legible.
    const double step = (top - bottom) / static_cast<double>(n);
    for (std::size_t k = 0; k < n; ++k) {
      const double y0 = bottom + step * static_cast<double>(k), y1 = y0 + step;
      PLFLT bx[4] = {x0, x1, x1, x0};
      PLFLT by[4] = {y0, y0, y1, y1};
      plcol0(kFirstShade + static_cast<int>(k));
      plfill(4, bx, by);
    }
    plcol0(kInkColour);
    plwidth(style_.line_width * 0.5);
    PLFLT fx[5] = {x0, x1, x1, x0, x0};
    PLFLT fy[5] = {bottom, bottom, top, top, bottom};
    plline(5, fx, fy);
    // n boxes have n + 1 edges, so the loop includes n, the top level.
    for (std::size_t k = 0; k <= n; ++k) {
      const double y = bottom + step * static_cast<double>(k);
      PLFLT tx[2] = {x1, x1 + 0.008};
      PLFLT ty[2] = {y, y};
      plline(2, tx, ty);
      text_at(x1 + 0.012, y - 0.003, 0, 0.8, level_text(plan_.levels[k]));
    }
  }

  const MapPlan& plan_;
  const PageStyle& style_;
};

}  // namespace

DrawOutcome draw_map_page(const MapPlan& plan, Format format, int fd) {
  std::vector<Rgb> colours = {kPaper, kInk, kGrid, kSource};
  colours.insert(colours.end(), plan.shades.begin(), plan.shades.end());
  return draw_page(format, fd, colours,
                   [&plan](const PageStyle& style) { Painter(plan, style).draw(); });
}

}  // namespace plot
