// The times subcommand run as a user runs it: the tracer case and pulses
// against the roots mpmath finds (kit/times_reference.py), the layout of
// its rows, a curve that is 0 everywhere, and its refusals.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "kit/case.h"
#include "kit/grid.h"
#include "kit/times.h"
#include "kit/times_output.h"
#include "kit/value_list.h"
#include "testing/child.h"
#include "testing/scratch_dir.h"

namespace {

using testing_support::ChildResult;

// Runs the built program as a child process; the tests compare the exit status, standard output
// and standard error it hands back. `cwd` matters only to the refusal test, where a relative
// output path has to land in the scratch directory.
ChildResult kit(const std::vector<std::string>& args, const std::string& cwd = "") {
  return testing_support::run_program(KIT_PROGRAM_PATH, args, "", cwd);
}

// The reference's case: boundary 1 or 3, x, V, D, R, L, both phases, T0.
struct RefCase {
  // 1 becomes "first" on the command line and any other value "third" (see case_args).
  int boundary;
  double x, V, D, R, L;
  bool both;
  // 0 means continuous injection: case_args then passes no --pulse.
  double T0;
};

// One level of one reference case. The field order must match the entries of the .inc file, which
// fill the struct by position. Rows with the same name are run together with the first row's `c`,
// so they have to agree on the case.
struct LevelRow {
  RefCase c;
  const char* name;
  double level;
  // False means the level is never reached and the CSV field must be empty; `rise` is then not
  // looked at. The same holds for `has_fall` and `fall`.
  bool has_rise;
  double rise;
  bool has_fall;
  double fall;
};

// The macro turns each entry's arguments into a braced initializer, so one .inc file serves both
// tables, each under its own macro name.
const LevelRow kLevelRows[] = {
#define TIMES_LEVEL_ROW(...) {__VA_ARGS__},
#include "kit/times_reference.inc"
#undef TIMES_LEVEL_ROW
};

// Not kit::PeakRow, the command's output row: code below that means that one has to write the
// qualifier.
struct PeakRow {
  RefCase c;
  const char* name;
  double t;
  double c_rel;
};

const PeakRow kPeakRows[] = {
#define TIMES_PEAK_ROW(...) {__VA_ARGS__},
#include "kit/times_reference.inc"
#undef TIMES_PEAK_ROW
};

// 17 significant digits are enough for any double to survive the trip through text, so the child
// process parses exactly the number held here.
std::string text_of(double v) {
  std::ostringstream s;
  s.precision(17);
  s << v;
  return s.str();
}

// The case's options; the tracer's dispersion as a dispersivity, as a user
// gives it (A = 2.5 m at V = 0.5 m/d is D = 1.25 m^2/d, exactly).
std::vector<std::string> case_args(const RefCase& c) {
  std::vector<std::string> args = {"times", "--boundary", c.boundary == 1 ? "first" : "third",
                                   "--x", text_of(c.x), "--velocity", text_of(c.V)};
  if (c.V == 0.5 && c.D == 1.25) {
    args.insert(args.end(), {"--dispersivity", "2.5"});
  } else {
    args.insert(args.end(), {"--dispersion", text_of(c.D)});
  }
  args.insert(args.end(), {"--retardation", text_of(c.R), "--decay", text_of(c.L),
                           "--decay-phase", c.both ? "both" : "dissolved"});
  if (c.T0 > 0.0) args.insert(args.end(), {"--pulse", text_of(c.T0)});
  return args;
}

std::vector<std::vector<std::string>> csv_rows(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    std::vector<std::string> row;
    std::string cell;
    std::istringstream cells(line);
    while (std::getline(cells, cell, ',')) row.push_back(cell);
    // getline yields no cell after a trailing comma: "25,0.1,," splits into "25", "0.1" and "".
    // The cell added here is the fourth, the empty t_fall, without which the column count would be
    // wrong.
    if (!line.empty() && line.back() == ',') row.push_back("");
    rows.push_back(row);
  }
  return rows;
}

// `tolerance` is relative to `expected`. The ASSERT leaves only this helper, so the caller goes on
// to its next field.
void expect_time(const std::string& field, bool present, double expected, double tolerance) {
  if (!present) {
    EXPECT_EQ(field, "");
    return;
  }
  ASSERT_NE(field, "");
  const double value = std::strtod(field.c_str(), nullptr);
  // A rise time of 0 is returned as a literal 0 when the level is already held at the earliest
  // time tried, so it is compared exactly; a relative tolerance has no width there.
  if (expected == 0.0) {
    EXPECT_EQ(value, 0.0);
  } else {
    EXPECT_NEAR(value, expected, tolerance * expected);
  }
}

