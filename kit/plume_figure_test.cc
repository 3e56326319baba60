// The plume's figures: what the lines show along their line (the published
// patch case's centre line, as published), the map's and the section's
// values on their grids, source and receptors, the figure files the plot
// subcommand writes, and the refusals.
#include "kit/plume_figure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "kit/case_sources.h"
#include "kit/error.h"
#include "plot/xml_test_support.h"
#include "testing/child.h"
#include "testing/scratch_dir.h"

namespace kit {
namespace {

using testing_support::ChildResult;

// The options of the published case without any --x or --t, so each test appends the lists it
// needs.
const std::vector<std::string> kPublished = {
    "--source", "patch", "--velocity", "335.2", "--dispersivity", "28.887",
    "--dispersivity-transverse", "2.889", "--dispersivity-vertical", "0.289",
    "--retardation", "1.20672", "--c0", "9", "--source-width", "100",
    "--source-thickness", "10", "--water-table", "--length-unit", "ft", "--time-unit", "yr",
    "--conc-unit", "mg/L"};

// Builds a case as the command line would, one option after another. The first two characters of a
// name are cut off as its dashes, a flag consumes no further word and stands for true, and any
// other option takes the next word. An option without its value at the end would read past the
// list.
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

// Takes the list by value, so the shared base lists stay unchanged. An option appended here is
// applied after an earlier one of the same name, which tests below use to replace a value.
std::vector<std::string> with(std::vector<std::string> args,
                              const std::vector<std::string>& more) {
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

// The published centre line at t = 5 (mg/L), rounded to 0.001.
TEST(PlumeFigure, ItsCurvesAreThePlumeAlongItsLine) {
  // Named and not passed as a temporary, because the figure keeps a reference to its case.
  const Case c = case_of(with(kPublished, {"--x", "0:2500:11", "--t", "1,5"}));
  const PlumeFigure figure(c);
  const plot::FigureData data = figure.data();
  EXPECT_EQ(data.boundary, "PATCH SOURCE AT THE WATER TABLE, ALONG Y = 0, Z = 0");
  EXPECT_EQ(data.x, c.x);
  EXPECT_EQ(data.t, c.t);
  std::string caption;
  for (const std::string& line : data.caption) caption += line + "\n";
  // The dispersivities and velocity give DZ = 0.289 * 335.2 = 96.8728, with no diffusion to add.
  for (const char* item : {"C0 = 9 mg/L", "AV = 0.289 ft", "DZ = 96.8728 ft^2/yr",
                           "THICKNESS = 10 ft", "R = 1.20672"}) {
    EXPECT_NE(caption.find(item), std::string::npos) << item << " in\n" << caption;
  }
  const std::vector<double> x = {0, 250, 500, 750, 1000, 1250, 1500, 1750, 2000, 2250, 2500};
  const double published[] = {9.000, 4.699, 2.772, 1.932, 1.423, 0.947,
                              0.459, 0.134, 0.021, 0.002, 0.000};
  std::vector<double> c_rel;
  std::string error;
  // The callback is asked for one time of the case's two, so eleven values are expected back.
  ASSERT_TRUE(data.evaluate(x, {5.0}, c_rel, error)) << error;
  ASSERT_EQ(c_rel.size(), x.size());
  // The curves are C/C0, so they are multiplied by the C0 of 9. The published figures may be off
  // by 0.0005 from rounding, which leaves 0.001 of the margin for the rest.
  for (std::size_t k = 0; k < x.size(); ++k) EXPECT_NEAR(9 * c_rel[k], published[k], 0.0015);

  // Off the centre line, the line given.
  const Case off_case = case_of(with(kPublished, {"--x", "1", "--t", "1", "--y", "40",
                                                   "--z", "6"}));
  const PlumeFigure off(off_case);
  // With one value in each list the line moves to it; the boundary text is enough to see that and
  // nothing is evaluated.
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
       "--source well: the profiles and breakthrough curves show C/C0, a line or patch "
       "source's; --view map (or section) draws the C of a point or well source"},
  };
  // Each refusal has to come from the constructor alone, before data() is called. A case that is
  // not refused records a failure and the loop goes on to the next.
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

// Compared for exact equality with the map's x grid, so these must be the very values that
// 0:2500:11 produces, at a step of 250.
const std::vector<double> kCentreLine = {0,    250,  500,  750,  1000, 1250,
                                          1500, 1750, 2000, 2250, 2500};
// In mg/L, the unit of the map's values, so no factor of C0 is needed where they are compared.
const double kPublishedAt5[] = {9.000, 4.699, 2.772, 1.932, 1.423, 0.947,
                                0.459, 0.134, 0.021, 0.002, 0.000};

// The map at t = 5: C (mg/L) over x and y, its y = 0 row the published
// centre line, symmetric about it; the lists sorted, the source across the
// map, the receptors at their x and y.
TEST(PlumeMap, ItsValuesAreThePlumeOverThePlane) {
  // The y list is out of order on purpose, to show that the map sorts its grid.
  const Case c =
      case_of(with(kPublished, {"--x", "0:2500:11", "--t", "5", "--y", "60,0,-60,-20,20"}));
  const PlumeFigure figure(c, PlumeView::kMap);
  // The fields of a receptor are x, y, z and whether a z was given.
  const plot::MapFigure map = figure.map(false, {{500, 20, 0, false}, {1000, -60, 0, false}});
  EXPECT_EQ(map.subtitle, "PATCH SOURCE AT THE WATER TABLE, PLAN AT T = 5 yr, Z = 0 ft");
  EXPECT_EQ(map.x_label, "x-coordinate (ft)");
  EXPECT_EQ(map.y_label, "y-coordinate (ft)");
  EXPECT_EQ(map.value_label, "C (mg/L)");
  EXPECT_FALSE(map.y_downward);
  EXPECT_EQ(map.x, kCentreLine);
  EXPECT_EQ(map.y, (std::vector<double>{-60, -20, 0, 20, 60}));
  // Half the source width of 100 ft on each side of the centre line.
  EXPECT_EQ(map.source_y, (std::vector<double>{-50, 50}));
  ASSERT_EQ(map.receptors.size(), 2u);
  EXPECT_EQ(map.receptors[1].label, "R2");
  EXPECT_EQ(map.receptors[1].y, -60);
  // One row of eleven x values for each of the five y values.
  ASSERT_EQ(map.values.size(), 11u * 5);
  const std::size_t nx = map.x.size();
  for (std::size_t i = 0; i < nx; ++i) {
    // Row 2 is y = 0 in the sorted list -60, -20, 0, 20, 60.
    EXPECT_NEAR(map.values[2 * nx + i], kPublishedAt5[i], 0.0015) << "x = " << map.x[i];
    // Rows 1 and 3 are y = -20 and 20, rows 0 and 4 are y = -60 and 60.
    EXPECT_DOUBLE_EQ(map.values[1 * nx + i], map.values[3 * nx + i]) << "x = " << map.x[i];
    EXPECT_DOUBLE_EQ(map.values[0 * nx + i], map.values[4 * nx + i]) << "x = " << map.x[i];
    if (i > 0) {
      // A distance of 20 ft is within the source's half-width of 50 ft and 60 ft is beyond it, so
      // the outer row must be the lower one.
      EXPECT_LT(map.values[4 * nx + i], map.values[3 * nx + i]) << "x = " << map.x[i];
    }
  }
  // Also shows that a map can be drawn without receptors.
  EXPECT_TRUE(figure.map(true, {}).log_levels);
}

// The section at y = 0: depth downwards, its z = 0 row the centre line, C
// falling with depth below the source's 10 ft; receptors without a z left off.
TEST(PlumeMap, TheSectionRunsDownFromTheWaterTable) {
  // No --y is given, so the section lies in the plane y = 0.
  const Case c = case_of(with(kPublished, {"--x", "0:2500:11", "--t", "5", "--z", "0,5,10,20"}));
  const PlumeFigure figure(c, PlumeView::kSection);
  // The second receptor has no z and cannot be placed in a section, hence the single receptor
  // expected below.
  const plot::MapFigure map = figure.map(false, {{500, 0, 5, true}, {700, 0, 0, false}});
  EXPECT_EQ(map.subtitle, "PATCH SOURCE AT THE WATER TABLE, SECTION AT T = 5 yr, Y = 0 ft");
  EXPECT_EQ(map.y_label, "Depth z (ft)");
  EXPECT_TRUE(map.y_downward);
  // At a water table the source hangs down from z = 0 by its full thickness of 10 ft.
  EXPECT_EQ(map.source_y, (std::vector<double>{0, 10}));
  ASSERT_EQ(map.receptors.size(), 1u);
  // In a section the receptor's y holds its depth, not its distance across the flow.
  EXPECT_EQ(map.receptors[0].y, 5);
  const std::size_t nx = map.x.size();
  for (std::size_t i = 0; i < nx; ++i) {
    EXPECT_NEAR(map.values[i], kPublishedAt5[i], 0.0015) << "x = " << map.x[i];
    // Rows 2 and 3 are the depths 10 and 20 ft. The strict order is asked only where the row z = 0
    // holds more than 0.001 mg/L, which leaves out the nearly empty far end.
    if (i > 0 && map.values[i] > 1e-3) {
      EXPECT_LT(map.values[3 * nx + i], map.values[2 * nx + i]) << "x = " << map.x[i];
    }
  }
}

TEST(PlumeMap, Receptors) {
  // Covers both forms at once: the first receptor has no z, the second has one and uses an
  // exponent and a negative number.
  const std::vector<PlumeReceptor> r = parse_receptors("500:0,1e3:-20.5:7", true);
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].x, 500);
  EXPECT_FALSE(r[0].has_z);
  EXPECT_EQ(r[1].y, -20.5);
  EXPECT_TRUE(r[1].has_z);
  EXPECT_EQ(r[1].z, 7);
  // No text means no receptors, not an empty receptor to refuse.
  EXPECT_TRUE(parse_receptors("", false).empty());
  const struct {
    const char* text;
    bool three_d;
    const char* message;
  } cases[] = {
      {"500", true, "--receptors: '500' is not x:y or x:y:z"},
      {"1:2:3", false, "--receptors: '1:2:3' is not x:y (a 2-D source has no z)"},
      {"1:2:3:4", true, "--receptors: '1:2:3:4' is not x:y or x:y:z"},
      {"1:a", true, "--receptors: 'a' in '1:a' is not a finite number (each receptor is x:y or "
                    "x:y:z)"},
      {"1:2,", false, "--receptors: '' in '' is not a finite number (each receptor is x:y)"},
  };
  // Both kinds of fault are covered, a wrong number of coordinates and a part that is no number,
  // each with the form that suits the kind of source.
  for (const auto& k : cases) {
    try {
      parse_receptors(k.text, k.three_d);
      ADD_FAILURE() << "no refusal: " << k.text;
    } catch (const Error& e) {
      EXPECT_EQ(e.status(), kUsageStatus);
      EXPECT_STREQ(e.what(), k.message);
    }
  }
  // The map spans x from 0 to 2500 and y from -60 to 60, so only the second receptor below falls
  // outside.
  const Case c = case_of(with(kPublished, {"--x", "0:2500:11", "--t", "5", "--y", "-60,60"}));
  try {
    // The figure is a temporary and lives to the end of this statement, while the case it refers
    // to is named and lives longer.
    PlumeFigure(c, PlumeView::kMap).map(false, {{100, 0, 0, false}, {2600, 0, 0, false}});
    ADD_FAILURE() << "a receptor beyond the map";
  } catch (const Error& e) {
    EXPECT_EQ(e.status(), kUsageStatus);
    // The message counts receptors from 1, so the second in the list is R2.
    EXPECT_STREQ(e.what(), "--receptors: R2 (x = 2600, y = 0) lies outside the map's x and y "
                           "lists");
  }
}

