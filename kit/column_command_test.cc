// The column models as a user runs them: the nonequilibrium models, inlet
// histories, initial concentrations and production through table, against
// the dimensional Laplace-domain references of column_reference.py; the
// case file's keys; the refusals.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "testing/child.h"
#include "testing/scratch_dir.h"

namespace {

using testing_support::ChildResult;
using testing_support::write_file;

// Starts the built program anew for each call, so nothing carries over between runs except files
// on disk.
ChildResult kit(const std::vector<std::string>& args) {
  return testing_support::run_program(KIT_PROGRAM_PATH, args, "", "");
}

// Splits at whitespace with no quoting, so an option value in the reference table cannot contain a
// blank.
std::vector<std::string> words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// Field k of a CSV row.
double field(const std::string& row, int k) {
  // Steps past k commas, counting fields from 0; strtod then stops at the next comma. In
  // "10,0.5,0.25" with k = 2, `at` goes to 3 and then 7, and 0.25 is read. The row must have at
  // least k commas.
  std::size_t at = 0;
  for (int i = 0; i < k; ++i) at = row.find(',', at) + 1;
  return std::strtod(row.c_str() + at, nullptr);
}

// `options` is a piece of command line without the point; x and t are added by the test, and
// `value` is compared with the c_rel column.
struct Reference {
  const char* options;
  double x, t, value;
};

// The included file supplies the rows of this initializer, so it must hold only constant Reference
// entries.
constexpr Reference kReferences[] = {
#include "kit/column_reference.inc"
};

TEST(ColumnCommand, TableMatchesTheLaplaceInversion) {
  for (const Reference& ref : kReferences) {
    std::vector<std::string> a = {"table"};
    for (const std::string& w : words(ref.options)) a.push_back(w);
    std::ostringstream x, t;
    // 17 significant digits bring back the same double when read. The default of 6 could move the
    // point and so shift the result by more than the tolerance of 1e-10.
    x.precision(17);
    t.precision(17);
    x << ref.x;
    t << ref.t;
    a.insert(a.end(), {"--x", x.str(), "--t", t.str()});
    const ChildResult r = kit(a);
    ASSERT_EQ(r.status, 0) << ref.options << "\n" << r.err;
    // Pins the column order that the field numbers below rely on: 2 is c_rel and 4 is c_err.
    ASSERT_EQ(r.out.substr(0, r.out.find('\n') + 1), "x,t,c_rel,c,c_err\n");
    // One x and one t give a single row, so everything after the header is that row.
    const std::string row = r.out.substr(r.out.find('\n') + 1);
    // The tolerance is relative: a reference of 0.5 allows a miss of 5e-11.
    EXPECT_NEAR(field(row, 2), ref.value, 1e-10 * std::fabs(ref.value))
        << ref.options << " at x = " << ref.x << ", t = " << ref.t;
    // The estimate is the quadrature's: small, and not below what it missed
    // by more than the rounding.
    const double estimate = field(row, 4);
    EXPECT_LE(estimate, 1e-10 * std::fabs(ref.value)) << ref.options;
    // The true miss may be up to ten times the estimate, plus 1e-15 for rounding: an estimate of
    // 1e-14 allows 1.01e-13.
    EXPECT_LE(std::fabs(field(row, 2) - ref.value), 10 * estimate + 1e-15) << ref.options;
  }
}

// The limits the models must meet: beta = 1 and a fast exchange are the
// equilibrium model; an inlet of 0:1,T0:0 is --pulse T0; an equilibrium
// column through the column solution is the closed form.
TEST(ColumnCommand, LimitsMeetTheEquilibriumModel) {
  // --pulse and its value must stay the last two entries, because the inlet comparison below cuts
  // them off by position.
  const std::vector<std::string> base = {"table", "--boundary", "third", "--velocity", "30",
                                         "--dispersion", "40", "--retardation", "2",
                                         "--x", "10,30", "--t", "0.5,2", "--pulse", "1"};
  const auto with = [&](const std::vector<std::string>& extra) {
    std::vector<std::string> a = base;
    a.insert(a.end(), extra.begin(), extra.end());
    return a;
  };
  // With no column option given, this run takes the closed form and sets the values that the
  // variants must meet.
  const ChildResult closed = kit(base);
  ASSERT_EQ(closed.status, 0) << closed.err;
  std::istringstream rows(closed.out);
  std::string line;
  // Drops the header line; the rows after it are the two distances at the two times.
  std::getline(rows, line);
  std::vector<double> expected;
  while (std::getline(rows, line)) {
    expected.push_back(field(line, 2));
  }
  // Each variant reaches equilibrium in its own way: beta 1 leaves nothing to the second part,
  // omega 1e7 makes the exchange very fast, and an initial concentration of 0 adds nothing but
  // still selects the column solution.
  const std::vector<std::vector<std::string>> variants = {
      {"--model", "two-site", "--beta", "1", "--alpha", "3"},
      {"--model", "two-region", "--beta", "0.5", "--omega", "1e7", "--column-length", "30"},
      {"--initial", "0"},
  };
  for (const auto& extra : variants) {
    const ChildResult r = kit(with(extra));
    ASSERT_EQ(r.status, 0) << r.err;
    std::istringstream got(r.out);
    std::getline(got, line);
    for (double e : expected) {
      // Fails if the variant prints fewer rows than the closed form did; rows are matched by
      // position.
      ASSERT_TRUE(std::getline(got, line));
      const double v = field(line, 2);
      // A finite omega only approaches the limit, so the match is to 1e-4 of the value. The 1e-12
      // covers expected values near 0.
      EXPECT_NEAR(v, e, 1e-4 * std::fabs(e) + 1e-12) << extra[0] << " " << extra[1];
    }
  }
  // The pulse as an inlet history.
  std::vector<std::string> inlet = base;
  // Takes --pulse 1 off, since --inlet and --pulse exclude each other; each of the two commands
  // then gets its own form of the same pulse.
  inlet.erase(inlet.end() - 2, inlet.end());
  inlet.insert(inlet.end(), {"--model", "two-site", "--beta", "0.5", "--alpha", "1"});
  std::vector<std::string> pulse = inlet;
  pulse.insert(pulse.end(), {"--pulse", "1"});
  inlet.insert(inlet.end(), {"--inlet", "0:1,1:0"});
  // Compares whole outputs, so both forms must lead to identical printed digits and not merely
  // close ones.
  EXPECT_EQ(kit(inlet).out, kit(pulse).out);
}

// Gives each test a scratch directory, with at() naming a file in it.
class ColumnFiles : public testing_support::ScratchDirTest {};

// The case file's keys are the long option names, the inlet file's rows
// t,c: the same bytes as the options.
TEST_F(ColumnFiles, CaseFileAndInletFile) {
  // Entries 13 and 14 are --inlet and its text; the end of the test replaces them by index, so
  // adding options before them shifts those numbers.
  const std::vector<std::string> options = {
      "table", "--boundary", "first", "--velocity", "30", "--dispersion", "40",
      "--model", "two-region", "--mobile-fraction", "0.6", "--alpha", "0.8",
      "--inlet", "0:1,1:0.5,2:0", "--x", "20", "--t", "1.5,3"};
  write_file(at("case.toml"),
             "boundary = \"first\"\nvelocity = 30\ndispersion = 40\nmodel = \"two-region\"\n"
             "mobile-fraction = 0.6\nalpha = 0.8\ninlet = \"0:1,1:0.5,2:0\"\nx = [20]\n"
             "t = [1.5, 3]\n");
  // The header, comment and blank line are there to be skipped; the three remaining rows are the
  // steps of the --inlet text.
  write_file(at("inlet.csv"), "t,c\n# the record's steps\n0,1\n1,0.5\n\n2,0\n");
  const ChildResult by_options = kit(options);
  ASSERT_EQ(by_options.status, 0) << by_options.err;
  EXPECT_EQ(kit({"table", at("case.toml")}).out, by_options.out);
  // The inlet as an array of [t, c] pairs.
  write_file(at("pairs.toml"),
             "boundary = \"first\"\nvelocity = 30\ndispersion = 40\nmodel = \"two-region\"\n"
             "mobile-fraction = 0.6\nalpha = 0.8\ninlet = [[0, 1], [1, 0.5], [2, 0]]\n"
             "x = [20]\nt = [1.5, 3]\n");
  EXPECT_EQ(kit({"table", at("pairs.toml")}).out, by_options.out);
  write_file(at("odd.toml"), "boundary = \"first\"\ninlet = [[0, 1, 2]]\n");
  EXPECT_EQ(kit({"table", at("odd.toml")}).err,
            "soltran-kit: error: " + at("odd.toml") +
                ":2: --inlet must be \"t1:c1,...\" or an array of [t, c] pairs of finite "
                "numbers\n");
  // A stepwise initial profile as text and as [x, c] pairs.
  const std::vector<std::string> layered = {
      "table", "--boundary", "third", "--velocity", "30", "--dispersion", "40",
      "--initial", "0:0,10:1,25:0.2", "--inlet", "0:0", "--x", "30", "--t", "0.5,1.5"};
  const ChildResult by_profile = kit(layered);
  ASSERT_EQ(by_profile.status, 0) << by_profile.err;
  // Each entry is pasted in as the TOML value, quotes included: the first is a string and the
  // second an array of arrays. Both must give the output of the --initial text.
  for (const char* initial : {"\"0:0,10:1,25:0.2\"", "[[0, 0], [10, 1], [25, 0.2]]"}) {
    write_file(at("layers.toml"), std::string("boundary = \"third\"\nvelocity = 30\n"
                                              "dispersion = 40\ninlet = \"0:0\"\ninitial = ") +
                                      initial + "\nx = [30]\nt = [0.5, 1.5]\n");
    EXPECT_EQ(kit({"table", at("layers.toml")}).out, by_profile.out) << initial;
  }
  // A boolean inside a pair is refused, not taken as 1.
  write_file(at("odd_layers.toml"), "boundary = \"first\"\ninitial = [[0, true]]\n");
  EXPECT_EQ(kit({"table", at("odd_layers.toml")}).err,
            "soltran-kit: error: " + at("odd_layers.toml") +
                ":2: --initial must be a number, \"x1:c1,...\" or an array of [x, c] pairs of "
                "finite numbers\n");
  // Runs the same case with the option and its text swapped for --inlet-file and the path, leaving
  // the other arguments as they were.
  std::vector<std::string> file = options;
  file[13] = "--inlet-file";
  file[14] = at("inlet.csv");
  EXPECT_EQ(kit(file).out, by_options.out);
}

// The figure of a column case: its curves drawn from the column solution
// (a PNG whole); an error of the case refused before any file is written.
TEST_F(ColumnFiles, PlotDrawsAColumnCase) {
  // KIT_HAS_PLOT is fixed when the test is built; without the subcommand there is no figure to
  // look at.
  if (KIT_HAS_PLOT == 0) GTEST_SKIP() << "this build has no plot subcommand";
  const std::vector<std::string> a = {
      "plot", "--boundary", "third", "--velocity", "30", "--dispersion", "40",
      "--model", "two-site", "--beta", "0.5", "--alpha", "1", "--inlet", "0:1,2:0",
      "--x", "30", "--t", "0:6:61", "-o", at("curve.png")};
  const ChildResult r = kit(a);
  ASSERT_EQ(r.status, 0) << r.err;
  // Reads the first eight bytes, which are the signature every PNG file starts with.
  const ChildResult head =
      testing_support::run_program("/usr/bin/head", {"-c", "8", at("curve.png")}, "", "");
  EXPECT_EQ(head.out, "\x89PNG\r\n\x1a\n");
  std::vector<std::string> bad = a;
  // Entry 10 is the value of --beta, and 2 lies outside (0, 1].
  bad[10] = "2";
  // A path of its own, so that the figure written by the first run cannot be mistaken for output
  // of the refused one.
  bad.back() = at("bad.png");
  const ChildResult refused = kit(bad);
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(refused.err, "soltran-kit: error: --beta must be in (0, 1], not 2\n");
  // `test -e` exits with 0 if the file exists, so a nonzero status shows that the refusal left
  // nothing behind.
  EXPECT_NE(std::system(("test -e '" + at("bad.png") + "'").c_str()), 0);
}

// Each case appends its options to a plain equilibrium command. Together they cover values out of
// range, options missing their partner, options that exclude each other and malformed lists.
TEST(ColumnCommand, Refusals) {
  const std::vector<std::string> base = {"table", "--boundary", "third", "--velocity", "1",
                                         "--dispersion", "0.1", "--x", "1", "--t", "1"};
  // A null message checks only the status and the empty output. In the case of beta 0.3 with
  // mobile fraction 0.6, beta R >= 0.6 would take an R of at least 2, and the command gives no
  // --retardation.
  const struct {
    std::vector<std::string> extra;
    const char* message;
  } cases[] = {
      {{"--model", "two-site", "--beta", "0", "--alpha", "1"},
       "--beta must be in (0, 1], not 0"},
      {{"--model", "two-site", "--beta", "1.5", "--alpha", "1"},
       "--beta must be in (0, 1], not 1.5"},
      {{"--model", "two-region", "--beta", "0.5", "--omega", "-1", "--column-length", "1"},
       "--omega must be >= 0, not -1"},
      {{"--model", "two-site", "--beta", "0.5", "--omega", "1"},
       "--omega needs --column-length, the L of omega's scale"},
      {{"--model", "two-site", "--beta", "0.5"},
       "--model two-site needs --omega (with --column-length) or --alpha"},
      {{"--model", "two-site", "--alpha", "1"}, "--model two-site needs --beta"},
      {{"--model", "kinetic"},
       "--model must be equilibrium, two-site or two-region, not 'kinetic'"},
      {{"--inlet", "0:1,2:0,1:1"}, "--inlet: times must ascend, but 1 follows 2"},
      {{"--inlet", "0:1,2"}, "--inlet: '2' is not a time:concentration pair"},
      {{"--inlet", "-1:1"}, "--inlet: time -1 is below 0"},
      {{"--initial", "0:1,2:0,1:1"}, "--initial: distances must ascend, but 1 follows 2"},
      {{"--initial", "0:1,0:2"}, "--initial: distances must ascend, but 0 follows 0"},
      {{"--initial", "-1:1"}, "--initial: distance -1 is below 0"},
      {{"--initial", "0:1,2"}, "--initial: '2' is not a distance:concentration pair"},
      {{"--inlet-exponential", "1:0.5", "--pulse", "1"},
       "--inlet-exponential and --pulse exclude each other"},
      {{"--inlet-exponential", "1:0.5", "--inlet", "0:1"},
       "--inlet-exponential and --inlet exclude each other"},
      {{"--inlet-exponential", "1:0.5,2:1"},
       "--inlet-exponential takes one concentration:rate pair, C:LAMBDA"},
      {{"--inlet-exponential", "1"}, "--inlet-exponential: '1' is not a concentration:rate pair"},
      {{"--initial", "0:1", "--c0", "0"},
       "--initial and --production are relative to --c0, which must not be 0"},
      {{"--beta", "0.5"}, "--beta goes with --model two-site or two-region"},
      {{"--inlet", "0:1", "--pulse", "1"},
       "--pulse and --inlet exclude each other (a pulse is --inlet 0:1,T0:0)"},
      {{"--initial", "1", "--arithmetic", "calculator"}, nullptr},
      {{"--model", "two-region", "--beta", "0.3", "--mobile-fraction", "0.6", "--alpha", "1"},
       "--beta 0.3 with --mobile-fraction 0.6 needs beta R >= PHI and (1 - beta) R >= 1 - PHI "
       "(each region's water is part of its capacity)"},
      {{"--model", "two-site", "--beta", "0.5", "--alpha", "1", "--decay-phase",
        "independent"},
       "--decay-phase independent needs --decay-sorbed, the sorbed phase's rate"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> a = base;
    a.insert(a.end(), c.extra.begin(), c.extra.end());
    const ChildResult r = kit(a);
    EXPECT_EQ(r.status, 2) << c.extra[0];
    // A refused case must not print even a header, so a reader of standard output never sees a
    // partial table.
    EXPECT_EQ(r.out, "");
    if (c.message) {
      // The whole of standard error is compared, so one line with the program's prefix is all that
      // may appear.
      EXPECT_EQ(r.err, std::string("soltran-kit: error: ") + c.message + "\n");
    }
  }
}

}  // namespace

namespace {

// The layouts carry the estimate, and the JSON the dimensionless case the
// solution took: P = V L / D, omega from alpha (two-site: alpha (1 - beta)
// R L / V), mu1 and mu2 from the phases' rates.
TEST(ColumnCommand, LayoutsCarryTheEstimateAndTheDimensionlessCase) {
  // Chosen so that the derived numbers are easy to follow: V = 2, D = 0.5, R = 3, beta = 0.5,
  // alpha = 0.4 and L = 10 give P = 40 and omega = 3. With decay 0.1 in both phases, mu1 and mu2
  // are both 0.75, since beta = 0.5 splits R evenly.
  const std::vector<std::string> a = {
      "table", "--boundary", "first", "--velocity", "2", "--dispersion", "0.5",
      "--retardation", "3", "--model", "two-site", "--beta", "0.5", "--alpha", "0.4",
      "--column-length", "10", "--decay", "0.1", "--decay-phase", "both", "--x", "5,10",
      "--t", "4,8"};
  std::vector<std::string> json = a;
  json.insert(json.end(), {"--format", "json"});
  const ChildResult j = kit(json);
  ASSERT_EQ(j.status, 0) << j.err;
  const nlohmann::json doc = nlohmann::json::parse(j.out);
  const nlohmann::json& derived = doc["case"]["derived"];
  // EXPECT_DOUBLE_EQ allows a few units in the last place, since the program may multiply in
  // another order than the expression here.
  EXPECT_DOUBLE_EQ(derived["P"].get<double>(), 2 * 10 / 0.5);
  EXPECT_DOUBLE_EQ(derived["omega"].get<double>(), 0.4 * 0.5 * 3 * 10 / 2);
  EXPECT_DOUBLE_EQ(derived["mu1"].get<double>(), 0.5 * 3 * 0.1 * 10 / 2);
  EXPECT_DOUBLE_EQ(derived["mu2"].get<double>(), 0.5 * 3 * 0.1 * 10 / 2);
  EXPECT_EQ(doc["case"]["model"], "two-site");
  // Two distances and two times make a 2 by 2 table; the sizes are asserted before the loops below
  // index it.
  ASSERT_EQ(doc["c_err"].size(), 2u);
  ASSERT_EQ(doc["c_err"][1].size(), 2u);
  // The same values as the CSV, which repeats them with their estimate.
  const ChildResult csv = kit(a);
  std::istringstream rows(csv.out);
  std::string line;
  std::getline(rows, line);
  // The CSV rows run through the JSON table with the inner index changing fastest, so the nesting
  // of these loops must follow that order.
  for (int i = 0; i < 2; ++i) {
    for (int k = 0; k < 2; ++k) {
      ASSERT_TRUE(std::getline(rows, line));
      // Exact equality: both layouts must print enough digits to read back as the same double.
      EXPECT_EQ(field(line, 2), doc["c_rel"][i][k].get<double>());
      EXPECT_EQ(field(line, 4), doc["c_err"][i][k].get<double>());
    }
  }
  std::vector<std::string> text = a;
  text.insert(text.end(), {"--format", "text"});
  const ChildResult t = kit(text);
  ASSERT_EQ(t.status, 0) << t.err;
  // Right-aligned columns: the header's names end where the values do.
  std::istringstream lines(t.out);
  std::string header, first;
  std::getline(lines, header);
  std::getline(lines, first);
  // Six words for five columns, because the last heading, "C err", contains a blank; the row below
  // it therefore splits into five.
  EXPECT_EQ(words(header), (std::vector<std::string>{"x", "t", "C/C0", "C", "C", "err"}));
  // Equal lengths show that the last heading ends in the same column as the last value.
  EXPECT_EQ(header.size(), first.size());
  EXPECT_EQ(words(first).size(), 5u);
}

}  // namespace
