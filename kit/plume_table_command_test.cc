// The table subcommand on a plume, run as a user runs it: a screening
// tool's published patch case along the centre line, the columns of each
// source, the TOML keys, the JSON layout, and the refusals with their
// messages.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "testing/child.h"
#include "testing/scratch_dir.h"

namespace {

using testing_support::ChildResult;

// Each call starts the program afresh, so tests share no state except files they write themselves.
// The status is asserted before the output is parsed, so a refused case shows its stderr text
// instead of a missing row.
ChildResult kit(const std::vector<std::string>& args, const std::string& cwd = "") {
  return testing_support::run_program(KIT_PROGRAM_PATH, args, "", cwd);
}

// Splits on newlines and commas alone, with no quoting, which is enough for a table of numbers.
// Row 0 is the header, so point k of a table is row k + 1. A blank line becomes a row with no
// cells, which the size checks of the callers would show.
std::vector<std::vector<std::string>> csv_rows(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    std::vector<std::string> row;
    std::string cell;
    std::istringstream cells(line);
    while (std::getline(cells, cell, ',')) row.push_back(cell);
    // getline yields no cell after a final comma, so an empty last column would vanish and the row
    // would look one column short. With this line "1,2," gives three cells: "1", "2" and an empty
    // one.
    if (!line.empty() && line.back() == ',') row.push_back("");
    rows.push_back(row);
  }
  return rows;
}

// strtod reads "inf" as infinity and gives 0 for an empty or non-numeric field. A test that must
// tell "0" from an empty field therefore compares the text, not this number.
double number(const std::string& field) { return std::strtod(field.c_str(), nullptr); }

