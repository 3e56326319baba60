// The times subcommand on a plume, run as a user runs it: each time it
// finds, put back into the table, gives its level (a rise, a pulse's fall,
// a pulse's peak above its neighbours); a level above the steady value is
// never reached; and its refusals.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "testing/child.h"

namespace {

using testing_support::ChildResult;

// Runs the built program as a child process with these arguments; the two empty strings are passed
// on to run_program as they are.
ChildResult kit(const std::vector<std::string>& args) {
  return testing_support::run_program(KIT_PROGRAM_PATH, args, "", "");
}

// Splits at bare commas with no quoting, which is enough for the numeric tables read here. Row 0
// is the header, so data starts at rows[1].
std::vector<std::vector<std::string>> csv_rows(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    std::vector<std::string> row;
    std::string cell;
    std::istringstream cells(line);
    while (std::getline(cells, cell, ',')) row.push_back(cell);
    // getline yields no cell after a final comma, so a row with an empty t_fall, such as
    // "250,0,3,0.05,7,", would come out with five cells instead of six.
    if (!line.empty() && line.back() == ',') row.push_back("");
    rows.push_back(row);
  }
  return rows;
}

// Empty text gives 0 and not an error, so a field that may be empty has to be tested before it is
// converted.
double number(const std::string& field) { return std::strtod(field.c_str(), nullptr); }

// The first list is taken by value, so kPatch stays unchanged and calls can be nested to build a
// command line.
std::vector<std::string> with(std::vector<std::string> args,
                              const std::vector<std::string>& more) {
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

// Holds no receptor, time or pulse: each test adds its own, and without --pulse the source is
// continuous.
const std::vector<std::string> kPatch = {
    "--source", "patch", "--velocity", "335.2", "--dispersivity", "28.887",
    "--dispersivity-transverse", "2.889", "--dispersivity-vertical", "0.289", "--retardation",
    "1.20672", "--source-width", "100", "--source-thickness", "10", "--water-table"};

// C/C0 at one receptor and time, from the table.
double c_rel_at(const std::vector<std::string>& c, const std::string& x, const std::string& y,
                const std::string& z, const std::string& t) {
  // The time is passed on as the text the times command printed, so no conversion here can shift
  // it.
  const ChildResult r = kit(with(with({"table"}, c), {"--x", x, "--y", y, "--z", z, "--t", t}));
  EXPECT_EQ(r.status, 0) << r.err;
  const auto rows = csv_rows(r.out);
  // One receptor and one time must give a header and one row. Any other shape gives -1, which is
  // near none of the levels looked for.
  return rows.size() == 2 ? number(rows[1][4]) : -1.0;
}

TEST(PlumeTimes, EachTimeFoundGivesItsLevelBack) {
  const struct {
    std::vector<std::string> c;
    bool pulse;
  } cases[] = {{kPatch, false}, {with(kPatch, {"--pulse", "2", "--decay", "0.1"}), true}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.pulse ? "pulse" : "continuous");
    const ChildResult r = kit(with(with({"times"}, k.c), {"--x", "250,1000", "--y", "0,50",
                                                          "--z", "3", "--levels", "0.05,0.3"}));
    ASSERT_EQ(r.status, 0) << r.err;
    const auto rows = csv_rows(r.out);
    // The header and 2 x by 2 y by 1 z by 2 levels make 1 + 8 rows. Each receptor takes two rows,
    // so row 3 is the first with the second x and row 5 the first with the second y.
    ASSERT_EQ(rows.size(), 9u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"x", "y", "z", "level", "t_rise", "t_fall"}));
    // Receptors in the table's order (x inner), levels inner.
    EXPECT_EQ(rows[1][0] + "," + rows[1][1] + "," + rows[3][0] + "," + rows[5][1], "250,0,1000,50");
    int found = 0;
    for (std::size_t i = 1; i < rows.size(); ++i) {
      const auto& row = rows[i];
      ASSERT_EQ(row.size(), 6u);
      EXPECT_EQ(row[2], "3");
      const double level = number(row[3]);
      for (const std::string& t : {row[4], row[5]}) {
        if (t.empty()) continue;
        ++found;
        // The tolerance is relative to the level: 5e-10 at 0.05 and 3e-9 at 0.3.
        EXPECT_NEAR(c_rel_at(k.c, row[0], row[1], row[2], t), level, 1e-8 * level)
            << row[0] << "," << row[1] << " t=" << t;
      }
      // A fall is present exactly when the source is a pulse and the level was reached; a
      // continuous source has none.
      EXPECT_EQ(row[5].empty(), !k.pulse || row[4].empty());
    }
    // Empty times are skipped above, so without this count a table with no times would pass. A
    // pulse's times come in pairs, so 6 means at least three rows with both.
    EXPECT_GE(found, k.pulse ? 6 : 4);
  }
}

