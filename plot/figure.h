// The figure of a run on one page: the title from the deck's title lines
// and the boundary type; concentration profiles (relative concentration
// against x, one curve per time value); breakthrough curves (relative
// concentration against time at up to kMaxBreakthroughCurves x-coordinates
// spread over their range); a caption with C0, VX, DX, DK and XSCLP.
#ifndef PLOT_FIGURE_H_
#define PLOT_FIGURE_H_

#include <string>

#include "plot/deck_run.h"
#include "plot/output_file.h"

namespace plot {

// Exit status when the plotting library gives up.
constexpr int kPlotFailureStatus = 3;

// Page sizes: PNG in pixels at kPngDpi; SVG and PDF in points (A4).
constexpr int kPngWidth = 1240;
constexpr int kPngHeight = 1754;
constexpr int kPngDpi = 150;
constexpr int kPageWidth = 595;
constexpr int kPageHeight = 842;

// The texts of the figure, for the drawing and for checking it.
std::string profile_axis_label(const DeckRun& run);
std::string breakthrough_axis_label(const DeckRun& run);
std::string concentration_axis_label();
std::string time_legend_entry(const DeckRun& run, double t);
std::string x_legend_entry(const DeckRun& run, double x);
// The deck's non-blank title lines (at most four, trimmed), then the
// boundary line.
int title_lines(const DeckRun& run, std::string lines[5]);
// The parameter caption, two lines.
void caption_lines(const DeckRun& run, std::string lines[2]);

// Draws the page in `format` (not kCsv) into the file `path`. Returns false
// with `error` set when the library refuses an operation. Standard output
// and error are kept silent while the library works; when the library ends
// the process, the pending output is discarded and a one-line error is
// shown first.
bool draw_figure(const DeckRun& run, Format format, const char* path, std::string& error);

}  // namespace plot

#endif  // PLOT_FIGURE_H_
