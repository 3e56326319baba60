/*
 * Feeds literal CSV text to parse_fit_observations and checks both outcomes. Accepted text must
 * give the right points and column flags, and refused text must give the exact message and an
 * empty Observations. No file is opened, so the name "obs.csv" only appears as the prefix of
 * messages.
 */
#include "kit/fit_observations.h"

#include <gtest/gtest.h>

#include <string>

namespace kit {
namespace {

TEST(FitObservations, ColumnsByNameInAnyOrderWithAnOptionalWeight) {
  Observations o;
  std::string error;
  // Covers a padded upper-case name, CRLF line ends, a blank row, a leading plus sign and the
  // unknown column "well", whose text is skipped rather than read as a number. The blank row adds
  // no point, so two remain.
  ASSERT_TRUE(parse_fit_observations(
      " C ,well,T,x\r\n0.5,MW1,10,25\r\n\r\n+1e-3,MW2,0,0\r\n", "obs.csv", o, error))
      << error;
  EXPECT_FALSE(o.has_weight);
  ASSERT_EQ(o.points.size(), 2u);
  EXPECT_EQ(o.points[0].x, 25);
  EXPECT_EQ(o.points[0].t, 10);
  EXPECT_EQ(o.points[0].c, 0.5);
  EXPECT_EQ(o.points[0].weight, 1);
  EXPECT_EQ(o.points[1].c, 1e-3);

  // The parser clears o before it reads, so at(0) is this text's row and not one left from the
  // parse above.
  ASSERT_TRUE(parse_fit_observations("x,t,c,weight\n1,2,3,0.25\n", "obs.csv", o, error));
  EXPECT_TRUE(o.has_weight);
  EXPECT_EQ(o.points.at(0).weight, 0.25);
  // Concentrations are what was measured, C (not C/C0), of any sign.
  ASSERT_TRUE(parse_fit_observations("x,t,c\n1,2,-0.002\n", "obs.csv", o, error));
  EXPECT_EQ(o.points.at(0).c, -0.002);
  // A spreadsheet's semicolons and decimal commas, the weight among them.
  ASSERT_TRUE(parse_fit_observations("\xEF\xBB\xBFx;t;c;weight\r\n1;2;0,5;0,25\r\n", "obs.csv",
                                     o, error))
      << error;
  EXPECT_TRUE(o.has_weight);
  EXPECT_EQ(o.points.at(0).c, 0.5);
  EXPECT_EQ(o.points.at(0).weight, 0.25);
}

TEST(FitObservations, Refusals) {
  // The row checks return only a bare reason such as "weight is below 0"; the expected text also
  // pins the name and line number put before it.
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"", "obs.csv: no header row (it must name x, t and c)"},
      {"x,t\n1,2\n", "obs.csv, line 1: the header names no column 'c' (it must name x, t and c)"},
      {"x,t,c\n1,2\n", "obs.csv, line 2: 2 fields where the header has 3"},
      {"x,t,c\n1,2,a\n", "obs.csv, line 2: c 'a' is not a finite number"},
      {"x,t,c\n1,,3\n", "obs.csv, line 2: t '' is not a finite number"},
      {"x,t,c\n1,1e999,3\n", "obs.csv, line 2: t '1e999' is not a finite number"},
      {"x,t,c\n1,+-2,3\n", "obs.csv, line 2: t '+-2' is not a finite number"},
      {"x,t,c\n1,2,-1e-400\n",
       "obs.csv, line 2: c '-1e-400' underflows: it is nearer 0 than the smallest double, 5e-324"},
      {"x,t,c\n1,-0.5,3\n", "obs.csv, line 2: t is below 0 (observations start at t = 0)"},
      {"x,t,c\n-1,0.5,3\n", "obs.csv, line 2: x is below 0 (the domain is x >= 0)"},
      {"x,t,c,weight\n1,0.5,3,-2\n", "obs.csv, line 2: weight is below 0"},
      {"x,t,c,Weight,weight\n1,2,3,4,5\n",
       "obs.csv, line 1: the header names column 'weight' twice: field 4 'Weight' and field 5 "
       "'weight'"},
  };
  for (const auto& k : cases) {
    Observations o;
    std::string error;
    EXPECT_FALSE(parse_fit_observations(k.text, "obs.csv", o, error)) << k.text;
    EXPECT_EQ(error, k.error);
    EXPECT_TRUE(o.points.empty());
  }
}

}  // namespace
}  // namespace kit
