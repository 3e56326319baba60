// The fit subcommand on a plume as a user runs it: the shipped monitoring
// record of the plume example fitted from a start well off, its JSON report,
// and the refusals (status 2, nothing written).
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>
#include <vector>

#include "testing/child.h"
#include "testing/scratch_dir.h"

namespace {

using testing_support::ChildResult;
using testing_support::read_file;
using testing_support::write_file;

// Runs the built program as a child process, so the tests see the exit status, standard output and
// standard error that a user would get. KIT_PROGRAM_PATH has to be defined by the build.
ChildResult kit(const std::vector<std::string>& args) {
  return testing_support::run_program(KIT_PROGRAM_PATH, args, "", "");
}

// The examples are read from the source tree, so a change to plume.toml or plume_wells.csv can
// change what the tests below find.
const std::string kExamples = std::string(SOURCE_DIR) + "/examples/";

class PlumeFitCommand : public testing_support::ScratchDirTest {};

// Takes its list by value, so the point arguments passed to it stay without the flag for the other
// cases.
std::vector<std::string> with_water_table(std::vector<std::string> args) {
  args.push_back("--water-table");
  return args;
}

// The record was made from the example's case with 5% noise: every
// parameter's interval holds the value it was made with, and the report
// carries each well's coordinates.
TEST_F(PlumeFitCommand, TheExampleRecordGivesBackItsCase) {
  // The options given here replace the example's own values as the start: velocity 250 against a
  // true 335.2 and dispersivity 15 against 28.887 begin too low, while the transverse 5 against
  // 2.889 and vertical 0.5 against 0.289 begin too high. The fit has to move in both directions.
  const ChildResult r =
      kit({"fit", kExamples + "plume_wells.csv", kExamples + "plume.toml", "--velocity", "250",
           "--dispersivity", "15", "--dispersivity-transverse", "5", "--dispersivity-vertical",
           "0.5", "--fit", "velocity,dispersivity,dispersivity-transverse,dispersivity-vertical",
           "--format", "json", "-o", at("fit.json")});
  ASSERT_EQ(r.status, 0) << r.err;
  // With -o the report goes to the file, so nothing may reach standard output.
  EXPECT_EQ(r.out, "");
  // The ordered variant keeps keys in the order of the file; plain nlohmann::json would sort them
  // and the key order check below would mean nothing.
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
    // The estimate itself is not compared, since the noise moves it off the true value; only the
    // 95% interval has to enclose that value, strictly on both sides. The record is a fixed file,
    // so the outcome does not vary with a random draw.
    EXPECT_LT(entry["ci95"][0].get<double>(), p.truth) << p.name;
    EXPECT_GT(entry["ci95"][1].get<double>(), p.truth) << p.name;
  }
  // Retardation is not listed in --fit, so it is reported but held at its value.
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

// --bands at each well of the record over --band-times times: the CSV's
// columns name the wells' coordinates, and the JSON report holds the same rows.
TEST_F(PlumeFitCommand, BandsAtTheWells) {
  // No start values are given here, so the fit begins from those in plume.toml.
  const ChildResult r =
      kit({"fit", kExamples + "plume_wells.csv", kExamples + "plume.toml", "--fit",
           "velocity,dispersivity-transverse", "--bands", at("bands.csv"), "--band-times", "4",
           "--format", "json", "-o", at("fit.json")});
  ASSERT_EQ(r.status, 0) << r.err;
  const nlohmann::json report = nlohmann::json::parse(read_file(at("fit.json")));
  const std::string csv = read_file(at("bands.csv"));
  std::vector<std::string> lines;
  // Cuts the file into lines without their newline. Each line, the last included, is taken to end
  // in one, so end + 1 reaches csv.size() and stops the loop.
  for (std::size_t at_ = 0; at_ < csv.size();) {
    const std::size_t end = csv.find('\n', at_);
    lines.push_back(csv.substr(at_, end - at_));
    at_ = end + 1;
  }
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "x,y,z,t,c_fit,conf_low,conf_high,pred_low,pred_high");
  const auto& rows = report["bands"]["rows"];
  // The header is the one line without a JSON row, hence rows[i] belongs to lines[i + 1] below.
  ASSERT_EQ(rows.size() + 1, lines.size());
  // 30 records at distinct wells and times: 4 band rows for each well.
  EXPECT_EQ(rows.size() % 4, 0u);
  // The latest observed time is the end of the band's time axis, which starts at 0.
  double t_max = 0.0;
  for (const auto& o : report["observations"]) t_max = std::max(t_max, o["t"].get<double>());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const auto& row = rows[i];
    std::vector<double> fields;
    std::string rest = lines[i + 1];
    // The comparison is <= so that an empty last field would still be visited. A missing comma
    // gives npos, which min turns into the length: for "1,2" the starts are 0 and 2, then 4 ends
    // the loop.
    for (std::size_t a = 0; a <= rest.size();) {
      const std::size_t end = std::min(rest.find(',', a), rest.size());
      fields.push_back(std::stod(rest.substr(a, end - a)));
      a = end + 1;
    }
    ASSERT_EQ(fields.size(), 9u);
    const char* keys[] = {"x", "y", "z", "t", "c_fit", "conf_low", "conf_high", "pred_low",
                          "pred_high"};
    // Compared without a tolerance, so the CSV and the JSON must both write numbers that read back
    // as the same double.
    for (std::size_t k = 0; k < 9; ++k) EXPECT_EQ(fields[k], row[keys[k]].get<double>()) << k;
    // Four times split the span into three equal steps: i % 4 of 0, 1, 2 and 3 gives 0, t_max/3, 2
    // t_max/3 and t_max. The test is exact, so the order of multiplying and dividing matters to
    // the last bit.
    EXPECT_EQ(row["t"].get<double>(), t_max * static_cast<double>(i % 4) / 3.0);
    // At the last time of each well the prediction interval must lie strictly outside the
    // confidence interval, because it adds the scatter of a single measurement to the uncertainty
    // of the curve.
    if (i % 4 == 3) {
      EXPECT_LT(row["pred_low"].get<double>(), row["conf_low"].get<double>());
      EXPECT_LT(row["conf_high"].get<double>(), row["pred_high"].get<double>());
    }
  }
}

TEST_F(PlumeFitCommand, RefusalsAreOneLineWithStatus2) {
  // The line and point argument lists are meant to be complete cases, so that each row below is
  // refused for its one named conflict and not for a missing option.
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
  // Two rows depend on the parser letting x < 0 through when there is a y column. The line source
  // at x = -10 is then refused for lying behind its plane, and the 1-D case with x = -5 is refused
  // for its y column, not for the negative x.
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
    // Every case overwrites the same obs.csv, so the program has to run before the next case is
    // written.
    write_file(at("obs.csv"), k.csv);
    std::vector<std::string> a = {"fit", at("obs.csv")};
    a.insert(a.end(), k.case_args.begin(), k.case_args.end());
    a.insert(a.end(), k.extra.begin(), k.extra.end());
    const ChildResult r = kit(a);
    EXPECT_EQ(r.status, 2);
    // Comparing the whole of standard error, prefix and newline included, also proves that no
    // second line or warning is printed.
    EXPECT_EQ(r.err, "soltran-kit: error: " + k.message + "\n");
    EXPECT_EQ(r.out, "");
  }
}

}  // namespace
