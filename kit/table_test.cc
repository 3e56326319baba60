/*
 * Checks the table layouts on two levels. The Table tests evaluate a case in memory and compare
 * the whole text; the KitProgram tests run the built program as a child process and check its exit
 * status, its output streams and the files it leaves in a scratch directory. Status 1 stands for a
 * value that does not fit a double, 2 for bad input or an output that cannot be written. The last
 * test matches the example decks against the calculator's printed report.
 */
#include "kit/table.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>

#include <map>
#include <sstream>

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

// A cwd lets a test pass relative file names and keeps stray output where the test can list it.
ChildResult kit(const std::vector<std::string>& args, const std::string& cwd = "") {
  return testing_support::run_program(KIT_PROGRAM_PATH, args, "", cwd);
}

// A small case with exactly known values: at t <= 0 the convention gives
// C/C0 = 1 at x = 0 and 0 beyond it.
Case small_case() {
  // Both times are at or below zero, so the values are exact and whole tables can be compared as
  // text. With c0 = 2, C/C0 of 1 and 0 gives C of 2 and 0.
  Case c;
  c.boundary = solutions::Boundary::kFirstType;
  c.c0 = 2.0;
  c.velocity = 1.0;
  c.dispersion = 1.0;
  c.x = {0.0, 1e5};
  c.t = {0.0, -1.5};
  c.length_unit = "m";
  c.time_unit = "d";
  c.conc_unit = "mg/L";
  return c;
}

// Uses EXPECT because gtest's ASSERT macros need a function that returns void; after a failure the
// grid is still returned and the caller goes on.
Grid grid_of(const Case& c) {
  Derived d;
  std::string error;
  EXPECT_TRUE(derive(c, d, error)) << error;
  Grid grid;
  EXPECT_TRUE(evaluate_case(c, d, grid, error)) << error;
  return grid;
}

TEST(Table, CsvLongAndWide) {
  const Case c = small_case();
  const Grid grid = grid_of(c);
  // The rows pin the order: both positions for t = 0, then both for t = -1.5. The wide form turns
  // this round, with one x per line across both times.
  EXPECT_EQ(csv_table(c, grid),
            "x,t,c_rel,c\n"
            "0,0,1,2\n"
            "1e+05,0,0,0\n"
            "0,-1.5,1,2\n"
            "1e+05,-1.5,0,0\n");
  EXPECT_EQ(wide_csv_table(c, grid),
            "x,t=0,t=-1.5\n"
            "0,2,2\n"
            "1e+05,0,0\n");
}

// The x column is 6 wide because of 100000, while t keeps the 5 of its header. The same 1e5 prints
// as 1e+05 in CSV but in full here, since it fits six significant digits.
TEST(Table, TextIsAligned) {
  Case c = small_case();
  c.title = {"A TITLE"};
  const Grid grid = grid_of(c);
  EXPECT_EQ(text_table(c, grid),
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
  // With the direct coefficient cleared, D comes from the other two: 0.5 * 1 + 0.5 = 1, printed as
  // dispersion. Retardation 2 halves velocity and D to VX = 0.5 and DX = 0.5, while decay in both
  // phases stays DK = 0.25.
  c.dispersion.reset();
  c.dispersivity = 0.5;
  c.diffusion = 0.5;
  c.retardation = 2.0;
  c.decay = 0.25;
  c.decay_phase = DecayPhase::kBoth;
  c.pulse = 100000.0;
  Derived d;
  std::string error;
  ASSERT_TRUE(derive(c, d, error)) << error;
  Grid grid;
  ASSERT_TRUE(evaluate_case(c, d, grid, error)) << error;
  EXPECT_EQ(json_table(c, d, grid),
            "{\"case\":{\"boundary\":\"first\",\"c0\":2,\"velocity\":1,\"dispersion\":1,"
            "\"dispersivity\":0.5,\"diffusion\":0.5,\"retardation\":2,\"decay\":0.25,"
            "\"decay-phase\":\"both\",\"pulse\":1e+05,\"length-unit\":\"m\","
            "\"time-unit\":\"d\",\"conc-unit\":\"mg/L\",\"title\":[],"
            "\"derived\":{\"VX\":0.5,\"DX\":0.5,\"DK\":0.25}},"
            "\"x\":[0,1e+05],\"t\":[0,-1.5],\"c_rel\":[[1,0],[1,0]],\"c\":[[2,0],[2,0]]}\n");
}

// ---- the real program ----------------------------------------------------

class KitProgram : public testing_support::ScratchDirTest {};

TEST_F(KitProgram, HelpAndVersion) {
  ChildResult r = kit({"--version"});
  EXPECT_EQ(r.status, 0);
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
  // 0:100:3 expands to the times 0, 50 and 100. Dispersivity 2.5 at velocity 0.5 gives the D of
  // 1.25 that the reference uses.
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
  EXPECT_FALSE(std::getline(lines, rest));
  EXPECT_EQ(header, "x,t,c_rel,c");
  EXPECT_EQ(at0, "25,0,0,0");
  // Six of the 20 characters are x and t, which leaves the value with twelve decimals; later
  // digits are left free.
  EXPECT_EQ(at50.substr(0, 20), "25,50,0.585288859162");
  EXPECT_EQ(at100.substr(0, 7), "25,100,");
}

TEST_F(KitProgram, InputErrorsAreOneLineWithStatus2) {
  const std::vector<std::string> tracer = {"--boundary", "first", "--velocity", "0.5",
                                           "--dispersivity", "2.5", "--x", "25"};
  // Puts the extra arguments after the tracer set. Some cases repeat --velocity, --x or
  // --boundary, and the expected line then names the later value.
  const auto with = [&](std::vector<std::string> extra) {
    std::vector<std::string> args = {"table"};
    args.insert(args.end(), tracer.begin(), tracer.end());
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
  };
  // For --decay -1 the tracer has V = 0.5 and D = 1.25, so V^2 + 4 D k = 0.25 - 5 = -4.75, and the
  // closed form would need the square root of a negative number.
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
    const ChildResult r = kit(k.args, dir_);
    EXPECT_EQ(r.status, 2) << k.line;
    EXPECT_EQ(r.err, k.line);
    EXPECT_EQ(r.out, "");
  }
  // Checked once after the loop, as the cases share the directory: none may leave a file.
  EXPECT_EQ(directory_entries(dir_), std::vector<std::string>{});
}