TEST(PlumeMap, RefusalsNameTheOption) {
  // A 2-D source with two x values and one time, so the missing z is the only thing a section can
  // object to first.
  const std::vector<std::string> line = {
      "--source", "line", "--velocity", "1", "--dispersivity", "1",
      "--dispersivity-transverse", "0.1", "--source-width", "2", "--x", "0,1", "--t", "1"};
  const struct {
    std::vector<std::string> args;
    PlumeView view;
    const char* message;
  } cases[] = {
      {with(kPublished, {"--x", "0,1", "--t", "1,2", "--y", "0,1"}), PlumeView::kMap,
       "--t: a map is drawn at one time; give one value"},
      {with(kPublished, {"--x", "0", "--t", "1", "--y", "0,1"}), PlumeView::kMap,
       "--x: a map needs at least 2 values"},
      {with(kPublished, {"--x", "0,1", "--t", "1"}), PlumeView::kMap,
       "--y: a map needs at least 2 values"},
      {with(kPublished, {"--x", "0,1", "--t", "1", "--y", "0,1", "--z", "0,1"}), PlumeView::kMap,
       "--z: a map is drawn at one depth; give one value"},
      {with(kPublished, {"--x", "0,1", "--t", "1", "--z", "0"}), PlumeView::kSection,
       "--z: a section needs at least 2 values"},
      {with(kPublished, {"--x", "0,1", "--t", "1", "--z", "0,1", "--y", "0,1"}),
       PlumeView::kSection, "--y: a section is drawn at one y; give one value"},
      {with(kPublished, {"--x", "0,1", "--t", "1,2", "--z", "0,1"}), PlumeView::kSection,
       "--t: a section is drawn at one time; give one value"},
      {with(line, {"--y", "0,1"}), PlumeView::kSection,
       "--view section: a vertical section needs a 3-D source (--source point or patch); a line "
       "source's plume has no z"},
  };
  for (const auto& k : cases) {
    const Case c = case_of(k.args);
    try {
      // The constructor must throw; no map is asked for, so the refusal costs no evaluation.
      const PlumeFigure figure(c, k.view);
      ADD_FAILURE() << "no refusal: " << k.message;
    } catch (const Error& e) {
      EXPECT_EQ(e.status(), kUsageStatus);
      EXPECT_STREQ(e.what(), k.message);
    }
  }
}

