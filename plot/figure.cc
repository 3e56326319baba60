#include "plot/figure.h"

#include <fcntl.h>
#include <plplot.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "plot/selection.h"
#include "plot/style.h"
#include "plot/texts.h"
#include "records/float_check.h"

namespace plot {
namespace {

using driver::kLabel;
using driver::kMaxT;
using driver::kMaxX;

// Colour map 0: paper, ink, grid, then the curve colours of each panel.
constexpr int kPaperColour = 0;
constexpr int kInkColour = 1;
constexpr int kGridColour = 2;
constexpr int kFirstProfileColour = 3;
constexpr int kFirstBreakthroughColour = kFirstProfileColour + kMaxT;
constexpr int kColours = kFirstBreakthroughColour + kMaxBreakthroughCurves;

// Page layout in normalised page coordinates.
struct Box {
  double x0, x1, y0, y1;
};
constexpr Box kProfileBox = {0.11, 0.70, 0.52, 0.845};
constexpr Box kBreakthroughBox = {0.11, 0.70, 0.125, 0.425};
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

// Points between markers along a curve.
constexpr int kMarkersPerCurve = 8;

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
  discard_pending_output();
  if (!g_missing_device.empty()) {
    std::fprintf(stderr, "soltran_plot: %s\n", g_missing_device.c_str());
  } else {
    std::fprintf(stderr, "soltran_plot: the plotting library failed: %s\n",
                 message && *message ? message : "no message");
  }
  _exit(kPlotFailureStatus);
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
    case Format::kCsv:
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

struct Range {
  double low;
  double high;
};

// A range that the library accepts: never empty, a little wider than the
// data so curves on the bounds stay clear of the frame.
Range padded(double low, double high, double fraction) {
  if (!(high > low)) {
    const double half = low == 0 ? 1.0 : (low < 0 ? -low : low) * 0.1;
    return {low - half, high + half};
  }
  const double pad = (high - low) * fraction;
  return {low - pad, high + pad};
}

Range value_range(const double* v, int n) {
  Range r = {0, 0};
  for (int k = 0; k < n; ++k) {
    if (k == 0 || v[k] < r.low) r.low = v[k];
    if (k == 0 || v[k] > r.high) r.high = v[k];
  }
  return r;
}

// Relative concentrations always show 0 and 1, and every computed value.
Range concentration_range(const DeckRun& run) {
  const driver::RunRecord& r = run.record;
  double low = 0, high = 1;
  for (int i = 0; i < r.NT; ++i) {
    for (int j = 0; j < r.NX; ++j) {
      const double c = run.relative[i][j];
      if (c < low) low = c;
      if (c > high) high = c;
    }
  }
  return padded(low, high, 0.04);
}

void page_coordinates() {
  plvpor(0, 1, 0, 1);
  plwind(0, 1, 0, 1);
}

void text_at(double x, double y, double just, double scale, const std::string& text) {
  plschr(g_char_height, scale);
  plptex(x, y, 1, 0, just, plot_safe(text).c_str());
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

struct Curve {
  PLFLT x[kMaxX];
  PLFLT y[kMaxX];
  int n;
};

void draw_curve(const Curve& c, int k, int colour, double width) {
  plcol0(colour);
  plwidth(width);
  set_dash(k);
  if (c.n >= 2) plline(c.n, c.x, c.y);
  plstyl(0, nullptr, nullptr);
  // Markers at a few points, staggered from curve to curve so that curves
  // which coincide (all at C/C0 = 1, say) still show each marker.
  PLFLT mx[kMaxX];
  PLFLT my[kMaxX];
  int m = 0;
  if (c.n <= kMarkersPerCurve + 2) {
    for (int p = 0; p < c.n; ++p) {
      mx[m] = c.x[p];
      my[m++] = c.y[p];
    }
  } else {
    const int step = c.n / kMarkersPerCurve;
    for (int p = (k * step / 3) % step; p < c.n; p += step) {
      mx[m] = c.x[p];
      my[m++] = c.y[p];
    }
  }
  plschr(g_char_height, kMarkerScale);
  if (m > 0) plstring(m, mx, my, curve_marker(k));
}

struct LegendEntry {
  std::string text;
  int colour;
};

// One column of entries at the right of a panel, its top at the panel's;
// rows shrink to fit the panel's height.
void draw_legend(const Box& panel, const LegendEntry* entries, int n, double width) {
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
    plcol0(entries[k].colour);
    plwidth(width);
    set_dash(k);
    PLFLT lx[2] = {sample0, sample1};
    PLFLT ly[2] = {y, y};
    plline(2, lx, ly);
    plstyl(0, nullptr, nullptr);
    PLFLT mx[1] = {(sample0 + sample1) / 2};
    PLFLT my[1] = {y};
    plschr(g_char_height, kMarkerScale);
    plstring(1, mx, my, curve_marker(k));
    plcol0(kInkColour);
    text_at(sample1 + 0.012, y, 0, kLegendScale, entries[k].text);
  }
}

void draw_axes(const Box& b, const Range& x, const Range& y, const std::string& x_label,
               const std::string& y_label, const std::string& title, double width) {
  plvpor(b.x0, b.x1, b.y0, b.y1);
  plwind(x.low, x.high, y.low, y.high);
  plschr(g_char_height, kTextScale);
  plcol0(kGridColour);
  plwidth(width * 0.4);
  plbox("g", 0, 0, "g", 0, 0);
  plcol0(kInkColour);
  plwidth(width * 0.6);
  plbox("bcnst", 0, 0, "bcnstv", 0, 0);
  pllab(plot_safe(x_label).c_str(), plot_safe(y_label).c_str(), plot_safe(title).c_str());
}

void note_in_panel(const Box& b, const std::string& text) {
  page_coordinates();
  plcol0(kInkColour);
  text_at((b.x0 + b.x1) / 2, (b.y0 + b.y1) / 2, 0.5, kTextScale, text);
}

void draw_profiles(const DeckRun& run, const Range& c, double width) {
  const driver::RunRecord& r = run.record;
  const int nx = r.NX > 0 ? r.NX : 0;
  const int nt = r.NT > 0 ? r.NT : 0;
  const Range span = value_range(r.X, nx);
  const Range x = nx > 0 ? padded(span.low, span.high, 0.02) : Range{0, 1};
  draw_axes(kProfileBox, x, c, profile_axis_label(run), concentration_axis_label(),
            "Concentration profiles", width);
  int x_order[kMaxX];
  int t_order[kMaxT];
  order_by_value(r.X, nx, x_order);
  order_by_value(r.T, nt, t_order);
  LegendEntry legend[kMaxT];
  static Curve curve;
  for (int k = 0; k < nt; ++k) {
    const int i = t_order[k];
    curve.n = nx;
    for (int p = 0; p < nx; ++p) {
      curve.x[p] = r.X[x_order[p]];
      curve.y[p] = run.relative[i][x_order[p]];
    }
    draw_curve(curve, k, kFirstProfileColour + k, width);
    legend[k] = {time_legend_entry(run, r.T[i]), kFirstProfileColour + k};
  }
  if (nt == 0) {
    note_in_panel(kProfileBox, "NO TIME VALUES (NT = " + std::to_string(r.NT) + ")");
  } else if (nx == 0) {
    note_in_panel(kProfileBox, "NO X-COORDINATES (NX = " + std::to_string(r.NX) + ")");
  }
  if (nx > 0) draw_legend(kProfileBox, legend, nt, width);
}

void draw_breakthrough(const DeckRun& run, const Range& c, double width) {
  const driver::RunRecord& r = run.record;
  const int nx = r.NX > 0 ? r.NX : 0;
  const int nt = r.NT > 0 ? r.NT : 0;
  const Range span = value_range(r.T, nt);
  const Range t = nt > 0 ? padded(span.low, span.high, 0.02) : Range{0, 1};
  int chosen[kMaxBreakthroughCurves];
  const int curves = spread_selection(r.X, nx, kMaxBreakthroughCurves, chosen);
  std::string title = "Breakthrough curves";
  if (curves < nx) {
    title += " at " + std::to_string(curves) + " of " + std::to_string(nx) + " x-coordinates";
  }
  draw_axes(kBreakthroughBox, t, c, breakthrough_axis_label(run), concentration_axis_label(), title,
            width);
  int t_order[kMaxT];
  order_by_value(r.T, nt, t_order);
  LegendEntry legend[kMaxBreakthroughCurves];
  static Curve curve;
  if (nt > 0) {
    for (int k = 0; k < curves; ++k) {
      const int j = chosen[k];
      curve.n = nt;
      for (int p = 0; p < nt; ++p) {
        curve.x[p] = r.T[t_order[p]];
        curve.y[p] = run.relative[t_order[p]][j];
      }
      draw_curve(curve, k, kFirstBreakthroughColour + k, width);
      legend[k] = {x_legend_entry(run, r.X[j]), kFirstBreakthroughColour + k};
    }
    draw_legend(kBreakthroughBox, legend, curves, width);
  }
  if (nx == 0) {
    note_in_panel(kBreakthroughBox, "NO X-COORDINATES (NX = " + std::to_string(r.NX) + ")");
  } else if (nt == 0) {
    note_in_panel(kBreakthroughBox, "NO TIME VALUES (NT = " + std::to_string(r.NT) + ")");
  }
}

void draw_page(const DeckRun& run, double width) {
  pladv(0);
  page_coordinates();
  plcol0(kInkColour);
  std::string lines[5];
  const int count = title_lines(run, lines);
  for (int k = 0; k < count; ++k) {
    const bool boundary = k == count - 1;
    text_at(0.5, kTitleTop - kTitleStep * k - (boundary ? 0.004 : 0), 0.5,
            boundary ? kTextScale : kTitleScale, lines[k]);
  }
  const Range c = concentration_range(run);
  draw_profiles(run, c, width);
  draw_breakthrough(run, c, width);
  page_coordinates();
  plcol0(kInkColour);
  std::string caption[2];
  caption_lines(run, caption);
  for (int k = 0; k < 2; ++k) {
    text_at(0.5, kCaptionTop - kCaptionStep * k, 0.5, kTextScale, caption[k]);
  }
}

}  // namespace

std::string profile_axis_label(const DeckRun& run) {
  return with_unit("x-coordinate", run.record.XUNIT, kLabel);
}

std::string breakthrough_axis_label(const DeckRun& run) {
  return with_unit("Time", run.record.TUNIT, kLabel);
}

std::string concentration_axis_label() { return "Relative concentration C/C0"; }

std::string time_legend_entry(const DeckRun& run, double t) {
  const std::string unit = trimmed(run.record.TUNIT, kLabel);
  return "t = " + legend_number(t) + (unit.empty() ? "" : " " + unit);
}

std::string x_legend_entry(const DeckRun& run, double x) {
  const std::string unit = trimmed(run.record.XUNIT, kLabel);
  return "x = " + legend_number(x) + (unit.empty() ? "" : " " + unit);
}

int title_lines(const DeckRun& run, std::string lines[5]) {
  int count = 0;
  for (int k = 0; k < run.title_count && count < 4; ++k) {
    std::string line = trimmed(run.title[k], records::kTitleLength);
    if (!line.empty()) lines[count++] = line;
  }
  lines[count++] = boundary_text(run.record.IBC);
  return count;
}

void caption_lines(const DeckRun& run, std::string lines[2]) {
  const driver::RunRecord& r = run.record;
  auto item = [](const char* name, double v, const char* unit) {
    std::string s = std::string(name) + " = " + exponent_text(v, false);
    const std::string u = unit ? trimmed(unit, kLabel) : "";
    return u.empty() ? s : s + " " + u;
  };
  lines[0] = item("C0", r.C0, r.CUNIT) + "     " + item("VX", r.VX, r.VUNIT) + "     " +
             item("DX", r.DX, r.DUNIT);
  lines[1] = item("DK", r.DK, r.KUNIT) +
             "     Plot scaling factor XSCLP = " + exponent_text(r.XSCLP, true);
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

DrawOutcome draw_figure(const DeckRun& run, Format format, int fd) {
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
  double width = 1.0;
  plsdev(device_of(format).name);
  switch (format) {
    case Format::kPng:
      plspage(kPngDpi, kPngDpi, kPngWidth, kPngHeight, 0, 0);
      g_char_height = kCharHeight * kPngDpi / 72.0;
      width = 2.4;
      break;
    case Format::kPdf:
      plspage(72, 72, kPageWidth, kPageHeight, 0, 0);
      g_char_height = kCharHeight;
      width = 1.1;
      break;
    case Format::kSvg:
    case Format::kCsv:
      plspage(72, 72, kPageWidth, kPageHeight, 0, 0);
      g_char_height = kCharHeight;
      width = 1.1;
      break;
  }
  // The library closes the stream in plend; with a stream given, it never
  // asks for a file name.
  plsfile(page);
  // The colour map is set before plinit, so the first page's background is
  // already the paper colour.
  PLINT red[kColours] = {};
  PLINT green[kColours] = {};
  PLINT blue[kColours] = {};
  auto put = [&](int index, const Rgb& c) {
    red[index] = c.r;
    green[index] = c.g;
    blue[index] = c.b;
  };
  put(kPaperColour, kPaper);
  put(kInkColour, kInk);
  put(kGridColour, kGrid);
  const driver::RunRecord& r = run.record;
  const int nt = r.NT > 0 ? r.NT : 0;
  const int nx = r.NX > 0 ? r.NX : 0;
  for (int k = 0; k < nt; ++k) put(kFirstProfileColour + k, curve_colour(Panel::kProfiles, k, nt));
  const int curves = nx < kMaxBreakthroughCurves ? nx : kMaxBreakthroughCurves;
  for (int k = 0; k < curves; ++k) {
    put(kFirstBreakthroughColour + k, curve_colour(Panel::kBreakthrough, k, curves));
  }
  plscmap0(red, green, blue, kColours);
  plinit();
  draw_page(run, width);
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

}  // namespace plot
