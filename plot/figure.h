// The page of a figure plan: the title lines and the boundary type; the
// concentration profiles (relative concentration against x, one curve per
// time) and the breakthrough curves (relative concentration against time at
// some x-coordinates), each panel when the plan shows it; the caption.
#ifndef PLOT_FIGURE_H_
#define PLOT_FIGURE_H_

#include <functional>
#include <string>
#include <vector>

#include "plot/figure_plan.h"
#include "plot/output_file.h"
#include "plot/style.h"

namespace plot {

// How a failure that makes the plotting library end the process is told:
// the beginning of the one line on standard error ("program: error: ") and
// the exit status, after `discard` has removed the pending output. The
// command that draws chooses them; by default "", 1 and
// discard_pending_output.
void set_library_exit_report(const std::string& prefix, int status,
                             void (*discard)() = discard_pending_output);

// Page sizes: PNG in pixels at kPngDpi; SVG and PDF in points (A4).
constexpr int kPngWidth = 1240;
constexpr int kPngHeight = 1754;
constexpr int kPngDpi = 150;
constexpr int kPageWidth = 595;
constexpr int kPageHeight = 842;

// Whether the plotting library has the device that draws `format`. When
// it has not, `error` names the device and the Debian package that brings
// it. The library's device list is read without starting a
// page, so nothing is written and nothing is asked on the terminal.
bool device_available(Format format, std::string& error);

struct DrawOutcome {
  enum class Kind { kDrawn, kWriteFailed, kLibraryFailed };
  Kind kind = Kind::kDrawn;
  int write_error = 0;  // errno of the first failed write, for kWriteFailed
  std::string library_error;  // for kLibraryFailed
};

// Draws the page in `format` into the open file `fd`, which stays
// open. Every byte the library writes goes through a checked write(2), so a
// file that cannot be written completely is known. Standard input is closed
// to the library, and standard output and error are kept silent while it
// works; when the library ends the process, the pending output is discarded
// and a one-line error is shown first.
DrawOutcome draw_figure(const FigurePlan& plan, Format format, int fd);

// What a page drawn in a format looks like: line width and character height
// (millimetres, for plschr) scaled to the device.
struct PageStyle {
  double line_width;
  double char_height;
};

// Any page, on the same terms as draw_figure: the colour map `colours`
// (index 0 the paper), then `draw` with the library initialised, its page
// set up for `format` and writing into `fd`.
DrawOutcome draw_page(Format format, int fd, const std::vector<Rgb>& colours,
                      const std::function<void(const PageStyle&)>& draw);

}  // namespace plot

#endif  // PLOT_FIGURE_H_
