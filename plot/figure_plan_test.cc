#include "plot/figure_plan.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace {

// A smooth stand-in for a solution, known in closed form, so the plan's
// points can be checked one by one.
double shape(double x, double t) { return std::exp(-x / (2 + t)); }

plot::GridEvaluation shape_evaluation(int* calls = nullptr) {
  return [calls](const std::vector<double>& x, const std::vector<double>& t,
                 std::vector<double>& c, std::string&) {
    if (calls) ++*calls;
    c.resize(x.size() * t.size());
    for (size_t i = 0; i < t.size(); ++i) {
      for (size_t j = 0; j < x.size(); ++j) c[i * x.size() + j] = shape(x[j], t[i]);
    }
    return true;
  };
}

plot::FigureData data_of(std::vector<double> x, std::vector<double> t) {
  plot::FigureData d;
  d.title = {"TITLE"};
  d.boundary = "BOUNDARY";
  d.caption = {"C0 = 1"};
  d.x = std::move(x);
  d.t = std::move(t);
  d.evaluate = shape_evaluation();
  d.length_unit = "m";
  d.time_unit = "d";
  return d;
}

plot::FigurePlan plan_of(const plot::FigureData& d) {
  plot::FigurePlan plan;
  std::string error;
  EXPECT_TRUE(plot::plan_figure(d, plan, error)) << error;
  return plan;
}

bool contains(const std::vector<double>& v, double value) {
  return std::find(v.begin(), v.end(), value) != v.end();
}

// Every curve is dense over the case's range, increasing, passes through
// the case's own points, and its markers sit on the case's own points.
TEST(PlotFigurePlan, CurvesAreDenseWithMarkersAtTheCasePoints) {
  const plot::FigurePlan plan = plan_of(data_of({30, 0, 7.5, 100}, {50, 5, 20}));
  ASSERT_TRUE(plan.profiles.shown && plan.breakthrough.shown);
  ASSERT_EQ(plan.profiles.curves.size(), 3u);
  ASSERT_EQ(plan.breakthrough.curves.size(), 4u);
  for (const plot::PlanPanel* panel : {&plan.profiles, &plan.breakthrough}) {
    const bool profile = panel == &plan.profiles;
    const std::vector<double> own =
        profile ? std::vector<double>{30, 0, 7.5, 100} : std::vector<double>{50, 5, 20};
    for (const plot::PlanCurve& c : panel->curves) {
      SCOPED_TRACE(c.legend);
      ASSERT_GE(c.x.size(), 200u);
      ASSERT_EQ(c.y.size(), c.x.size());
      EXPECT_TRUE(std::is_sorted(c.x.begin(), c.x.end()));
      EXPECT_EQ(std::adjacent_find(c.x.begin(), c.x.end()), c.x.end());
      EXPECT_EQ(c.x.front(), *std::min_element(own.begin(), own.end()));
      EXPECT_EQ(c.x.back(), *std::max_element(own.begin(), own.end()));
      for (double v : own) EXPECT_TRUE(contains(c.x, v)) << v;
      for (size_t p = 0; p < c.x.size(); ++p) {
        EXPECT_EQ(c.y[p], profile ? shape(c.x[p], c.at) : shape(c.at, c.x[p]));
      }
      // Few points: a marker at each, sorted along the axis.
      std::vector<double> sorted = own;
      std::sort(sorted.begin(), sorted.end());
      EXPECT_EQ(c.marker_x, sorted);
      for (size_t p = 0; p < c.marker_x.size(); ++p) {
        EXPECT_EQ(c.marker_y[p], profile ? shape(c.marker_x[p], c.at) : shape(c.at, c.marker_x[p]));
      }
    }
  }
  EXPECT_EQ(plan.profiles.curves[0].legend, "t = 5 d");
  EXPECT_EQ(plan.breakthrough.curves[1].legend, "x = 7.5 m");
  EXPECT_EQ(plan.profiles.axis_label, "x-coordinate (m)");
  EXPECT_EQ(plan.breakthrough.axis_label, "Time (d)");
  EXPECT_EQ(plan.profiles.title, "Concentration profiles");
  EXPECT_EQ(plan.breakthrough.title, "Breakthrough curves");
  EXPECT_EQ(plan.caption, std::vector<std::string>{"C0 = 1"});
  // 2% margins on the horizontal axes; 0 and 1 always on the vertical one.
  EXPECT_DOUBLE_EQ(plan.profiles.low, -2);
  EXPECT_DOUBLE_EQ(plan.profiles.high, 102);
  EXPECT_DOUBLE_EQ(plan.c_low, -0.04);
  EXPECT_DOUBLE_EQ(plan.c_high, 1.04);
}

