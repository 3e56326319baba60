/*
 * Checks the observation reader first on text in memory, then on real files in a temporary
 * directory. Successful reads are compared as whole lists of points, and refusals by their exact
 * message.
 */
#include "plot/observations.h"

#include <filesystem>

#include "gtest/gtest.h"
#include "testing/child.h"

namespace {

// A local copy of the compared fields, with the equality that lets EXPECT_EQ match whole vectors.
struct Point {
  double x, t, c_rel;
  bool operator==(const Point&) const = default;
};

std::vector<Point> points(const std::vector<plot::Observation>& v) {
  std::vector<Point> out;
  for (const plot::Observation& o : v) out.push_back({o.x, o.t, o.c_rel});
  return out;
}

// One input mixes padded and reordered headers, an extra column, CRLF and LF line ends, a blank
// line, a plus sign and exponents. With C0 = 250, the c values 125, 2.5e1 * 10 in no form but 250,
// and +50 become 0.5, 1 and 0.2.
TEST(PlotObservations, ColumnsByNameInAnyOrderDividedByC0) {
  std::vector<plot::Observation> out;
  std::string error;
  ASSERT_TRUE(plot::parse_observations(
      " C , well, X,T\r\n125,MW-1,25,10\r\n\r\n250, MW-1 ,25, 2.5e1\r\n+50,MW-2,0,1e+05\n", "obs.csv",
      250, out, error))
      << error;
  EXPECT_EQ(points(out), (std::vector<Point>{{25, 10, 0.5}, {25, 25, 1}, {0, 1e5, 0.2}}));
  // A header without rows is a valid, empty table, and the three points from the call above must
  // be gone.
  ASSERT_TRUE(plot::parse_observations("x,t,c\n", "empty.csv", 1, out, error));
  EXPECT_TRUE(out.empty());
}

TEST(PlotObservations, RefusalsNameTheFileAndLine) {
  struct Case {
    std::string text;
    double c0;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"x,t\n1,2\n", 1, "o.csv, line 1: the header names no column 'c' (it must name x, t and c)"},
      {"", 1, "o.csv: no header row (it must name x, t and c)"},
      {"x,t,c\n1,2,3\n1,2\n", 1, "o.csv, line 3: 2 fields where the header has 3"},
      {"x,t,c\n1,2,O.5\n", 1, "o.csv, line 2: c 'O.5' is not a finite number"},
      {"x,t,c\n1,,0.5\n", 1, "o.csv, line 2: t '' is not a finite number"},
      {"x,t,c\n1,inf,0.5\n", 1, "o.csv, line 2: t 'inf' is not a finite number"},
      {"x,t,c\n1,2 d,0.5\n", 1, "o.csv, line 2: t '2 d' is not a finite number"},
      {"x,t,c\n1,2,+-0.5\n", 1, "o.csv, line 2: c '+-0.5' is not a finite number"},
      {"x,t,c\n1,1e-400,0.5\n", 1,
       "o.csv, line 2: t '1e-400' underflows: it is nearer 0 than the smallest double, 5e-324"},
      {"x,t,c\n1,1e400,0.5\n", 1, "o.csv, line 2: t '1e400' is not a finite number"},
      {"x,t,c\n-1,2,0.5\n", 1, "o.csv, line 2: x is below 0 (the domain is x >= 0)"},
      {"x,t,c\n1,2,0.5\n", 0, "o.csv: C0 is 0, so observed concentrations have no C/C0"},
  };
  for (const Case& c : cases) {
    // Starting with one point shows that a refusal clears old content, even when it comes before
    // any row is read.
    std::vector<plot::Observation> out = {{1, 1, 1}};
    std::string error;
    EXPECT_FALSE(plot::parse_observations(c.text, "o.csv", c.c0, out, error)) << c.text;
    EXPECT_EQ(error, c.error);
    EXPECT_TRUE(out.empty());
  }
}

TEST(PlotObservations, FilesAreReadOrNamedWhenTheyCannotBe) {
  const std::string dir = testing_support::make_temp_dir();
  testing_support::write_file(dir + "/o.csv", "x,t,c\n25,10,2\n");
  std::vector<plot::Observation> out;
  std::string error;
  ASSERT_TRUE(plot::read_observations(dir + "/o.csv", 4, out, error)) << error;
  EXPECT_EQ(points(out), (std::vector<Point>{{25, 10, 0.5}}));
  EXPECT_FALSE(plot::read_observations(dir + "/missing.csv", 1, out, error));
  EXPECT_EQ(error, "cannot read observations '" + dir + "/missing.csv': No such file or directory");
  // A directory exists but is no regular file, so it has its own reason.
  EXPECT_FALSE(plot::read_observations(dir, 1, out, error));
  EXPECT_EQ(error, "cannot read observations '" + dir + "': it is a directory");
  std::filesystem::remove_all(dir);
}

}  // namespace