// A point or well source: C itself (mass rate over porosity), the source a
// single mark at the origin, the caption its mass rate and porosity, and a
// grid through the source refused (C is infinite there).
TEST(PlumeMap, APointOrWellSourceIsMarkedWhereItStands) {
  // The y list skips 0, so no grid point falls on the well.
  const std::vector<std::string> well = {
      "--source", "well", "--velocity", "1", "--dispersivity", "2",
      "--dispersivity-transverse", "0.5", "--mass-rate", "3", "--porosity", "0.3", "--t", "20",
      "--y", "-4,-1,1,4"};
  // The later --source replaces the well's, and the rest of its options are kept, so both cases
  // share one grid.
  const std::vector<std::string> point =
      with(well, {"--source", "point", "--dispersivity-vertical", "0.1", "--water-table"});
  const struct {
    std::vector<std::string> args;
    PlumeView view;
    // With a velocity of 1 and no diffusion a dispersion equals its dispersivity: DY = 0.5 and DZ
    // = 0.1.
    std::vector<std::string> caption;
  } cases[] = {
      {with(well, {"--x", "-5,5,15"}), PlumeView::kMap, {"M = 3", "N = 0.3", "DY = 0.5"}},
      {with(point, {"--x", "-5,5,15"}), PlumeView::kMap, {"M = 3", "AV = 0.1", "DZ = 0.1"}},
  };
  for (const auto& k : cases) {
    const Case c = case_of(k.args);
    SCOPED_TRACE(*c.plume.source == PlumeSource::kWell ? "well" : "point");
    // The map is returned by value, so it outlives the temporary figure.
    const plot::MapFigure map = PlumeFigure(c, k.view).map(false, {});
    // One coordinate on each axis marks a point; a line or patch source would give two.
    EXPECT_EQ(map.source_x, std::vector<double>{0});
    EXPECT_EQ(map.source_y, std::vector<double>{0});
    std::string caption;
    for (const std::string& line : map.caption) caption += line + "\n";
    for (const std::string& item : k.caption) EXPECT_NE(caption.find(item), std::string::npos);
    // These sources release a mass rate and have neither an inlet concentration nor a width, so
    // neither may be listed.
    EXPECT_EQ(caption.find("C0"), std::string::npos) << caption;
    EXPECT_EQ(caption.find("WIDTH"), std::string::npos) << caption;
    // Symmetric across the flow, largest downstream of the source and
    // upstream not nil (dispersion carries solute against the flow).
    const std::size_t nx = 3;
    for (std::size_t i = 0; i < nx; ++i) {
      // Rows 0 to 3 are y = -4, -1, 1 and 4, so this pairs the two outer rows.
      EXPECT_DOUBLE_EQ(map.values[i], map.values[3 * nx + i]);
      // Compares y = 1 with y = 4 on the same side of the flow.
      EXPECT_GT(map.values[2 * nx + i], map.values[3 * nx + i]);
    }
    // Row 1 is y = -1, where this compares x = 5 with x = -5.
    EXPECT_GT(map.values[nx + 1], map.values[nx + 0]);
    EXPECT_GT(map.values[nx + 0], 0.0);
  }
  try {
    // The new lists replace the well's and both hold 0, so the middle one of the nine grid points
    // is the well itself.
    const Case c = case_of(with(well, {"--x", "-5,0,5", "--y", "-1,0,1"}));
    PlumeFigure(c, PlumeView::kMap).map(false, {});
    ADD_FAILURE() << "a grid through the well";
  } catch (const Error& e) {
    EXPECT_EQ(e.status(), kUsageStatus);
    EXPECT_STREQ(e.what(), "at x=0, y=0: the well itself has no finite concentration; a map's "
                           "grid must miss the source (an --x list that skips 0, say)");
  }
}

