#include "plot/style.h"

namespace plot {
namespace {

struct Stop {
  double at;
  Rgb colour;
};

// Perceptually uniform scales, sampled at tenths; the light ends are left
// out so every curve stands out against white paper.
constexpr Stop kProfileScale[] = {
    {0.0, {68, 1, 84}},    {0.1, {72, 36, 117}},  {0.2, {65, 68, 135}},
    {0.3, {53, 95, 141}},  {0.4, {42, 120, 142}}, {0.5, {33, 145, 140}},
    {0.6, {34, 168, 132}}, {0.7, {68, 191, 112}}, {0.8, {122, 209, 81}},
};
constexpr Stop kBreakthroughScale[] = {
    {0.0, {13, 8, 135}},   {0.1, {65, 4, 157}},   {0.2, {106, 0, 168}},
    {0.3, {143, 13, 164}}, {0.4, {177, 42, 144}}, {0.5, {204, 71, 120}},
    {0.6, {225, 100, 98}}, {0.7, {242, 132, 75}}, {0.8, {252, 166, 54}},
};

template <int N>
Rgb sample(const Stop (&scale)[N], double t) {
  if (t <= scale[0].at) return scale[0].colour;
  for (int s = 1; s < N; ++s) {
    if (t <= scale[s].at) {
      const double f = (t - scale[s - 1].at) / (scale[s].at - scale[s - 1].at);
      const Rgb& a = scale[s - 1].colour;
      const Rgb& b = scale[s].colour;
      auto mix = [f](int u, int v) { return static_cast<int>(u + (v - u) * f + 0.5); };
      return {mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b)};
    }
  }
  return scale[N - 1].colour;
}

// Short enough that a legend sample (about 16 mm, its marker in the middle)
// shows each pattern's gaps on both sides of the marker.
constexpr Dash kDashes[kDashPatterns] = {
    {0, {0, 0}, {0, 0}},              // solid
    {1, {4000, 0}, {2000, 0}},        // dashes
    {1, {800, 0}, {1400, 0}},         // dots
    {2, {4000, 900}, {1400, 1400}},   // dash and dot
    {2, {7000, 2500}, {1500, 1500}},  // long and short dashes
};

// Solid shapes only: open ones vanish at marker size on a print.
constexpr const char* kMarkerGlyphs[kMarkers] = {
    "\u25CF", "\u25A0", "\u25B2", "\u25C6", "\u25BC", "\u2605", "\u2716",
};

}  // namespace

Rgb curve_colour(Panel panel, int k, int n) {
  const double top = 0.8;
  const double t = n <= 1 ? 0.0 : top * k / (n - 1);
  return panel == Panel::kProfiles ? sample(kProfileScale, t) : sample(kBreakthroughScale, t);
}

Dash curve_dash(int k) { return kDashes[k % kDashPatterns]; }

const char* curve_marker(int k) { return kMarkerGlyphs[k % kMarkers]; }

}  // namespace plot