// Many points: markers at about eight of the case's own, staggered.
TEST(PlotFigurePlan, MarkersOfManyPointsAreASpreadOfTheCasePoints) {
  std::vector<double> x;
  for (int k = 0; k < 60; ++k) x.push_back(5.0 * k);
  const plot::FigurePlan plan = plan_of(data_of(x, {15, 30, 60}));
  std::vector<double> first_markers;
  for (const plot::PlanCurve& c : plan.profiles.curves) {
    EXPECT_GE(c.marker_x.size(), 8u);
    EXPECT_LE(c.marker_x.size(), 9u);
    for (double m : c.marker_x) EXPECT_TRUE(contains(x, m)) << m;
    if (first_markers.empty()) {
      first_markers = c.marker_x;
    } else {
      EXPECT_NE(c.marker_x.front(), first_markers.front());
    }
  }
}

TEST(PlotFigurePlan, APanelWhoseAxisHoldsOneValueIsLeftOut) {
  struct Case {
    const char* what;
    std::vector<double> x, t;
    bool log_time;
    bool profiles, breakthrough;
  };
  const std::vector<Case> cases = {
      {"one x", {25}, {1, 2, 3}, false, false, true},
      {"one x, repeated", {25, 25, 25}, {1, 2, 3}, false, false, true},
      {"one t", {0, 10, 20}, {100}, false, true, false},
      {"one x and one t", {25}, {100}, false, false, true},
      {"two of each", {0, 10}, {1, 2}, false, true, true},
      {"a single t above 0 on a log axis", {0, 10}, {0, 5}, true, true, false},
      {"the same on a linear axis", {0, 10}, {0, 5}, false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    plot::FigureData d = data_of(c.x, c.t);
    d.log_time = c.log_time;
    const plot::FigurePlan plan = plan_of(d);
    EXPECT_EQ(plan.profiles.shown, c.profiles);
    EXPECT_EQ(plan.breakthrough.shown, c.breakthrough);
    EXPECT_EQ(plan.profiles.curves.empty(), !c.profiles);
    EXPECT_EQ(plan.breakthrough.curves.empty(), !c.breakthrough);
  }
}

// A case without x-coordinates or times keeps both panels, each saying
// what is missing, and evaluates nothing.
TEST(PlotFigurePlan, AnEmptyAxisKeepsBothPanelsWithTheirNotes) {
  int calls = 0;
  plot::FigureData d = data_of({}, {10, 20});
  d.evaluate = shape_evaluation(&calls);
  plot::FigurePlan plan = plan_of(d);
  EXPECT_TRUE(plan.profiles.shown && plan.breakthrough.shown);
  EXPECT_EQ(plan.profiles.note, "NO X-COORDINATES");
  EXPECT_EQ(plan.breakthrough.note, "NO X-COORDINATES");
  d = data_of({0, 1}, {});
  d.evaluate = shape_evaluation(&calls);
  plan = plan_of(d);
  EXPECT_EQ(plan.profiles.note, "NO TIME VALUES");
  EXPECT_EQ(plan.breakthrough.note, "NO TIME VALUES");
  EXPECT_TRUE(plan.profiles.curves.empty() && plan.breakthrough.curves.empty());
  EXPECT_EQ(calls, 0);
}

// Beyond the panels' capacities the curves are spread over the range and
// the titles say how many of how many are drawn.
TEST(PlotFigurePlan, LongListsAreSpreadAndTheTitlesSaySo) {
  std::vector<double> v;
  for (int k = 1; k <= 1000; ++k) v.push_back(k);
  const plot::FigurePlan plan = plan_of(data_of(v, v));
  EXPECT_EQ(plan.profiles.curves.size(), 20u);
  EXPECT_EQ(plan.breakthrough.curves.size(), 8u);
  EXPECT_EQ(plan.profiles.title, "Concentration profiles at 20 of 1000 times");
  EXPECT_EQ(plan.breakthrough.title, "Breakthrough curves at 8 of 1000 x-coordinates");
  EXPECT_EQ(plan.profiles.curves.front().at, 1);
  EXPECT_EQ(plan.profiles.curves.back().at, 1000);
  // 1000 own points and 400 dense ones, most of them shared.
  EXPECT_GE(plan.profiles.curves[0].x.size(), 1000u);
  EXPECT_LE(plan.profiles.curves[0].x.size(), 1400u);
}

// A logarithmic time axis: only t > 0, dense points at a constant ratio
// between the case's own, margins in decades.
TEST(PlotFigurePlan, LogTimeAxisSpacesTheCurveInDecadesAndSkipsTimesAtOrBelowZero) {
  plot::FigureData d = data_of({0, 50}, {-1, 0, 0.1, 1000});
  d.log_time = true;
  const plot::FigurePlan plan = plan_of(d);
  ASSERT_TRUE(plan.breakthrough.shown);
  EXPECT_TRUE(plan.breakthrough.log_axis);
  EXPECT_FALSE(plan.profiles.log_axis);
  // Profiles are at every time, the ones at or below zero included.
  EXPECT_EQ(plan.profiles.curves.size(), 4u);
  for (const plot::PlanCurve& c : plan.breakthrough.curves) {
    EXPECT_EQ(c.x.front(), 0.1);
    EXPECT_EQ(c.x.back(), 1000);
    EXPECT_EQ(c.marker_x, (std::vector<double>{0.1, 1000}));
    ASSERT_EQ(c.x.size(), 400u);
    const double ratio = std::pow(1e4, 1.0 / 399);
    for (size_t p = 1; p < c.x.size(); ++p) EXPECT_NEAR(c.x[p] / c.x[p - 1], ratio, 1e-12);
  }
  // Four decades and 2% of them on each side.
  EXPECT_NEAR(std::log10(plan.breakthrough.low), -1.08, 1e-12);
  EXPECT_NEAR(std::log10(plan.breakthrough.high), 3.08, 1e-12);

  d.t = {-1, 0};
  const plot::FigurePlan none = plan_of(d);
  EXPECT_TRUE(none.profiles.shown);
  EXPECT_TRUE(none.breakthrough.shown);
  EXPECT_TRUE(none.breakthrough.curves.empty());
  EXPECT_EQ(none.breakthrough.note, "NO TIME ABOVE 0 FOR A LOGARITHMIC TIME AXIS");
}

TEST(PlotFigurePlan, CoordinatesMatchToAMillionthOfTheirScale) {
  EXPECT_TRUE(plot::same_coordinate(30, 30, 100));
  EXPECT_TRUE(plot::same_coordinate(0.30000000000000004, 0.3, 1));
  EXPECT_TRUE(plot::same_coordinate(30.00005, 30, 100));   // 5e-7 of the span
  EXPECT_FALSE(plot::same_coordinate(30.0002, 30, 100));   // 2e-6 of the span
  EXPECT_TRUE(plot::same_coordinate(0, 1e-7, 1));
  EXPECT_FALSE(plot::same_coordinate(0, 1e-5, 1));
  EXPECT_TRUE(plot::same_coordinate(1000.0005, 1000, 0));  // by the value itself
}

// Observations go to the profile of their time and to the breakthrough
// curve of their place; the rest are counted in the caption.
TEST(PlotFigurePlan, ObservationsAreDrawnInThePanelsTheyBelongTo) {
  plot::FigureData d = data_of({0, 25, 50}, {10, 20});
  d.observations = {
      {12, 20, 0.4},    // at t = 20: a point of that profile only
      {25, 3, 0.9},     // at x = 25: a point of that breakthrough curve only
      {25, 10, 1.2},    // both, and above 1: the vertical axis reaches it
      {13, 14, 0.5},    // neither
      {60, 10.0000001, 0.1},  // t = 10 within the tolerance, beyond the x range
  };
  const plot::FigurePlan plan = plan_of(d);
  const plot::PlanCurve& t10 = plan.profiles.curves[0];
  const plot::PlanCurve& t20 = plan.profiles.curves[1];
  EXPECT_EQ(t10.observed_x, (std::vector<double>{25, 60}));
  EXPECT_EQ(t10.observed_y, (std::vector<double>{1.2, 0.1}));
  EXPECT_EQ(t20.observed_x, (std::vector<double>{12}));
  const plot::PlanCurve& x25 = plan.breakthrough.curves[1];
  EXPECT_EQ(x25.at, 25);
  EXPECT_EQ(x25.observed_x, (std::vector<double>{3, 10}));
  EXPECT_EQ(x25.observed_y, (std::vector<double>{0.9, 1.2}));
  EXPECT_TRUE(plan.breakthrough.curves[0].observed_x.empty());
  EXPECT_EQ(plan.observations_drawn, 4u);
  EXPECT_EQ(plan.caption, (std::vector<std::string>{
                              "C0 = 1", "1 of 5 observations are at no plotted time or x-coordinate"}));
  // The axes take in what is drawn: x up to 60, t down to 3, C/C0 up to 1.2.
  EXPECT_DOUBLE_EQ(plan.profiles.high, 60 + 60 * 0.02);
  EXPECT_DOUBLE_EQ(plan.breakthrough.low, 3 - 17 * 0.02);
  EXPECT_DOUBLE_EQ(plan.c_high, 1.2 + 1.2 * 0.04);

  // On a logarithmic axis an observation at t <= 0 has no place.
  d.log_time = true;
  d.observations = {{25, 0, 0.0}};
  const plot::FigurePlan log_plan = plan_of(d);
  EXPECT_TRUE(log_plan.breakthrough.curves[1].observed_x.empty());
  EXPECT_EQ(log_plan.caption.back(), "1 of 1 observations are at no plotted time or x-coordinate");
}

// Among many x-coordinates, the well that has the observations gets its
// breakthrough curve; among many times, the sampled ones get profiles.
TEST(PlotFigurePlan, ObservedValuesAreAmongTheSelectedCurves) {
  std::vector<double> x, t;
  for (int k = 0; k <= 20; ++k) x.push_back(5.0 * k);
  for (int k = 1; k <= 100; ++k) t.push_back(k);
  plot::FigureData d = data_of(x, t);
  d.observations = {{25, 41, 0.3}, {25, 47, 0.4}};
  const plot::FigurePlan plan = plan_of(d);
  std::vector<double> places, times;
  for (const plot::PlanCurve& c : plan.breakthrough.curves) places.push_back(c.at);
  for (const plot::PlanCurve& c : plan.profiles.curves) times.push_back(c.at);
  EXPECT_EQ(places.size(), 8u);
  EXPECT_TRUE(contains(places, 25));
  EXPECT_EQ(times.size(), 20u);
  EXPECT_TRUE(contains(times, 41));
  EXPECT_TRUE(contains(times, 47));
  EXPECT_EQ(plan.observations_drawn, 2u);
}

TEST(PlotFigurePlan, AFailingOrNonFinitePointStopsThePlan) {
  plot::FigureData d = data_of({0, 10}, {1, 2});
  d.evaluate = [](const std::vector<double>&, const std::vector<double>&, std::vector<double>&,
                  std::string& error) {
    error = "C/C0 at x = 3, t = 1 cannot be evaluated (exp: OVERFLOW error)";
    return false;
  };
  plot::FigurePlan plan;
  std::string error;
  EXPECT_FALSE(plot::plan_figure(d, plan, error));
  EXPECT_EQ(error, "C/C0 at x = 3, t = 1 cannot be evaluated (exp: OVERFLOW error)");

  d.evaluate = [](const std::vector<double>& x, const std::vector<double>& t,
                  std::vector<double>& c, std::string&) {
    c.assign(x.size() * t.size(), 0.5);
    c[x.size() + 1] = INFINITY;  // the second time, the second dense x
    return true;
  };
  error.clear();
  EXPECT_FALSE(plot::plan_figure(d, plan, error));
  EXPECT_EQ(error, "C/C0 at x = 0.02506265664160401, t = 2 is not a finite number");
}

}  // namespace
