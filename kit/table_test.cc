/*
 * Tests the table writer from two sides: in process, by collecting the bytes write_table hands to
 * a sink, and from outside, by running the built program and comparing its exit status, output and
 * error text. The expected CSV is put together one point at a time by points_of and expected_of,
 * so the blocks and threads under test play no part in it. A tiny case with values known by hand
 * pins the layouts, a pulse grid covers success and a growth grid covers failure partway. File
 * checks work in a scratch directory, whose listing afterwards shows whether anything was left
 * behind. The last test parses the calculator's reports into cells and looks up each row of the
 * table among them.
 */
#include "kit/table.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cmath>
#include <map>
#include <sstream>

#include "kit/arithmetic_test_support.h"
#include "records/render.h"
#include "testing/child.h"
#include "testing/scratch_dir.h"

namespace kit {
namespace {

using testing_support::ChildResult;
using testing_support::directory_entries;
using testing_support::read_file;
using testing_support::write_file;

// strtod, not stod: a subnormal value is a value here, not a range error.
double number(const std::string& text) { return std::strtod(text.c_str(), nullptr); }

std::string source(const std::string& name) { return std::string(SOURCE_DIR) + "/" + name; }

ChildResult kit(const std::vector<std::string>& args, const std::string& cwd = "") {
  return testing_support::run_program(KIT_PROGRAM_PATH, args, "", cwd);
}

// A small case with exactly known values: at t <= 0 the convention gives
// C/C0 = 1 at x = 0 and 0 beyond it.
Case small_case() {
  Case c;
  c.boundary = solutions::Boundary::kFirstType;
  // C0 = 2 keeps C apart from C/C0, so a layout that printed one in place of the other would show.
  c.c0 = 2.0;
  c.velocity = 1.0;
  c.dispersion = 1.0;
  // 1e5 tells the number formats apart: the CSV and JSON write it as 1e+05, the text table as
  // 100000.
  c.x = {0.0, 1e5};
  // The second time is earlier than the first, so the expected tables also pin that times keep the
  // order of the case and are not sorted.
  c.t = {0.0, -1.5};
  c.length_unit = "m";
  c.time_unit = "d";
  c.conc_unit = "mg/L";
  return c;
}

// The whole table as one string.
std::string table_of(const Case& c, TableLayout layout, unsigned threads = 0,
                     std::size_t block_points = 0) {
  Derived d;
  std::string error;
  EXPECT_TRUE(derive(c, d, error)) << error;
  std::string out;
  // The sink appends, so the order of its calls becomes the order of the text; pieces delivered
  // out of order would make the comparisons fail.
  const ByteSink sink = [&out](std::string_view bytes) {
    out += bytes;
    return true;
  };
  EXPECT_EQ(write_table(c, d, layout, sink, error, threads, block_points),
            TableOutcome::kWritten)
      << error;
  return out;
}

TEST(Table, CsvLongAndWide) {
  const Case c = small_case();
  // Shortest form decides the spelling: 1e+05 takes five characters and 100000 six, so the
  // exponent form wins.
  EXPECT_EQ(table_of(c, TableLayout::kCsv),
            "x,t,c_rel,c\n"
            "0,0,1,2\n"
            "1e+05,0,0,0\n"
            "0,-1.5,1,2\n"
            "1e+05,-1.5,0,0\n");
  // The wide layout carries C alone: the cells at x = 0 are 2, which is C/C0 = 1 times C0 = 2.
  EXPECT_EQ(table_of(c, TableLayout::kWideCsv),
            "x,t=0,t=-1.5\n"
            "0,2,2\n"
            "1e+05,0,0\n");
}

TEST(Table, TextIsAligned) {
  Case c = small_case();
  c.title = {"A TITLE"};
  // Each column is as wide as its widest entry, heading included, with two spaces between columns.
  // The x column is 6 wide because of 100000, though its heading has 5 characters; the C column is
  // 8 wide because of its heading.
  EXPECT_EQ(table_of(c, TableLayout::kText),
            "A TITLE\n"
            "\n"
            " x [m]  t [d]  C/C0  C [mg/L]\n"
            "     0      0     1         2\n"
            "100000      0     0         0\n"
            "\n"
            "     0   -1.5     1         2\n"
            "100000   -1.5     0         0\n");
}

TEST(Table, JsonHoldsTheCaseAndTheGrid) {
  Case c = small_case();
  // With D unset it has to come from A |V| + DM = 0.5 * 1 + 0.5 = 1, which the JSON then prints as
  // the dispersion beside the two inputs. Retardation 2 halves both terms, giving VX = 0.5 and DX
  // = 0.5, while decay in both phases leaves DK at 0.25. The values themselves stay 1 and 0, as
  // both times are still at or below zero.
  c.dispersion.reset();
  c.dispersivity = 0.5;
  c.diffusion = 0.5;
  c.retardation = 2.0;
  c.decay = 0.25;
  c.decay_phase = DecayPhase::kBoth;
  c.pulse = 100000.0;
  EXPECT_EQ(table_of(c, TableLayout::kJson),
            "{\"case\":{\"boundary\":\"first\",\"c0\":2,\"velocity\":1,\"dispersion\":1,"
            "\"dispersivity\":0.5,\"diffusion\":0.5,\"retardation\":2,\"decay\":0.25,"
            "\"decay-phase\":\"both\",\"pulse\":1e+05,\"concentration\":\"resident\","
            "\"length-unit\":\"m\","
            "\"time-unit\":\"d\",\"conc-unit\":\"mg/L\",\"title\":[],"
            "\"derived\":{\"VX\":0.5,\"DX\":0.5,\"DK\":0.25}},"
            "\"x\":[0,1e+05],\"t\":[0,-1.5],\"c_rel\":[[1,0],[1,0]],\"c\":[[2,0],[2,0]]}\n");
}

// ---- streamed in blocks ----------------------------------------------------

// The shortest text, independently of the kit's helpers.
std::string text_of(double v) {
  // 32 characters are enough: the longest shortest form of a double has 24, such as
  // -2.2250738585072014e-308.
  char buffer[32];
  return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, v).ptr);
}

// Each point on its own (relative_concentration): its C/C0, and whether C
// is representable.
struct Point {
  // Once ok is false the two values mean nothing and error holds the message; callers test ok
  // first.
  double c_rel = 0.0;
  double c = 0.0;
  bool ok = false;
  std::string error;
};

