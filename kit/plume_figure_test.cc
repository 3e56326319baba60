// The plume's figure: what it shows along its line (the published patch
// case's centre line, as published), its caption, the figure file the
// plot subcommand writes, and the refusals.
#include "kit/plume_figure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kit/case_sources.h"
#include "kit/error.h"
#include "testing/child.h"
#include "testing/scratch_dir.h"

namespace kit {
namespace {

using testing_support::ChildResult;

const std::vector<std::string> kPublished = {
    "--source", "patch", "--velocity", "335.2", "--dispersivity", "28.887",
    "--dispersivity-transverse", "2.889", "--dispersivity-vertical", "0.289",
    "--retardation", "1.20672", "--c0", "9", "--source-width", "100",
    "--source-thickness", "10", "--water-table", "--length-unit", "ft", "--time-unit", "yr",
    "--conc-unit", "mg/L"};

Case case_of(const std::vector<std::string>& args) {
  Case c;
  std::string error;
  for (std::size_t k = 0; k < args.size(); ++k) {
    const std::string name = args[k].substr(2);
    const std::string text = is_plume_flag(name) ? "true" : args[++k];
    EXPECT_TRUE(set_case_option(c, name, text, error)) << name << ": " << error;
  }
  return c;
}

std::vector<std::string> with(std::vector<std::string> args,
                              const std::vector<std::string>& more) {
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

// The published centre line at t = 5 (mg/L), rounded to 0.001.
TEST(PlumeFigure, ItsCurvesAreThePlumeAlongItsLine) {
  const Case c = case_of(with(kPublished, {"--x", "0:2500:11", "--t", "1,5"}));
  const PlumeFigure figure(c);
  const plot::FigureData data = figure.data();
  EXPECT_EQ(data.boundary, "PATCH SOURCE AT THE WATER TABLE, ALONG Y = 0, Z = 0");
  EXPECT_EQ(data.x, c.x);
  EXPECT_EQ(data.t, c.t);
  std::string caption;
  for (const std::string& line : data.caption) caption += line + "\n";
  for (const char* item : {"C0 = 9 mg/L", "AV = 0.289 ft", "DZ = 96.8728 ft^2/yr",
                           "THICKNESS = 10 ft", "R = 1.20672"}) {
    EXPECT_NE(caption.find(item), std::string::npos) << item << " in\n" << caption;
  }
  const std::vector<double> x = {0, 250, 500, 750, 1000, 1250, 1500, 1750, 2000, 2250, 2500};
  const double published[] = {9.000, 4.699, 2.772, 1.932, 1.423, 0.947,
                              0.459, 0.134, 0.021, 0.002, 0.000};
  std::vector<double> c_rel;
  std::string error;
  ASSERT_TRUE(data.evaluate(x, {5.0}, c_rel, error)) << error;
  ASSERT_EQ(c_rel.size(), x.size());
  for (std::size_t k = 0; k < x.size(); ++k) EXPECT_NEAR(9 * c_rel[k], published[k], 0.0015);

  // Off the centre line, the line given.
  const Case off_case = case_of(with(kPublished, {"--x", "1", "--t", "1", "--y", "40",
                                                   "--z", "6"}));
  const PlumeFigure off(off_case);
  EXPECT_EQ(off.data().boundary, "PATCH SOURCE AT THE WATER TABLE, ALONG Y = 40, Z = 6");
}

TEST(PlumeFigure, RefusalsNameTheOption) {
  const struct {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {with(kPublished, {"--x", "1", "--t", "1", "--y", "0,10"}),
       "--y: a plume's figure is drawn along one line parallel to the flow; give one value "
       "(default 0, the centre line)"},
      {with(kPublished, {"--x", "1", "--t", "1", "--compare"}),
       "--approximation and --compare go with the table; a figure shows the exact solution"},
      {{"--source", "well", "--velocity", "1", "--dispersion", "1", "--dispersivity-transverse",
        "0.1", "--mass-rate", "1", "--porosity", "0.3", "--x", "1", "--t", "1"},
       "--source well: a figure shows C/C0, a line or patch source's"},
  };
  for (const auto& k : cases) {
    const Case c = case_of(k.args);
    try {
      const PlumeFigure figure(c);
      ADD_FAILURE() << "no refusal: " << k.message;
    } catch (const Error& e) {
      EXPECT_EQ(e.status(), kUsageStatus);
      EXPECT_STREQ(e.what(), k.message);
    }
  }
}

class PlumeFigureFile : public testing_support::ScratchDirTest {};

// The plot subcommand draws it: a whole PNG file, nothing else said.
TEST_F(PlumeFigureFile, PlotWritesTheFigure) {
  const ChildResult r = testing_support::run_program(
      KIT_PROGRAM_PATH,
      with(with({"plot"}, kPublished), {"--x", "0:2500:11", "--t", "1,3,5", "-o",
                                        at("plume.png")}),
      "", "");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  const std::string png = testing_support::read_file(at("plume.png"));
  ASSERT_GT(png.size(), 1000u);
  EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
}

}  // namespace
}  // namespace kit
