// The map's plan: its levels (linear and 1-2-5 per decade), its shades
// darkening with the level, its box to scale or exaggerated, the grids it
// refuses, and the texts it draws.
#include "plot/map_figure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using plot::map_levels;

TEST(MapLevels, LinearAndLogarithmic) {
  const struct {
    double high;
    bool log;
    std::vector<double> levels;
  } cases[] = {
      {9, false, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {0.95, false, {0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 1.0}},
      {2.5, false, {0.5, 1, 1.5, 2, 2.5}},
      {2.6, false, {0.5, 1, 1.5, 2, 2.5, 3}},
      {1, true, {1e-5, 2e-5, 5e-5, 1e-4, 2e-4, 5e-4, 1e-3, 2e-3, 5e-3, 0.01, 0.02, 0.05, 0.1,
                 0.2, 0.5, 1}},
      {9, true, {1e-4, 2e-4, 5e-4, 1e-3, 2e-3, 5e-3, 0.01, 0.02, 0.05, 0.1, 0.2, 0.5, 1, 2, 5,
                 10}},
      {1.5e-7, true, {1e-12, 2e-12, 5e-12, 1e-11, 2e-11, 5e-11, 1e-10, 2e-10, 5e-10, 1e-9, 2e-9,
                      5e-9, 1e-8, 2e-8, 5e-8, 1e-7, 2e-7}},
      {0, false, {}},
      {0, true, {}},
      {-1, false, {}},
      {std::nan(""), true, {}},
  };
  for (const auto& k : cases) {
    // Exactly the doubles written so: the labels read as the levels.
    EXPECT_EQ(map_levels(k.high, k.log), k.levels) << k.high << (k.log ? " log" : "");
  }
}

// Labels are rounded for reading, so the noise in 0.30000000000000004 does not show.
TEST(MapLevels, Texts) {
  EXPECT_EQ(plot::level_text(0.5), "0.5");
  EXPECT_EQ(plot::level_text(20), "20");
  EXPECT_EQ(plot::level_text(1e-5), "1e-05");
  EXPECT_EQ(plot::level_text(0.30000000000000004), "0.3");
}

TEST(MapShades, DarkenWithTheLevel) {
  // The weights sum to 1 and follow the eye's response to red, green and blue, so the shades must
  // keep their order even in a grey print.
  const auto grey = [](const plot::Rgb& c) { return 0.299 * c.r + 0.587 * c.g + 0.114 * c.b; };
  // 9 and 16 are the shades between the 10 linear levels for 0.95 and the 17 logarithmic ones for
  // 1.5e-7.
  for (int n : {2, 9, 16}) {
    for (int k = 1; k < n; ++k) {
      EXPECT_LT(grey(plot::shade_colour(k, n)), grey(plot::shade_colour(k - 1, n))) << k << "/" << n;
    }
  }
}

// The values run along x first, then y: the 4 at index 1 * 3 + 1 stands at (width / 2, 0) and is
// the highest, so it sets the levels.
plot::MapFigure grid(double width, double height) {
  plot::MapFigure f;
  f.x = {0, width / 2, width};
  f.y = {-height / 2, 0, height / 2};
  f.values = {0, 1, 0, 0, 4, 1, 0, 1, 0};
  return f;
}

TEST(MapPlan, BoxToScaleUnlessTooFlat) {
  const struct {
    double width, height;
    bool to_scale;
  } cases[] = {{100, 80, true}, {100, 100, true}, {100, 250, true}, {100, 400, false},
               {2500, 400, false}, {100, 4000, false}};
  for (const auto& k : cases) {
    plot::MapPlan plan;
    std::string error;
    ASSERT_TRUE(plot::plan_map(grid(k.width, k.height), plan, error)) << error;
    const plot::MapBox& b = plan.box;
    ASSERT_LT(b.x0, b.x1);
    ASSERT_LT(b.y0, b.y1);
    // Units per point on each axis, the page being A4 in points.
    const double horizontal = k.width / ((b.x1 - b.x0) * 595);
    const double vertical = k.height / ((b.y1 - b.y0) * 842);
    // Above 1, a unit of y takes more paper than a unit of x. The next check compares exactly, so
    // a box to scale must carry 1 itself, not a rounded quotient.
    EXPECT_NEAR(horizontal / vertical, b.exaggeration, 1e-12) << k.width << " by " << k.height;
    EXPECT_EQ(b.exaggeration == 1, k.to_scale) << k.width << " by " << k.height;
    EXPECT_EQ(plot::scale_note(b).empty(), k.to_scale);
  }
  plot::MapPlan flat;
  std::string error;
  ASSERT_TRUE(plot::plan_map(grid(2500, 400), flat, error));
  EXPECT_GT(flat.box.exaggeration, 1);
  // A backward search from position 0 can match only at the start, so this tests the prefix.
  EXPECT_EQ(plot::scale_note(flat.box).rfind("VERTICAL SCALE EXAGGERATED ", 0), 0u);
}

TEST(MapPlan, LevelsShadesAndTexts) {
  plot::MapFigure f = grid(100, 100);
  f.title = {"A TITLE"};
  f.subtitle = "PATCH SOURCE, T = 5 yr";
  f.value_label = "C (mg/L)";
  f.receptors = {{10, 5, "R1"}, {50, 0, "R2"}};
  plot::MapPlan plan;
  std::string error;
  ASSERT_TRUE(plot::plan_map(f, plan, error)) << error;
  EXPECT_EQ(plan.levels, map_levels(4, false));
  EXPECT_EQ(plan.shades.size(), plan.levels.size() - 1);
  const std::vector<std::string> texts = plot::map_texts(plan);
  for (const char* text : {"A TITLE", "PATCH SOURCE, T = 5 yr", "C (mg/L)", "R1", "R2", "0.5",
                           "4"}) {
    EXPECT_NE(std::find(texts.begin(), texts.end(), text), texts.end()) << text;
  }
  // The same plan is filled again, so levels left from the linear run would fail the comparison.
  // The first 1-2-5 step at or above 4 is 5.
  f.log_levels = true;
  ASSERT_TRUE(plot::plan_map(f, plan, error)) << error;
  EXPECT_EQ(plan.levels, map_levels(4, true));
  EXPECT_EQ(plan.levels.back(), 5);
}

// Each grid breaks one rule and keeps the others, so the message is certain: `few` also cuts its
// values to 3 to fill its 1 by 3 grid.
TEST(MapPlan, Refusals) {
  plot::MapFigure few = grid(1, 1);
  few.x = {0};
  few.values = {0, 0, 0};
  plot::MapFigure unordered = grid(1, 1);
  unordered.y = {0, 0, 1};
  plot::MapFigure short_values = grid(1, 1);
  short_values.values.pop_back();
  plot::MapFigure infinite = grid(1, 1);
  infinite.values[3] = INFINITY;
  const struct {
    const plot::MapFigure* figure;
    const char* error;
  } cases[] = {
      {&few, "a map needs at least 2 values on each axis"},
      {&unordered, "a map's axes must be finite and strictly increasing"},
      {&short_values, "a map's values do not fill its grid"},
      {&infinite, "a map's value is not finite"},
  };
  for (const auto& k : cases) {
    plot::MapPlan plan;
    std::string error;
    EXPECT_FALSE(plot::plan_map(*k.figure, plan, error)) << k.error;
    EXPECT_EQ(error, k.error);
  }
}

}  // namespace