// The lines' breakthrough panel at receptors: one on the line is the line's
// own curve there, one off it lower across the flow and deeper; the panel's
// texts name them; the vertical axis spans them.
TEST(PlumeFigure, TheBreakthroughCurvesAtReceptors) {
  // Three x values give three planned curves, the middle one at x = 500, where the receptors
  // stand.
  const Case c = case_of(with(kPublished, {"--x", "0,500,1000", "--t", "1,3,5"}));
  const PlumeFigure figure(c);
  plot::FigurePlan plan;
  std::string error;
  ASSERT_TRUE(plot::plan_figure(figure.data(), plan, error)) << error;
  // A copy, since the call below replaces the plan's curves and the old ones are needed for
  // comparison.
  const std::vector<plot::PlanCurve> along = plan.breakthrough.curves;
  ASSERT_EQ(along.size(), 3u);
  ASSERT_EQ(along[1].at, 500);
  // One receptor on the line, one 60 ft across the flow and beyond the source's edge, one 15 ft
  // deep and below its 10 ft.
  figure.receptor_breakthrough({{500, 0, 0, false}, {500, 60, 0, false}, {500, 0, 15, true}},
                               plan);
  const auto& curves = plan.breakthrough.curves;
  ASSERT_EQ(curves.size(), 3u);
  EXPECT_EQ(plan.breakthrough.title, "Breakthrough curves at 3 receptors");
  // The receptor was given without a z; the legend shows the line's depth that it took.
  EXPECT_EQ(curves[0].legend, "R1 (500, 0, 0)");
  EXPECT_EQ(curves[2].legend, "R3 (500, 0, 15)");
  EXPECT_EQ(curves[0].x, along[1].x);
  // Asks for equality without a tolerance. The line's curve is computed in pieces by several
  // workers and the receptor's in one call, so a value must not depend on how points are grouped.
  EXPECT_EQ(curves[0].y, along[1].y);
  // The curve has more times than the case; only the case's own three are marked.
  EXPECT_EQ(curves[0].marker_x, (std::vector<double>{1, 3, 5}));
  for (std::size_t i = 0; i < curves[0].x.size(); ++i) {
    // Skips the times when hardly any solute has arrived, where a strict order between values
    // close to 0 would mean little.
    if (curves[0].y[i] < 1e-6) continue;
    EXPECT_LT(curves[1].y[i], curves[0].y[i]) << "t = " << curves[0].x[i];
    EXPECT_LT(curves[2].y[i], curves[0].y[i]) << "t = " << curves[0].x[i];
  }
  // The padding below the smallest value keeps the axis from starting above 0.
  EXPECT_LE(plan.c_low, 0.0);
  EXPECT_GE(plan.c_high, 1.0);  // the profiles' value at the source
}

