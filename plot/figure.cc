#include "plot/figure.h"

#include <fcntl.h>
#include <plplot.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include "plot/style.h"
#include "plot/texts.h"
#include "records/float_check.h"

namespace plot {
namespace {

// Colour map 0: paper, ink, grid, then the curve colours of each panel.
constexpr int kPaperColour = 0;
constexpr int kInkColour = 1;
constexpr int kGridColour = 2;
constexpr int kFirstProfileColour = 3;
constexpr int kFirstBreakthroughColour = kFirstProfileColour + static_cast<int>(kMaxProfileCurves);
constexpr int kColours = kFirstBreakthroughColour + static_cast<int>(kMaxBreakthroughCurves);

// Page layout in normalised page coordinates.
struct Box {
  double x0, x1, y0, y1;
};
constexpr Box kProfileBox = {0.11, 0.70, 0.52, 0.845};
constexpr Box kBreakthroughBox = {0.11, 0.70, 0.125, 0.425};
// A figure of one panel: the panel a little taller, the caption under it.
constexpr Box kSingleBox = {0.11, 0.70, 0.37, 0.845};
constexpr double kSingleCaptionTop = 0.285;
constexpr double kLegendLeft = 0.725;
constexpr double kLegendRight = 0.985;
constexpr double kTitleTop = 0.972;
constexpr double kTitleStep = 0.021;
constexpr double kCaptionTop = 0.058;
constexpr double kCaptionStep = 0.02;

// Character height in millimetres for the vector pages; the cairo image
// device sizes text by pixels as if they were points, so its height is
// scaled by its resolution to keep the same look.
constexpr double kCharHeight = 2.8;
double g_char_height = kCharHeight;
constexpr double kTitleScale = 1.25;
constexpr double kTextScale = 1.0;
constexpr double kLegendScale = 0.95;
constexpr double kMarkerScale = 1.1;
constexpr double kObservationScale = 1.5;

// Observations: an open ring in the curve's colour, apart from the case's
// solid markers.
constexpr const char* kObservationGlyph = "\u25CB";

// The library's messages go nowhere while it works, and it reads nothing:
// without a device it would ask for one on standard input. These keep the
// real streams for the command's own error line.
int g_saved_in = -1;
int g_saved_out = -1;
int g_saved_err = -1;
std::string g_abort_message;
// While the device list is read, the line a library exit shows instead of
// the library's own message (it has found no drivers at all).
std::string g_missing_device;
std::string g_exit_prefix;
int g_exit_status = 1;
void (*g_discard)() = discard_pending_output;

void silence_streams() {
  std::fflush(stdout);
  std::fflush(stderr);
  g_saved_in = dup(0);
  g_saved_out = dup(1);
  g_saved_err = dup(2);
  const int empty = open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (empty >= 0) {
    dup2(empty, 0);
    close(empty);
  } else {
    close(0);
  }
  const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null >= 0) {
    dup2(null, 1);
    dup2(null, 2);
    close(null);
  }
}

void restore_streams() {
  std::fflush(stdout);
  std::fflush(stderr);
  if (g_saved_in >= 0) {
    dup2(g_saved_in, 0);
    close(g_saved_in);
    g_saved_in = -1;
  }
  if (g_saved_out >= 0) {
    dup2(g_saved_out, 1);
    close(g_saved_out);
    g_saved_out = -1;
  }
  if (g_saved_err >= 0) {
    dup2(g_saved_err, 2);
    close(g_saved_err);
    g_saved_err = -1;
  }
}

int on_library_exit(const char* message) {
  restore_streams();
  if (g_discard) g_discard();
  if (!g_missing_device.empty()) {
    std::fprintf(stderr, "%s%s\n", g_exit_prefix.c_str(), g_missing_device.c_str());
  } else {
    std::fprintf(stderr, "%sthe plotting library failed: %s\n", g_exit_prefix.c_str(),
                 message && *message ? message : "no message");
  }
  _exit(g_exit_status);
}

struct Device {
  const char* name;
  const char* extension;
  const char* package;  // the Debian package that brings it
};

Device device_of(Format format) {
  switch (format) {
    case Format::kPng:
      return {"pngcairo", ".png", "plplot-driver-cairo"};
    case Format::kPdf:
      return {"pdfcairo", ".pdf", "plplot-driver-cairo"};
    case Format::kSvg:
      break;
  }
  return {"svg", ".svg", "libplplot17"};
}

// The library writes the page through a stream of ours: each byte goes to
// the output's descriptor with write(2), and the first failure is kept
// (the library itself does not look at the results of its writes).
struct PageSink {
  int fd = -1;
  int error = 0;
  bool closed = false;
};
PageSink g_sink;

ssize_t sink_write(void* cookie, const char* data, size_t size) {
  PageSink& sink = *static_cast<PageSink*>(cookie);
  if (sink.error != 0) {
    errno = sink.error;
    return -1;
  }
  size_t done = 0;
  while (done < size) {
    const ssize_t n = write(sink.fd, data + done, size - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      sink.error = errno;
      return -1;
    }
    done += static_cast<size_t>(n);
  }
  return static_cast<ssize_t>(size);
}

int sink_close(void* cookie) {
  static_cast<PageSink*>(cookie)->closed = true;
  return 0;
}

void on_library_abort(const char* message) {
  if (g_abort_message.empty()) g_abort_message = message && *message ? message : "no message";
}

void page_coordinates() {
  plvpor(0, 1, 0, 1);
  plwind(0, 1, 0, 1);
}

void text_at(double x, double y, double just, double scale, const std::string& text) {
  plschr(g_char_height, scale);
  plptex(x, y, 1, 0, just, library_text(text).c_str());
}

void set_dash(int k) {
  const Dash d = curve_dash(k);
  if (d.count == 0) {
    plstyl(0, nullptr, nullptr);
  } else {
    PLINT marks[2] = {d.marks[0], d.marks[1]};
    PLINT spaces[2] = {d.spaces[0], d.spaces[1]};
    plstyl(d.count, marks, spaces);
  }
}

// Horizontal positions as the library's window holds them: decades on a
// logarithmic axis.
std::vector<PLFLT> along(const std::vector<double>& v, bool log_axis) {
  std::vector<PLFLT> out(v.begin(), v.end());
  if (log_axis) {
    for (PLFLT& p : out) p = std::log10(p);
  }
  return out;
}

void draw_curve(const PlanCurve& c, bool log_axis, int k, int colour, double width) {
  plcol0(colour);
  plwidth(width);
  set_dash(k);
  const std::vector<PLFLT> x = along(c.x, log_axis);
  std::vector<PLFLT> y(c.y.begin(), c.y.end());
  if (x.size() >= 2) plline(static_cast<PLINT>(x.size()), x.data(), y.data());
  plstyl(0, nullptr, nullptr);
  plschr(g_char_height, kMarkerScale);
  const std::vector<PLFLT> mx = along(c.marker_x, log_axis);
  std::vector<PLFLT> my(c.marker_y.begin(), c.marker_y.end());
  if (!mx.empty()) plstring(static_cast<PLINT>(mx.size()), mx.data(), my.data(), curve_marker(k));
}

void draw_observations(const PlanCurve& c, bool log_axis, int colour) {
  if (c.observed_x.empty()) return;
  plcol0(colour);
  plschr(g_char_height, kObservationScale);
  const std::vector<PLFLT> ox = along(c.observed_x, log_axis);
  std::vector<PLFLT> oy(c.observed_y.begin(), c.observed_y.end());
  plstring(static_cast<PLINT>(ox.size()), ox.data(), oy.data(), kObservationGlyph);
}

struct LegendEntry {
  std::string text;
  int colour;
  bool observation;  // the ring of the observations, without a line
};

// One column of entries at the right of a panel, its top at the panel's;
// rows shrink to fit the panel's height.
void draw_legend(const Box& panel, const std::vector<LegendEntry>& entries, double width) {
  const int n = static_cast<int>(entries.size());
  if (n <= 0) return;
  page_coordinates();
  constexpr double kPad = 0.01;
  double row = (panel.y1 - panel.y0 - 2 * kPad) / n;
  if (row > 0.026) row = 0.026;
  const double top = panel.y1;
  const double bottom = top - 2 * kPad - row * n;
  plcol0(kInkColour);
  plwidth(width * 0.5);
  PLFLT bx[5] = {kLegendLeft, kLegendRight, kLegendRight, kLegendLeft, kLegendLeft};
  PLFLT by[5] = {top, top, bottom, bottom, top};
  plline(5, bx, by);
  const double sample0 = kLegendLeft + 0.012;
  const double sample1 = sample0 + 0.075;
  for (int k = 0; k < n; ++k) {
    const double y = top - kPad - row * (k + 0.5);
    PLFLT mx[1] = {(sample0 + sample1) / 2};
    PLFLT my[1] = {y};
    plcol0(entries[k].colour);
    if (entries[k].observation) {
      plschr(g_char_height, kObservationScale);
      plstring(1, mx, my, kObservationGlyph);
    } else {
      plwidth(width);
      set_dash(k);
      PLFLT lx[2] = {sample0, sample1};
      PLFLT ly[2] = {y, y};
      plline(2, lx, ly);
      plstyl(0, nullptr, nullptr);
      plschr(g_char_height, kMarkerScale);
      plstring(1, mx, my, curve_marker(k));
    }
    plcol0(kInkColour);
    text_at(sample1 + 0.012, y, 0, kLegendScale, entries[k].text);
  }
}

void draw_axes(const Box& b, const PlanPanel& panel, double c_low, double c_high, double width) {
  plvpor(b.x0, b.x1, b.y0, b.y1);
  const bool log_axis = panel.log_axis;
  plwind(log_axis ? std::log10(panel.low) : panel.low,
         log_axis ? std::log10(panel.high) : panel.high, c_low, c_high);
  plschr(g_char_height, kTextScale);
  plcol0(kGridColour);
  plwidth(width * 0.4);
  plbox(log_axis ? "gl" : "g", 0, 0, "g", 0, 0);
  plcol0(kInkColour);
  plwidth(width * 0.6);
  plbox(log_axis ? "bcnstl" : "bcnst", 0, 0, "bcnstv", 0, 0);
  pllab(library_text(panel.axis_label).c_str(), library_text(concentration_axis_label()).c_str(),
        library_text(panel.title).c_str());
}

void note_in_panel(const Box& b, const std::string& text) {
  page_coordinates();
  plcol0(kInkColour);
  text_at((b.x0 + b.x1) / 2, (b.y0 + b.y1) / 2, 0.5, kTextScale, text);
}

void draw_panel(const Box& box, const PlanPanel& panel, int first_colour,
                const FigurePlan& plan, double width) {
  draw_axes(box, panel, plan.c_low, plan.c_high, width);
  std::vector<LegendEntry> legend;
  bool observed = false;
  for (size_t k = 0; k < panel.curves.size(); ++k) {
    const int colour = first_colour + static_cast<int>(k);
    draw_curve(panel.curves[k], panel.log_axis, static_cast<int>(k), colour, width);
    legend.push_back({panel.curves[k].legend, colour, false});
    observed = observed || !panel.curves[k].observed_x.empty();
  }
  // Observations over every curve, so none hides under a later line.
  for (size_t k = 0; k < panel.curves.size(); ++k) {
    draw_observations(panel.curves[k], panel.log_axis, first_colour + static_cast<int>(k));
  }
  if (observed) legend.push_back({"observed", kInkColour, true});
  if (!panel.note.empty()) note_in_panel(box, panel.note);
  draw_legend(box, legend, width);
}

void draw_plan_page(const FigurePlan& plan, double width) {
  pladv(0);
  page_coordinates();
  plcol0(kInkColour);
  std::vector<std::string> lines = plan.title;
  lines.push_back(plan.boundary);
  for (size_t k = 0; k < lines.size(); ++k) {
    const bool boundary = k + 1 == lines.size();
    text_at(0.5, kTitleTop - kTitleStep * static_cast<double>(k) - (boundary ? 0.004 : 0), 0.5,
            boundary ? kTextScale : kTitleScale, lines[k]);
  }
  const bool both = plan.profiles.shown && plan.breakthrough.shown;
  if (plan.profiles.shown) {
    draw_panel(both ? kProfileBox : kSingleBox, plan.profiles, kFirstProfileColour, plan, width);
  }
  if (plan.breakthrough.shown) {
    draw_panel(both ? kBreakthroughBox : kSingleBox, plan.breakthrough, kFirstBreakthroughColour,
               plan, width);
  }
  page_coordinates();
  plcol0(kInkColour);
  // Two panels: the caption's last line at the foot of the page; one panel:
  // the caption right under it.
  const size_t n = plan.caption.size();
  const double top = both ? kCaptionTop + kCaptionStep * (n > 2 ? static_cast<double>(n - 2) : 0.0)
                          : kSingleCaptionTop;
  for (size_t k = 0; k < n; ++k) {
    text_at(0.5, top - kCaptionStep * static_cast<double>(k), 0.5, kTextScale, plan.caption[k]);
  }
}

}  // namespace