// The reference for the streamed tests. Points come out times outer, x inner, so the point of time
// i and coordinate j is at i * nx + j; expected_of and the JSON comparison index it that way.
std::vector<Point> points_of(const Case& c) {
  Derived d;
  std::string error;
  EXPECT_TRUE(derive(c, d, error)) << error;
  std::vector<Point> points;
  for (double t : c.t) {
    for (double x : c.x) {
      Point p;
      p.ok = relative_concentration(c, d, x, t, p.c_rel, p.error);
      if (p.ok) {
        p.c = p.c_rel * c.c0;
        // A finite C/C0 can still overflow once multiplied. With C0 = 1e305 that happens when C/C0
        // passes about 1797.7, the largest double being about 1.7977e308. Such a point counts as
        // failed and gets the message for an overflow.
        if (!std::isfinite(p.c)) {
          p.ok = false;
          p.error = point_error(x, t, solutions::Status::kOverflow);
        }
      }
      points.push_back(p);
    }
  }
  return points;
}

// The long and the wide CSV up to the first failing point in each one's
// order, from the points one by one; `first_error` the first failure in
// times-outer order.
struct Expected {
  std::string csv, wide, first_error;
};

// Builds both CSV layouts from the same points but stops each at the first failure in its own
// order, so the two can end at different points. first_error stays empty when no point fails, and
// callers use that to check their case.
Expected expected_of(const Case& c) {
  const std::vector<Point> p = points_of(c);
  const std::size_t nx = c.x.size(), nt = c.t.size();
  Expected e;
  e.csv = "x,t,c_rel,c\n";
  for (std::size_t k = 0; k < p.size(); ++k) {
    // The test comes before anything of the row is added, so the long table ends after a whole
    // line.
    if (!p[k].ok) {
      e.first_error = p[k].error;
      break;
    }
    // With nx = 97, k = 100 is x[3] at t[1]: the remainder picks the coordinate and the quotient
    // the time.
    e.csv += text_of(c.x[k % nx]) + "," + text_of(c.t[k / nx]) + "," + text_of(p[k].c_rel) +
             "," + text_of(p[k].c) + "\n";
  }
  e.wide = "x";
  for (double t : c.t) e.wide += ",t=" + text_of(t);
  e.wide += "\n";
  for (std::size_t j = 0; j < nx; ++j) {
    for (std::size_t i = 0; i < nt; ++i) {
      const Point& q = p[i * nx + j];
      // Returning here leaves a row cut in the middle, without a line end, as the streamed table
      // must leave it. The x is added only after the first value of the row has passed, so a row
      // whose first time fails leaves no trace.
      if (!q.ok) return e;
      if (i == 0) e.wide += text_of(c.x[j]);
      e.wide += "," + text_of(q.c);
    }
    e.wide += "\n";
  }
  return e;
}

// What one run left behind: its outcome, the bytes the sink received and the message. Failing runs
// are expected too, so all three are kept for the test to judge.
struct Streamed {
  TableOutcome outcome;
  std::string out, error;
};

// Unlike table_of this does not require success. cut_short keeps its default, so a failing table
// is expected right up to its failing point.
Streamed stream(const Case& c, TableLayout layout, unsigned threads, std::size_t block_points,
                const std::string& scratch = "") {
  Derived d;
  Streamed s;
  EXPECT_TRUE(derive(c, d, s.error)) << s.error;
  const ByteSink sink = [&s](std::string_view bytes) {
    s.out += bytes;
    return true;
  };
  s.outcome = write_table(c, d, layout, sink, s.error, threads, block_points, scratch);
  return s;
}

// More than kSerialGridLimit points, so that several threads take part: a
// pulse, times before the start and after the pulse's end, x = 0.
Case pulse_case() {
  // 97 coordinates by 53 times make 5141 points. Of the block sizes below, 97 is exactly one time
  // of the long table and 53 one row of the wide one, while 250 is two times and 56 points more,
  // so blocks also end in the middle of a row. 1000000 exceeds the grid and gives a single block.
  Case c;
  c.boundary = solutions::Boundary::kThirdType;
  c.c0 = 80.0;
  c.velocity = 0.5;
  c.dispersion = 1.3;
  c.decay = 1e-3;
  c.pulse = 12.5;
  c.title = {"PULSE"};
  for (int j = 0; j < 97; ++j) c.x.push_back(0.6 * j);
  for (int i = 0; i < 53; ++i) c.t.push_back(-2.0 + 1.5 * i);
  return c;
}

// Block sizes: one point, pieces of a line, a line and more, one block.
constexpr std::size_t kBlockSizes[] = {1, 7, 53, 97, 250, 0, 1000000};

// Supplies dir_, the directory the JSON and text layouts may use for the values of their first
// pass.
class StreamedTable : public testing_support::ScratchDirTest {};

// A free function cannot see the fixture's dir_, so it is passed in. A failed ASSERT in the
// function leaves only the function: the caller goes on to its next C0.
void expect_every_blocking_gives_the_points(const Case& c, const std::string& dir);

TEST_F(StreamedTable, EveryBlockingGivesTheBytesOfThePointsOneByOne) {
  Case c = pulse_case();
  // Guards the premise of the test: on a grid below the limit the runs with three threads would
  // say nothing about blocks shared between threads.
  ASSERT_GE(c.x.size() * c.t.size(), kSerialGridLimit);
  // C0 = 1, where C is written as C/C0's text, and another C0.
  for (const double c0 : {80.0, 1.0}) {
    SCOPED_TRACE(::testing::Message() << "C0 = " << c0);
    c.c0 = c0;
    expect_every_blocking_gives_the_points(c, dir_);
  }
  // One time: the x-coordinates formatted row by row, not once for the
  // table; and more x than that holds.
  c.t = {30.0};
  // The list grows to 3097 coordinates and starts again from 0 after 57.6, so it is neither sorted
  // nor free of repeats; rows have to follow the list as it stands.
  for (int k = 0; k < 3000; ++k) c.x.push_back(0.0125 * k);
  for (const std::size_t block : kBlockSizes) {
    SCOPED_TRACE(::testing::Message() << "one time, blocks of " << block);
    EXPECT_EQ(stream(c, TableLayout::kCsv, 3, block).out, expected_of(c).csv);
  }
}