// Gives each test a scratch directory, with at() naming a file in it.
class PlumeFigureFile : public testing_support::ScratchDirTest {};

// The plot subcommand draws it: a whole PNG file, nothing else said.
TEST_F(PlumeFigureFile, PlotWritesTheFigure) {
  // Runs the built program as a child process, so option parsing, planning and writing are tested
  // together.
  const ChildResult r = testing_support::run_program(
      KIT_PROGRAM_PATH,
      with(with({"plot"}, kPublished), {"--x", "0:2500:11", "--t", "1,3,5", "-o",
                                        at("plume.png")}),
      "", "");
  // Asserted, so that a failed run stops here with its error text and no missing file is read.
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  const std::string png = testing_support::read_file(at("plume.png"));
  ASSERT_GT(png.size(), 1000u);
  // The fixed eight-byte signature that opens a PNG file.
  EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
}

// The map as a user draws it: an SVG whose texts are the map's.
TEST_F(PlumeFigureFile, PlotWritesTheMap) {
  // A grid of 26 by 21 points, with both receptors inside it, as a point outside would be refused.
  const ChildResult r = testing_support::run_program(
      KIT_PROGRAM_PATH,
      with(with({"plot"}, kPublished),
           {"--view", "map", "--log", "--x", "0:2500:26", "--y", "-200:200:21", "--t", "5",
            "--receptors", "500:0,1500:-40", "-o", at("map.svg")}),
      "", "");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  plot_testing::XmlElement root;
  std::string error;
  ASSERT_TRUE(plot_testing::parse_xml(testing_support::read_file(at("map.svg")), root, error))
      << error;
  std::vector<const plot_testing::XmlElement*> elements;
  plot_testing::collect(root, "text", elements);
  std::vector<std::string> texts;
  for (const auto* e : elements) texts.push_back(plot_testing::all_text(*e));
  for (const char* text : {"PATCH SOURCE AT THE WATER TABLE, PLAN AT T = 5 yr, Z = 0 ft",
                           "x-coordinate (ft)", "y-coordinate (ft)", "C (mg/L)", "R1", "R2",
                           "10", "0.0001"}) {
    // Counts elements whose whole text matches, so each must be drawn exactly once: a label
    // missing or repeated fails alike.
    EXPECT_EQ(std::count(texts.begin(), texts.end(), text), 1) << text;
  }
}

