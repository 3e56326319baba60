// The uncertainty subcommand on a column case: a band that scales exactly
// with C0 over a two-site curve, the indices of an output that C0 alone
// sets, and the refusals of the column models' parameters.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "testing/child.h"
#include "kit/uncertainty_test_support.h"
#include "testing/scratch_dir.h"

namespace {

using testing_support::ChildResult;

using UncertaintyColumnTest = kit_testing::UncertaintyRunTest;


const std::string kTwoSite =
    "boundary = \"first\"\nvelocity = 0.5\ndispersion = 0.1\nretardation = 2\n"
    "model = \"two-site\"\nbeta = 0.5\nalpha = 0.05\n";

// The column solution is linear in C0 when nothing else is uncertain: every
// statistic of C is f(x, t) times that of C0, the x = 0 row (f = 1 on a
// first-type boundary) giving C0's.
TEST_F(UncertaintyColumnTest, OnlyC0UncertainScalesATwoSiteBandExactly) {
  const std::string body = kTwoSite + "x = [0, 3, 6]\nt = [5, 15]\n";
  const std::string path = write_case(
      "c0.toml", body + "[uncertain]\nc0 = {dist = \"lognormal\", median = 2, gsd = 1.5}\n");
  const ChildResult run = kit({"uncertainty", path, "--samples", "200", "--seed", "7",
                               "--percentiles", "5,25,50,75,95"});
  ASSERT_EQ(run.status, 0) << run.err;
  const ChildResult table = kit({"table", write_case("f.toml", body)});
  ASSERT_EQ(table.status, 0) << table.err;
  auto mc = kit_testing::csv_columns(run.out);
  auto f = kit_testing::csv_columns(table.out);
  // table's rows run x inner and t outer; the summary's x outer and t inner.
  ASSERT_EQ(mc["x"].size(), 6u);
  for (std::size_t i = 0; i < 3; ++i) {
    for (std::size_t j = 0; j < 2; ++j) {
      const std::size_t k = i * 2 + j;
      const double fk = f["c_rel"][j * 3 + i];
      ASSERT_EQ(mc["x"][k], f["x"][j * 3 + i]);
      ASSERT_EQ(mc["t"][k], f["t"][j * 3 + i]);
      // A curve of the nonequilibrium model, not a flat one.
      if (i > 0) {
        EXPECT_LT(fk, 0.99);
      }
      for (const char* name : {"mean", "sd", "p5", "p25", "p50", "p75", "p95"}) {
        const double c0_stat = mc[name][j];
        EXPECT_NEAR(mc[name][k], fk * c0_stat, 1e-13 * fk * c0_stat + 1e-300)
            << name << " at x = " << mc["x"][k] << ", t = " << mc["t"][k];
      }
    }
  }
}

// At x = 0 on a first-type boundary C = C0 whatever beta and alpha: C0 has
// all the variance. Away from the inlet beta matters.
TEST_F(UncertaintyColumnTest, SensitivityOfAnOutputThatC0AloneSets) {
  const std::string path = write_case(
      "sens.toml", kTwoSite + "x = [0, 5]\nt = [10]\n[uncertain]\n"
                              "c0 = {dist = \"normal\", mean = 1, sd = 0.1, low = 0}\n"
                              "beta = {dist = \"uniform\", low = 0.3, high = 0.9}\n"
                              "alpha = {dist = \"log-uniform\", low = 0.01, high = 0.1}\n");
  const ChildResult sobol = kit({"uncertainty", path, "--sobol", "--at", "0,10", "--samples",
                                 "64", "--bootstrap", "10"});
  ASSERT_EQ(sobol.status, 0) << sobol.err;
  auto si = kit_testing::csv_columns(sobol.out);
  // Rows in the fixed order: c0, then beta, then alpha.
  ASSERT_EQ(si["total"].size(), 3u);
  EXPECT_EQ(si["first"][0], 1.0);
  EXPECT_EQ(si["total"][1], 0.0);
  EXPECT_EQ(si["total"][2], 0.0);

  const ChildResult morris =
      kit({"uncertainty", path, "--morris", "--at", "0,10", "--samples", "6"});
  ASSERT_EQ(morris.status, 0) << morris.err;
  auto m = kit_testing::csv_columns(morris.out);
  EXPECT_GT(m["mu_star"][0], 0.0);
  EXPECT_EQ(m["mu_star"][1], 0.0);
  EXPECT_EQ(m["mu_star"][2], 0.0);

  const ChildResult away = kit({"uncertainty", path, "--morris", "--at", "5,10", "--samples", "6"});
  ASSERT_EQ(away.status, 0) << away.err;
  EXPECT_GT(kit_testing::csv_columns(away.out)["mu_star"][1], 0.0);
}

TEST_F(UncertaintyColumnTest, RefusalsHaveStatusTwoAndWriteNothing) {
  const std::string plain = "boundary = \"first\"\nvelocity = 0.5\ndispersion = 0.1\n";
  const std::string points = "x = [5]\nt = [10, 20]\n";
  const struct {
    const char* name;
    std::string text;
    std::vector<std::string> options;
    const char* message;
  } rows[] = {
      {"beta without a column model",
       plain + points + "[uncertain]\nbeta = {dist = \"uniform\", low = 0.3, high = 0.9}\n", {},
       "[uncertain]: beta is a column model's parameter, and the case has none"},
      {"production without a column model",
       plain + points + "[uncertain]\nproduction = {dist = \"uniform\", low = 0, high = 0.1}\n",
       {}, "production is a column model's parameter"},
      {"initial over a stepwise profile",
       plain + "initial = \"0:0.2,3:0.5\"\n" + points +
           "[uncertain]\ninitial = {dist = \"uniform\", low = 0, high = 0.5}\n",
       {}, "initial is drawn as a uniform value, and the case gives a stepwise initial profile"},
      {"beta with the equilibrium model",
       plain + "initial = 0.1\n" + points +
           "[uncertain]\nbeta = {dist = \"uniform\", low = 0.3, high = 0.9}\n",
       {}, "--beta goes with --model two-site or two-region"},
      {"omega where the case has alpha",
       kTwoSite + "column-length = 10\n" + points +
           "[uncertain]\nomega = {dist = \"uniform\", low = 0.5, high = 2}\n",
       {}, "--omega and --alpha exclude each other"},
      // A realization outside the model ends the run, named with its values.
      {"beta outside (0, 1]",
       kTwoSite + points + "[uncertain]\nbeta = {dist = \"uniform\", low = 0.5, high = 1.5}\n",
       {}, "--beta must be in (0, 1], not "},
      {"a negative alpha",
       kTwoSite + points + "[uncertain]\nalpha = {dist = \"normal\", mean = 0.05, sd = 0.05}\n",
       {"--samples", "200"}, "--alpha must be >= 0, not "},
      // Without a production C stays within C0.
      {"threshold above C0",
       kTwoSite + points + "[uncertain]\nbeta = {dist = \"uniform\", low = 0.3, high = 0.9}\n",
       {"--threshold", "1.5"}, "outside the range of C"},
  };
  for (const auto& row : rows) {
    const std::string path = write_case("bad.toml", row.text);
    std::vector<std::string> args = {"uncertainty", path, "-o", at("out.csv")};
    args.insert(args.end(), row.options.begin(), row.options.end());
    const ChildResult r = kit(args);
    EXPECT_EQ(r.status, 2) << row.name << ": " << r.err;
    EXPECT_EQ(r.err.rfind("soltran-kit: error: ", 0), 0u) << row.name << ": " << r.err;
    EXPECT_NE(r.err.find(row.message), std::string::npos) << row.name << ": " << r.err;
    EXPECT_EQ(r.out, "") << row.name;
    EXPECT_FALSE(std::ifstream(at("out.csv")).good()) << row.name;
  }
  // A production can lift C above C0: the same threshold is then a question.
  const ChildResult lifted = kit(
      {"uncertainty",
       write_case("lift.toml", kTwoSite + points +
                                   "[uncertain]\nproduction = {dist = \"uniform\", low = 0.05, "
                                   "high = 0.2}\n"),
       "--samples", "10", "--threshold", "1.5"});
  EXPECT_EQ(lifted.status, 0) << lifted.err;
}

}  // namespace