// The long and wide CSV are compared with text built point by point. For JSON and text the
// baseline is a run with one thread and one block: the JSON baseline is checked value by value
// against the points, the text baseline only by its title, and the other runs must repeat the
// baselines byte for byte.
void expect_every_blocking_gives_the_points(const Case& c, const std::string& dir_) {
  const Expected e = expected_of(c);
  // With a failing point e.csv and e.wide would be cut short, and the comparisons below would no
  // longer cover the whole grid.
  ASSERT_EQ(e.first_error, "");
  const std::string json = stream(c, TableLayout::kJson, 1, 1000000).out;
  const std::string text = stream(c, TableLayout::kText, 1, 1000000).out;
  // The JSON holds the same values.
  const nlohmann::json j = nlohmann::json::parse(json);
  const std::vector<Point> points = points_of(c);
  ASSERT_EQ(j.at("c").size(), c.t.size());
  for (std::size_t i = 0; i < c.t.size(); ++i) {
    for (std::size_t k = 0; k < c.x.size(); ++k) {
      // Exact equality is right here: a double written in its shortest form reads back as the same
      // double, so a difference means that different values were written.
      EXPECT_EQ(j.at("c_rel")[i][k].get<double>(), points[i * c.x.size() + k].c_rel);
      EXPECT_EQ(j.at("c")[i][k].get<double>(), points[i * c.x.size() + k].c);
    }
  }
  EXPECT_EQ(text.substr(0, 7), "PULSE\n\n");
  {
    Derived d;
    std::string error;
    ASSERT_TRUE(derive(c, d, error));
    // The evaluation without formatting must come to the same verdict as the writer on a grid with
    // no failing point.
    EXPECT_EQ(evaluate_table(c, d, TableLayout::kCsv, error, 3, 250), TableOutcome::kWritten);
  }
  for (const unsigned threads : {1u, 3u}) {
    for (const std::size_t block : kBlockSizes) {
      SCOPED_TRACE(::testing::Message() << threads << " threads, blocks of " << block);
      EXPECT_EQ(stream(c, TableLayout::kCsv, threads, block).out, e.csv);
      EXPECT_EQ(stream(c, TableLayout::kWideCsv, threads, block).out, e.wide);
      // The second pass evaluated again, or read back from a scratch file
      // (none when the directory cannot take one).
      for (const std::string& scratch : {std::string(), dir_, dir_ + "/no/such/dir"}) {
        // The three scratch choices must give identical bytes: none given, one that works, and one
        // that does not exist, where the writer has to fall back on evaluating again instead of
        // failing.
        EXPECT_EQ(stream(c, TableLayout::kJson, threads, block, scratch).out, json);
        EXPECT_EQ(stream(c, TableLayout::kText, threads, block, scratch).out, text);
      }
    }
  }
  // The scratch files had no name in the directory, so it is empty even after the runs that used
  // it.
  EXPECT_EQ(directory_entries(dir_), std::vector<std::string>{});
}


// Growth: C overflows at large x and late t, so the first failure in the
// x-outer order of the wide table is not the first in times-outer order.
Case growth_case() {
  // The decay is negative but still within the closed form: VX^2 + 4 DX DK = 1 - 0.8 = 0.2, not
  // below 0. For late times C/C0 tends to exp(0.2764 x), which passes the limit of about 1797.7
  // near x = 27, while at earlier times larger x fail first. That is why the two orders of the
  // grid meet different first failures.
  Case c;
  c.boundary = solutions::Boundary::kFirstType;
  c.c0 = 1e305;
  c.velocity = 1.0;
  c.dispersion = 1.0;
  c.decay = -0.2;
  for (int j = 0; j < 71; ++j) c.x.push_back(40.0 * j / 70);
  for (int i = 0; i < 61; ++i) c.t.push_back(1.0 + 99.0 * i / 60);
  return c;
}

// Covers the two ways of ending a failing table, cut at the point and stopped before its block,
// and checks that the message names the same point for each layout, thread count and block size.
TEST_F(StreamedTable, AFailingPointEndsEachLayoutThere) {
  const Case c = growth_case();
  const Expected e = expected_of(c);
  ASSERT_NE(e.first_error, "");
  // The wide table stops at an x row before the times-outer first failure.
  const std::string first_x = e.first_error.substr(e.first_error.find("x = ") + 4);
  // Looks for a row of the wide table that starts with that x. Finding none proves that the wide
  // table ended at a smaller x, so the case really tells the two orders apart.
  ASSERT_EQ(e.wide.find("\n" + first_x.substr(0, first_x.find(',')) + ","), std::string::npos);
  for (const unsigned threads : {1u, 3u}) {
    for (const std::size_t block : kBlockSizes) {
      SCOPED_TRACE(::testing::Message() << threads << " threads, blocks of " << block);
      Streamed s = stream(c, TableLayout::kCsv, threads, block);
      EXPECT_EQ(s.outcome, TableOutcome::kNotRepresentable);
      EXPECT_EQ(s.error, e.first_error);
      EXPECT_EQ(s.out, e.csv);
      s = stream(c, TableLayout::kWideCsv, threads, block);
      EXPECT_EQ(s.outcome, TableOutcome::kNotRepresentable);
      // The bytes stop at the failure the wide order meets first, but the message names the first
      // in times-outer order. The writer therefore cannot simply report the point at which it
      // stopped.
      EXPECT_EQ(s.error, e.first_error);
      EXPECT_EQ(s.out, e.wide);
      // The values alone fail at the same point.
      for (const TableLayout layout : {TableLayout::kCsv, TableLayout::kWideCsv}) {
        Derived d;
        std::string error;
        ASSERT_TRUE(derive(c, d, error));
        EXPECT_EQ(evaluate_table(c, d, layout, error, threads, block),
                  TableOutcome::kNotRepresentable);
        EXPECT_EQ(error, e.first_error);
      }
      s = stream(c, TableLayout::kJson, threads, block, dir_);
      EXPECT_EQ(s.outcome, TableOutcome::kNotRepresentable);
      EXPECT_EQ(s.error, e.first_error);
      // C/C0 is written before C, and the failure must come out before the array of C begins. The
      // quotes and colon keep the search from matching "c_rel", "c0" or "case".
      EXPECT_EQ(s.out.find("\"c\":"), std::string::npos);
      s = stream(c, TableLayout::kText, threads, block);
      EXPECT_EQ(s.outcome, TableOutcome::kNotRepresentable);
      EXPECT_EQ(s.error, e.first_error);
      EXPECT_EQ(s.out, "");  // its widths need every value first
      // Not cut short: whole blocks before the failing one, nothing at all
      // when it is the first.
      Derived d;
      ASSERT_TRUE(derive(c, d, s.error));
      s.out.clear();
      const ByteSink sink = [&s](std::string_view bytes) {
        s.out += bytes;
        return true;
      };
      // The last argument turns cut_short off, as for a file that is removed on failure.
      EXPECT_EQ(write_table(c, d, TableLayout::kCsv, sink, s.error, threads, block, "", false),
                TableOutcome::kNotRepresentable);
      EXPECT_EQ(s.error, e.first_error);
      // rfind from position 0 tests for a prefix: whatever was written must be the beginning of
      // the table that is cut at the point.
      EXPECT_EQ(e.csv.rfind(s.out, 0), 0u);
      // With one point to a block, the blocks before the failing one hold exactly the points
      // before it, so both ways of ending agree.
      if (block == 1) {
        EXPECT_EQ(s.out, e.csv);
      }
      // Here the failing point is in the only block, and not even the header may reach the sink.
      // For size 0 the writer chooses the blocks, so only the prefix test above applies.
      if (block >= c.x.size() * c.t.size()) {
        EXPECT_EQ(s.out, "");
      }
    }
  }
}