// The steady state's map (`--t inf`), titled so.
TEST_F(PlumeFigureFile, PlotDrawsTheSteadyStateMap) {
  // An infinite time goes the same way as a number, through the option, the evaluation and the
  // title.
  const ChildResult r = testing_support::run_program(
      KIT_PROGRAM_PATH,
      with(with({"plot"}, kPublished),
           {"--view", "map", "--x", "0:2500:26", "--y", "-200:200:21", "--t", "inf", "-o",
            at("steady.svg")}),
      "", "");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  plot_testing::XmlElement root;
  std::string error;
  ASSERT_TRUE(plot_testing::parse_xml(testing_support::read_file(at("steady.svg")), root, error))
      << error;
  std::vector<const plot_testing::XmlElement*> elements;
  plot_testing::collect(root, "text", elements);
  std::vector<std::string> texts;
  for (const auto* e : elements) texts.push_back(plot_testing::all_text(*e));
  EXPECT_EQ(std::count(texts.begin(), texts.end(),
                       "PATCH SOURCE AT THE WATER TABLE, PLAN AT T = inf yr, Z = 0 ft"),
            1);
}

// A case file's [plot] table gives the plot's view, log and receptors: the
// same figure as the options, the command line winning, the table ignored
// by the other subcommands; a key it does not know, or of the wrong type, is
// refused naming its line.
TEST_F(PlumeFigureFile, ThePlotTableOfACaseFile) {
  const std::string keys =
      "source = \"patch\"\nvelocity = 335.2\ndispersivity = 28.887\n"
      "dispersivity-transverse = 2.889\ndispersivity-vertical = 0.289\n"
      "retardation = 1.20672\nc0 = 9\nsource-width = 100\nsource-thickness = 10\n"
      "water-table = true\nlength-unit = \"ft\"\ntime-unit = \"yr\"\nconc-unit = \"mg/L\"\n"
      "x = \"0:2500:26\"\ny = \"-200:200:21\"\nt = [5]\n";
  testing_support::write_file(at("bare.toml"), keys);
  testing_support::write_file(at("plot.toml"), keys +
                                                   "[plot]\nview = \"map\"\nlog = true\n"
                                                   "receptors = \"500:0,1500:-40\"\n");
  const auto run = [&](const std::vector<std::string>& args) {
    return testing_support::run_program(KIT_PROGRAM_PATH, args, "", "");
  };
  // The reference figure: everything about the plot is given by options and the file holds the
  // case alone.
  const ChildResult options = run({"plot", at("bare.toml"), "--view", "map", "--log",
                                   "--receptors", "500:0,1500:-40", "-o", at("options.svg")});
  ASSERT_EQ(options.status, 0) << options.err;
  const ChildResult file = run({"plot", at("plot.toml"), "-o", at("file.svg")});
  ASSERT_EQ(file.status, 0) << file.err;
  const std::string from_options = testing_support::read_file(at("options.svg"));
  // The two files must agree byte for byte, so nothing in the figure may depend on the output's
  // name or the time of the run.
  EXPECT_EQ(testing_support::read_file(at("file.svg")), from_options);

  // The command line wins: receptors of its own, and without [plot] the
  // plain map differs from the log one.
  const ChildResult other = run({"plot", at("plot.toml"), "--receptors", "700:10", "-o",
                                 at("other.svg")});
  ASSERT_EQ(other.status, 0) << other.err;
  // Only a difference is asked for: if the file's receptors had won over the option, the two would
  // be equal.
  EXPECT_NE(testing_support::read_file(at("other.svg")), from_options);
  // Same receptors as the reference but no --log, so the levels are the only thing left to differ.
  const ChildResult plain = run({"plot", at("bare.toml"), "--view", "map", "--receptors",
                                 "500:0,1500:-40", "-o", at("plain.svg")});
  ASSERT_EQ(plain.status, 0) << plain.err;
  EXPECT_NE(testing_support::read_file(at("plain.svg")), from_options);

  const ChildResult table = run({"table", at("plot.toml")});
  const ChildResult bare_table = run({"table", at("bare.toml")});
  ASSERT_EQ(table.status, 0) << table.err;
  // The same case with and without the [plot] table must print the same table.
  EXPECT_EQ(table.out, bare_table.out);

  const struct {
    const char* plot_table;
    const char* message;
  } refused[] = {
      {"[plot]\nviews = \"map\"\n",
       ":18: [plot]: unknown key 'views' (the keys are view, log and receptors)"},
      {"[plot]\nlog = \"yes\"\n", ":18: [plot] log must be true or false"},
      {"[plot]\nview = 3\n", ":18: [plot] view must be a string"},
      {"[plot]\nview = \"plan\"\n", "--view: 'plan' is not lines, map or section"},
  };
  for (const auto& k : refused) {
    testing_support::write_file(at("refused.toml"), keys + k.plot_table);
    const ChildResult r = run({"plot", at("refused.toml"), "-o", at("refused.svg")});
    EXPECT_EQ(r.status, 2) << k.message;
    // A message that starts with a colon is about the file and follows its path, giving path, line
    // and text. A bad word for the view is reported like the option, without the path.
    const std::string prefix =
        k.message[0] == ':' ? "soltran-kit: error: " + at("refused.toml") : "soltran-kit: error: ";
    EXPECT_EQ(r.err, prefix + k.message + "\n");
  }
}