// Every reference case in one run with all of its levels: the tracer for
// both boundary types, with decay, retardation, both phases, pulses.
TEST(TimesCommand, LevelTimesAgreeWithTheMpmathRoots) {
  std::map<std::string, std::vector<const LevelRow*>> cases;
  // The map sorts by name; this list keeps the cases in the order of the reference table.
  std::vector<std::string> order;
  for (const LevelRow& row : kLevelRows) {
    // Indexing creates an empty vector at a name's first row, so the name is listed once.
    if (cases[row.name].empty()) order.push_back(row.name);
    cases[row.name].push_back(&row);
  }
  for (const std::string& name : order) {
    SCOPED_TRACE(name);
    const std::vector<const LevelRow*>& rows = cases[name];
    std::vector<std::string> args = case_args(rows.front()->c);
    std::string levels;
    for (const LevelRow* row : rows) levels += (levels.empty() ? "" : ",") + text_of(row->level);
    args.insert(args.end(), {"--levels", levels});
    const ChildResult r = kit(args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const auto table = csv_rows(r.out);
    // The header and one row for each level, as each case has a single x.
    ASSERT_EQ(table.size(), rows.size() + 1);
    EXPECT_EQ(table[0], (std::vector<std::string>{"x", "level", "t_rise", "t_fall"}));
    for (std::size_t k = 0; k < rows.size(); ++k) {
      SCOPED_TRACE(rows[k]->level);
      ASSERT_EQ(table[k + 1].size(), 4u);
      EXPECT_EQ(std::strtod(table[k + 1][0].c_str(), nullptr), rows[k]->c.x);
      EXPECT_EQ(std::strtod(table[k + 1][1].c_str(), nullptr), rows[k]->level);
      // Twice the relative 1e-10 that level_times promises.
      expect_time(table[k + 1][2], rows[k]->has_rise, rows[k]->rise, 2e-10);
      expect_time(table[k + 1][3], rows[k]->has_fall, rows[k]->fall, 2e-10);
    }
  }
}

TEST(TimesCommand, PeaksAgreeWithTheMpmathPeaks) {
  for (const PeakRow& row : kPeakRows) {
    SCOPED_TRACE(row.name);
    std::vector<std::string> args = case_args(row.c);
    args.insert(args.end(), {"--peak", "--format", "json"});
    const ChildResult r = kit(args);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string head = "{\"peaks\":[{\"x\":";
    ASSERT_EQ(r.out.rfind(head, 0), 0u) << r.out;
    const std::size_t t_at = r.out.find("\"t_peak\":");
    const std::size_t c_at = r.out.find("\"c_rel_peak\":");
    ASSERT_NE(t_at, std::string::npos);
    ASSERT_NE(c_at, std::string::npos);
    // 9 is the length of "t_peak": with its quotes and colon, and 13 below that of "c_rel_peak":,
    // so strtod starts on the number and stops at the character after it.
    EXPECT_NEAR(std::strtod(r.out.c_str() + t_at + 9, nullptr), row.t, 1e-8 * row.t);
    // Far tighter than the time's tolerance: the curve is level at its peak, so a small error in t
    // changes C/C0 only by about its square.
    EXPECT_NEAR(std::strtod(r.out.c_str() + c_at + 13, nullptr), row.c_rel, 1e-12 * row.c_rel);
    EXPECT_EQ(r.out.substr(r.out.size() - 4), "}]}\n");
  }
}

// Rows x outer, levels inner, in the order given; the x list of a deck;
// a time list is not needed and, when given, not used.
TEST(TimesCommand, RowsRunOverXOuterAndLevelsInner) {
  // Both lists are given in falling order, so output that sorted them would fail. The crossings
  // checked below, near 86.7 and 13.9, lie beyond the last --t value of 3, so a search confined to
  // that list would miss them.
  const ChildResult r = kit({"times", "--boundary", "third", "--velocity", "0.5",
                             "--dispersivity", "2.5", "--x", "25,0", "--levels", "0.9,0.1",
                             "--t", "1,2,3"});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto table = csv_rows(r.out);
  ASSERT_EQ(table.size(), 5u);
  const char* expected[][2] = {{"25", "0.9"}, {"25", "0.1"}, {"0", "0.9"}, {"0", "0.1"}};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(table[k + 1][0], expected[k][0]);
    EXPECT_EQ(table[k + 1][1], expected[k][1]);
  }
  // x = 25 against the third-type tracer rows, x = 0 against the boundary's.
  expect_time(table[1][2], true, 86.66153223942231, 2e-10);
  expect_time(table[3][2], true, 13.931549965737595, 2e-10);

  const ChildResult deck = kit({"times", std::string(SOURCE_DIR) + "/examples/third_type.dat",
                                "--levels", "0.5"});
  ASSERT_EQ(deck.status, 0) << deck.err;
  EXPECT_EQ(csv_rows(deck.out).size(), 61u);  // the deck's 60 x-coordinates
}

