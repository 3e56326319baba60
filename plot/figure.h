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

// Whether the plotting library has the device that draws `format` (not
// kCsv). When it has not, `error` names the device and the Debian package
// that brings it. The library's device list is read without starting a
// page, so nothing is written and nothing is asked on the terminal.
bool device_available(Format format, std::string& error);

struct DrawOutcome {
  enum class Kind { kDrawn, kWriteFailed, kLibraryFailed };
  Kind kind = Kind::kDrawn;
  int write_error = 0;  // errno of the first failed write, for kWriteFailed
  std::string library_error;  // for kLibraryFailed
};

// Draws the page in `format` (not kCsv) into the open file `fd`, which stays
// open. Every byte the library writes goes through a checked write(2), so a
// file that cannot be written completely is known. Standard input is closed
// to the library, and standard output and error are kept silent while it
// works; when the library ends the process, the pending output is discarded
// and a one-line error is shown first.
DrawOutcome draw_figure(const DeckRun& run, Format format, int fd);

}  // namespace plot

#endif  // PLOT_FIGURE_H_
