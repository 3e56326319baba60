// soltran-kit fit --bands as a user runs it: the CSV, the JSON report's
// bands, the figure's, and the refusals with their statuses.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "plot/xml_test_support.h"
#include "testing/child.h"
#include "testing/scratch_dir.h"

namespace {

using testing_support::ChildResult;
using testing_support::read_file;
using testing_support::write_file;

ChildResult kit(const std::vector<std::string>& args) {
  return testing_support::run_program(KIT_PROGRAM_PATH, args, "", "");
}

// A step breakthrough at x = 2 and x = 3 (V = 0.5, D = 0.1), C to four
// digits with some scatter: 12 observations, 3 parameters, 9 degrees of
// freedom.
constexpr const char* kObservations =
    "x,t,c\n2,2,0.0342\n2,3,0.2311\n2,4,0.5418\n2,5,0.7702\n2,6,0.9213\n2,8,0.9904\n"
    "3,3,0.0151\n3,4,0.1210\n3,5,0.3562\n3,6,0.6418\n3,8,0.9105\n3,10,0.9902\n";

// The search resumes one character after each match, so overlapping matches count: "aa" occurs
// twice in "aaa".
std::size_t count_of(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
    ++n;
  }
  return n;
}

// The texts of an SVG page, each joined.
std::string svg_texts(const std::string& svg) {
  plot_testing::XmlElement root;
  std::string error;
  // EXPECT rather than ASSERT, because a fatal assertion needs a function that returns void.
  EXPECT_TRUE(plot_testing::parse_xml(svg, root, error)) << error;
  std::vector<const plot_testing::XmlElement*> elements;
  plot_testing::collect(root, "text", elements);
  std::string texts;
  for (const auto* e : elements) texts += plot_testing::all_text(*e) + "\n";
  return texts;
}

// Puts the first line in header and reads the rest as numbers. std::stod throws on a cell that
// does not start with a number, so this suits tables without a group column.
std::vector<std::vector<double>> csv_rows(const std::string& text, std::string& header) {
  std::istringstream lines(text);
  std::getline(lines, header);
  std::vector<std::vector<double>> rows;
  for (std::string line; std::getline(lines, line);) {
    std::vector<double> row;
    std::istringstream cells(line);
    for (std::string cell; std::getline(cells, cell, ',');) row.push_back(std::stod(cell));
    rows.push_back(row);
  }
  return rows;
}

class KitFitBands : public testing_support::ScratchDirTest {
 protected:
  void SetUp() override {
    // The base class's SetUp runs first, since the file is written under the path that at() gives.
    ScratchDirTest::SetUp();
    write_file(at("obs.csv"), kObservations);
  }
  std::vector<std::string> args(std::vector<std::string> extra) const {
    // The starting values 0.4 and 0.2 lie away from the V = 0.5 and D = 0.1 of the data, so the
    // fit has to move. Refusals removes entries 10 and 11, the --fit option and its list, by
    // position: keep this order, and let extra arguments follow at the end.
    std::vector<std::string> a = {"fit",          at("obs.csv"), "--boundary", "first",
                                  "--velocity",   "0.4",         "--dispersion", "0.2",
                                  "--c0",         "1",           "--fit", "velocity,dispersion,c0"};
    a.insert(a.end(), extra.begin(), extra.end());
    return a;
  }
};

