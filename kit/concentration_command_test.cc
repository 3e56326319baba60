// The concentration modes as a user runs them: --concentration and the
// TOML key on table and fit, their output bytes, their refusals.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "kit/case.h"
#include "testing/child.h"
#include "testing/scratch_dir.h"

namespace {

using testing_support::ChildResult;
using testing_support::write_file;

ChildResult kit(const std::vector<std::string>& args) {
  return testing_support::run_program(KIT_PROGRAM_PATH, args, "", "");
}

const std::vector<std::string> kColumn = {"--velocity", "1", "--dispersion", "0.1"};

std::vector<std::string> table_args(const std::string& boundary,
                                    const std::vector<std::string>& extra) {
  std::vector<std::string> a = {"table", "--boundary", boundary};
  a.insert(a.end(), kColumn.begin(), kColumn.end());
  a.insert(a.end(), extra.begin(), extra.end());
  return a;
}

// The first-type inlet's flux concentration at mpmath's values
// (engine/flux_reference.py's flux() at 40 digits): 0.96372104366522494812
// and 0.67841241161527711641, printed as the shortest round trip.
TEST(ConcentrationCommand, TableInFluxMode) {
  const ChildResult r =
      kit(table_args("first", {"--x", "0.5,1", "--t", "1", "--concentration", "flux"}));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "x,t,c_rel,c\n"
            "0.5,1,0.9637210436652248,0.9637210436652248\n"
            "1,1,0.6784124116152771,0.6784124116152771\n");
  // Under a flux inlet the flux concentration is the first-type form:
  // the same bytes as the first-type resident table.
  const ChildResult third = kit(table_args(
      "third", {"--x", "0:3:7", "--t", "0.5,1,2", "--pulse", "0.7", "--concentration", "flux"}));
  const ChildResult resident = kit(table_args("first", {"--x", "0:3:7", "--t", "0.5,1,2",
                                                        "--pulse", "0.7"}));
  ASSERT_EQ(third.status, 0) << third.err;
  EXPECT_EQ(third.out, resident.out);
  // The resident mode is the default and the table's own bytes.
  EXPECT_EQ(kit(table_args("third", {"--x", "1", "--t", "1", "--concentration", "resident"})).out,
            kit(table_args("third", {"--x", "1", "--t", "1"})).out);
}

class ConcentrationFiles : public testing_support::ScratchDirTest {};

TEST_F(ConcentrationFiles, TomlKeyTotalAndJson) {
  write_file(at("case.toml"),
             "boundary = \"third\"\nvelocity = 1\ndispersion = 0.1\nretardation = 2.5\n"
             "x = [1]\nt = [2]\nconcentration = \"total\"\n");
  const ChildResult total = kit({"table", at("case.toml"), "--format", "json"});
  const ChildResult resident =
      kit({"table", at("case.toml"), "--format", "json", "--concentration", "resident"});
  ASSERT_EQ(total.status, 0) << total.err;
  ASSERT_EQ(resident.status, 0) << resident.err;
  const auto t = nlohmann::json::parse(total.out), r = nlohmann::json::parse(resident.out);
  EXPECT_EQ(t["case"]["concentration"], "total");
  EXPECT_EQ(r["case"]["concentration"], "resident");
  // The resident total is R C, dissolved plus sorbed per pore-water volume.
  EXPECT_EQ(t["c_rel"][0][0].get<double>(), 2.5 * r["c_rel"][0][0].get<double>());
}