TEST_F(KitProgram, AValueNotRepresentableEndsWithStatus1AndNoOutput) {
  // Decay -0.2 is still accepted, since 1 - 4 * 0.2 = 0.2 is not negative. The long-time profile
  // grows as exp(x * (1 - sqrt(0.2)) / 2), about 4 at x = 5, and 4e308 is past the largest double,
  // near 1.8e308. At x = 0 the value is 1e308 and fits, so the message names x = 5.
  const ChildResult r =
      kit({"table", "--boundary", "first", "--c0", "1e308", "--velocity", "1", "--dispersion",
           "1", "--decay", "-0.2", "--x", "0,5,10", "--t", "100", "-o", at("out.csv")});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "soltran-kit: error: the value at x = 5, t = 100 is not representable as a "
                   "double (floating-point error: overflow)\n");
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(directory_entries(dir_), std::vector<std::string>{});
}

TEST_F(KitProgram, OutputFileIsRenamedIntoPlace) {
  write_file(at("out.csv"), "old contents\n");
  const std::vector<std::string> args = {"table", "--boundary", "third", "--velocity", "1",
                                         "--dispersion", "1", "--x", "0:1:3", "--t", "1,2",
                                         "-o", at("out.csv")};
  ChildResult r = kit(args);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  // Dropping the last two arguments, -o and its path, sends the same table to standard output.
  const ChildResult to_stdout = kit(std::vector<std::string>(args.begin(), args.end() - 2));
  EXPECT_EQ(read_file(at("out.csv")), to_stdout.out);
  EXPECT_EQ(directory_entries(dir_), std::vector<std::string>{"out.csv"});
  // A failed run leaves the old file as it was and no temporary file.
  write_file(at("out.csv"), "old contents\n");
  std::vector<std::string> failing = args;
  // Index 4 is the value of --velocity; nan counts as bad input, hence status 2.
  failing[4] = "nan";
  r = kit(failing);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(read_file(at("out.csv")), "old contents\n");
  EXPECT_EQ(directory_entries(dir_), std::vector<std::string>{"out.csv"});
  // A directory that cannot take the file.
  r = kit({"table", "--boundary", "third", "--velocity", "1", "--dispersion", "1", "--x", "0",
           "--t", "1", "-o", at("no/such/dir/out.csv")});
  EXPECT_EQ(r.status, 2);
  // rfind with a start of 0 can match only at the beginning, so this is a prefix test; later tests
  // use the same form.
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
  // No --c0 is given, so 1 is the default. A whole number may parse as an integer, but nlohmann
  // compares integers and doubles by value.
  EXPECT_EQ(c.at("c0"), 1.0);
  EXPECT_EQ(c.at("velocity"), 0.5);
  // 2.5 * 0.5 + 0.01 = 1.26. Retardation 2 halves velocity and D to the derived 0.25 and 0.63
  // below, while DK keeps the full 0.001 because decay acts in both phases.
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
  // The CSV run leaves out the units because that layout prints none of them.
  std::istringstream lines(csv.out);
  std::string line;
  std::getline(lines, line);
  for (int i = 0; i < 2; ++i) {
    for (int k = 0; k < 3; ++k) {
      std::getline(lines, line);
      // C is the last field, so the text after the last comma is enough. The comparison is exact,
      // so both layouts must print digits that read back to the same double.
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
  // The range 50:100:2 in the file and the list 50,100 on the command line must give the same
  // times, so the outputs are equal byte for byte.
  EXPECT_EQ(base.out, same.out);
  const ChildResult overridden =
      kit({"table", at("tracer.toml"), "--dispersivity", "2.5", "--t", "50"});
  // The file's dispersion = 1 gives way to D = 2.5 * 0.5 = 1.25, which leads to the value seen in
  // TracerTable. Given together as options, the two would be refused.
  ASSERT_EQ(overridden.status, 0) << overridden.err;
  EXPECT_EQ(overridden.out.rfind("x,t,c_rel,c\n25,50,0.5852888591", 0), 0u) << overridden.out;
}

TEST_F(KitProgram, DeckOverridesAndRefusals) {
  write_file(at("ibc2.dat"), read_file(source("driver/testdata/ibc2_plot.dat")));
  ChildResult r = kit({"table", at("ibc2.dat")});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err.rfind("soltran-kit: error: deck '" + at("ibc2.dat") + "' has IBC = 2", 0),
            0u)
      << r.err;
  r = kit({"table", at("ibc2.dat"), "--boundary", "third"});
  EXPECT_EQ(r.status, 0) << r.err;
  write_file(at("deck.dat"), read_file(source("driver/testdata/bad_real.dat")));
  // Run from inside dir_ with a bare name, so the expected message can be written without the
  // scratch path.
  r = kit({"table", "deck.dat"}, dir_);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err,
            "soltran-kit: error: the calculator cannot read deck 'deck.dat': run-time error "
            "F6103: READ(deck.dat) - invalid character in real field (line 5, columns 21-30)\n");
  EXPECT_EQ(r.out, "");
}