TEST_F(KitFitBands, CsvOnEachObservedXOverTheTimesWithTheJsonAlike) {
  const ChildResult r = kit(args({"--bands", at("b.csv"), "--band-times", "11", "--format",
                                  "json"}));
  ASSERT_EQ(r.status, 0) << r.err;
  std::string header;
  const auto rows = csv_rows(read_file(at("b.csv")), header);
  EXPECT_EQ(header, "x,t,c_fit,conf_low,conf_high,pred_low,pred_high");
  // Two observed x-coordinates with 11 times each: rows 0 to 10 belong to x = 2, rows 11 to 21 to
  // x = 3.
  ASSERT_EQ(rows.size(), 22u);
  const nlohmann::json j = nlohmann::json::parse(r.out);
  EXPECT_EQ(j["bands"]["level"], 0.95);
  ASSERT_EQ(j["bands"]["rows"].size(), rows.size());
  const char* names[] = {"x", "t", "c_fit", "conf_low", "conf_high", "pred_low", "pred_high"};
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const auto& row = rows[i];
    ASSERT_EQ(row.size(), 7u);
    EXPECT_EQ(row[0], i < 11 ? 2.0 : 3.0);
    EXPECT_DOUBLE_EQ(row[1], static_cast<double>(i % 11));  // 0 to the last time, 10
    // The confidence limits may touch the curve, as its half-width can be zero where no parameter
    // moves C. The prediction limits are compared strictly because the residual variance is added
    // everywhere.
    EXPECT_LE(row[3], row[2]);
    EXPECT_GE(row[4], row[2]);
    EXPECT_LT(row[5], row[3]);  // the residual variance widens every prediction
    EXPECT_GT(row[6], row[4]);
    EXPECT_NEAR(row[2] - row[3], row[4] - row[2], 1e-12);  // symmetric
    // Exact equality: both outputs must read back to the same double.
    for (std::size_t k = 0; k < 7; ++k) EXPECT_EQ(j["bands"]["rows"][i][names[k]], row[k]);
  }
  // c_fit is the fitted curve: at an observed time, the report's fitted value.
  for (const auto& o : j["observations"]) {
    if (o["x"] == 2 && o["t"] == 4) {
      // Row 4 is x = 2 at t = 4, as the times step by 1.
      EXPECT_DOUBLE_EQ(rows[4][2], o["fitted"].get<double>());
    }
    if (o["x"] == 3 && o["t"] == 8) {
      // Row 19 is 11 rows of x = 2 plus 8, so x = 3 at t = 8.
      EXPECT_DOUBLE_EQ(rows[19][2], o["fitted"].get<double>());
    }
  }
  // The text report has no bands in it; the file is the same.
  const ChildResult text = kit(args({"--bands", at("c.csv"), "--band-times", "11"}));
  ASSERT_EQ(text.status, 0) << text.err;
  EXPECT_EQ(read_file(at("c.csv")), read_file(at("b.csv")));
  EXPECT_EQ(text.out.find("conf_low"), std::string::npos);
}

// The confidence half-widths scale with Student's t on 9 degrees of
// freedom (scipy.stats.t.ppf: 0.7027221467513188 at 0.75, 2.2621571627409915
// at 0.975).
TEST_F(KitFitBands, LevelScalesTheHalfWidthsByStudentsT) {
  ASSERT_EQ(kit(args({"--bands", at("95.csv")})).status, 0);
  ASSERT_EQ(kit(args({"--bands", at("50.csv"), "--level", "0.5"})).status, 0);
  std::string header;
  const auto wide = csv_rows(read_file(at("95.csv")), header);
  const auto narrow = csv_rows(read_file(at("50.csv")), header);
  // Two x-coordinates, so the default is 100 times for each.
  ASSERT_EQ(wide.size(), 200u);
  ASSERT_EQ(narrow.size(), wide.size());
  // About 0.311. Changing the level changes the quantile alone, so every half-width must shrink by
  // this same factor.
  const double ratio = 0.7027221467513188 / 2.2621571627409915;
  std::size_t checked = 0;
  for (std::size_t i = 0; i < wide.size(); ++i) {
    const double half = wide[i][4] - wide[i][2];
    // Where the band has almost no width, the subtraction of limits leaves mainly rounding, which
    // says nothing about the ratio.
    if (half < 1e-6) continue;
    EXPECT_NEAR(narrow[i][4] - narrow[i][2], ratio * half, 1e-12 + 1e-9 * half) << i;
    ++checked;
  }
  // Keeps the skip above from emptying the test: more than 150 of the 200 rows must really be
  // compared.
  EXPECT_GT(checked, 150u);
}