void set_library_exit_report(const std::string& prefix, int status, void (*discard)()) {
  g_exit_prefix = prefix;
  g_exit_status = status;
  g_discard = discard;
}

bool device_available(Format format, std::string& error) {
  const Device device = device_of(format);
  const std::string missing = std::string("the plotting library has no ") + device.name +
                              " device for " + device.extension +
                              " output (install the Debian package " + device.package + ")";
  constexpr int kMaxDevices = 128;
  const char* menus[kMaxDevices] = {};
  const char* names[kMaxDevices] = {};
  const char** menu_list = menus;
  const char** name_list = names;
  int count = kMaxDevices;
  {
    records::MaskedFaults masked;
    silence_streams();
    g_missing_device = missing;
    plsexit(on_library_exit);
    plsabort(on_library_abort);
    plgDevs(&menu_list, &name_list, &count);
    g_missing_device.clear();
    g_abort_message.clear();
    restore_streams();
  }
  for (int k = 0; k < count && k < kMaxDevices; ++k) {
    if (names[k] && std::strcmp(names[k], device.name) == 0) return true;
  }
  error = missing;
  return false;
}

DrawOutcome draw_page(Format format, int fd, const std::vector<Rgb>& colours,
                      const std::function<void(const PageStyle&)>& draw) {
  DrawOutcome outcome;
  g_sink = PageSink{};
  g_sink.fd = fd;
  cookie_io_functions_t io = {};
  io.write = sink_write;
  io.close = sink_close;
  std::FILE* page = fopencookie(&g_sink, "w", io);
  if (!page) {
    outcome.kind = DrawOutcome::Kind::kWriteFailed;
    outcome.write_error = errno;
    return outcome;
  }
  // The library's own arithmetic (and that of its font and image code) may
  // raise flags that the calculator's traps would turn into reports.
  records::MaskedFaults masked;
  g_abort_message.clear();
  silence_streams();
  plsexit(on_library_exit);
  plsabort(on_library_abort);
  PageStyle style{1.0, kCharHeight};
  plsdev(device_of(format).name);
  switch (format) {
    case Format::kPng:
      plspage(kPngDpi, kPngDpi, kPngWidth, kPngHeight, 0, 0);
      style = {2.4, kCharHeight * kPngDpi / 72.0};
      break;
    case Format::kPdf:
      plspage(72, 72, kPageWidth, kPageHeight, 0, 0);
      style = {1.1, kCharHeight};
      break;
    case Format::kSvg:
      plspage(72, 72, kPageWidth, kPageHeight, 0, 0);
      style = {1.1, kCharHeight};
      break;
  }
  // The library closes the stream in plend; with a stream given, it never
  // asks for a file name.
  plsfile(page);
  // The colour map is set before plinit, so the first page's background is
  // already the paper colour.
  std::vector<PLINT> red, green, blue;
  for (const Rgb& c : colours) {
    red.push_back(c.r);
    green.push_back(c.g);
    blue.push_back(c.b);
  }
  plscmap0(red.data(), green.data(), blue.data(), static_cast<PLINT>(colours.size()));
  plinit();
  draw(style);
  plend();
  if (!g_sink.closed) std::fclose(page);
  restore_streams();
  if (!g_abort_message.empty()) {
    outcome.kind = DrawOutcome::Kind::kLibraryFailed;
    outcome.library_error = "the plotting library refused an operation: " + g_abort_message;
  } else if (g_sink.error != 0) {
    outcome.kind = DrawOutcome::Kind::kWriteFailed;
    outcome.write_error = g_sink.error;
  }
  return outcome;
}

DrawOutcome draw_figure(const FigurePlan& plan, Format format, int fd) {
  std::vector<Rgb> colours(kColours, kPaper);
  colours[kPaperColour] = kPaper;
  colours[kInkColour] = kInk;
  colours[kGridColour] = kGrid;
  const int profiles = static_cast<int>(plan.profiles.curves.size());
  for (int k = 0; k < profiles; ++k) {
    colours[kFirstProfileColour + k] = curve_colour(Panel::kProfiles, k, profiles);
  }
  const int curves = static_cast<int>(plan.breakthrough.curves.size());
  for (int k = 0; k < curves; ++k) {
    colours[kFirstBreakthroughColour + k] = curve_colour(Panel::kBreakthrough, k, curves);
  }
  return draw_page(format, fd, colours, [&plan](const PageStyle& style) {
    g_char_height = style.char_height;
    draw_plan_page(plan, style.line_width);
  });
}

}  // namespace plot