// Takes the base list by value, so a shared constant such as kPublishedCase stays as it is. Order
// matters: the additions come last, and the tests count on a repeated option replacing the earlier
// one, as when "--x 250" follows the published range and one point comes out.
std::vector<std::string> with(std::vector<std::string> args,
                              const std::vector<std::string>& more) {
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

// The published case: a source 100 ft wide and 10 ft thick hanging from the
// water table, V = 335.2 ft/yr, R = 1.20672, C0 = 9 mg/L.
const std::vector<std::string> kPublishedCase = {
    "table",        "--source",        "patch",  "--velocity",
    "335.2",        "--dispersivity",  "28.887", "--dispersivity-transverse",
    "2.889",        "--dispersivity-vertical", "0.289", "--retardation",
    "1.20672",      "--c0",            "9",      "--source-width",
    "100",          "--source-thickness", "10",  "--water-table",
    "--x",          "0:2500:11"};

// Its centre-line values (mg/L) at x = 0, 250, ..., 2500 as published,
// rounded to 0.001 (0 where the table prints 0).
struct PublishedRow {
  // Kept as text because it goes to the command line as written and is then compared, character
  // for character, with the table's t column.
  const char* t;
  const char* decay;  // the rate of a 10-year half-life in both phases, or 0
  // One value for each x of the published range: 0:2500:11 is 11 points with 10 steps of 250, so
  // c[k] belongs to x = 250 k.
  double c[11];
};

// The decay rate is ln 2 / 10 = 0.0693147 per year. The last two rows share t = 5 and differ in
// decay alone: at x = 250 it lowers C from 4.699 to 4.450.
const PublishedRow kPublished[] = {
    {"1", "0", {9.000, 3.635, 0.236, 0.001, 0, 0, 0, 0, 0, 0, 0}},
    {"2", "0", {9.000, 4.649, 2.144, 0.452, 0.022, 0, 0, 0, 0, 0, 0}},
    {"3", "0", {9.000, 4.696, 2.707, 1.505, 0.493, 0.064, 0.003, 0, 0, 0, 0}},
    {"4", "0", {9.000, 4.699, 2.767, 1.872, 1.161, 0.483, 0.104, 0.010, 0, 0, 0}},
    {"5", "0", {9.000, 4.699, 2.772, 1.932, 1.423, 0.947, 0.459, 0.134, 0.021, 0.002, 0.000}},
    {"5", "0.0693147180559945",
     {9.000, 4.450, 2.475, 1.624, 1.131, 0.721, 0.340, 0.097, 0.015, 0.001, 0.000}},
};

// Within the rounding of the published table (and the 0.0012 its unrounded
// inputs make), each value's estimate within the tolerance asked for.
TEST(PlumeTable, ThePublishedPatchCaseAlongTheCentreLine) {
  for (const PublishedRow& row : kPublished) {
    SCOPED_TRACE(std::string("t = ") + row.t + ", decay " + row.decay);
    // --decay-phase is passed on the rows without decay too, so this also shows that the option is
    // accepted beside a zero rate.
    const ChildResult r = kit(with(kPublishedCase, {"--t", row.t, "--decay", row.decay,
                                                    "--decay-phase", "both"}));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const auto table = csv_rows(r.out);
    // One header line and the 11 points. As an ASSERT it also guards the indexing below, which
    // reads up to table[11].
    ASSERT_EQ(table.size(), 12u);
    EXPECT_EQ(table[0],
              (std::vector<std::string>{"x", "y", "z", "t", "c_rel", "c", "c_err"}));
    // k counts points, and the header shifts the rows by one. The cell count is asserted before
    // any column is read by its index.
    for (int k = 0; k < 11; ++k) {
      SCOPED_TRACE(table[k + 1][0]);
      ASSERT_EQ(table[k + 1].size(), 7u);
      EXPECT_EQ(number(table[k + 1][0]), 250.0 * k);
      // Neither --y nor --z is given, so both default to the centre line at the water table. The
      // comparison is of text: a plain "0" is wanted, not "-0" or "0.0".
      EXPECT_EQ(table[k + 1][1], "0");
      EXPECT_EQ(table[k + 1][2], "0");
      EXPECT_EQ(table[k + 1][3], row.t);
      const double c = number(table[k + 1][5]);
      EXPECT_NEAR(c, row.c[k], 0.0015);
      // c_rel is C over the source's 9 mg/L. Both columns have been through text, and
      // EXPECT_DOUBLE_EQ allows the few units in the last place that the division may add.
      EXPECT_DOUBLE_EQ(number(table[k + 1][4]), c / 9.0);
      // The bound is relative to C, so 1e-300 keeps it above zero where C is 0 or so small that
      // the product underflows.
      EXPECT_LE(number(table[k + 1][6]), 1e-10 * std::fabs(c) + 1e-300);
    }
  }
}

// --compare against plume/published_case.py's mpmath values of both, for the
// published case: C within the tolerance, the approximation to the engine's
// accuracy, and their relative difference from those two columns.
TEST(PlumeTable, CompareWritesTheApproximationBesideTheExactValue) {
  // The path is built from SOURCE_DIR, so the test finds the file whatever directory it is started
  // in.
  std::ifstream file(std::string(SOURCE_DIR) + "/plume/published_case.txt");
  ASSERT_TRUE(file) << "plume/published_case.txt";
  // (half-life, t) -> x -> [exact, domenico]
  std::map<std::pair<std::string, std::string>, std::map<double, std::pair<double, double>>> ref;
  std::string line;
  // Each data line holds five fields parted by blanks: kind, half-life, x, t and C. Half-life and
  // t stay text because they serve as map keys and t is passed on to the command line.
  while (std::getline(file, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string kind, half_life, x, t, c;
    fields >> kind >> half_life >> x >> t >> c;
    // The first line for a point creates its pair and the second fills the other half, so the two
    // kinds may come in either order. A kind other than "exact" is taken as the approximation.
    auto& pair = ref[{half_life, t}][number(x)];
    (kind == "exact" ? pair.first : pair.second) = number(c);
  }
  // Without this check a file that parsed to nothing would leave the loop below with no cases, and
  // the test would pass without comparing a value.
  ASSERT_EQ(ref.size(), 10u);
  for (const auto& [key, by_x] : ref) {
    const auto& [half_life, t] = key;
    SCOPED_TRACE("half-life " + half_life + ", t = " + t);
    // The file gives half-lives and the program takes a rate. One rate stands for every half-life
    // other than "0", and ln 2 / 10 is right for 10 years alone, so a further half-life in the
    // file needs its own rate here.
    const ChildResult r = kit(with(kPublishedCase, {"--compare", "--t", t, "--decay-phase", "both",
                                                    "--decay", half_life == "0" ? "0"
                                                               : "0.06931471805599453"}));
    ASSERT_EQ(r.status, 0) << r.err;
    const auto table = csv_rows(r.out);
    ASSERT_EQ(table.size(), 12u);
    EXPECT_EQ(table[0], (std::vector<std::string>{"x", "y", "z", "t", "c_rel", "c", "c_err",
                                                  "c_domenico", "domenico_rel_diff"}));
    for (std::size_t k = 1; k < table.size(); ++k) {
      ASSERT_EQ(table[k].size(), 9u);
      // Looked up by the exact double. That works because both the file's x and the table's go
      // through number(), and at() throws for an x that the file does not hold.
      const auto& [exact, approx] = by_x.at(number(table[k][0]));
      const double c = number(table[k][5]), cd = number(table[k][7]);
      // The margin is purely relative, with no floor: a reference of exactly 0 would demand
      // exactly 0 from the table.
      EXPECT_NEAR(c, exact, 1e-10 * exact) << table[k][0];
      // A hundred times tighter than for the exact value, since the approximation is not bound by
      // the tolerance of the quadrature.
      EXPECT_NEAR(cd, approx, 1e-12 * approx) << table[k][0];
      // Formed from C/C0 of both: to rounding the same as from C.
      EXPECT_NEAR(number(table[k][8]), (cd - c) / c, 1e-14 * (1.0 + std::fabs(cd / c)))
          << table[k][0];
    }
  }
  // The approximation alone has no estimate.
  const ChildResult alone = kit(with(kPublishedCase, {"--approximation", "domenico", "--t", "2",
                                                      "--x", "250"}));
  ASSERT_EQ(alone.status, 0) << alone.err;
  const auto table = csv_rows(alone.out);
  // The header and one point: the later --x 250 has replaced the 11 points of the published case.
  ASSERT_EQ(table.size(), 2u);
  EXPECT_EQ(table[0], (std::vector<std::string>{"x", "y", "z", "t", "c_rel", "c"}));
  // No --decay is given, so the reference with half-life "0" applies, and its second member is the
  // approximation at x = 250, t = 2.
  EXPECT_NEAR(number(table[1][5]), ref.at({"0", "2"}).at(250.0).second, 1e-12 * 4.2);
}

// Each source's columns and its points in the table's order: t outermost,
// then z, then y, x innermost; a 2-D source has no z.
TEST(PlumeTable, EachSourceHasItsColumnsAndPointOrder) {
  // These nine words come first in every case and each case then adds --source and its name, so
  // the name lands at args[10], where the scale below looks for it. Two times are given so that
  // the step in t can be seen in the order.
  const std::vector<std::string> flow = {"table", "--velocity", "1", "--dispersivity", "2",
                                         "--dispersivity-transverse", "0.5", "--t", "10,20"};
  const struct {
    std::vector<std::string> args;
    std::string header;
    // Just enough rows to see each coordinate step once the ones inside it are used up. The patch
    // has 2 x 2 = 4 points per z, so its fifth row moves to z = 0.5; the line has 4 points per t,
    // so its fifth row moves to t = 20.
    std::vector<std::string> first_coordinates;  // of the first rows
  } cases[] = {
      {with(flow, {"--source", "patch", "--dispersivity-vertical", "0.1", "--source-width", "4",
                   "--source-thickness", "2", "--x", "0,5", "--y", "-1,1", "--z", "0,0.5"}),
       "x,y,z,t,c_rel,c,c_err",
       {"0,-1,0,10", "5,-1,0,10", "0,1,0,10", "5,1,0,10", "0,-1,0.5,10"}},
      {with(flow, {"--source", "line", "--source-width", "4", "--x", "0,5", "--y", "-1,1"}),
       "x,y,t,c_rel,c,c_err", {"0,-1,10", "5,-1,10", "0,1,10", "5,1,10", "0,-1,20"}},
      {with(flow, {"--source", "point", "--dispersivity-vertical", "0.1", "--mass-rate", "2",
                   "--porosity", "0.25", "--x", "-5,5", "--z", "1"}),
       "x,y,z,t,c_rel,c,c_err", {"-5,0,1,10", "5,0,1,10", "-5,0,1,20"}},
      {with(flow, {"--source", "well", "--mass-rate", "2", "--porosity", "0.25", "--x",
                   "-5,5", "--y", "1"}),
       "x,y,t,c_rel,c,c_err", {"-5,1,10", "5,1,10", "-5,1,20"}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.header + " " + k.first_coordinates.front());
    const ChildResult r = kit(k.args);
    ASSERT_EQ(r.status, 0) << r.err;
    std::istringstream lines(r.out);
    std::string line;
    ASSERT_TRUE(std::getline(lines, line));
    EXPECT_EQ(line, k.header);
    // The letter z occurs in a header only as the column name, so finding it tells four
    // coordinates from three.
    const std::size_t coordinates = k.header.find("z") == std::string::npos ? 3 : 4;
    // Reads as many rows as are listed; those after them are left unread.
    for (const std::string& expected : k.first_coordinates) {
      ASSERT_TRUE(std::getline(lines, line));
      std::string prefix;
      std::istringstream cells(line);
      std::string cell;
      std::vector<std::string> fields;
      while (std::getline(cells, cell, ',')) fields.push_back(cell);
      // The three beyond the coordinates are c_rel, c and c_err, and the indexes below depend on
      // that count.
      ASSERT_EQ(fields.size(), coordinates + 3) << line;
      // Joins the coordinate cells again as text, so the numbers' format is checked along with
      // their order.
      for (std::size_t f = 0; f < coordinates; ++f) prefix += (f ? "," : "") + fields[f];
      EXPECT_EQ(prefix, expected);
      // c_rel is C over C0 (1 here), or over the mass rate of a point or well.
      const double scale = k.args[10] == "point" || k.args[10] == "well" ? 2.0 : 1.0;
      // For the point and the well the ratio is the mass rate of 2 alone: the porosity of 0.25 is
      // already inside c_rel.
      EXPECT_DOUBLE_EQ(number(fields[coordinates]) * scale, number(fields[coordinates + 1]));
      // Strictly positive everywhere, including x = -5, where dispersion carries solute upstream
      // of a point or a well.
      EXPECT_GT(number(fields[coordinates + 1]), 0.0);
    }
  }
}

// On the source plane a line source is C0 across its width and 0 beyond.
TEST(PlumeTable, TheSourcePlaneHoldsTheSourceConcentration) {
  const ChildResult r =
      kit({"table", "--source", "line", "--velocity", "1", "--dispersivity", "2",
           "--dispersivity-transverse", "0.5", "--source-width", "4", "--c0", "7", "--x", "0",
           "--y", "-3,-1,0,1.5,2.5", "--t", "5"});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto table = csv_rows(r.out);
  ASSERT_EQ(table.size(), 6u);
  // The width of 4 reaches from y = -2 to 2, so -1, 0 and 1.5 lie on the source and -3 and 2.5
  // beside it.
  const double expected[] = {0, 7, 7, 7, 0};
  // Column 4 is C, as a line source has no z column. The comparison is exact: on the plane the
  // values must be the source's own, not a quadrature's approach to them.
  for (int k = 0; k < 5; ++k) EXPECT_EQ(number(table[k + 1][4]), expected[k]) << table[k + 1][1];

  // The strength scales C alone: with C0 = 0 the same C/C0, and C = 0.
  const std::vector<std::string> args = {
      "table", "--source", "line", "--velocity", "1", "--dispersivity", "2",
      "--dispersivity-transverse", "0.5", "--source-width", "4", "--x", "3", "--y", "0,3",
      "--t", "5"};
  const ChildResult seven = kit(with(args, {"--c0", "7"}));
  const ChildResult none = kit(with(args, {"--c0", "0"}));
  ASSERT_EQ(seven.status, 0) << seven.err;
  ASSERT_EQ(none.status, 0) << none.err;
  const auto a = csv_rows(seven.out), b = csv_rows(none.out);
  ASSERT_EQ(a.size(), 3u);
  ASSERT_EQ(b.size(), 3u);
  for (std::size_t k = 1; k < 3; ++k) {
    // Compared as text, so the relative value must agree to the last digit whatever C0 is.
    EXPECT_EQ(a[k][3], b[k][3]);
    EXPECT_GT(number(a[k][3]), 0.0);
    // Exact equality holds if C is the printed c_rel times 7 in one rounding, so both columns must
    // be written with enough digits to read back as the same doubles.
    EXPECT_EQ(number(a[k][4]), 7 * number(a[k][3]));
    // The text must be "0" for the value and its estimate. c_rel is still positive in this row, so
    // it cannot be formed by dividing C by C0.
    EXPECT_EQ(b[k][4], "0");
    EXPECT_EQ(b[k][5], "0");
  }
}

// The tests that read or write files use this fixture; at() names a file inside the test's scratch
// directory.
class PlumeTableFiles : public testing_support::ScratchDirTest {};

// A case file's keys are the long option names; the file gives the same
// table as the options.
TEST_F(PlumeTableFiles, TomlKeysAreTheLongOptionNames) {
  // The file mixes the forms a list may take, arrays for x, z and t and a quoted option text for
  // y, so the comparison below covers both.
  testing_support::write_file(at("plume.toml"),
                              "source = \"patch\"\n"
                              "velocity = 335.2\n"
                              "dispersivity = 28.887\n"
                              "dispersivity-transverse = 2.889\n"
                              "dispersivity-vertical = 0.289\n"
                              "retardation = 1.20672\n"
                              "c0 = 9\n"
                              "source-width = 100\n"
                              "source-thickness = 10\n"
                              "aquifer-thickness = 40\n"
                              "water-table = true\n"
                              "source-decay = 0.05\n"
                              "tolerance = 1e-8\n"
                              "x = [0, 100, 400]\n"
                              "y = \"-50,0\"\n"
                              "z = [0, 5]\n"
                              "t = [2]\n");
  const ChildResult from_file = kit({"table", at("plume.toml")});
  ASSERT_EQ(from_file.status, 0) << from_file.err;
  // Starts from the published case, whose --x is replaced, and adds what the file has beyond it.
  const ChildResult from_options =
      kit(with(kPublishedCase, {"--aquifer-thickness", "40", "--source-decay", "0.05",
                                "--tolerance", "1e-8", "--x", "0,100,400", "--y", "-50,0",
                                "--z", "0,5", "--t", "2"}));
  ASSERT_EQ(from_options.status, 0) << from_options.err;
  // The whole output is compared byte for byte, so the source of a value may not change even its
  // last digit.
  EXPECT_EQ(from_file.out, from_options.out);
  // 3 x, 2 y, 2 z and 1 t make 12 rows, and the header is the thirteenth. This keeps two equally
  // short outputs from passing as equal.
  EXPECT_EQ(csv_rows(from_file.out).size(), 13u);

  // An option overrides its key.
  const ChildResult overridden = kit({"table", at("plume.toml"), "--t", "3"});
  ASSERT_EQ(overridden.status, 0) << overridden.err;
  // The file holds t = 2, so a 3 in the t column must have come from the command line.
  EXPECT_EQ(csv_rows(overridden.out)[1][3], "3");

  testing_support::write_file(at("flag.toml"), "source = \"patch\"\nwater-table = 1\n");
  const ChildResult flag = kit({"table", at("flag.toml")});
  EXPECT_EQ(flag.status, 2);
  EXPECT_EQ(flag.err, "soltran-kit: error: " + at("flag.toml") +
                          ":2: --water-table is a flag (true or false), not a number\n");
}

// JSON holds the CSV's values, nested t, z, y, x, and the case.
TEST_F(PlumeTableFiles, JsonNestsTheCsvValues) {
  // Sizes of 3, 2, 3 and 2 for x, y, z and t: neighbouring levels of the nesting differ, so
  // swapping two of them would break the indexing below.
  const std::vector<std::string> args =
      with(kPublishedCase, {"--x", "0,300,900", "--y", "0,20", "--z", "0,4,8", "--t", "2,4"});
  const ChildResult csv = kit(args);
  ASSERT_EQ(csv.status, 0) << csv.err;
  const ChildResult json = kit(with(args, {"--format", "json", "-o", at("plume.json")}));
  ASSERT_EQ(json.status, 0) << json.err;
  // With -o the table goes to the file and stdout stays empty.
  EXPECT_EQ(json.out, "");
  const nlohmann::json doc = nlohmann::json::parse(testing_support::read_file(at("plume.json")));
  EXPECT_EQ(doc["case"]["source"], "patch");
  EXPECT_EQ(doc["case"]["water-table"], true);
  // One dispersion coefficient per direction of a 3-D source, though the case was given as
  // dispersivities.
  EXPECT_EQ(doc["case"]["dispersion"].size(), 3u);
  EXPECT_EQ(doc["x"], nlohmann::json::parse("[0,300,900]"));
  EXPECT_EQ(doc["z"], nlohmann::json::parse("[0,4,8]"));
  const auto rows = csv_rows(csv.out);
  ASSERT_EQ(rows.size(), 1u + 3 * 2 * 3 * 2);
  // Walks the CSV rows while the four loops walk the nesting. It equals 1 + m + 3 (j + 2 (h + 3
  // i)), so the last point, i = 1, h = 2, j = 1, m = 2, is row 36, the last of the 37.
  std::size_t k = 1;
  for (std::size_t i = 0; i < 2; ++i) {
    for (std::size_t h = 0; h < 3; ++h) {
      for (std::size_t j = 0; j < 2; ++j) {
        for (std::size_t m = 0; m < 3; ++m, ++k) {
          // Exact equality between the two formats: both texts must read back as the same double.
          EXPECT_EQ(doc["c_rel"][i][h][j][m].get<double>(), number(rows[k][4]));
          EXPECT_EQ(doc["c"][i][h][j][m].get<double>(), number(rows[k][5]));
          EXPECT_EQ(doc["c_err"][i][h][j][m].get<double>(), number(rows[k][6]));
        }
      }
    }
  }
}

// A value that cannot reach the tolerance asked for is written all the
// same, with the estimate it reached; the status says so.
TEST_F(PlumeTableFiles, AValueShortOfTheToleranceIsWrittenAndTold) {
  // The accepted tolerances start just above 1e-15, so 2e-15 passes the check of the options and
  // then proves too strict for the value at x = 100. The point at x = 0 does reach it, so the
  // count is 1.
  const ChildResult r = kit(with(kPublishedCase, {"--x", "0,100", "--t", "0.5", "--tolerance",
                                                  "2e-15", "-o", at("plume.csv")}));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "soltran-kit: error: 1 value did not reach --tolerance 2e-15 (the first at x=100, "
            "y=0, z=0, t=0.5); the table is written, c_err is the estimate each reached\n");
  // The status is 1 and the table must still be complete: a header and two rows.
  const auto table = csv_rows(testing_support::read_file(at("plume.csv")));
  ASSERT_EQ(table.size(), 3u);
  EXPECT_EQ(table[2][0], "100");
  // The estimate in the row must itself exceed the tolerance times C, which agrees with the
  // message.
  EXPECT_GT(number(table[2][6]), 2e-15 * number(table[2][5]));
}

// A 2-D source's JSON has no z: each column nests t, y and x; with
// --compare the approximation's columns as well.
TEST(PlumeTable, TwoDimensionalJsonNestsTAndY) {
  const ChildResult r = kit({"table", "--source", "line", "--velocity", "1", "--dispersivity",
                             "2", "--dispersivity-transverse", "0.5", "--source-width", "4",
                             "--x", "0,2,4", "--y", "0,5", "--t", "1,3,6", "--compare",
                             "--format", "json"});
  ASSERT_EQ(r.status, 0) << r.err;
  const nlohmann::json doc = nlohmann::json::parse(r.out);
  EXPECT_FALSE(doc.contains("z"));
  EXPECT_FALSE(doc["case"].contains("water-table"));
  // The sizes are 3 times, 2 y and 3 x, so a missing level, or y put in the place of t or x, shows
  // in the counts.
  for (const char* name : {"c_rel", "c", "c_err", "c_domenico", "domenico_rel_diff"}) {
    SCOPED_TRACE(name);
    ASSERT_EQ(doc[name].size(), 3u);
    for (const auto& per_t : doc[name]) {
      ASSERT_EQ(per_t.size(), 2u);
      for (const auto& per_y : per_t) EXPECT_EQ(per_y.size(), 3u);
    }
  }
  // At x = 0 beside the source both are 0: their difference is 0 there.
  EXPECT_EQ(doc["c"][0][1][0], 0);
  // Index [0][1][0] is t = 1, y = 5, x = 0, and the source ends at y = 2. Both values being 0, the
  // relative difference would be 0 / 0; the table gives 0 there and not null.
  EXPECT_EQ(doc["domenico_rel_diff"][0][1][0], 0);
  // t = 6, y = 0, x = 0 lies on the source, where C equals C0, and C0 is 1 when --c0 is left out.
  EXPECT_EQ(doc["c"][2][0][0], 1);
}

// Every case expects status 2, one exact message on stderr and nothing on stdout. The cases span
// option checks, checks between options and one that depends on a point of the table, so a change
// of wording or of the order of checks shows up here.
TEST(PlumeTable, RefusalsNameTheOption) {
  // A valid line source without --x and without the subcommand, so each case adds its own x and
  // one fault. Where a case repeats --t or --source, the later value is the one the message speaks
  // of.
  const std::vector<std::string> line = {"--source", "line", "--velocity", "1",
                                         "--dispersion", "2", "--dispersivity-transverse",
                                         "0.5", "--source-width", "4", "--t", "1"};
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {with({"table"}, with(line, {"--x", "-1,2"})),
       "--x value -1 is behind the source plane of a line source (x >= 0 there; point and well "
       "sources take x < 0)"},
      {with(kPublishedCase, {"--t", "1", "--aquifer-thickness", "8"}),
       "--source-thickness 10 exceeds --aquifer-thickness 8: the source must fit in the "
       "aquifer"},
      {with(kPublishedCase, {"--t", "1", "--tolerance", "0.2"}),
       "--tolerance must be above 1e-15 and at most 0.1, not 0.2"},
      {{"table", "--source", "well", "--velocity", "1", "--dispersion", "2",
        "--dispersivity-transverse", "0.5", "--mass-rate", "3", "--x", "1", "--t", "1"},
       "--porosity is required for a well source: it turns --mass-rate into pore-water "
       "concentration"},
      {with({"table"}, with(line, {"--x", "1", "--boundary", "first"})),
       "--boundary is the 1-D model's (a deck gives it too); a plume's source is its boundary: "
       "leave it out with --source"},
      {with({"table"}, with(line, {"--x", "1", "--z", "2"})),
       "--z is a 3-D source's; it does not go with --source line"},
      {with({"table"}, with(line, {"--x", "1", "--wide"})),
       "--wide is a 1-D table's layout; a plume's table is long CSV or JSON"},
      {with({"table"}, with(line, {"--x", "1", "--format", "text"})),
       "--format text is a 1-D table's; a plume's table is csv or json"},
      {{"fit", std::string(SOURCE_DIR) + "/examples/tracer_observations.csv", "--fit",
        "velocity", "--source", "line", "--velocity", "1",
        "--dispersion", "2"},
       "the observations have no y column: --source line is fitted to records of x, y, t and c"},
      {{"table", "--boundary", "first", "--velocity", "1", "--dispersion", "1", "--x", "1",
        "--t", "1", "--porosity", "0.3"},
       "--porosity is a plume's option: it goes with --source"},
      {{"table", "--boundary", "first", "--velocity", "1", "--dispersion", "1", "--x", "1",
        "--t", "1,inf"},
       "--t must be a finite number"},
      {with({"table"}, with(line, {"--x", "1", "--t", "1:inf:2"})),
       "--t: range '1:inf:2': 'inf' is not a finite number"},
      {with({"table"}, with(line, {"--x", "1", "--source", "disc"})),
       "--source must be point, well, line or patch, not 'disc'"},
      {{"table", "--source", "well", "--velocity", "1", "--dispersion", "2",
        "--dispersivity-transverse", "0.5", "--mass-rate", "3", "--porosity", "0.3", "--x",
        "0,1", "--y", "0", "--t", "1"},
       "at x=0, y=0, t=1: the well itself has no finite concentration"},
  };
  for (const auto& k : cases) {
    const ChildResult r = kit(k.args);
    EXPECT_EQ(r.status, 2) << k.message;
    EXPECT_EQ(r.err, "soltran-kit: error: " + k.message + "\n");
    // The last case has a good point, x = 1, beside the refused x = 0. Empty stdout shows that one
    // bad point stops the whole table, header included.
    EXPECT_EQ(r.out, "");
  }
}

