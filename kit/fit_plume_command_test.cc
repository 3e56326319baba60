// The fit subcommand on a plume as a user runs it: the shipped monitoring
// record of the plume example fitted from a start well off, its JSON report,
// and the refusals (status 2, nothing written).
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "testing/child.h"
#include "testing/scratch_dir.h"

namespace {

using testing_support::ChildResult;
using testing_support::read_file;
using testing_support::write_file;

ChildResult kit(const std::vector<std::string>& args) {
  return testing_support::run_program(KIT_PROGRAM_PATH, args, "", "");
}

const std::string kExamples = std::string(SOURCE_DIR) + "/examples/";

class PlumeFitCommand : public testing_support::ScratchDirTest {};

std::vector<std::string> with_water_table(std::vector<std::string> args) {
  args.push_back("--water-table");
  return args;
}

// The record was made from the example's case with 5% noise: every
// parameter's interval holds the value it was made with, and the report
// carries each well's coordinates.
TEST_F(PlumeFitCommand, TheExampleRecordGivesBackItsCase) {
  const ChildResult r =
      kit({"fit", kExamples + "plume_wells.csv", kExamples + "plume.toml", "--velocity", "250",
           "--dispersivity", "15", "--dispersivity-transverse", "5", "--dispersivity-vertical",
           "0.5", "--fit", "velocity,dispersivity,dispersivity-transverse,dispersivity-vertical",
           "--format", "json", "-o", at("fit.json")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  const nlohmann::ordered_json report = nlohmann::ordered_json::parse(read_file(at("fit.json")));
  EXPECT_TRUE(report["converged"].get<bool>());
  EXPECT_EQ(report["source"], "patch");
  EXPECT_EQ(report["n"], 30);
  const struct {
    const char* name;
    double truth;
  } made_with[] = {{"velocity", 335.2},
                   {"dispersivity", 28.887},
                   {"dispersivity-transverse", 2.889},
                   {"dispersivity-vertical", 0.289}};
  for (const auto& p : made_with) {
    const auto& entry = report["parameters"][p.name];
    EXPECT_FALSE(entry["fixed"].get<bool>()) << p.name;
    EXPECT_LT(entry["ci95"][0].get<double>(), p.truth) << p.name;
    EXPECT_GT(entry["ci95"][1].get<double>(), p.truth) << p.name;
  }
  EXPECT_TRUE(report["parameters"]["retardation"]["fixed"].get<bool>());
  const auto& first = report["observations"][0];
  std::vector<std::string> keys;
  for (const auto& [key, value] : first.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"x", "y", "z", "t", "observed", "fitted",
                                            "residual"}));
  EXPECT_EQ(first["y"], 0.0);
  EXPECT_EQ(first["z"], 3.0);
  EXPECT_EQ(report["observations"][5]["y"], 40.0);
}

TEST_F(PlumeFitCommand, RefusalsAreOneLineWithStatus2) {
  const std::vector<std::string> line = {"--source", "line", "--velocity", "1",
                                         "--dispersivity", "2", "--dispersivity-transverse",
                                         "0.5", "--source-width", "4"};
  const std::vector<std::string> point = {"--source", "point", "--velocity", "1",
                                          "--dispersivity", "2", "--dispersivity-transverse",
                                          "0.5", "--dispersivity-vertical", "0.1",
                                          "--mass-rate", "3", "--porosity", "0.3"};
  const std::string xytc = "x,y,t,c\n5,0,10,0.5\n10,0,10,0.3\n10,2,20,0.4\n20,1,30,0.2\n";
  const std::string xyztc =
      "x,y,z,t,c\n5,0,0,10,0.5\n10,0,1,10,0.3\n10,2,0,20,0.4\n20,1,1,30,0.2\n";
  const struct {
    std::string csv;
    std::vector<std::string> case_args;
    std::vector<std::string> extra;
    std::string message;
  } cases[] = {
      {"x,t,c\n5,10,0.5\n10,10,0.3\n10,20,0.4\n", line, {"--fit", "velocity"},
       "the observations have no y column: --source line is fitted to records of x, y, t and c"},
      {xyztc, line, {"--fit", "velocity"},
       "the observations have a z column: --source line is 2-D (records of x, y, t and c)"},
      {xytc, point, {"--fit", "velocity"},
       "the observations have no z column: --source point is 3-D (records of x, y, z, t and c)"},
      {xytc, {"--boundary", "first", "--velocity", "1", "--dispersion", "2"},
       {"--fit", "velocity"},
       "the observations have a y column: the 1-D model takes x, t and c (a plume's records "
       "go with --source)"},
      {"x,t,c\n5,10,0.5\n10,10,0.3\n10,20,0.4\n",
       {"--boundary", "first", "--velocity", "1", "--dispersion", "2"},
       {"--fit", "velocity,dispersivity-transverse"},
       "--fit dispersivity-transverse: a plume's parameter; the 1-D model has none (give "
       "--source for a plume)"},
      {xyztc, point, {"--fit", "velocity,c0"},
       "--fit c0: a point source releases --mass-rate, it has no c0"},
      {"x,y,z,t,c\n0,0,0,10,0.5\n10,0,1,10,0.3\n10,2,0,20,0.4\n", point, {"--fit", "velocity"},
       "the observation at x = 0, y = 0, z = 0, t = 10: the point source itself has no finite "
       "concentration"},
      {xytc, line, {"--fit", "velocity", "--bands", "bands.csv"},
       "--bands: a plume's fit has no bands yet (the report gives the intervals)"},
      {xytc, line, {"--fit", "velocity", "--per-group", "velocity"},
       "--per-group: a plume is fitted to its wells as one record (cut one out with --where or "
       "--group)"},
      {xytc, line, {"--fit", "velocity", "--y", "0,1"},
       "--y: the fit evaluates the observations' own coordinates, not the case's lists"},
      {"x,y,t,c\n5,0,10,0.5\n-10,0,10,0.3\n", line, {"--fit", "velocity"},
       "the observation at x = -10, y = 0, t = 10 is behind the source plane of a line source "
       "(x >= 0 there; point and well sources take x < 0)"},
      {"x,y,z,t,c\n5,0,0,10,0.5\n10,0,-1,10,0.3\n", with_water_table(point),
       {"--fit", "velocity"}, "the observation at x = 10, y = 0, z = -1, t = 10: z < 0 is above the water table"},
      {"x,y,t,c\n-5,0,10,0.5\n10,0,10,0.3\n", {"--boundary", "first", "--velocity", "1",
                                                 "--dispersion", "2"},
       {"--fit", "velocity"}, "the observations have a y column: the 1-D model takes x, t and c "
       "(a plume's records go with --source)"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.message);
    write_file(at("obs.csv"), k.csv);
    std::vector<std::string> a = {"fit", at("obs.csv")};
    a.insert(a.end(), k.case_args.begin(), k.case_args.end());
    a.insert(a.end(), k.extra.begin(), k.extra.end());
    const ChildResult r = kit(a);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "soltran-kit: error: " + k.message + "\n");
    EXPECT_EQ(r.out, "");
  }
}

}  // namespace