TEST_F(StreamedTable, ARefusingSinkGetsNothingMore) {
  const Case c = pulse_case();
  Derived d;
  std::string error;
  ASSERT_TRUE(derive(c, d, error)) << error;
  for (const TableLayout layout :
       {TableLayout::kCsv, TableLayout::kWideCsv, TableLayout::kJson, TableLayout::kText}) {
    int calls = 0;
    // Accepts two pieces and refuses the third. With 5141 points in blocks of 50 much is still to
    // come, and blocks already prepared by other threads must not be delivered: the count has to
    // stay at 3. The counter is a plain int, which relies on calls to the sink not overlapping.
    const ByteSink sink = [&calls](std::string_view) { return ++calls < 3; };
    EXPECT_EQ(write_table(c, d, layout, sink, error, 3, 50, dir_), TableOutcome::kWriteFailed);
    EXPECT_EQ(calls, 3);
  }
}

// ---- the real program ----------------------------------------------------

class KitProgram : public testing_support::ScratchDirTest {};

TEST_F(KitProgram, HelpAndVersion) {
  ChildResult r = kit({"--version"});
  EXPECT_EQ(r.status, 0);
  // The version is spelled out here, so this line has to change along with the program's version.
  EXPECT_EQ(r.out, "soltran-kit 1.0.0\n");
  r = kit({"--help"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("table"), std::string::npos);
  r = kit({"table", "--help"});
  EXPECT_EQ(r.status, 0);
  for (const char* option : {"--boundary", "--c0", "--velocity", "--dispersion",
                             "--dispersivity", "--diffusion", "--retardation", "--decay",
                             "--decay-phase", "--pulse", "--x", "--t", "--length-unit",
                             "--time-unit", "--conc-unit", "--output", "--format", "--wide"}) {
    EXPECT_NE(r.out.find(option), std::string::npos) << option;
  }
  EXPECT_EQ(r.err, "");
}

TEST_F(KitProgram, TracerTable) {
  // The dispersivity gives D = 2.5 * 0.5 = 1.25, and 0:100:3 stands for the times 0, 50 and 100.
  const ChildResult r = kit({"table", "--boundary", "first", "--velocity", "0.5",
                             "--dispersivity", "2.5", "--x", "25", "--t", "0:100:3"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // Values against the reference of grid_reference.py (first type, V 0.5,
  // D 1.25 at x 25): C/C0 at t = 50 is 0.585288859162986...
  std::istringstream lines(r.out);
  std::string header, at0, at50, at100, rest;
  std::getline(lines, header);
  std::getline(lines, at0);
  std::getline(lines, at50);
  std::getline(lines, at100);
  // The fourth read must fail: one x and three times make three rows and no more.
  EXPECT_FALSE(std::getline(lines, rest));
  EXPECT_EQ(header, "x,t,c_rel,c");
  EXPECT_EQ(at0, "25,0,0,0");
  // 20 characters are "25,50," and twelve decimals. The last digits are left open, since they
  // depend on the arithmetic.
  EXPECT_EQ(at50.substr(0, 20), "25,50,0.585288859162");
  EXPECT_EQ(at100.substr(0, 7), "25,100,");
}

TEST_F(KitProgram, InputErrorsAreOneLineWithStatus2) {
  const std::vector<std::string> tracer = {"--boundary", "first", "--velocity", "0.5",
                                           "--dispersivity", "2.5", "--x", "25"};
  // The extra options follow the basic ones, so a case can repeat an option: the expected lines
  // for --x -1 and --boundary second show that the later value counts.
  const auto with = [&](std::vector<std::string> extra) {
    std::vector<std::string> args = {"table"};
    args.insert(args.end(), tracer.begin(), tracer.end());
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
  };
  // Each entry pairs a command line with the whole of its error output. For --decay -1 the basic
  // case has V = 0.5 and D = 1.25, so VX^2 + 4 DX DK = 0.25 - 5 = -4.75, below 0 and refused.
  const struct {
    std::vector<std::string> args;
    std::string line;
  } cases[] = {
      {{}, "soltran-kit: error: A subcommand is required\n"},
      {{"tabel"}, "soltran-kit: error: A subcommand is required\n"},
      {with({}), "soltran-kit: error: --t is required (a list, a:b:n or a:b:nlog)\n"},
      {with({"--t", "1:10:0"}),
       "soltran-kit: error: --t: range '1:10:0': the count must be at least 1\n"},
      {with({"--t", "0:10:3log"}),
       "soltran-kit: error: --t: range '0:10:3log': a log-spaced range needs a > 0 and b > 0\n"},
      {with({"--t", "1,a"}), "soltran-kit: error: --t: list '1,a': 'a' is not a finite number\n"},
      {with({"--t", "1", "--dispersion", "1"}),
       "soltran-kit: error: --dispersion and --dispersivity exclude each other "
       "(D = A |V| + DM)\n"},
      {with({"--t", "1", "--retardation", "0"}),
       "soltran-kit: error: --retardation must be > 0, not 0\n"},
      {with({"--t", "1", "--x", "-1"}),
       "soltran-kit: error: --x value -1 is below 0 (the domain is x >= 0)\n"},
      {with({"--t", "1", "--velocity", "inf"}),
       "soltran-kit: error: --velocity must be a finite number, not 'inf'\n"},
      {with({"--t", "1", "--decay", "-1"}),
       "soltran-kit: error: --decay -1 is growth too strong for the closed form: "
       "VX^2 + 4 DX DK < 0\n"},
      {with({"--t", "1", "--boundary", "second"}),
       "soltran-kit: error: --boundary must be first or third, not 'second'\n"},
      {with({"--t", "1", "--arithmetic", "quad"}),
       "soltran-kit: error: --arithmetic must be engine or calculator, not 'quad'\n"},
      {with({"--t", "1", "--format", "xml"}),
       "soltran-kit: error: --format: xml not in {csv,json,text}\n"},
      {with({"--t", "1", "--format", "json", "--wide"}),
       "soltran-kit: error: --wide is a CSV layout; it does not go with --format json\n"},
      {{"table", "--velocity", "1", "--dispersion", "1", "--x", "1", "--t", "1"},
       "soltran-kit: error: --boundary is required (first or third)\n"},
      {{"table", "nosuch.toml"},
       "soltran-kit: error: cannot open case 'nosuch.toml': No such file or directory\n"},
  };
  for (const auto& k : cases) {
    // Running inside the empty scratch directory makes sure that nosuch.toml is not found, and the
    // listing after the loop would show any file a refused command had made.
    const ChildResult r = kit(k.args, dir_);
    EXPECT_EQ(r.status, 2) << k.line;
    EXPECT_EQ(r.err, k.line);
    EXPECT_EQ(r.out, "");
  }
  EXPECT_EQ(directory_entries(dir_), std::vector<std::string>{});
}

TEST_F(KitProgram, AValueNotRepresentableEndsWithStatus1AndNoOutput) {
  // At x = 0 the first-type boundary gives C/C0 = 1 and 1e308 still fits. At x = 5 the growth has
  // carried C/C0 past 1.7977, so the second point is the first to fail.
  const ChildResult r =
      kit({"table", "--boundary", "first", "--c0", "1e308", "--velocity", "1", "--dispersion",
           "1", "--decay", "-0.2", "--x", "0,5,10", "--t", "100", "-o", at("out.csv")});
  // Status 1 stands for a failure while computing or writing the table; a refused input ends with
  // 2.
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "soltran-kit: error: the value at x = 5, t = 100 is not representable as a "
                   "double (floating-point error: overflow)\n");
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(directory_entries(dir_), std::vector<std::string>{});
}

// Needed by the test that limits the address space, which is skipped in such a build.
constexpr bool kSanitized = testing_support::kAddressSanitizer;

// The program with a limit set, or its output changed, just before it starts.
ChildResult kit_with(const std::function<void()>& before_exec,
                     const std::vector<std::string>& args) {
  return testing_support::run_program(KIT_PROGRAM_PATH, args, "", "", before_exec);
}

// Sets the soft and the hard limit together, so the program cannot raise it again. _exit skips the
// exit handlers and buffered output copied from the test process, and 99 cannot be taken for one
// of the program's own statuses 0, 1 and 2.
void set_limit(int resource, rlim_t value) {
  const rlimit limit{value, value};
  if (setrlimit(resource, &limit) != 0) _exit(99);
}

// 7000 coordinates by the seven times 1, 17.5, 34, 50.5, 67, 83.5 and 100. The first failure is at
// 50.5, so three times are complete and the fourth breaks off at coordinate 5815, counted from 0:
// 40 * 5815 / 6999 = 33.2333. The number in the error below follows from this grid and changes
// with it.
const std::vector<std::string> kGrowthTable = {
    "table", "--boundary", "first", "--c0", "1e305", "--velocity", "1", "--dispersion", "1",
    "--decay", "-0.2", "--x", "0:40:7000", "--t", "1:100:7"};
const char kGrowthError[] =
    "soltran-kit: error: the value at x = 33.23331904557794, t = 50.5 is not representable as "
    "a double (floating-point error: overflow)\n";

TEST_F(KitProgram, AFailureOnTheWayLeavesNoFile) {
  // To standard output: the table up to the point, then the error.
  ChildResult r = kit(kGrowthTable);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, kGrowthError);
  // Every row before the point: those of the first three times in full, and
  // at t = 50.5 those whose x is below the point's.
  std::istringstream lines(r.out);
  std::string line;
  std::getline(lines, line);
  EXPECT_EQ(line, "x,t,c_rel,c");
  std::map<std::string, int> rows_at;
  int below = 0;
  while (std::getline(lines, line)) {
    const std::string x = line.substr(0, line.find(','));
    const std::string t = line.substr(x.size() + 1, line.find(',', x.size() + 1) - x.size() - 1);
    ++rows_at[t];
    // All times share the same coordinates, so counting at t = 1 those below the failing x tells
    // how many rows to expect at t = 50.5, here 5815.
    if (t == "1" && number(x) < 33.23331904557794) ++below;
  }
  // The last row is complete: the output ends between rows, not inside one.
  EXPECT_EQ(r.out.back(), '\n');
  // Comparing the whole map also rules out rows of the times after 50.5.
  EXPECT_EQ(rows_at, (std::map<std::string, int>{
                         {"1", 7000}, {"17.5", 7000}, {"34", 7000}, {"50.5", below}}));
  // With -o: no file, an old one as it was.
  write_file(at("out.csv"), "old\n");
  for (const char* format : {"csv", "json", "text"}) {
    std::vector<std::string> args = kGrowthTable;
    args.insert(args.end(), {"--format", format, "-o", at("out.csv")});
    r = kit(args);
    EXPECT_EQ(r.status, 1) << format;
    EXPECT_EQ(r.err, kGrowthError);
    EXPECT_EQ(r.out, "");
    // A listing with out.csv alone shows that no temporary file stayed beside it.
    EXPECT_EQ(directory_entries(dir_), std::vector<std::string>{"out.csv"});
    EXPECT_EQ(read_file(at("out.csv")), "old\n");
  }
  // A table that fails in its first block touches no file: the value is the
  // error even where no file could be written.
  r = kit({"table", "--boundary", "first", "--c0", "1e308", "--velocity", "1", "--dispersion",
           "1", "--decay", "-0.2", "--x", "0,5,10", "--t", "100", "-o", at("no/such/out.csv")});
  // A path of this kind gives status 2 when the values are good, as OutputFileIsRenamedIntoPlace
  // checks. Status 1 here shows that the values of the first block are settled before the output
  // is opened.
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "soltran-kit: error: the value at x = 5, t = 100 is not representable as a "
                   "double (floating-point error: overflow)\n");
  // A write that fails on the way: the file-size limit, a full device.
  const std::vector<std::string> big = {"table", "--boundary", "third", "--velocity", "1",
                                        "--dispersion", "1", "--x", "0:10:1000", "--t",
                                        "1:10:100"};
  std::vector<std::string> to_file = big;
  to_file.insert(to_file.end(), {"-o", at("out.csv")});
  // 100 000 rows of at least 8 bytes each go far beyond the limit of 65536 bytes. Passing the
  // limit also raises SIGXFSZ, which by default ends a process, so the expected message requires
  // that the signal does not kill the program.
  r = kit_with([] { set_limit(RLIMIT_FSIZE, 65536); }, to_file);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "soltran-kit: error: cannot write '" + at("out.csv") + "': File too large\n");
  EXPECT_EQ(directory_entries(dir_), std::vector<std::string>{"out.csv"});
  EXPECT_EQ(read_file(at("out.csv")), "old\n");
  r = kit_with(
      [] {
        // /dev/full can be opened but refuses writes with "No space left on device". Putting it in
        // place of descriptor 1 makes the program's standard output fail.
        const int full = open("/dev/full", O_WRONLY);
        if (full < 0 || dup2(full, 1) != 1) _exit(99);
      },
      big);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "soltran-kit: error: cannot write 'standard output': No space left on "
                   "device\n");
}