// `--t inf` is the steady state: the large-t limit, in the table's t column
// as `inf`, the same from a case file's number or string.
TEST_F(PlumeTableFiles, InfIsTheSteadyState) {
  const ChildResult r =
      kit(with(kPublishedCase, {"--x", "250,2500", "--t", "5,1e7,inf"}));
  ASSERT_EQ(r.status, 0) << r.err;
  const auto rows = csv_rows(r.out);
  // Two x for each of three times, and the header.
  ASSERT_EQ(rows.size(), 7u);
  // t is outermost, so the rows go in pairs: 1 and 2 for t = 5, 3 and 4 for 1e7, 5 and 6 for inf.
  for (std::size_t k = 0; k < 2; ++k) {
    const auto& early = rows[1 + k];
    const auto& late = rows[3 + k];
    const auto& steady = rows[5 + k];
    EXPECT_EQ(steady[3], "inf");
    // Strictly greater, even at x = 250, where the published value at t = 5 has nearly levelled
    // off at 4.699.
    EXPECT_GT(number(steady[5]), number(early[5]));
    // By t = 1e7 the plume has settled, so a finite time checks the limit independently of how inf
    // is evaluated.
    EXPECT_NEAR(number(steady[5]), number(late[5]), 1e-9 * number(late[5])) << steady[0];
    EXPECT_LE(number(steady[6]), 1e-10 * number(steady[5]));
  }
  const std::string keys =
      "source = \"patch\"\nvelocity = 335.2\ndispersivity = 28.887\n"
      "dispersivity-transverse = 2.889\ndispersivity-vertical = 0.289\n"
      "retardation = 1.20672\nc0 = 9\nsource-width = 100\nsource-thickness = 10\n"
      "water-table = true\nx = \"250,2500\"\n";
  testing_support::write_file(at("number.toml"), keys + "t = [inf]\n");
  testing_support::write_file(at("string.toml"), keys + "t = \"inf\"\n");
  testing_support::write_file(at("negative.toml"), keys + "t = [-inf]\n");
  const ChildResult options = kit(with(kPublishedCase, {"--x", "250,2500", "--t", "inf"}));
  ASSERT_EQ(options.status, 0) << options.err;
  for (const char* file : {"number.toml", "string.toml"}) {
    const ChildResult f = kit({"table", at(file)});
    EXPECT_EQ(f.status, 0) << file << ": " << f.err;
    // Byte equality with the run from options, so a TOML float inf and the string "inf" both end
    // as the same time.
    EXPECT_EQ(f.out, options.out) << file;
  }
  const ChildResult negative = kit({"table", at("negative.toml")});
  EXPECT_EQ(negative.status, 2);
  EXPECT_EQ(negative.err, "soltran-kit: error: " + at("negative.toml") +
                              ":12: --t must hold finite numbers or inf (the steady state)\n");

}

}  // namespace