// A level above the steady value is never reached; its row has no times.
TEST(PlumeTimes, ALevelAboveTheSteadyValueIsNeverReached) {
  // The two levels lie on either side of the steady value, so one run covers both outcomes.
  const ChildResult r = kit(with(with({"times"}, kPatch), {"--x", "250", "--levels", "0.5,0.53"}));
  ASSERT_EQ(r.status, 0) << r.err;
  const auto rows = csv_rows(r.out);
  ASSERT_EQ(rows.size(), 3u);
  // The steady value at x = 250 is 0.522... (t = 1e6 in the table).
  EXPECT_LT(c_rel_at(kPatch, "250", "0", "0", "1e6"), 0.53);
  // The reachable level must have a time, which shows that the search works at this receptor and
  // that the blanks below come from the level.
  EXPECT_NE(rows[1][4], "");
  EXPECT_EQ(rows[2][4], "");
  EXPECT_EQ(rows[2][5], "");
}

TEST(PlumeTimes, APulsesPeakStandsAboveItsNeighbours) {
  const std::vector<std::string> c = with(kPatch, {"--pulse", "2"});
  const ChildResult r = kit(with(with({"times"}, c), {"--x", "250,1000", "--peak",
                                                      "--format", "json"}));
  ASSERT_EQ(r.status, 0) << r.err;
  // rfind from position 0 can match only at the start, so this checks the prefix and leaves the
  // peak's value open.
  EXPECT_EQ(r.out.rfind("{\"peaks\":[{\"x\":250,\"y\":0,\"z\":0,\"t_peak\":", 0), 0u) << r.out;
  const ChildResult csv = kit(with(with({"times"}, c), {"--x", "1000", "--peak"}));
  ASSERT_EQ(csv.status, 0) << csv.err;
  const auto rows = csv_rows(csv.out);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0], (std::vector<std::string>{"x", "y", "z", "t_peak", "c_rel_peak"}));
  const double t = number(rows[1][3]), peak = number(rows[1][4]);
  // At x = 1000 the peak must come after the pulse has ended at 2.
  EXPECT_GT(t, 2.0);
  EXPECT_DOUBLE_EQ(c_rel_at(c, "1000", "0", "0", rows[1][3]), peak);
  for (double near : {t * 0.99, t * 1.01}) {
    std::ostringstream text;
    // 17 significant digits bring a double back unchanged; the stream's default of 6 would move
    // the time.
    text.precision(17);
    text << near;
    EXPECT_LT(c_rel_at(c, "1000", "0", "0", text.str()), peak);
  }
}

TEST(PlumeTimes, RefusalsNameTheOption) {
  // The well case spells out all its options, since kPatch would make the source a patch.
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"times", "--source", "well", "--velocity", "1", "--dispersion", "1",
        "--dispersivity-transverse", "0.1", "--mass-rate", "1", "--porosity", "0.3", "--x", "1",
        "--levels", "0.5"},
       "--source well: the levels of times are of C/C0, a line or patch source's"},
      {with(with({"times"}, kPatch), {"--x", "1", "--levels", "0.5", "--source-decay", "0.1"}),
       "--source-decay: times are found on a curve that rises to a limit, or for a pulse rises "
       "and falls once; a depleting source's is neither"},
      {with(with({"times"}, kPatch), {"--x", "1", "--peak"}),
       "--peak needs --pulse T0 (a pulse has a peak)"},
      {with(with({"times"}, kPatch), {"--x", "1", "--levels", "0.5", "--format", "text"}),
       "--format text is the 1-D times'; a plume's times are csv or json"},
      {with(with({"times"}, kPatch), {"--x", "1", "--levels", "0.5", "--compare"}),
       "--approximation and --compare go with the table; times are the exact solution's"},
  };
  for (const auto& k : cases) {
    const ChildResult r = kit(k.args);
    EXPECT_EQ(r.status, 2) << k.message;
    // The whole of standard error is compared, so a second line or a changed word fails the test.
    EXPECT_EQ(r.err, "soltran-kit: error: " + k.message + "\n");
    EXPECT_EQ(r.out, "");
  }
}

}  // namespace