TEST(ConcentrationCommand, Refusals) {
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"table", "--boundary", "first", "--velocity", "0", "--dispersion", "1", "--x", "1", "--t",
        "1", "--concentration", "flux"},
       "soltran-kit: error: --concentration flux is undefined at --velocity 0 (no water flux)\n"},
      {table_args("first", {"--x", "1", "--t", "1", "--concentration", "effluent"}),
       "soltran-kit: error: --concentration must be resident, flux or total, not 'effluent'\n"},
      {table_args("third", {"--x", "1", "--t", "1", "--concentration", "flux", "--arithmetic",
                            "calculator"}),
       "soltran-kit: error: --concentration flux needs --arithmetic engine: the calculator's "
       "routines give the resident concentration\n"},
  };
  const std::string plume = std::string(SOURCE_DIR) + "/examples/plume.toml";
  {
    const ChildResult r = kit({"table", plume, "--concentration", "flux"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "soltran-kit: error: --concentration flux is the 1-D model's; a plume "
                     "gives the resident concentration\n");
  }
  for (const auto& c : cases) {
    // Without the calculator's arithmetic the kit refuses --arithmetic
    // calculator itself first.
    if (!kit::calculator_arithmetic_available() &&
        std::find(c.args.begin(), c.args.end(), "calculator") != c.args.end()) {
      continue;
    }
    const ChildResult r = kit(c.args);
    EXPECT_EQ(r.status, 2) << c.message;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.message);
  }
  // Without retardation the total is the resident concentration itself.
  EXPECT_EQ(kit(table_args("first", {"--x", "1", "--t", "1", "--concentration", "total"})).out,
            kit(table_args("first", {"--x", "1", "--t", "1"})).out);
}

// Effluent records at x = 25 (V = 0.5, D = 1.25), the flux concentration by
// mpmath (kit/flux_record_reference.py): the fit in flux mode recovers V and
// D from a start 20 % off, under either inlet.
TEST_F(ConcentrationFiles, FitOfAnEffluentRecord) {
  const double t[] = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 120, 150};
  const struct {
    const char* boundary;
    std::vector<std::string> extra;
    double c[12];
  } records[] = {
      {"first",
       {"--pulse", "20"},
       {0.000165501467598, 0.0466799990683, 0.242196111937, 0.43789020304, 0.436050798211,
        0.323729436087, 0.210053951107, 0.127644562281, 0.0749924424442, 0.0432771290541,
        0.0140743816089, 0.00257459290478}},
      {"third",
       {},
       {5.34022808501e-5, 0.0251313422026, 0.16661339421, 0.38337626959, 0.585288859163,
        0.736625218378, 0.83842195131, 0.902965329166, 0.942503077731, 0.966220454599,
        0.988506223461, 0.997750882153}},
  };
  for (const auto& record : records) {
    std::ostringstream csv;
    csv.precision(15);
    csv << "t,c,x\n";
    for (int k = 0; k < 12; ++k) csv << t[k] << "," << record.c[k] << ",25\n";
    write_file(at("effluent.csv"), csv.str());
    std::vector<std::string> a = {"fit",          at("effluent.csv"), "--boundary",
                                  record.boundary, "--velocity",      "0.4",
                                  "--dispersion", "1.5",              "--fit",
                                  "velocity,dispersion", "--concentration", "flux",
                                  "--format",     "json"};
    a.insert(a.end(), record.extra.begin(), record.extra.end());
    const ChildResult r = kit(a);
    ASSERT_EQ(r.status, 0) << record.boundary << ": " << r.err;
    const auto j = nlohmann::json::parse(r.out);
    EXPECT_EQ(j["concentration"], "flux");
    EXPECT_NEAR(j["parameters"]["velocity"]["estimate"].get<double>(), 0.5, 1e-8)
        << record.boundary;
    EXPECT_NEAR(j["parameters"]["dispersion"]["estimate"].get<double>(), 1.25, 1e-7)
        << record.boundary;
    // The resident model does not fit the same record.
    a[a.size() - (record.extra.size() + 3)] = "resident";
    const auto resident = nlohmann::json::parse(kit(a).out);
    EXPECT_GT(resident["rss"].get<double>(), 1e6 * j["rss"].get<double>()) << record.boundary;
  }
  // The text report says what it fitted.
  const ChildResult text = kit({"fit", at("effluent.csv"), "--boundary", "third", "--velocity",
                                "0.5", "--dispersion", "1.25", "--fit", "dispersion",
                                "--concentration", "flux"});
  ASSERT_EQ(text.status, 0) << text.err;
  EXPECT_NE(text.out.find("C is the flux-averaged concentration C - (D/V) dC/dx (an effluent "
                          "record) of the third-type inlet\n"),
            std::string::npos)
      << text.out;
}

}  // namespace