TEST_F(KitFitBands, TheFigureShowsTheBands) {
  const ChildResult r = kit(args({"--bands", at("b.csv"), "--plot", at("f.svg")}));
  // The command has already run by now, but its status is not looked at in a build without
  // figures, where the test is skipped.
  if (!KIT_HAS_PLOT) GTEST_SKIP() << "built without figures";
  ASSERT_EQ(r.status, 0) << r.err;
  const ChildResult plain = kit(args({"--plot", at("g.svg")}));
  ASSERT_EQ(plain.status, 0) << plain.err;
  const std::string with = read_file(at("f.svg")), without = read_file(at("g.svg"));
  EXPECT_NE(svg_texts(with).find("the 95% confidence band, dashed: the prediction band"),
            std::string::npos);
  EXPECT_EQ(svg_texts(without).find("confidence band"), std::string::npos);
  // The confidence band is the one translucent fill; the dashes of the
  // prediction band are short strokes of their own.
  EXPECT_EQ(count_of(with, "opacity=\"0.250000\""), 2u);  // one a well
  EXPECT_EQ(count_of(without, "opacity=\"0.250000\""), 0u);
  // Each dash is a polyline of its own, so the bands must add more than 100 of them to the plain
  // figure.
  EXPECT_GT(count_of(with, "<polyline"), count_of(without, "<polyline") + 100);
}

// One refused command line: extra is appended to the usual arguments, and message is a part of the
// expected error text, not the whole of it.
struct Refusal {
  const char* name;
  std::vector<std::string> extra;
  const char* message;
};

TEST_F(KitFitBands, Refusals) {
  const Refusal cases[] = {
      {"level 0", {"--bands", "B", "--level", "0"}, "level 0 is not between 0 and 1"},
      {"level 1", {"--bands", "B", "--level", "1"}, "level 1 is not between 0 and 1"},
      {"level 1.5", {"--bands", "B", "--level", "1.5"}, "level 1.5 is not between 0 and 1"},
      {"level -0.1", {"--bands", "B", "--level=-0.1"}, "not between 0 and 1"},
      {"level not a number", {"--bands", "B", "--level", "abc"}, "--level"},
      {"level alone", {"--level", "0.9"}, "--level requires --bands"},
      {"one time", {"--bands", "B", "--band-times", "1"}, "--band-times"},
      {"the report's file", {"--bands", "B", "-o", "B"}, "the same file as another output"},
      // Velocity and retardation from one curve: J^T W J is singular.
      {"no covariance",
       {"--bands", "B", "--fit", "velocity,dispersion,retardation", "--retardation", "1"},
       "no bands: the fit has no covariance"},
  };
  for (const Refusal& c : cases) {
    std::vector<std::string> extra;
    // The scratch path is known only at run time, so the argument "B" is turned into it here. In
    // the case with -o both options then name the same file.
    for (const std::string& e : c.extra) extra.push_back(e == "B" ? at("bad.csv") : e);
    std::vector<std::string> a = args(extra);
    if (std::string(c.name) == "no covariance") {
      // Removes "--fit" and its list at positions 10 and 11, the end being exclusive, so that the
      // case's own --fit is the only one given.
      a.erase(a.begin() + 10, a.begin() + 12);  // the default --fit
    }
    const ChildResult r = kit(a);
    EXPECT_EQ(r.status, 2) << c.name << ": " << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << ": " << r.err;
    EXPECT_EQ(r.out, "") << c.name;
    // A refusal must leave no bands file behind. The cases share this path, so a file left by one
    // would fail the later ones too.
    EXPECT_FALSE(std::ifstream(at("bad.csv")).good()) << c.name;
  }
}

}  // namespace
