// Shared-parameter fits and one record out of a file, as a user runs them:
// files, options, output bytes, the exit statuses.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "testing/child.h"
#include "testing/scratch_dir.h"

namespace {

using testing_support::ChildResult;
using testing_support::directory_entries;
using testing_support::write_file;

// The tests here reach the program through this one call, so what they check is the child's exit
// status and its two output streams.
ChildResult kit(const std::vector<std::string>& args) {
  return testing_support::run_program(KIT_PROGRAM_PATH, args, "", "");
}

// The .inc below is also included by fit_groups_test.cc, after a struct of the same name with the
// same fields in the same order. A field added, removed or moved here has to change there too.
struct GroupCase {
  const char* name;
  int boundary;
  double pulse;
  double velocity;
  const char* fit;
  const char* per_group;
  const char* group_names;
  std::vector<double> start;
  std::vector<int> group;
  std::vector<double> x, t, c;
  std::vector<double> estimate, standard_error, low, high;
  double rss;
  // The matrix of the fitted values, flattened row by row: with p of them, the pair (a, b) is at a
  // * p + b.
  std::vector<double> correlation;
};

#include "kit/fit_groups_reference.inc"

// The two tracers' record (a group column), from the reference table.
const GroupCase& tracers() { return kGroupCases[1]; }

// The columns are written as t, c, group, x, so a row that a test appends has to follow that
// order. A group number from the table indexes the two names, which limits it to 0 or 1 for this
// record.
std::string tracers_csv() {
  const GroupCase& k = tracers();
  const char* names[] = {"bromide", "atrazine"};
  std::ostringstream out;
  // Seventeen significant digits bring a double back unchanged from text. The stream's default of
  // six would alter the data, and the estimates are compared to 1e-6 of their size.
  out.precision(17);
  out << "t,c,group,x\n";
  for (std::size_t i = 0; i < k.x.size(); ++i) {
    out << k.t[i] << "," << k.c[i] << "," << names[k.group[i]] << "," << k.x[i] << "\n";
  }
  return out.str();
}

class KitFitGroups : public testing_support::ScratchDirTest {
 protected:
  void SetUp() override {
    ScratchDirTest::SetUp();
    write_file(at("obs.csv"), tracers_csv());
  }
  // Velocity and pulse stay at the values given, while dispersion and retardation, being named by
  // --fit, take theirs as starting points. The order in --fit matches the table's estimates,
  // dispersion first.
  std::vector<std::string> args(std::vector<std::string> extra) const {
    std::vector<std::string> a = {"fit",          at("obs.csv"), "--boundary", "third",
                                  "--velocity",   "1.2",         "--pulse",    "8",
                                  "--dispersion", "1.17",        "--retardation", "1.6",
                                  "--fit",        "dispersion,retardation"};
    a.insert(a.end(), extra.begin(), extra.end());
    return a;
  }
};

TEST_F(KitFitGroups, JsonHasEachGroupsOwnEstimatesAndTheSharedOnesOnce) {
  // The same from the option and from the case file's per_group.
  write_file(at("case.toml"), "boundary = \"third\"\nvelocity = 1.2\npulse = 8\ndispersion = 1.17\n"
                              "retardation = 1.6\nper_group = [\"retardation\"]\n");
  const ChildResult option = kit(args({"--per-group", "retardation", "--format", "json"}));
  // The case file repeats the numbers that args() passes as options. A number changed in one has
  // to change in the other, or the comparison of the two outputs below fails.
  const ChildResult file = kit({"fit", at("obs.csv"), at("case.toml"), "--fit",
                                "dispersion,retardation", "--format", "json"});
  ASSERT_EQ(option.status, 0) << option.err;
  ASSERT_EQ(file.status, 0) << file.err;
  EXPECT_EQ(option.out, file.out);
  const nlohmann::json j = nlohmann::json::parse(option.out);
  const GroupCase& k = tracers();
  // p counts fitted values, not the names in --fit: one shared dispersion and two retardations
  // make 3.
  EXPECT_EQ(j["p"], 3);
  EXPECT_NEAR(j["parameters"]["dispersion"]["estimate"].get<double>(), k.estimate[0],
              1e-6 * k.estimate[0]);
  EXPECT_FALSE(j["parameters"].contains("retardation"));
  ASSERT_EQ(j["groups"].size(), 2u);
  EXPECT_EQ(j["groups"][0]["group"], "bromide");
  EXPECT_EQ(j["groups"][1]["group"], "atrazine");
  for (std::size_t g = 0; g < 2; ++g) {
    const nlohmann::json& r = j["groups"][g]["parameters"]["retardation"];
    // Entry 0 is the shared dispersion, so group g's retardation is at 1 + g: 1 for bromide, 2 for
    // atrazine.
    EXPECT_NEAR(r["estimate"].get<double>(), k.estimate[1 + g], 1e-6 * k.estimate[1 + g]);
    EXPECT_NEAR(r["ci95"][1].get<double>(), k.high[1 + g], 1e-4 * k.high[1 + g]);
  }
  // Row 1 is bromide's retardation and column 2 atrazine's, which is entry 5 of the 3 by 3 matrix.
  EXPECT_NEAR(j["correlation"]["retardation[bromide]"]["retardation[atrazine]"].get<double>(),
              k.correlation[1 * 3 + 2], 1e-4);
  EXPECT_EQ(j["observations"][0]["group"], "bromide");
  EXPECT_EQ(j["observations"][59]["group"], "atrazine");
}

TEST_F(KitFitGroups, OneRecordOutOfTheFile) {
  // --group and --where select the same record; the text report names its
  // groups and marks each observation with its own.
  const ChildResult group = kit(args({"--group", "atrazine", "--format", "json"}));
  const ChildResult where = kit(args({"--where", "group=atrazine", "--format", "json"}));
  ASSERT_EQ(group.status, 0) << group.err;
  EXPECT_EQ(group.out, where.out);
  const nlohmann::json j = nlohmann::json::parse(group.out);
  EXPECT_EQ(j["n"], 30);
  // Without --per-group both parameters are fitted to the single record, and the key is then
  // absent rather than an empty list.
  EXPECT_FALSE(j.contains("groups"));

  const ChildResult text = kit(args({"--per-group", "retardation"}));
  ASSERT_EQ(text.status, 0) << text.err;
  // The newline at the front of the pattern ties the sentence to the start of a line.
  EXPECT_NE(text.out.find("\n2 groups (bromide, atrazine), each with its own retardation; "
                          "dispersion shared\n"),
            std::string::npos);
  EXPECT_NE(text.out.find("\nretardation[atrazine]  "), std::string::npos);
  EXPECT_NE(text.out.find("     group   x"), std::string::npos);
}

TEST_F(KitFitGroups, ErrorsAreOneLineWithStatus2AndNothingWritten) {
  const struct {
    std::vector<std::string> extra;
    std::string line;
    std::string more = "";  // rows added to the file
  } cases[] = {
      {{"--group", "tritium"}, "--group tritium: no such group (the groups are bromide, atrazine)"},
      {{"--where", "x=25"}, "--where x=25: no observation has x = 25 (its values are 30)"},
      {{"--per-group", "velocity"},
       "--per-group velocity: velocity is not fitted (--fit); only a fitted parameter can have "
       "a value of its own in each group"},
      {{"--per-group", "porosity"},
       "--per-group porosity: the model has no parameter 'porosity' (velocity, dispersion or "
       "dispersivity, retardation, decay, c0, pulse; a plume's dispersivity-transverse, "
       "dispersivity-vertical, source-decay)"},
      {{"--where", "t<20"}, "--where t<20: expected COLUMN=VALUE (x, t, group, y or z)"},
      {{"--per-group", "retardation"},
       "group lone has 1 observations with a weight other than 0 for its own retardation: a "
       "group must have more observations than the parameters it has of its own",
       "10,0.1,lone,30\n"},
  };
  // Each case adds its option to a command that is otherwise complete, so the refusal comes from
  // that option or from the added row. The last case gives the group lone one observation for its
  // one retardation, and one is not more than one.
  for (const auto& k : cases) {
    SCOPED_TRACE(k.line);
    // The file is written afresh each time, so a row added for one case does not reach the next.
    write_file(at("obs.csv"), tracers_csv() + k.more);
    std::vector<std::string> a = args(k.extra);
    a.insert(a.end(), {"-o", at("report.txt")});
    const ChildResult r = kit(a);
    EXPECT_EQ(r.status, 2);
    // The whole error stream is compared, so a second line or a stray warning fails the test as
    // well.
    EXPECT_EQ(r.err, "soltran-kit: error: " + k.line + "\n");
    EXPECT_EQ(r.out, "");
    // The command names report.txt with -o. Finding obs.csv alone shows that the refusal came
    // without leaving even an empty report.
    EXPECT_EQ(directory_entries(dir_), std::vector<std::string>{"obs.csv"});
  }
}

}  // namespace
