// The map's page as SVG: the titles, axis and colour-bar labels, every
// level on the bar, labelled contour lines, each shade filled in its own
// colour where the field reaches it, the source in its colour and the
// receptors with their labels; a field that is 0 everywhere says so.
#include "plot/map_page.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "plot/xml_test_support.h"
#include "testing/child.h"

namespace {

// A hump of height `peak` about (50, 0) on an uneven grid.
plot::MapFigure hump(double peak) {
  plot::MapFigure f;
  f.title = {"A HUMP"};
  f.subtitle = "T = 5 yr, Z = 0 ft";
  f.x_label = "x (ft)";
  f.y_label = "y (ft)";
  f.value_label = "C (mg/L)";
  for (int i = 0; i <= 40; ++i) f.x.push_back(100.0 * (i / 40.0) * (i / 40.0));
  for (int j = 0; j <= 40; ++j) f.y.push_back(-80 + 4.0 * j);
  for (double y : f.y) {
    for (double x : f.x) {
      f.values.push_back(peak * std::exp(-((x - 50) * (x - 50) + y * y) / 600));
    }
  }
  f.source_x = {0, 0};
  f.source_y = {-20, 20};
  f.receptors = {{30, 10, "R1"}, {70, -20, "MW-2"}};
  f.caption = {"C0 = 9 mg/L"};
  return f;
}

struct Drawn {
  std::string svg;
  std::vector<std::string> texts;
};

Drawn drawn(const plot::MapFigure& f) {
  plot::MapPlan plan;
  std::string error;
  EXPECT_TRUE(plot::plan_map(f, plan, error)) << error;
  const std::string dir = testing_support::make_temp_dir();
  const std::string path = dir + "/map.svg";
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  EXPECT_GE(fd, 0);
  const plot::DrawOutcome outcome = plot::draw_map_page(plan, plot::Format::kSvg, fd);
  close(fd);
  EXPECT_EQ(outcome.kind, plot::DrawOutcome::Kind::kDrawn) << outcome.library_error;
  Drawn d;
  d.svg = testing_support::read_file(path);
  std::filesystem::remove_all(dir);
  plot_testing::XmlElement root;
  EXPECT_TRUE(plot_testing::parse_xml(d.svg, root, error)) << error;
  std::vector<const plot_testing::XmlElement*> elements;
  plot_testing::collect(root, "text", elements);
  for (const auto* e : elements) d.texts.push_back(plot_testing::all_text(*e));
  return d;
}

long count(const std::vector<std::string>& texts, const std::string& text) {
  return std::count(texts.begin(), texts.end(), text);
}

std::string hex(const plot::Rgb& c) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02X%02X%02X", c.r, c.g, c.b);
  return text;
}

// The fills of the page in colour `c`, in either case of hex digit.
long fills(const std::string& svg, const plot::Rgb& c) {
  std::string upper = hex(c), lower = upper;
  std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
  long n = 0;
  for (const std::string& h : {upper, lower}) {
    for (std::size_t at = 0; (at = svg.find("fill:" + h, at)) != std::string::npos; ++at) ++n;
    for (std::size_t at = 0; (at = svg.find("fill=\"" + h, at)) != std::string::npos; ++at) ++n;
  }
  return n;
}

TEST(MapPage, ShadesLevelsAndLabels) {
  for (const bool log : {false, true}) {
    plot::MapFigure f = hump(9);
    f.log_levels = log;
    const Drawn d = drawn(f);
    for (const char* text : {"A HUMP", "T = 5 yr, Z = 0 ft", "x (ft)", "y (ft)", "C (mg/L)",
                             "R1", "MW-2", "C0 = 9 mg/L"}) {
      EXPECT_EQ(count(d.texts, text), 1) << text;
    }
    const std::vector<double> levels = plot::map_levels(9, log);
    for (double level : levels) {
      EXPECT_GE(count(d.texts, plot::level_text(level)), 1) << plot::level_text(level);
    }
    // Two receptor markers.
    EXPECT_EQ(count(d.texts, "\u25CF"), 2);
    // Each shade in the bar and, the hump reaching every level, on the map.
    const int n = static_cast<int>(levels.size()) - 1;
    for (int k = 0; k < n; ++k) {
      EXPECT_GE(fills(d.svg, plot::shade_colour(k, n)), 2) << k << (log ? " log" : "");
    }
  }
}

TEST(MapPage, ContourLinesAreLabelled) {
  const Drawn d = drawn(hump(9));
  // The labels the library writes on the lines, beyond the bar's own.
  long numbers = 0;
  for (const std::string& t : d.texts) {
    if (!t.empty() && t.find_first_not_of("0123456789.-+e ") == std::string::npos) ++numbers;
  }
  // The bar's 10 level labels, the axes' ticks, and at least one label per line.
  EXPECT_GE(numbers, 10 + 8 + 8);
}

TEST(MapPage, AFieldOfZeroSaysSo) {
  const Drawn d = drawn(hump(0));
  EXPECT_EQ(count(d.texts, "0 everywhere"), 1);
  EXPECT_EQ(count(d.texts, "C (mg/L)"), 1);
}

}  // namespace