// Under an address-space limit smaller than a thread's stack no thread
// starts: the calling one does all the work, with the same bytes.
TEST_F(KitProgram, ThreadsThatCannotStartLeaveTheWorkToTheOthers) {
  if (kSanitized) GTEST_SKIP() << "the address sanitizer cannot start under such a limit";
  const std::vector<std::string> table = {"table", "--boundary", "third", "--velocity", "0.5",
                                          "--dispersion", "2.5", "--pulse", "30", "--x",
                                          "0:50:100", "--t", "1:100:100"};
  for (const char* format : {"csv", "json", "text"}) {
    std::vector<std::string> args = table;
    args.insert(args.end(), {"--format", format});
    const ChildResult free_run = kit(args);
    ASSERT_EQ(free_run.status, 0) << free_run.err;
    const ChildResult limited = kit_with(
        [] {
          // On Linux with glibc the stack limit is also the default size of a new thread's stack.
          // At 1024 MiB it cannot fit into an address space of 1000 MiB, so creating a thread
          // fails. The main stack grows on demand and is not affected.
          set_limit(RLIMIT_STACK, rlim_t{1} << 30);
          set_limit(RLIMIT_AS, rlim_t{1000} << 20);
        },
        args);
    EXPECT_EQ(limited.status, 0) << format << limited.err;
    EXPECT_EQ(limited.err, "");
    EXPECT_TRUE(limited.out == free_run.out) << format;  // 10 000 rows: not printed
  }
}