// The searches of many x (on several threads where there are cores), in
// order: each x's as the search gives it alone, in process; where some x
// fail, the run ends with the first of them in order.
TEST(TimesCommand, ManyXAreEachSearchedAloneAndTheFirstFailureEndsTheRun) {
  struct Run {
    const char* boundary;
    double V, D, decay, pulse;
    const char* x;
  };
  const Run runs[] = {
      {"first", 0.5, 2.5, 0.0, 0.0, "1:500:203"},
      {"third", 0.5, 1.25, 1e-3, 20.0, "0:100:61"},
      // Growth along the flow: beyond x = 2.9 the limit is beyond the doubles.
      {"first", 1.0, 0.001, -247.5, 0.0, "1:10:200"},
  };
  // Has to stay equal to the --levels text passed to the program below.
  const std::vector<double> levels = {0.1, 0.5, 0.9};
  for (const Run& run : runs) {
    SCOPED_TRACE(::testing::Message() << run.boundary << " " << run.x);
    kit::Case c;
    c.boundary = std::string(run.boundary) == "first" ? solutions::Boundary::kFirstType
                                                      : solutions::Boundary::kThirdType;
    c.velocity = run.V;
    c.dispersion = run.D;
    c.decay = run.decay;
    if (run.pulse > 0.0) c.pulse = run.pulse;
    std::string error;
    ASSERT_TRUE(kit::parse_value_list(run.x, c.x, error)) << error;
    // The search picks its own times; this single entry mirrors run_times, which also puts one
    // time in an empty list before it calls derive.
    c.t = {1.0};
    kit::Derived d;
    ASSERT_TRUE(kit::derive(c, d, error)) << error;
    std::vector<kit::TimesRow> rows;
    std::vector<kit::PeakRow> peaks;
    std::string first_error;
    for (const double x : c.x) {
      const kit::Curve curve = [&](double t, double& c_rel, std::string& e) {
        return kit::relative_concentration(c, d, x, t, c_rel, e);
      };
      // No --retardation is passed to the program, so the 1.0 must equal the case's default.
      // Another arrival time would start the search elsewhere and could change the last digits of
      // a root, which the text comparison below would notice.
      const kit::CurveShape shape{kit::arrival_time(x, run.V, run.D, 1.0), run.pulse};
      if (run.pulse > 0.0) {
        std::optional<kit::Peak> peak;
        ASSERT_TRUE(kit::pulse_peak(curve, shape, peak, error)) << error;
        peaks.push_back(peak ? kit::PeakRow{x, peak->t, peak->c_rel}
                             : kit::PeakRow{x, std::nullopt, 0.0});
        continue;
      }
      std::vector<kit::LevelTimes> times;
      if (!kit::level_times(curve, shape, levels, times, error)) {
        // The message is expected without the "at x = " prefix that search_at puts before the
        // search's own failures, so this run must fail in the evaluation of the curve, whose
        // message names the point itself.
        first_error = error;
        break;
      }
      for (std::size_t k = 0; k < levels.size(); ++k) {
        rows.push_back({x, levels[k], times[k].rise, times[k].fall});
      }
    }
    std::vector<std::string> args = {"times", "--boundary", run.boundary, "--velocity", text_of(run.V),
                                     "--dispersion", text_of(run.D), "--decay",
                                     text_of(run.decay), "--x", run.x};
    if (run.pulse > 0.0) {
      args.insert(args.end(), {"--pulse", text_of(run.pulse), "--peak"});
    } else {
      args.insert(args.end(), {"--levels", "0.1,0.5,0.9"});
    }
    const ChildResult r = kit(args);
    if (!first_error.empty()) {
      EXPECT_EQ(r.status, 1);
      // Rows found before the failing x are not printed: run_times throws before it emits
      // anything.
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.err, "soltran-kit: error: " + first_error + "\n");
      continue;
    }
    ASSERT_EQ(r.status, 0) << r.err;
    // Compared as text, digit for digit: how the x are shared among threads must not change a
    // value or the order of the rows.
    EXPECT_EQ(r.out, run.pulse > 0.0 ? kit::peaks_csv(peaks) : kit::times_csv(rows));
  }
}

