/*
 * Checks the caption's units, its exact lines and the values behind the curves. The cases start
 * from tracer() and change only what a test is about; derived_of passes them through derive first
 * where a caption or figure is built.
 */
#include "kit/case_figure.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/grid.h"

namespace kit {
namespace {

// Decay, retardation and c0 keep their defaults of 0, 1 and 1, and there is no pulse. D comes out
// as 2.5 * 0.5 = 1.25.
Case tracer() {
  Case c;
  c.boundary = solutions::Boundary::kFirstType;
  c.velocity = 0.5;
  c.dispersivity = 2.5;
  c.x = {0.0, 25.0};
  c.t = {0.0, 50.0};
  c.length_unit = "m";
  c.time_unit = "d";
  return c;
}

Derived derived_of(const Case& c) {
  Derived d;
  std::string error;
  // EXPECT rather than ASSERT, which gtest allows only in functions returning void.
  EXPECT_TRUE(derive(c, d, error)) << error;
  return d;
}

// A deck's own labels stand; otherwise the units are composed, and left
// out where a label is missing.
TEST(CaseFigure, CaptionUnits) {
  Case c = tracer();
  CaptionUnits u = caption_units(c);
  EXPECT_EQ(u.velocity, "m/d");
  EXPECT_EQ(u.dispersion, "m^2/d");
  EXPECT_EQ(u.rate, "1/d");
  c.velocity_unit = "M/DAY";
  c.dispersion_unit = "M**2/DAY";
  c.decay_unit = "1/DAY";
  u = caption_units(c);
  EXPECT_EQ(u.velocity, "M/DAY");
  EXPECT_EQ(u.dispersion, "M**2/DAY");
  EXPECT_EQ(u.rate, "1/DAY");
  // A fresh case drops the deck labels set above. All three units divide by time, so without it
  // none is left, although the length is still "m".
  c = tracer();
  c.time_unit.clear();
  u = caption_units(c);
  EXPECT_EQ(u.velocity, "");
  EXPECT_EQ(u.dispersion, "");
  EXPECT_EQ(u.rate, "");
}

// R, the pulse and the decaying phase appear only where they change the
// case: the phase with sorption or when both phases are chosen.
TEST(CaseFigure, CaptionSaysWhatIsSet) {
  struct Row {
    const char* what;
    double R, L;
    DecayPhase phase;
    bool pulse;
    std::vector<std::string> lines;
  };
  // The line breaks are part of what is checked. The first line has 63 characters; five spaces and
  // "L = 0 1/d" would make it 77, over the 72 allowed, so L moves to the next line.
  const std::vector<Row> rows = {
      {"tracer", 1.0, 0.0, DecayPhase::kDissolved, false,
       {"C0 = 1     V = 0.5 m/d     A = 2.5 m     D = A |V| = 1.25 m^2/d", "L = 0 1/d"}},
      {"decay without sorption", 1.0, 0.01, DecayPhase::kDissolved, false,
       {"C0 = 1     V = 0.5 m/d     A = 2.5 m     D = A |V| = 1.25 m^2/d", "L = 0.01 1/d"}},
      {"both phases chosen", 1.0, 0.01, DecayPhase::kBoth, true,
       {"C0 = 1     V = 0.5 m/d     A = 2.5 m     D = A |V| = 1.25 m^2/d",
        "L = 0.01 1/d (both phases decay)     pulse T0 = 10 d"}},
      {"sorption", 2.0, 0.01, DecayPhase::kDissolved, false,
       {"C0 = 1     V = 0.5 m/d     A = 2.5 m     D = A |V| = 1.25 m^2/d",
        "L = 0.01 1/d (dissolved phase decays)     R = 2",
        "VX = V/R = 0.25 m/d     DX = D/R = 0.625 m^2/d     DK = mu/R = 0.005 1/d"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Case c = tracer();
    c.retardation = row.R;
    c.decay = row.L;
    c.decay_phase = row.phase;
    if (row.pulse) c.pulse = 10.0;
    EXPECT_EQ(case_caption_lines(c, derived_of(c)), row.lines);
  }
  Case given = tracer();
  // A has to go before D is given, as derive refuses a case with both. Without the A item the
  // whole caption fits on one line.
  given.dispersivity.reset();
  given.dispersion = 1.2;
  given.c0 = 250.0;
  given.conc_unit = "mg/L";
  EXPECT_EQ(case_caption_lines(given, derived_of(given)),
            (std::vector<std::string>{
                "C0 = 250 mg/L     V = 0.5 m/d     D = 1.2 m^2/d     L = 0 1/d"}));
}

// The figure's evaluation is the table's: the same values on any grid,
// the pulse and t <= 0 included.
TEST(CaseFigure, EvaluatesAsTheGridDoes) {
  Case c = tracer();
  c.boundary = solutions::Boundary::kThirdType;
  c.retardation = 1.5;
  c.pulse = 10.0;
  // Padding and a blank line in the middle, to see the first trimmed and the second dropped.
  c.title = {"  A TITLE  ", "   ", "SECOND"};
  // Kept in a named variable because the figure's callback refers to it; a temporary would be gone
  // by the time evaluate is called.
  const Derived d = derived_of(c);
  const plot::FigureData data = figure_of_case(c, d);
  EXPECT_EQ(data.title, (std::vector<std::string>{"A TITLE", "SECOND"}));
  EXPECT_EQ(data.boundary, "THIRD-TYPE BOUNDARY CONDITION AT X = 0.0");
  EXPECT_EQ(data.x, c.x);
  EXPECT_EQ(data.t, c.t);
  // These differ from the case's own x and t, so a callback that ignored its arguments would fail.
  // The times fall before the start, at it, within the pulse of 10 and after it.
  const std::vector<double> x = {0.0, 10.0, 25.0};
  const std::vector<double> t = {-1.0, 0.0, 5.0, 40.0, 80.0};
  std::vector<double> c_rel;
  std::string error;
  ASSERT_TRUE(data.evaluate(x, t, c_rel, error)) << error;
  ASSERT_EQ(c_rel.size(), x.size() * t.size());
  // Values lie time by time, with x running fastest: t = 5 (i = 2) and x = 25 (j = 2) are found at
  // 2 * 3 + 2 = 8. The comparison is exact, with no tolerance, so the grid and the single-point
  // call must agree to the last digit.
  for (std::size_t i = 0; i < t.size(); ++i) {
    for (std::size_t j = 0; j < x.size(); ++j) {
      double expected = 0.0;
      ASSERT_TRUE(relative_concentration(c, d, x[j], t[i], expected, error)) << error;
      EXPECT_EQ(c_rel[i * x.size() + j], expected) << x[j] << " " << t[i];
    }
  }
}

}  // namespace
}  // namespace kit
