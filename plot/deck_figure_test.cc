/*
 * Fills records by hand and checks the figure data made from them. Computed values are held
 * against a reference table, while the grid's layout is checked by comparing its entries with
 * single-point calls. The tests that use the shared run reset it first, so none depends on
 * another's leftovers.
 */
#include "plot/deck_figure.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace {

plot::DeckRun run;

// The length is the field's full width, which the text must not exceed; the rest stays blank, with
// no NUL.
void set_text(char* target, int length, const char* text) {
  std::memset(target, ' ', static_cast<size_t>(length));
  std::memcpy(target, text, std::strlen(text));
}

TEST(PlotDeckFigure, TitleKeepsFourNonBlankLinesAndTheBoundaryIsNamed) {
  run = plot::DeckRun{};
  const char* lines[] = {"   FIRST", "", "SECOND  ", "THIRD", "FOURTH", "FIFTH"};
  for (const char* l : lines) set_text(run.title[run.title_count++], 60, l);
  run.record.IBC = 3;
  const plot::FigureData data = plot::figure_of_deck(run);
  EXPECT_EQ(data.title, (std::vector<std::string>{"FIRST", "SECOND", "THIRD", "FOURTH"}));
  EXPECT_EQ(data.boundary, "THIRD-TYPE BOUNDARY CONDITION AT X = 0.0");

  // The texts are still in place, so this shows that title_count alone decides how many lines are
  // read.
  run.title_count = 0;
  EXPECT_TRUE(plot::deck_title_lines(run).empty());
}

// Plain numbers with the deck's labels; a blank label leaves no blank.
TEST(PlotDeckFigure, CaptionAndUnitsComeFromTheDeck) {
  run = plot::DeckRun{};
  driver::RunRecord& r = run.record;
  set_text(r.CUNIT, 10, "MG/L");
  set_text(r.VUNIT, 10, "M/DAY");
  set_text(r.DUNIT, 10, "");
  set_text(r.KUNIT, 10, "1/DAY");
  set_text(r.XUNIT, 10, "  FT");
  set_text(r.TUNIT, 10, "YEARS");
  r.C0 = 250;
  r.VX = -0.5;
  r.DX = 2.5;
  r.DK = 0.001;
  // As a double this float is about 1.10000002, yet the caption is expected to read 1.1.
  r.XSCLP = 1.1f;
  r.NX = 2;
  r.X[0] = 10;
  r.X[1] = 0;
  r.NT = -3;  // as read: no times
  const plot::FigureData data = plot::figure_of_deck(run);
  EXPECT_EQ(data.caption, (std::vector<std::string>{
                              "C0 = 250 MG/L     VX = -0.5 M/DAY     DX = 2.5",
                              "DK = 0.001 1/DAY     Plot scaling factor XSCLP = 1.1"}));
  EXPECT_EQ(data.length_unit, "FT");
  EXPECT_EQ(data.time_unit, "YEARS");
  // Deck order is kept: 10 stays ahead of 0.
  EXPECT_EQ(data.x, (std::vector<double>{10, 0}));
  EXPECT_TRUE(data.t.empty());
  EXPECT_EQ(data.no_t_note, "NO TIME VALUES (NT = -3)");
  // The note is filled in even though two coordinates are present, so its text alone does not mean
  // the list is empty.
  EXPECT_EQ(data.no_x_note, "NO X-COORDINATES (NX = 2)");
  EXPECT_FALSE(data.log_time);
}

struct Reference {
  int IBC;
  double DK, DX, VX, x, t, value;
};
const Reference kReferences[] = {
#include "plot/deck_figure_reference.inc"
};

// The dense curves of the example decks' boundary types against mpmath,
// at points between the decks' own x-coordinates and times.
TEST(PlotDeckFigure, EvaluationFollowsTheDeckBoundaryAndParameters) {
  for (const Reference& ref : kReferences) {
    SCOPED_TRACE(testing::Message() << "IBC " << ref.IBC << " x " << ref.x << " t " << ref.t);
    driver::RunRecord r{};
    r.IBC = ref.IBC;
    r.DK = ref.DK;
    r.DX = ref.DX;
    r.VX = ref.VX;
    std::vector<double> c;
    std::string error;
    ASSERT_TRUE(plot::deck_evaluation(r)({ref.x}, {ref.t}, c, error)) << error;
    ASSERT_EQ(c.size(), 1u);
    // The tolerance scales with the reference, so very small values are held to as many digits as
    // large ones.
    EXPECT_NEAR(c[0], ref.value, 1e-11 * std::fabs(ref.value));
  }
}

TEST(PlotDeckFigure, EvaluationLaysOutTimesOuterAndNamesTheFirstFailure) {
  driver::RunRecord r{};
  r.IBC = 1;
  r.DX = 2.5;
  r.VX = 0.5;
  std::vector<double> grid, one;
  std::string error;
  const plot::GridEvaluation evaluate = plot::deck_evaluation(r);
  ASSERT_TRUE(evaluate({0, 10, 20}, {30, 60}, grid, error));
  ASSERT_EQ(grid.size(), 6u);
  ASSERT_TRUE(evaluate({20}, {30}, one, error));
  // With three x per time, entry 2 is x = 20 at t = 30 and entry 3 is x = 0 at t = 60.
  EXPECT_EQ(grid[2], one[0]);
  ASSERT_TRUE(evaluate({0}, {60}, one, error));
  EXPECT_EQ(grid[3], one[0]);

  // A code that selects no solution: zeros, as in the calculator's table.
  r.IBC = 2;
  // The earlier evaluator keeps code 1, so a new one is made. The grid still holds six values from
  // before; two zeros show it was resized and cleared.
  ASSERT_TRUE(plot::deck_evaluation(r)({0, 10}, {30}, grid, error));
  EXPECT_EQ(grid, (std::vector<double>{0, 0}));

  // t = 0 divides by zero: the first such point in table order is named.
  r.IBC = 3;
  // Entries 2 and 3 have t = 0; entry 2, at x = 5, comes first.
  EXPECT_FALSE(plot::deck_evaluation(r)({5, 10}, {1, 0}, grid, error));
  EXPECT_EQ(error, "C/C0 at x = 5, t = 0 cannot be evaluated (floating-point error: divide by 0)");
}

}  // namespace