TEST_F(KitProgram, OutputFileIsRenamedIntoPlace) {
  write_file(at("out.csv"), "old contents\n");
  const std::vector<std::string> args = {"table", "--boundary", "third", "--velocity", "1",
                                         "--dispersion", "1", "--x", "0:1:3", "--t", "1,2",
                                         "-o", at("out.csv")};
  ChildResult r = kit(args);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  // Leaving out the last two arguments drops -o and its path; the same table on standard output is
  // then what the file must contain.
  const ChildResult to_stdout = kit(std::vector<std::string>(args.begin(), args.end() - 2));
  EXPECT_EQ(read_file(at("out.csv")), to_stdout.out);
  EXPECT_EQ(directory_entries(dir_), std::vector<std::string>{"out.csv"});
  // A failed run leaves the old file as it was and no temporary file.
  write_file(at("out.csv"), "old contents\n");
  std::vector<std::string> failing = args;
  // Index 4 is the value after --velocity. nan is refused as input, hence status 2 before the old
  // file is touched.
  failing[4] = "nan";
  r = kit(failing);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(read_file(at("out.csv")), "old contents\n");
  EXPECT_EQ(directory_entries(dir_), std::vector<std::string>{"out.csv"});
  // A directory that cannot take the file.
  r = kit({"table", "--boundary", "third", "--velocity", "1", "--dispersion", "1", "--x", "0",
           "--t", "1", "-o", at("no/such/dir/out.csv")});
  EXPECT_EQ(r.status, 2);
  // Only the beginning of the message is compared; the last argument prints the whole of it when
  // the test fails.
  EXPECT_EQ(r.err.rfind("soltran-kit: error: cannot write '" + at("no/such/dir/out.csv") +
                            "': No such file or directory\n",
                        0),
            0u)
      << r.err;
}