// Decay so strong that C/C0 lies below the smallest double at every time:
// no level is reached, and a pulse's peak has no time, its value 0.
TEST(TimesCommand, ACurveThatIsZeroEverywhereHasEmptyFields) {
  const std::vector<std::string> zero = {"times", "--boundary", "first", "--velocity", "0.5",
                                         "--dispersion", "1.25", "--decay", "1e4", "--x", "25",
                                         "--pulse", "10"};
  std::vector<std::string> args = zero;
  args.insert(args.end(), {"--levels", "0.1"});
  ChildResult r = kit(args);
  EXPECT_EQ(r.status, 0) << r.err;
  // find_peak gives up with zeros throughout its bracket and reports no peak; level_times then
  // leaves rise and fall unset and still succeeds, hence status 0.
  EXPECT_EQ(r.out, "x,level,t_rise,t_fall\n25,0.1,,\n");
  // A missing time is an empty field in csv, null in json and "-" in text, while the value 0 is
  // printed as a number.
  for (const auto& [format, out] : std::vector<std::pair<std::string, std::string>>{
           {"csv", "x,t_peak,c_rel_peak\n25,,0\n"},
           {"json", "{\"peaks\":[{\"x\":25,\"t_peak\":null,\"c_rel_peak\":0}]}\n"},
           {"text", " x  t_peak  c_rel_peak\n25       -           0\n"}}) {
    // Start afresh: the --levels left from the run before would be refused together with --peak.
    args = zero;
    args.insert(args.end(), {"--peak", "--format", format});
    r = kit(args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, out) << format;
  }
}

using TimesCommandRefusal = testing_support::ScratchDirTest;

TEST_F(TimesCommandRefusal, IsOneLineWithItsStatusAndWritesNothing) {
  // Each refusal's options are appended to these; where one is repeated, such as --x, the expected
  // messages show that the later value counts.
  const std::vector<std::string> tracer = {"times", "--boundary", "first", "--velocity", "0.5",
                                           "--dispersion", "1.25", "--x", "25"};
  struct Refusal {
    std::vector<std::string> extra;
    // 2 for a request that is refused as given, 1 for a value that cannot be represented once the
    // search runs.
    int status;
    // Empty where only the start of the message is checked, because the rest is the list parser's
    // wording.
    std::string err;
  };
  // In the last case the message names t = 5 because the search evaluates the arrival time first:
  // R x / V = 1 * 5 / 1.
  const std::vector<Refusal> refusals = {
      {{}, 2,
       "soltran-kit: error: --levels P1,P2,... is required (0 < P < 1), or --peak for a "
       "pulse\n"},
      {{"--levels", "0.5,1"}, 2, "soltran-kit: error: --levels value 1 is not between 0 and 1\n"},
      {{"--levels", "0"}, 2, "soltran-kit: error: --levels value 0 is not between 0 and 1\n"},
      {{"--levels", "half"}, 2, ""},
      {{"--peak"}, 2, "soltran-kit: error: --peak needs --pulse T0 (a pulse has a peak)\n"},
      {{"--peak", "--levels", "0.5", "--pulse", "1"}, 2,
       "soltran-kit: error: --peak and --levels exclude each other\n"},
      {{"--levels", "0.5", "--x", "-1"}, 2,
       "soltran-kit: error: --x value -1 is below 0 (the domain is x >= 0)\n"},
      // Growth along the flow: the limit exp(2250) is beyond the doubles.
      {{"--levels", "0.5", "--x", "5", "--velocity", "1", "--dispersion", "0.001", "--decay",
        "-247.5"},
       1,
       "soltran-kit: error: the value at x = 5, t = 5 is not representable as a double "
       "(floating-point error: overflow)\n"},
  };
  for (const Refusal& refusal : refusals) {
    std::vector<std::string> args = tracer;
    args.insert(args.end(), refusal.extra.begin(), refusal.extra.end());
    // Taken before -o is added; afterwards the last argument would be "out.csv" for every refusal.
    SCOPED_TRACE(args.back());
    args.insert(args.end(), {"-o", "out.csv"});
    const ChildResult r = kit(args, dir_);
    EXPECT_EQ(r.status, refusal.status);
    EXPECT_EQ(r.out, "");
    if (!refusal.err.empty()) {
      EXPECT_EQ(r.err, refusal.err);
    } else {
      EXPECT_EQ(r.err.rfind("soltran-kit: error: --levels: ", 0), 0u) << r.err;
    }
    // The program ran inside `dir_`, so an out.csv, even an empty one, would show up here.
    EXPECT_TRUE(testing_support::directory_entries(dir_).empty());
  }
}

}  // namespace
