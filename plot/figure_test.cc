// Pages drawn in this process from figure data that no deck could give: a
// logarithmic time axis, observations, a single panel.
#include "plot/figure.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "plot/figure_axis.h"
#include "plot/figure_plan.h"
#include "plot/fit_figure.h"
#include "plot/xml_test_support.h"
#include "testing/child.h"

namespace {

// C/C0 of a front moving at 1 with unit dispersion.
plot::GridEvaluation front() {
  return [](const std::vector<double>& x, const std::vector<double>& t, std::vector<double>& c,
            std::string&) {
    c.resize(x.size() * t.size());
    for (size_t i = 0; i < t.size(); ++i) {
      for (size_t j = 0; j < x.size(); ++j) {
        c[i * x.size() + j] = 0.5 * std::erfc((x[j] - t[i]) / (2 * std::sqrt(t[i])));
      }
    }
    return true;
  };
}

// The page as SVG texts, in document order.
std::vector<std::string> drawn_texts(const plot::FigureData& data) {
  plot::FigurePlan plan;
  std::string error;
  EXPECT_TRUE(plot::plan_figure(data, plan, error)) << error;
  const std::string dir = testing_support::make_temp_dir();
  const std::string path = dir + "/page.svg";
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  EXPECT_GE(fd, 0);
  const plot::DrawOutcome outcome = plot::draw_figure(plan, plot::Format::kSvg, fd);
  close(fd);
  EXPECT_EQ(outcome.kind, plot::DrawOutcome::Kind::kDrawn) << outcome.library_error;
  const std::string svg = testing_support::read_file(path);
  std::filesystem::remove_all(dir);
  plot_testing::XmlElement root;
  EXPECT_TRUE(plot_testing::parse_xml(svg, root, error)) << error;
  std::vector<const plot_testing::XmlElement*> elements;
  plot_testing::collect(root, "text", elements);
  std::vector<std::string> texts;
  for (const auto* e : elements) texts.push_back(plot_testing::all_text(*e));
  return texts;
}

long count(const std::vector<std::string>& texts, const std::string& text) {
  return std::count(texts.begin(), texts.end(), text);
}

plot::FigureData well_record() {
  plot::FigureData d;
  d.title = {"TRACER TEST"};
  d.boundary = "FIRST-TYPE BOUNDARY CONDITION AT X = 0.0";
  d.caption = {"C0 = 250 mg/L     V = 0.5 m/d", "R = 2     pulse T0 = 10 d"};
  d.x = {25};
  for (int k = 1; k <= 100; ++k) d.t.push_back(k);
  d.evaluate = front();
  d.length_unit = "m";
  d.time_unit = "d";
  d.observations = {{25, 10, 0.02}, {25, 30, 0.8}, {25, 60, 1.01}, {40, 60, 0.3}};
  return d;
}

// One x: the breakthrough panel alone, the observations at that x drawn as
// rings with a legend entry of their own, the one elsewhere counted.
TEST(PlotFigurePage, OneWellIsABreakthroughPanelWithItsObservations) {
  const std::vector<std::string> texts = drawn_texts(well_record());
  EXPECT_EQ(count(texts, "Breakthrough curves"), 1);
  EXPECT_EQ(count(texts, "Concentration profiles"), 0);
  EXPECT_EQ(count(texts, "x-coordinate (m)"), 0);
  EXPECT_EQ(count(texts, "Time (d)"), 1);
  EXPECT_EQ(count(texts, "Relative concentration C/C0"), 1);
  EXPECT_EQ(count(texts, "x = 25 m"), 1);
  EXPECT_EQ(count(texts, "observed"), 1);
  // Three observations and the legend's sample.
  EXPECT_EQ(count(texts, "\u25CB"), 4);
  for (const char* line : {"TRACER TEST", "C0 = 250 mg/L     V = 0.5 m/d", "R = 2     pulse T0 = 10 d",
                           "1 of 4 observations are at no plotted time or x-coordinate"}) {
    EXPECT_EQ(count(texts, line), 1) << line;
  }
}

// The time axis in decades: its labels are powers of ten.
TEST(PlotFigurePage, LogTimeAxisIsLabelledInDecades) {
  plot::FigureData d = well_record();
  d.x = {0, 10, 25};
  d.t = {0.01, 0.1, 1, 10, 100, 1000};
  d.observations.clear();
  const std::vector<std::string> linear = drawn_texts(d);
  d.log_time = true;
  const std::vector<std::string> log = drawn_texts(d);
  EXPECT_EQ(count(log, "Concentration profiles"), 1);
  EXPECT_EQ(count(log, "observed"), 0);
  for (const char* decade : {"10-2", "10-1", "100", "101", "102", "103"}) {
    EXPECT_EQ(count(log, decade), 1) << decade;
  }
  EXPECT_EQ(count(linear, "10-2"), 0);
}

}  // namespace

namespace {

// Draws `page` as SVG in a child with an alarm set, so a page whose axes
// the library cannot divide fails the test instead of hanging the suite.
int fit_page_status(const plot::FitPage& page) {
  const std::string dir = testing_support::make_temp_dir();
  const testing_support::ChildResult r = testing_support::run_in_child([&] {
    alarm(60);
    const int fd = open((dir + "/page.svg").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const plot::DrawOutcome outcome = plot::draw_fit_page(page, plot::Format::kSvg, fd);
    _exit(fd >= 0 && outcome.kind == plot::DrawOutcome::Kind::kDrawn ? 0 : 1);
  });
  std::filesystem::remove_all(dir);
  return r.status;
}

}  // namespace

// The fit's panels over residuals of a few units in the last place, values
// that are all one, and observations at two adjacent times: every range is
// opened to one the library divides, and the page is drawn.
TEST(PlotFitPage, DegenerateRangesAreOpenedAndDrawn) {
  plot::FitSeries s;
  s.legend = "x = 1";
  s.curve_x = {0, 1, 2};
  s.curve_y = {0.5, 0.5, 0.5};
  s.observed_x = {1, std::nextafter(1.0, 2.0)};
  s.observed_y = {0.5, 0.5};
  s.residual = {5e-324, -1e-323};
  plot::FitPage page;
  page.series = {s};
  const plot::FitRanges r = plot::fit_ranges(page);
  EXPECT_GE(r.residual_high - r.residual_low, plot::kMinAxisSpan);
  EXPECT_EQ(r.residual_low, -r.residual_high);
  EXPECT_LT(r.value_low, 0.5);
  EXPECT_GT(r.value_high, 0.5);
  EXPECT_EQ(fit_page_status(page), 0);
  page.series[0].curve_x.clear();
  page.series[0].curve_y.clear();
  const plot::FitRanges narrow = plot::fit_ranges(page);
  EXPECT_GE(narrow.high - narrow.low, plot::kMinAxisSpan);
  EXPECT_EQ(fit_page_status(page), 0);
}
