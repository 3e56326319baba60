// soltran-kit uncertainty on a plume's case, run as a user runs it: with
// only C0 uncertain every statistic at a receptor is C/C0 there (from the
// table subcommand) times that of C0, whose distribution is known, and so is
// the exceedance at each receptor; the arrival time of a level is then the
// times subcommand's at every receptor, and so is a pulse's peak time; the
// exceedance map; the refusals.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "testing/child.h"
#ifdef SOLTRAN_KIT_PLOT
#include "plot/xml_test_support.h"
#endif
#include "kit/uncertainty_test_support.h"
#include "testing/scratch_dir.h"

namespace {

using testing_support::ChildResult;

using UncertaintyPlumeTest = kit_testing::UncertaintyRunTest;


std::string header(const std::string& csv) { return csv.substr(0, csv.find('\n')); }

double Phi(double z) { return 0.5 * std::erfc(-z / std::sqrt(2.0)); }
// The standard normal density at 0 (published tables).
constexpr double kPhi0 = 0.3989422804014327;

const std::string kLine =
    "source = \"line\"\nvelocity = 1\ndispersivity = 2\ndispersivity-transverse = 0.5\n"
    "source-width = 4\nx = [5, 10, 20]\ny = [0, 3]\nt = [15, 40]\n";
const std::string kPatch =
    "source = \"patch\"\nvelocity = 1\ndispersivity = 2\ndispersivity-transverse = 0.5\n"
    "dispersivity-vertical = 0.1\nsource-width = 4\nsource-thickness = 2\nx = [5, 20]\n"
    "y = [0, 3]\nz = [0, 1.5]\nt = [30]\n";
const std::string kC0 = "[uncertain]\nc0 = {dist = \"lognormal\", median = 2, gsd = 1.5}\n";

// C = C0 f(x, y, z, t) with f the case's C/C0: the ratio of every
// statistic to f is the same at every receptor (rows in the table's order),
// the median near C0's, and P(C > c) = P(C0 > c / f), lognormal.
TEST_F(UncertaintyPlumeTest, OnlyC0UncertainScalesEveryReceptor) {
  const struct {
    const char* name;
    const std::string& body;
    const char* header;
  } cases[] = {{"line", kLine, "x,y,t,mean,sd,p5,p50,p95,exceed_1"},
               {"patch", kPatch, "x,y,z,t,mean,sd,p5,p50,p95,exceed_1"}};
  const double n = 2000, s = std::log(1.5), threshold = 1.0;
  for (const auto& c : cases) {
    const std::string path = write_case(std::string(c.name) + ".toml", c.body + kC0);
    const ChildResult mc = kit({"uncertainty", path, "--samples", "2000", "--seed", "4",
                                "--threshold", "1"});
    ASSERT_EQ(mc.status, 0) << c.name << ": " << mc.err;
    EXPECT_EQ(header(mc.out), c.header) << c.name;
    const ChildResult table = kit({"table", path});
    ASSERT_EQ(table.status, 0) << table.err;
    auto u = kit_testing::csv_columns(mc.out);
    auto f = kit_testing::csv_columns(table.out);
    ASSERT_EQ(u["x"].size(), f["c_rel"].size()) << c.name;
    ASSERT_GE(f["c_rel"].size(), 8u);
    for (std::size_t k = 0; k < f["c_rel"].size(); ++k) {
      for (const char* axis : {"x", "y", "t"}) ASSERT_EQ(u[axis][k], f[axis][k]) << c.name;
      const double fk = f["c_rel"][k];
      ASSERT_GT(fk, 1e-6) << c.name << " row " << k;
      for (const char* name : {"mean", "sd", "p5", "p50", "p95"}) {
        EXPECT_NEAR(u[name][k] / fk, u[name][0] / f["c_rel"][0], 1e-12 * u[name][0])
            << c.name << " " << name << " row " << k;
      }
      // The median's standard error: sqrt(1/4n) over the density there.
      EXPECT_NEAR(u["p50"][k] / fk, 2.0, 4 * 0.5 / std::sqrt(n) * 2 * s / kPhi0) << c.name;
      const double p = 1 - Phi(std::log(threshold / (fk * 2)) / s);
      EXPECT_NEAR(u["exceed_1"][k], p, 4 * std::sqrt(p * (1 - p) / n) + 1 / n)
          << c.name << " row " << k;
    }
    // The JSON form: the same rows, each with its y (and z).
    const ChildResult json = kit({"uncertainty", path, "--samples", "2000", "--seed", "4",
                                  "--threshold", "1", "--format", "json"});
    ASSERT_EQ(json.status, 0) << json.err;
    const nlohmann::json rows = nlohmann::json::parse(json.out)["concentration"];
    ASSERT_EQ(rows.size(), u["x"].size()) << c.name;
    const bool has_z = std::string(c.name) == "patch";
    for (std::size_t k = 0; k < rows.size(); ++k) {
      EXPECT_EQ(rows[k]["y"].get<double>(), u["y"][k]) << c.name;
      EXPECT_EQ(rows[k].contains("z"), has_z) << c.name;
      if (has_z) {
        EXPECT_EQ(rows[k]["z"].get<double>(), u["z"][k]) << c.name;
      }
      EXPECT_EQ(rows[k]["percentiles"][1].get<double>(), u["p50"][k]) << c.name;
      EXPECT_EQ(rows[k]["exceedance"][0].get<double>(), u["exceed_1"][k]) << c.name;
    }
  }
}

// C/C0 does not hang on C0: the arrival time of a level is the same in every
// realization, the times subcommand's at every receptor.
TEST_F(UncertaintyPlumeTest, ArrivalWithOnlyC0UncertainIsTheTimesOfTheCase) {
  const std::string path = write_case("arrival.toml", kLine + kC0);
  const ChildResult mc =
      kit({"uncertainty", path, "--samples", "20", "--arrival", "0.2", "--format", "csv"});
  ASSERT_EQ(mc.status, 0) << mc.err;
  EXPECT_EQ(header(mc.out), "x,y,level,mean,sd,p5,p50,p95");
  const ChildResult times = kit({"times", path, "--levels", "0.2"});
  ASSERT_EQ(times.status, 0) << times.err;
  auto u = kit_testing::csv_columns(mc.out);
  auto t = kit_testing::csv_columns(times.out);
  ASSERT_EQ(u["x"].size(), 6u);
  ASSERT_EQ(t["t_rise"].size(), 6u);
  for (std::size_t k = 0; k < 6; ++k) {
    EXPECT_EQ(u["x"][k], t["x"][k]);
    EXPECT_EQ(u["y"][k], t["y"][k]);
    for (const char* name : {"mean", "p5", "p95"})
      EXPECT_NEAR(u[name][k], t["t_rise"][k], 1e-9 * t["t_rise"][k]) << name << " row " << k;
  }
}

// A pulse's peak with only C0 uncertain: its time is the times
// subcommand's --peak in every realization, its C that C/C0 times C0, whose
// median is 2; for the 1-D model and a plume alike, rows t_peak and c_peak
// a point.
TEST_F(UncertaintyPlumeTest, APeakWithOnlyC0Uncertain) {
  const struct {
    const char* name;
    std::string body;
    const char* header;
    std::size_t points;
  } cases[] = {
      {"1-D", "boundary = \"first\"\nvelocity = 0.5\ndispersion = 0.1\npulse = 5\nx = [2, 5]\n",
       "x,output,mean,sd,p5,p50,p95", 2},
      {"line", kLine + "pulse = 10\n", "x,y,output,mean,sd,p5,p50,p95", 6},
  };
  const double n = 1000, s = std::log(1.5);
  for (const auto& c : cases) {
    const std::string path = write_case("peak.toml", c.body + kC0);
    const ChildResult mc = kit({"uncertainty", path, "--peak", "--samples", "1000", "--lhs"});
    ASSERT_EQ(mc.status, 0) << c.name << ": " << mc.err;
    EXPECT_EQ(header(mc.out), c.header) << c.name;
    const ChildResult times = kit({"times", path, "--peak"});
    ASSERT_EQ(times.status, 0) << times.err;
    auto u = kit_testing::csv_columns(mc.out);
    auto t = kit_testing::csv_columns(times.out);
    ASSERT_EQ(u["mean"].size(), 2 * c.points) << c.name;
    ASSERT_EQ(t["t_peak"].size(), c.points) << c.name;
    for (std::size_t i = 0; i < c.points; ++i) {
      const std::size_t time_row = 2 * i, c_row = 2 * i + 1;
      EXPECT_EQ(u["x"][time_row], t["x"][i]);
      EXPECT_EQ(u["x"][c_row], t["x"][i]);
      for (const char* name : {"mean", "p5", "p95"})
        EXPECT_NEAR(u[name][time_row], t["t_peak"][i], 1e-12 * t["t_peak"][i]) << c.name;
      const double f = t["c_rel_peak"][i];
      EXPECT_NEAR(u["p50"][c_row] / f, 2.0, 4 * 0.5 / std::sqrt(n) * 2 * s / kPhi0) << c.name;
      EXPECT_NEAR(u["p95"][c_row] / f, u["p95"][1] / t["c_rel_peak"][0], 1e-12 * u["p95"][1])
          << c.name;
    }
  }
  const std::string continuous = write_case("continuous.toml", kLine + kC0);
  const ChildResult refused = kit({"uncertainty", continuous, "--peak"});
  EXPECT_EQ(refused.status, 2);
  EXPECT_NE(refused.err.find("--peak: the peak is a pulse's"), std::string::npos) << refused.err;
  const ChildResult both = kit({"uncertainty", continuous, "--peak", "--arrival", "0.5"});
  EXPECT_EQ(both.status, 2);
  EXPECT_NE(both.err.find("exclude each other"), std::string::npos) << both.err;
}

// The plume's own parameters take distributions: a wider transverse
// spreading lowers the centre line's C and raises it off the line.
TEST_F(UncertaintyPlumeTest, TransverseDispersivityMovesTheSpread) {
  const std::string base =
      "source = \"line\"\nvelocity = 1\ndispersivity = 1\nsource-width = 2\nx = [20]\n"
      "y = [0, 6]\nt = [100]\n";
  const auto p50 = [&](const std::string& name, double low, double high) {
    const std::string path = write_case(
        name, base + "dispersivity-transverse = 0.5\n[uncertain]\ndispersivity-transverse = "
                     "{dist = \"uniform\", low = " + std::to_string(low) +
                  ", high = " + std::to_string(high) + "}\n");
    const ChildResult r = kit({"uncertainty", path, "--samples", "101", "--lhs"});
    EXPECT_EQ(r.status, 0) << r.err;
    return kit_testing::csv_columns(r.out)["p50"];
  };
  const std::vector<double> narrow = p50("narrow.toml", 0.05, 0.1);
  const std::vector<double> wide = p50("wide.toml", 1.0, 2.0);
  ASSERT_EQ(narrow.size(), 2u);
  ASSERT_EQ(wide.size(), 2u);
  EXPECT_GT(narrow[0], wide[0]);
  EXPECT_LT(narrow[1], wide[1]);
}

// Sobol on a plume: late at a receptor on the centre line C/C0 is near its
// steady state, which the velocity hardly changes, and C0 has nearly all of
// the variance; at the front the velocity has a large share.
TEST_F(UncertaintyPlumeTest, SobolOfAPlumeReceptor) {
  const std::string path = write_case(
      "sobol.toml", kLine + "[uncertain]\nvelocity = {dist = \"uniform\", low = 0.8, high = 1.2}\n"
                            "c0 = {dist = \"uniform\", low = 1, high = 3}\n");
  const auto indices = [&](const char* at) {
    const ChildResult r =
        kit({"uncertainty", path, "--sobol", "--at", at, "--samples", "512", "--bootstrap", "0"});
    EXPECT_EQ(r.status, 0) << r.err;
    auto si = kit_testing::csv_columns(r.out);
    EXPECT_EQ(si["first"].size(), 2u);
    return si;
  };
  auto late = indices("20,0,40");
  EXPECT_LT(late["total"][0], 0.05);
  EXPECT_GT(late["first"][1], 0.9);
  auto front = indices("20,0,15");
  EXPECT_GT(front["total"][0], 0.3);
  const ChildResult missing = kit({"uncertainty", path, "--sobol", "--at", "20,40"});
  EXPECT_EQ(missing.status, 2);
  EXPECT_NE(missing.err.find("--sobol needs --at X,Y,T"), std::string::npos) << missing.err;
}

TEST_F(UncertaintyPlumeTest, Refusals) {
  const std::string c0 = kC0;
  const struct {
    const char* name;
    std::string text;
    std::vector<std::string> options;
    const char* message;
  } rows[] = {
      {"a plume's key on the 1-D model",
       "boundary = \"first\"\nvelocity = 1\ndispersion = 1\nx = [5]\nt = [10]\n[uncertain]\n"
       "dispersivity-transverse = {dist = \"uniform\", low = 0.1, high = 1}\n",
       {}, "dispersivity-transverse is a plume's parameter"},
      {"arrival of a mass rate",
       "source = \"well\"\nvelocity = 1\ndispersivity = 2\ndispersivity-transverse = 0.5\n"
       "mass-rate = 1\nporosity = 0.3\nx = [5]\ny = [1]\nt = [10]\n[uncertain]\n"
       "mass-rate = {dist = \"uniform\", low = 0.5, high = 1}\n",
       {"--arrival", "0.5"}, "--arrival: a level of C/C0"},
      {"threshold above C0", kLine + c0.substr(0, c0.find('\n') + 1) +
                                 "velocity = {dist = \"uniform\", low = 0.5, high = 1}\n",
       {"--threshold", "1.5"}, "outside the range of C"},
      {"the receptor at a point source",
       "source = \"point\"\nvelocity = 1\ndispersivity = 2\ndispersivity-transverse = 0.5\n"
       "dispersivity-vertical = 0.1\nmass-rate = 1\nporosity = 0.3\nx = [0]\nt = [10]\n"
       "[uncertain]\nmass-rate = {dist = \"uniform\", low = 0.5, high = 1}\n",
       {}, "the point source itself"},
      {"figure in an unknown format", kLine + c0, {"--figure", "map.gif", "--threshold", "1", "--t", "15"},
       KIT_HAS_PLOT ? "the figure's name must end in .svg, .png or .pdf" : "this build has no figures"},
      {"figure of two thresholds", kLine + c0, {"--figure", "map.svg", "--threshold", "1,2"},
       KIT_HAS_PLOT ? "one --threshold" : "this build has no figures"},
      {"figure at two times", kLine + c0, {"--figure", "map.svg", "--threshold", "1"},
       KIT_HAS_PLOT ? "--t: the exceedance map is drawn at one time" : "this build has no figures"},
  };
  for (const auto& row : rows) {
    const std::string path = write_case("bad.toml", row.text);
    std::vector<std::string> args = {"uncertainty", path, "--samples", "10", "-o", at("out.csv")};
    for (const std::string& o : row.options)
      args.push_back(o.rfind("map.", 0) == 0 ? at(o) : o);
    const ChildResult r = kit(args);
    EXPECT_EQ(r.status, 2) << row.name << ": " << r.err;
    EXPECT_EQ(r.err.rfind("soltran-kit: error: ", 0), 0u) << row.name << ": " << r.err;
    EXPECT_NE(r.err.find(row.message), std::string::npos) << row.name << ": " << r.err;
    EXPECT_FALSE(std::ifstream(at("out.csv")).good()) << row.name;
    EXPECT_FALSE(std::ifstream(at("map.svg")).good()) << row.name;
  }
}

#ifdef SOLTRAN_KIT_PLOT
// The map of P(C > threshold) over the x-y grid, and the same table as
// without it.
TEST_F(UncertaintyPlumeTest, TheExceedanceMapAndItsTable) {
  const std::string path = write_case(
      "map.toml",
      "source = \"line\"\nvelocity = 1\ndispersivity = 2\ndispersivity-transverse = 0.5\n"
      "source-width = 4\nx = \"0:40:9\"\ny = \"-10:10:9\"\nt = [30]\n"
      "[uncertain]\nvelocity = {dist = \"lognormal\", median = 1, gsd = 1.3}\n"
      "c0 = {dist = \"uniform\", low = 1, high = 3}\n");
  const std::vector<std::string> args = {"uncertainty", path, "--samples", "200", "--threshold",
                                         "0.5"};
  const ChildResult plain = kit(args);
  ASSERT_EQ(plain.status, 0) << plain.err;
  std::vector<std::string> with = args;
  with.insert(with.end(), {"--figure", at("p.svg")});
  const ChildResult mapped = kit(with);
  ASSERT_EQ(mapped.status, 0) << mapped.err;
  EXPECT_EQ(mapped.out, plain.out);
  plot_testing::XmlElement root;
  std::string error;
  ASSERT_TRUE(plot_testing::parse_xml(testing_support::read_file(at("p.svg")), root, error))
      << error;
  std::vector<const plot_testing::XmlElement*> elements;
  plot_testing::collect(root, "text", elements);
  std::vector<std::string> texts;
  for (const auto* e : elements) texts.push_back(plot_testing::all_text(*e));
  for (const char* text : {"Probability that C exceeds 0.5", "P(C > 0.5)"})
    EXPECT_NE(std::find(texts.begin(), texts.end(), text), texts.end()) << text;
  auto u = kit_testing::csv_columns(plain.out);
  ASSERT_EQ(u["exceed_0.5"].size(), 81u);
  // Near the source on the centre line C is above 0.5 in every realization
  // (C0 >= 1, C/C0 near 1); far off the line in none.
  EXPECT_EQ(u["exceed_0.5"][4 * 9 + 1], 1.0);
  EXPECT_EQ(u["exceed_0.5"][0 * 9 + 8], 0.0);
}
#endif

}  // namespace
