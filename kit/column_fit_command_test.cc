// The column models fitted as a user fits them: the tritium effluent record
// of a 30 cm column of Glendale clay loam (van Genuchten, 1974; a pulse of
// 3.102 pore volumes, time in pore volumes), copied to
// examples/tritium_glendale_pv.csv. The equilibrium fit reproduces the
// published dispersivity; the two-region fit meets an independent scipy fit
// of a Laplace-inversion model (column_fit_reference.py).
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <string>
#include <vector>

#include "testing/child.h"

namespace {

using testing_support::ChildResult;

const std::string kRecord = std::string(KIT_SOURCE_DIR) + "/../examples/tritium_glendale_pv.csv";

ChildResult kit(const std::vector<std::string>& args) {
  return testing_support::run_program(KIT_PROGRAM_PATH, args, "", "");
}

std::vector<std::string> tritium(const std::vector<std::string>& extra) {
  std::vector<std::string> a = {"fit", kRecord, "--boundary", "third", "--velocity", "30",
                                "--dispersivity", "1", "--pulse", "3.102",
                                "--concentration", "flux", "--format", "json"};
  a.insert(a.end(), extra.begin(), extra.end());
  return a;
}

struct Expected {
  const char* name;
  double estimate, standard_error, low, high;
};

constexpr Expected kTwoRegion[] = {
#include "kit/column_fit_reference.inc"
};

TEST(ColumnFitCommand, EquilibriumReproducesThePublishedDispersivity) {
  const ChildResult r = kit(tritium({"--fit", "dispersivity"}));
  ASSERT_EQ(r.status, 0) << r.err;
  const nlohmann::json doc = nlohmann::json::parse(r.out);
  // Published: 1.33913 cm (to the digits printed).
  EXPECT_NEAR(doc["parameters"]["dispersivity"]["estimate"].get<double>(), 1.33913, 5e-6);
}

TEST(ColumnFitCommand, TwoRegionMeetsAnIndependentFit) {
  const ChildResult r =
      kit(tritium({"--model", "two-region", "--beta", "0.7", "--omega", "0.5",
                   "--column-length", "30", "--fit", "dispersivity,beta,omega", "--bound",
                   "beta=0.05:1"}));
  ASSERT_EQ(r.status, 0) << r.err;
  const nlohmann::json doc = nlohmann::json::parse(r.out);
  ASSERT_TRUE(doc["converged"].get<bool>());
  for (const Expected& e : kTwoRegion) {
    const nlohmann::json& p = doc["parameters"][e.name];
    ASSERT_FALSE(p["fixed"].get<bool>()) << e.name;
    // The optimum to the solvers' tolerances; the statistics to what the
    // two Jacobians (differences of either model) agree on.
    EXPECT_NEAR(p["estimate"].get<double>(), e.estimate, 2e-6 * e.estimate) << e.name;
    EXPECT_NEAR(p["stderr"].get<double>(), e.standard_error, 1e-5 * e.standard_error) << e.name;
    EXPECT_NEAR(p["ci95"][0].get<double>(), e.low, 1e-4 * e.standard_error) << e.name;
    EXPECT_NEAR(p["ci95"][1].get<double>(), e.high, 1e-4 * e.standard_error) << e.name;
  }
  // The column's parameters are reported beside the fixed ones.
  EXPECT_TRUE(doc["parameters"]["velocity"]["fixed"].get<bool>());
}

// A column at 0.8 C0 leached with clean water under a production of 0.3
// (column_record.csv, noise-free, from column_reference.py's Laplace
// inversion): the exchange rate, the initial concentration and the
// production come back from a start well off.
TEST(ColumnFitCommand, InitialConcentrationAndProductionRecovered) {
  const ChildResult r = kit(
      {"fit", std::string(KIT_SOURCE_DIR) + "/column_record.csv", "--boundary", "third",
       "--velocity", "30", "--dispersion", "40", "--retardation", "2", "--model", "two-site",
       "--beta", "0.5", "--alpha", "2", "--initial", "0.5", "--production", "0.5", "--inlet",
       "0:0", "--concentration", "flux", "--fit", "alpha,initial,production", "--format",
       "json"});
  ASSERT_EQ(r.status, 0) << r.err;
  const nlohmann::json doc = nlohmann::json::parse(r.out);
  ASSERT_TRUE(doc["converged"].get<bool>());
  const struct {
    const char* name;
    double truth;
  } expected[] = {{"alpha", 1.0}, {"initial", 0.8}, {"production", 0.3}};
  for (const auto& e : expected) {
    EXPECT_NEAR(doc["parameters"][e.name]["estimate"].get<double>(), e.truth, 1e-9 * e.truth)
        << e.name;
  }
}

TEST(ColumnFitCommand, ColumnParametersFixedOrAbsent) {
  // Fixed at the start, a column parameter is listed as fixed.
  const ChildResult fixed = kit(tritium({"--model", "two-region", "--beta", "0.8", "--omega",
                                         "0.9", "--column-length", "30", "--fit",
                                         "dispersivity"}));
  ASSERT_EQ(fixed.status, 0) << fixed.err;
  const nlohmann::json doc = nlohmann::json::parse(fixed.out);
  EXPECT_TRUE(doc["parameters"]["beta"]["fixed"].get<bool>());
  EXPECT_EQ(doc["parameters"]["omega"]["estimate"].get<double>(), 0.9);
  // One the case does not have cannot be fitted.
  const ChildResult absent = kit(tritium({"--model", "two-region", "--mobile-fraction", "0.8",
                                          "--alpha", "1", "--fit", "beta"}));
  EXPECT_EQ(absent.status, 2);
  EXPECT_EQ(absent.err,
            "soltran-kit: error: --fit beta: the model has no beta (give its start with "
            "--beta)\n");
}

}  // namespace