// ---- agreement with the calculator's report ------------------------------

std::string trimmed(const std::string& s) {
  // For two spaces, ab and one space, a is 2 and the last non-space is 3, giving a length of 2.
  // Only spaces are cut; a blank field gives an empty string.
  const size_t a = s.find_first_not_of(' ');
  return a == std::string::npos ? "" : s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// The string is built from exactly w characters, so the buffer need not end in a null. w must stay
// within 64; the callers use 20 and 12.
std::string fixed(double value, int w, int d) {
  char field[64];
  records::render_fixed(field, value, w, d, 0, false);
  return trimmed(std::string(field, static_cast<size_t>(w)));
}

// The report's tables as (x field, t field) -> concentration field.
std::map<std::pair<std::string, std::string>, std::string> report_table(
    const std::string& report) {
  // A TIME VALUES heading makes the next line the list of times, and these hold for the rows that
  // follow until another heading replaces them. A report split into several tables thus still ties
  // a field to its own time.
  std::map<std::pair<std::string, std::string>, std::string> cells;
  std::istringstream lines(report);
  std::string line;
  std::vector<std::string> times;
  bool times_next = false;
  while (std::getline(lines, line)) {
    // With CRLF line ends, getline leaves a carriage return that would stick to the last field.
    if (!line.empty() && line.back() == '\r') line.pop_back();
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
    if (bar == std::string::npos || times.empty()) continue;
    const std::string x = trimmed(line.substr(0, bar));
    // Only a numeric left part marks a data row; other lines that hold a bar are passed over.
    if (x.empty() || x.find_first_not_of("0123456789.-") != std::string::npos) continue;
    std::istringstream fields(line.substr(bar + 2));
    size_t k = 0;
    for (std::string f; fields >> f; ++k) {
      EXPECT_LT(k, times.size()) << line;
      // emplace refuses a key that is already present, so a repeated (x, t) pair in the report
      // fails the test.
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
  // Keeps the loop below from passing because it found no decks.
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
    const ChildResult r = kit({"table", source("examples/" + deck)});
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
      // Keys are texts with four decimals, as in the report: x = 10 becomes 10.0000. Formatting
      // both numbers this way avoids comparing a full double with one that was rounded for print.
      const auto key = std::make_pair(fixed(number(x), 20, 4), fixed(number(t), 20, 4));
      const auto found = cells.find(key);
      ASSERT_NE(found, cells.end()) << deck << ": " << line;
      // Agreement is to five printed decimals: 202.6919982 must appear as 202.69200.
      EXPECT_EQ(fixed(number(c), 12, 5), found->second) << deck << ": " << line;
      ++rows;
    }
    // Each row found its cell above; equal counts then show that the report holds no cell the
    // table left out.
    EXPECT_EQ(rows, cells.size()) << deck;
  }
}

}  // namespace
}  // namespace kit