// The plot subcommand's own refusals: status 2, nothing written.
TEST_F(PlumeFigureFile, PlotRefusesAViewItCannotDraw) {
  // One time and two values on each axis, enough for a map, so a case built on it is refused for
  // its added options alone.
  const std::vector<std::string> map = {"--x", "0,100", "--y", "-10,10", "--t", "5"};
  const struct {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {with(with(kPublished, map), {"--view", "plan"}),
       "--view: 'plan' is not lines, map or section"},
      {{"--velocity", "1", "--dispersion", "1", "--x", "0,1", "--t", "1", "--view", "map"},
       "--view map: a map or section is drawn of a plume (give --source line or patch)"},
      {with(kPublished, {"--x", "0,100", "--t", "1", "--log"}),
       "--log: the levels of a map or section (--view map or section); the lines view's time "
       "axis takes --log-time"},
      {{"--boundary", "first", "--velocity", "1", "--dispersion", "1", "--x", "0,1", "--t", "1",
        "--receptors", "1:0"},
       "--receptors: receptors are a plume's (give --source)"},
      {with(kPublished, {"--x", "0,100", "--t", "1", "--receptors", "1:0", "--observations",
                         "obs.csv"}),
       "--receptors and --observations: the lines' breakthrough curves are drawn at the "
       "receptors or at the observations' x, not both"},
      {with(kPublished, {"--x", "0,100", "--t", "1", "--receptors",
                         "1:0,2:0,3:0,4:0,5:0,6:0,7:0,8:0,9:0"}),
       "--receptors: 9 receptors; the lines draw at most 8 breakthrough curves"},
      {with(kPublished, {"--x", "0,100", "--t", "1", "--receptors", "1:0,-5:0:2"}),
       "--receptors: R2 (x = -5, y = 0, z = 2 ft): x < 0 is behind the source plane of a line "
       "or patch source"},
      {with(with(kPublished, map), {"--view", "map", "--log-time"}),
       "--log-time: the lines view's time axis; a map's levels take --log"},
      {with(with(kPublished, map), {"--view", "map", "--receptors", "50:20"}),
       "--receptors: R1 (x = 50, y = 20) lies outside the map's x and y lists"},
  };
  for (const auto& k : cases) {
    const ChildResult r = testing_support::run_program(
        KIT_PROGRAM_PATH, with(with({"plot"}, k.args), {"-o", at("refused.svg")}), "", "");
    // Status 2 marks a usage error, as opposed to a value that failed to reach its tolerance.
    EXPECT_EQ(r.status, 2) << k.message;
    EXPECT_EQ(r.err, std::string("soltran-kit: error: ") + k.message + "\n");
    // An output path was given, so its absence shows that the refusal came before the file was
    // opened for writing.
    EXPECT_FALSE(std::filesystem::exists(at("refused.svg"))) << k.message;
  }
}

}  // namespace
}  // namespace kit
