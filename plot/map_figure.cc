#include "plot/map_figure.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "plot/figure.h"

namespace plot {
namespace {

// The room the map may take on the page, the colour bar at its right.
constexpr double kLeft = 0.13, kRight = 0.77, kBottom = 0.40, kTop = 0.86;
// A box of the same scale on both axes is kept when it is at least this
// fraction of the room in its shorter direction; a map flatter than that
// takes this much of the room's height (or width) and says how much its
// vertical scale is exaggerated.
constexpr double kMinFraction = 0.3;
constexpr double kFlatFraction = 0.5;

struct Stop {
  double at;
  Rgb colour;
};
// Pale yellow through green to dark blue; lightness falls all along.
constexpr Stop kShadeScale[] = {
    {0.0, {255, 255, 204}}, {0.25, {161, 218, 180}}, {0.5, {65, 182, 196}},
    {0.75, {34, 94, 168}},  {1.0, {12, 44, 132}},
};

// Ten to the e, from its decimal form so that 1e-05 is the double written so.
double decade(int e) {
  char text[16];
  std::snprintf(text, sizeof text, "1e%d", e);
  return std::strtod(text, nullptr);
}

bool increasing(const std::vector<double>& v) {
  for (std::size_t k = 0; k < v.size(); ++k) {
    if (!std::isfinite(v[k]) || (k > 0 && !(v[k] > v[k - 1]))) return false;
  }
  return true;
}

}  // namespace

std::vector<double> map_levels(double high, bool log_levels) {
  std::vector<double> levels;
  if (!(high > 0) || !std::isfinite(high)) return levels;
  constexpr double kSteps[] = {1, 2, 5};
  if (log_levels) {
    int top = static_cast<int>(std::floor(std::log10(high)));
    // The first 1-2-5 value at or above high, found from the decade below.
    int top_step = 0;
    for (;;) {
      const double v = kSteps[top_step] * decade(top);
      if (v >= high) break;
      if (++top_step == 3) {
        top_step = 0;
        ++top;
      }
    }
    for (int e = top - kLogDecades; e <= top; ++e) {
      for (int s = 0; s < 3; ++s) {
        if (e == top && s > top_step) break;
        // Products with a power of ten, rounded from their decimal text.
        char text[32];
        std::snprintf(text, sizeof text, "%.0fe%d", kSteps[s], e);
        levels.push_back(std::strtod(text, nullptr));
      }
    }
    return levels;
  }
  const double raw = high / kLinearLevels;
  const int e = static_cast<int>(std::floor(std::log10(raw)));
  double step = 0;
  for (double s : kSteps) {
    step = s * decade(e);
    if (step >= raw) break;
  }
  if (step < raw) step = decade(e + 1);
  for (int k = 1;; ++k) {
    // k * step from its decimal text, so 3 * 0.1 is the 0.3 a user reads.
    char text[32];
    std::snprintf(text, sizeof text, "%.12g", k * step);
    levels.push_back(std::strtod(text, nullptr));
    if (levels.back() >= high) break;
  }
  return levels;
}

std::string level_text(double level) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3g", level);
  return text;
}

Rgb shade_colour(int k, int n) {
  const double t = n > 1 ? static_cast<double>(k) / (n - 1) : 1.0;
  constexpr int kStops = sizeof kShadeScale / sizeof kShadeScale[0];
  for (int s = 1; s < kStops; ++s) {
    if (t <= kShadeScale[s].at) {
      const double f = (t - kShadeScale[s - 1].at) / (kShadeScale[s].at - kShadeScale[s - 1].at);
      const Rgb& a = kShadeScale[s - 1].colour;
      const Rgb& b = kShadeScale[s].colour;
      auto mix = [f](int u, int v) { return static_cast<int>(u + (v - u) * f + 0.5); };
      return {mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b)};
    }
  }
  return kShadeScale[kStops - 1].colour;
}

bool plan_map(const MapFigure& figure, MapPlan& plan, std::string& error) {
  const std::size_t nx = figure.x.size(), ny = figure.y.size();
  if (nx < 2 || ny < 2) {
    error = "a map needs at least 2 values on each axis";
    return false;
  }
  if (!increasing(figure.x) || !increasing(figure.y)) {
    error = "a map's axes must be finite and strictly increasing";
    return false;
  }
  if (figure.values.size() != nx * ny) {
    error = "a map's values do not fill its grid";
    return false;
  }
  double high = 0;
  for (double v : figure.values) {
    if (!std::isfinite(v)) {
      error = "a map's value is not finite";
      return false;
    }
    high = std::max(high, v);
  }
  plan = MapPlan{};
  plan.figure = figure;
  plan.levels = map_levels(high, figure.log_levels);
  const int n = plan.levels.empty() ? 0 : static_cast<int>(plan.levels.size()) - 1;
  for (int k = 0; k < n; ++k) plan.shades.push_back(shade_colour(k, n));
  plan.x_low = figure.x.front();
  plan.x_high = figure.x.back();
  plan.y_low = figure.y.front();
  plan.y_high = figure.y.back();

  // Page units are points: the page is kPageWidth by kPageHeight.
  const double room_w = (kRight - kLeft) * kPageWidth, room_h = (kTop - kBottom) * kPageHeight;
  const double ratio = (plan.y_high - plan.y_low) / (plan.x_high - plan.x_low);
  double w = room_w, h = room_w * ratio;
  if (h > room_h) {
    h = room_h;
    w = room_h / ratio;
  }
  double exaggeration = 1;
  if (h < kMinFraction * room_h) {
    h = kFlatFraction * room_h;
    exaggeration = h / (w * ratio);
  } else if (w < kMinFraction * room_w) {
    w = kFlatFraction * room_w;
    exaggeration = h / (w * ratio);
  }
  const double cx = (kLeft + kRight) / 2;
  plan.box = {cx - w / kPageWidth / 2, cx + w / kPageWidth / 2, kTop - h / kPageHeight, kTop,
              exaggeration};
  return true;
}

std::string scale_note(const MapBox& box) {
  if (box.exaggeration == 1) return "";
  char text[64];
  std::snprintf(text, sizeof text, "VERTICAL SCALE EXAGGERATED %.2g TIMES", box.exaggeration);
  return text;
}

std::vector<std::string> map_texts(const MapPlan& plan) {
  const MapFigure& f = plan.figure;
  std::vector<std::string> texts = f.title;
  for (const std::string* s : {&f.subtitle, &f.x_label, &f.y_label, &f.value_label}) {
    texts.push_back(*s);
  }
  for (double level : plan.levels) texts.push_back(level_text(level));
  for (const MapMarker& m : f.receptors) texts.push_back(m.label);
  if (const std::string note = scale_note(plan.box); !note.empty()) texts.push_back(note);
  texts.insert(texts.end(), f.caption.begin(), f.caption.end());
  return texts;
}

}  // namespace plot