TEST_F(KitProgram, JsonShape) {
  const ChildResult r = kit({"table", "--format", "json", "--boundary", "third", "--velocity",
                             "0.5", "--dispersivity", "2.5", "--diffusion", "0.01",
                             "--retardation", "2", "--decay", "0.001", "--decay-phase", "both",
                             "--pulse", "10", "--x", "0,25,50", "--t", "5,20", "--length-unit",
                             "m", "--time-unit", "d", "--conc-unit", "mg/L"});
  ASSERT_EQ(r.status, 0) << r.err;
  const nlohmann::json j = nlohmann::json::parse(r.out);
  const nlohmann::json& c = j.at("case");
  EXPECT_EQ(c.at("boundary"), "third");
  EXPECT_EQ(c.at("c0"), 1.0);
  EXPECT_EQ(c.at("velocity"), 0.5);
  // D = A |V| + DM = 2.5 * 0.5 + 0.01 = 1.26.
  EXPECT_EQ(c.at("dispersion"), 1.26);
  EXPECT_EQ(c.at("dispersivity"), 2.5);
  EXPECT_EQ(c.at("diffusion"), 0.01);
  EXPECT_EQ(c.at("retardation"), 2.0);
  EXPECT_EQ(c.at("decay"), 0.001);
  EXPECT_EQ(c.at("decay-phase"), "both");
  EXPECT_EQ(c.at("pulse"), 10.0);
  EXPECT_EQ(c.at("length-unit"), "m");
  EXPECT_EQ(c.at("time-unit"), "d");
  EXPECT_EQ(c.at("conc-unit"), "mg/L");
  // Retardation 2 divides the velocity and the dispersion: 0.5 / 2 = 0.25 and 1.26 / 2 = 0.63.
  // Decay acts in both phases, so DK remains 0.001.
  EXPECT_EQ(c.at("derived").at("VX"), 0.25);
  EXPECT_EQ(c.at("derived").at("DX"), 0.63);
  EXPECT_EQ(c.at("derived").at("DK"), 0.001);
  EXPECT_EQ(j.at("x"), (std::vector<double>{0, 25, 50}));
  EXPECT_EQ(j.at("t"), (std::vector<double>{5, 20}));
  ASSERT_EQ(j.at("c_rel").size(), 2u);
  ASSERT_EQ(j.at("c_rel")[1].size(), 3u);
  EXPECT_EQ(j.at("c"), j.at("c_rel"));  // C0 = 1
  // The CSV of the same case holds the same values, row for row.
  const ChildResult csv = kit({"table", "--boundary", "third", "--velocity", "0.5",
                               "--dispersivity", "2.5", "--diffusion", "0.01",
                               "--retardation", "2", "--decay", "0.001", "--decay-phase",
                               "both", "--pulse", "10", "--x", "0,25,50", "--t", "5,20"});
  std::istringstream lines(csv.out);
  std::string line;
  std::getline(lines, line);
  for (int i = 0; i < 2; ++i) {
    for (int k = 0; k < 3; ++k) {
      std::getline(lines, line);
      // C is the last field of a row, so the text after the last comma is enough.
      const double value = number(line.substr(line.rfind(',') + 1));
      EXPECT_EQ(j.at("c")[i][k].get<double>(), value) << line;
    }
  }
}

TEST_F(KitProgram, WideCsvOfADeck) {
  const ChildResult r =
      kit({"table", source("examples/first_type.dat"), "--wide", "--x", "0,10", "--t", "30,1e5"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::istringstream lines(r.out);
  std::string header, row0, row1;
  std::getline(lines, header);
  std::getline(lines, row0);
  std::getline(lines, row1);
  EXPECT_EQ(header, "x,t=30,t=1e+05");
  EXPECT_EQ(row0, "0,250,250");
  // Compares "10," and 17 characters of the value, leaving any further digit open.
  EXPECT_EQ(row1.substr(0, 20), "10,202.6919982499947");  // the report: 202.69200
}

// Options override the case file; a given A sets aside the file's D.
TEST_F(KitProgram, TomlCaseWithOverrides) {
  write_file(at("tracer.toml"),
             "boundary = \"first\"\nvelocity = 0.5\ndispersion = 1\nx = [25]\n"
             "t = \"50:100:2\"\n");
  const ChildResult base = kit({"table", at("tracer.toml")});
  ASSERT_EQ(base.status, 0) << base.err;
  const ChildResult same =
      kit({"table", "--boundary", "first", "--velocity", "0.5", "--dispersion", "1", "--x",
           "25", "--t", "50,100"});
  EXPECT_EQ(base.out, same.out);
  const ChildResult overridden =
      kit({"table", at("tracer.toml"), "--dispersivity", "2.5", "--t", "50"});
  ASSERT_EQ(overridden.status, 0) << overridden.err;
  EXPECT_EQ(overridden.out.rfind("x,t,c_rel,c\n25,50,0.5852888591", 0), 0u) << overridden.out;
}

// The arithmetic from the option or the case file's key, the option over
// the key; a point whose last bits differ between the two shows which ran.
TEST_F(KitProgram, TheArithmeticFromTheOptionOrTheCaseFile) {
  const std::vector<std::string> point = {"table", "--boundary", "first", "--velocity", "-0.2",
                                          "--dispersivity", "1", "--diffusion", "0.05", "--x",
                                          "5", "--t", "50"};
  const auto run = [&](std::vector<std::string> extra) {
    std::vector<std::string> args = point;
    args.insert(args.end(), extra.begin(), extra.end());
    const ChildResult r = kit(args);
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out;
  };
  const std::string engine = run({"--arithmetic", "engine"});
  if (!calculator_arithmetic_available()) {
    // Refused, from the option or the key, before anything is written.
    write_file(at("calculator.toml"), "arithmetic = \"calculator\"\n");
    // Asks for the missing arithmetic once by the option and once by the key in a case file. Both
    // must be refused with the same words.
    for (const std::vector<std::string>& extra :
         {std::vector<std::string>{"--arithmetic", "calculator"}, {at("calculator.toml")}}) {
      std::vector<std::string> args = point;
      args.insert(args.end(), extra.begin(), extra.end());
      const ChildResult r = kit(args);
      EXPECT_EQ(r.status, 2);
      EXPECT_EQ(r.err, "soltran-kit: error: --arithmetic calculator needs the x87 80-bit long "
                       "double of x86-64, which this build does not have; use --arithmetic "
                       "engine\n");
      EXPECT_EQ(r.out, "");
    }
    GTEST_SKIP() << kNoCalculatorArithmetic;
  }
  const std::string calculator = run({"--arithmetic", "calculator"});
  // C/C0 = 0.016759664581555283602 (mpmath, 40 digits, the first-type
  // closed form with V = -0.2, D = 0.25): both near it, not the same bits.
  EXPECT_NE(engine, calculator);
  for (const std::string& out : {engine, calculator}) {
    ASSERT_EQ(out.rfind("x,t,c_rel,c\n5,50,", 0), 0u) << out;
    // 17 is the length of the header line, 12 characters with its line end, plus "5,50,"; the
    // field runs from there to the next comma.
    const double c_rel = number(out.substr(17, out.find(',', 17) - 17));
    // The tolerance is about 1.7e-17. Doubles near 0.0168 are about 3.5e-18 apart, so each result
    // may be off by nearly five steps.
    EXPECT_NEAR(c_rel, 0.016759664581555283602, 1e-15 * 0.0168) << out;
  }
  EXPECT_EQ(run({}), engine);  // the default
  write_file(at("engine.toml"), "arithmetic = \"engine\"\n");
  EXPECT_EQ(run({at("engine.toml")}), engine);
  EXPECT_EQ(run({at("engine.toml"), "--arithmetic", "calculator"}), calculator);
}

TEST_F(KitProgram, DeckOverridesAndRefusals) {
  // A copy in the scratch directory: the same deck is refused for its IBC = 2 and then accepted
  // once --boundary supplies a type.
  write_file(at("ibc2.dat"), read_file(source("driver/testdata/ibc2_plot.dat")));
  ChildResult r = kit({"table", at("ibc2.dat")});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err.rfind("soltran-kit: error: deck '" + at("ibc2.dat") + "' has IBC = 2", 0),
            0u)
      << r.err;
  r = kit({"table", at("ibc2.dat"), "--boundary", "third"});
  EXPECT_EQ(r.status, 0) << r.err;
  write_file(at("deck.dat"), read_file(source("driver/testdata/bad_real.dat")));
  // Run from the scratch directory with a bare file name, so that the expected message holds no
  // path that changes from run to run.
  r = kit({"table", "deck.dat"}, dir_);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err,
            "soltran-kit: error: the calculator cannot read deck 'deck.dat': run-time error "
            "F6103: READ(deck.dat) - invalid character in real field (line 5, columns 21-30)\n");
  EXPECT_EQ(r.out, "");
}

