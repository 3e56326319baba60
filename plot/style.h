// How each curve of a figure looks. Colours run along a sequential scale
// whose lightness changes steadily, so neighbouring curves also differ in
// grey; each curve also has its own pairing of dash pattern and marker, so
// that no two curves of a panel look alike on a grey-scale print.
#ifndef PLOT_STYLE_H_
#define PLOT_STYLE_H_

namespace plot {

struct Rgb {
  int r;
  int g;
  int b;
  bool operator==(const Rgb&) const = default;
};

enum class Panel { kProfiles, kBreakthrough };

// Dash patterns and markers; curve k takes pattern k mod 5 and marker k mod 7,
// so the pairs repeat only after 35 curves (a panel has at most 20).
constexpr int kDashPatterns = 5;
constexpr int kMarkers = 7;

// Colour of curve k of n in a panel: profiles along a blue-green-yellow
// scale, breakthrough curves along a purple-orange one, so the two panels
// never share a curve colour.
Rgb curve_colour(Panel panel, int k, int n);

// Dash pattern of curve k: marks and spaces in micrometres (PLplot's plstyl
// units); `count` 0 is a solid line.
struct Dash {
  int count;
  int marks[2];
  int spaces[2];
};
Dash curve_dash(int k);

// Marker glyph of curve k (UTF-8).
const char* curve_marker(int k);

// Text, axes and frames; grid lines.
constexpr Rgb kInk = {0, 0, 0};
constexpr Rgb kGrid = {200, 200, 200};
constexpr Rgb kPaper = {255, 255, 255};

}  // namespace plot

#endif  // PLOT_STYLE_H_