// ---- agreement with the calculator's report ------------------------------

std::string trimmed(const std::string& s) {
  // A text of spaces alone gives an empty result, which report_table relies on to skip lines with
  // a blank x field.
  const size_t a = s.find_first_not_of(' ');
  return a == std::string::npos ? "" : s.substr(a, s.find_last_not_of(' ') - a + 1);
}

std::string fixed(double value, int w, int d) {
  // The field holds 64 characters, so w must not exceed that; the callers use 20 and 12.
  char field[64];
  records::render_fixed(field, value, w, d, 0, false);
  return trimmed(std::string(field, static_cast<size_t>(w)));
}

// The report's tables as (x field, t field) -> concentration field.
std::map<std::pair<std::string, std::string>, std::string> report_table(
    const std::string& report) {
  std::map<std::pair<std::string, std::string>, std::string> cells;
  std::istringstream lines(report);
  std::string line;
  // The times of the table being read. They stay in force for the rows that follow until the next
  // heading replaces them, since a report can hold more than one table.
  std::vector<std::string> times;
  bool times_next = false;
  while (std::getline(lines, line)) {
    // Reports may end their lines in CR LF; getline removes only the LF.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // The line right after the heading lists the times, which become the columns of the rows below
    // it.
    if (times_next) {
      std::istringstream fields(line);
      times.clear();
      for (std::string f; fields >> f;) times.push_back(f);
      times_next = false;
      continue;
    }
    if (line.find("TIME VALUES, IN") != std::string::npos) {
      times_next = true;
      continue;
    }
    const size_t bar = line.find(" !");
    // Skips lines without the bar, and lines with one that come before the first list of times.
    if (bar == std::string::npos || times.empty()) continue;
    const std::string x = trimmed(line.substr(0, bar));
    // A row of values has a plain number to the left of the bar. Letters or other signs there mean
    // a heading or a rule.
    if (x.empty() || x.find_first_not_of("0123456789.-") != std::string::npos) continue;
    std::istringstream fields(line.substr(bar + 2));
    size_t k = 0;
    for (std::string f; fields >> f; ++k) {
      EXPECT_LT(k, times.size()) << line;
      // emplace reports false for a pair that is already there, so a point printed twice in a
      // report fails the test instead of being dropped silently.
      EXPECT_TRUE(cells.emplace(std::make_pair(x, times[k]), f).second) << line;
    }
  }
  return cells;
}

TEST_F(KitProgram, DeckTablesAgreeWithTheCalculatorsReport) {
  std::vector<std::string> decks;
  for (const std::string& name : directory_entries(source("examples"))) {
    if (name.size() > 4 && name.substr(name.size() - 4) == ".dat") decks.push_back(name);
  }
  // Keeps the test from passing without having compared anything, should the directory of examples
  // be empty or misplaced.
  ASSERT_GE(decks.size(), 3u);
  for (const std::string& deck : decks) {
    const std::string base = deck.substr(0, deck.size() - 4);
    std::string report = read_file(source("examples/" + base + ".out"));
    if (report.empty()) {
      // No committed report: the calculator writes one here.
      const ChildResult run =
          testing_support::run_program(PROGRAM_PATH, {}, source("examples/" + deck) + "\n" +
                                                             at(base + ".out") + "\n", dir_);
      ASSERT_EQ(run.status, 0) << deck << run.err;
      report = read_file(at(base + ".out"));
    }
    const auto cells = report_table(report);
    for (const Arithmetic a : test_arithmetics()) {
    const char* arithmetic = arithmetic_name(a);
    SCOPED_TRACE(arithmetic);
    // No coordinates are given, so the grid comes from the deck itself, the same grid the report
    // was made from.
    const ChildResult r = kit({"table", source("examples/" + deck), "--arithmetic", arithmetic});
    ASSERT_EQ(r.status, 0) << deck << r.err;
    std::istringstream lines(r.out);
    std::string line;
    std::getline(lines, line);
    size_t rows = 0;
    while (std::getline(lines, line)) {
      std::istringstream fields(line);
      std::string x, t, c_rel, c;
      std::getline(fields, x, ',');
      std::getline(fields, t, ',');
      std::getline(fields, c_rel, ',');
      std::getline(fields, c, ',');
      // Coordinates are brought to the report's four decimals, so that 10 becomes 10.0000 and
      // matches the text of the key.
      const auto key = std::make_pair(fixed(number(x), 20, 4), fixed(number(t), 20, 4));
      const auto found = cells.find(key);
      ASSERT_NE(found, cells.end()) << deck << ": " << line;
      // Agreement means the same text at five decimals: 202.6919982499947 has to appear in the
      // report as 202.69200.
      EXPECT_EQ(fixed(number(c), 12, 5), found->second) << deck << ": " << line;
      ++rows;
    }
    // The loop finds a cell for each row, but a cell of the report that the table lacks would show
    // only in this count.
    EXPECT_EQ(rows, cells.size()) << deck;
    }
  }
}

}  // namespace
}  // namespace kit
