// soltran-kit plot run as a user runs it: on the example decks, on edge
// decks and on cases given by options or a TOML file, its SVG read back as
// XML, its PNG and PDF by their signatures; its titles, captions, panels,
// axes, observations and log time axis; its refusals, the device check,
// write failures under a file-size limit and signals while the file is
// written.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "plot/figure.h"
#include "plot/figure_module.h"
#include "plot/style.h"
#include "plot/texts.h"
#include "plot/xml_test_support.h"
#include "testing/child.h"

namespace {

using testing_support::ChildResult;
using testing_support::directory_entries;
using testing_support::read_file;
using testing_support::write_file;

const std::string kKit = KIT_PROGRAM_PATH;
const std::string kSource = SOURCE_DIR;
const std::string kDriverDir = PLPLOT_DRIVER_DIR;

// A scratch directory, removed with everything in it at the end of its scope.
struct TempDir {
  TempDir() : path(testing_support::make_temp_dir()) {}
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string path;
};

ChildResult kit(const std::vector<std::string>& args, const std::string& cwd) {
  return testing_support::run_program(kKit, args, "", cwd);
}

// soltran-kit plot CASE -o OUTPUT, more options after them.
ChildResult plot_run(const std::string& case_file, const std::string& output,
                     const std::string& cwd, const std::vector<std::string>& more = {}) {
  std::vector<std::string> args = {"plot", case_file, "-o", output};
  args.insert(args.end(), more.begin(), more.end());
  return kit(args, cwd);
}

std::vector<std::string> split(const std::string& s, const std::string& sep) {
  std::vector<std::string> parts;
  size_t b = 0;
  for (;;) {
    const size_t e = s.find(sep, b);
    if (e == std::string::npos) {
      parts.push_back(s.substr(b));
      return parts;
    }
    parts.push_back(s.substr(b, e - b));
    b = e + sep.size();
  }
}

std::string hex(const plot::Rgb& c) {
  char s[8];
  std::snprintf(s, sizeof s, "#%02X%02X%02X", c.r, c.g, c.b);
  return s;
}

// An input deck in its fixed columns; values in F10 fields, eight a line.
std::string deck_text(const std::string& title, int IBC, int NX, int NT, const char* params,
                      const std::vector<double>& x, const std::vector<double>& t) {
  std::string d = title + "\n=\n";
  char line[96];
  std::snprintf(line, sizeof line, "%4d%4d%4d%4d\n", IBC, NX, NT, 0);
  d += line;
  d += "MG/L      M/DAY     M**2/DAY  1/DAY     M         DAYS      \n";
  d += std::string(params) + "\n";
  for (const std::vector<double>* list : {&x, &t}) {
    if (list->empty()) d += "\n";
    for (size_t k = 0; k < list->size(); ++k) {
      std::snprintf(line, sizeof line, "%10.3f", (*list)[k]);
      d += line;
      if (k % 8 == 7 || k + 1 == list->size()) d += "\n";
    }
  }
  return d;
}

std::vector<double> steps(int n, double first, double step) {
  std::vector<double> v;
  for (int k = 0; k < n; ++k) v.push_back(first + step * k);
  return v;
}

constexpr const char* kThirdDecay = "      45.0       0.3       1.2     0.001       1.0";

std::string full_capacity_deck() {
  return deck_text("FULL CAPACITY", 3, 100, 20, kThirdDecay, steps(100, 0, 3), steps(20, 20, 20));
}

// The texts of an SVG's text elements in document order, those with the
// given anchor only when one is given.
std::vector<std::string> svg_texts(const std::string& svg, const char* anchor = nullptr) {
  plot_testing::XmlElement root;
  std::string error;
  EXPECT_TRUE(plot_testing::parse_xml(svg, root, error)) << error;
  std::vector<const plot_testing::XmlElement*> elements;
  plot_testing::collect(root, "text", elements);
  std::vector<std::string> texts;
  for (const auto* e : elements) {
    const std::string* a = e->attribute("text-anchor");
    if (!anchor || (a && *a == anchor)) texts.push_back(plot_testing::all_text(*e));
  }
  return texts;
}

bool contains(const std::vector<std::string>& texts, const std::string& text) {
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

struct DeckCase {
  const char* name;
  std::string text;
  int profile_curves;       // curves drawn in the profile panel
  int breakthrough_curves;  // and in the breakthrough panel
  const char* boundary;     // the boundary line of the title
  // A panel whose axis would hold a single value is left out.
  bool profile_panel = true;
  bool breakthrough_panel = true;
};

std::vector<DeckCase> deck_cases() {
  return {
      {"first_type", read_file(kSource + "/examples/first_type.dat"), 12, 8,
       "FIRST-TYPE BOUNDARY CONDITION AT X = 0.0"},
      {"third_type", read_file(kSource + "/examples/third_type.dat"), 10, 8,
       "THIRD-TYPE BOUNDARY CONDITION AT X = 0.0"},
      {"one_time", deck_text("ONE TIME", 3, 12, 1, kThirdDecay, steps(12, 0, 5), {100}), 1, 0,
       "THIRD-TYPE BOUNDARY CONDITION AT X = 0.0", true, false},
      {"one_x", deck_text("ONE X", 1, 1, 5, kThirdDecay, {25}, steps(5, 10, 10)), 0, 1,
       "FIRST-TYPE BOUNDARY CONDITION AT X = 0.0", false, true},
      {"full_capacity", full_capacity_deck(), 20, 8, "THIRD-TYPE BOUNDARY CONDITION AT X = 0.0"},
      {"negative_velocity",
       deck_text("NEGATIVE VELOCITY", 3, 5, 2, "     100.0      -0.5       2.5       0.0       1.0",
                 steps(5, 0, 10), {10, 100}),
       2, 5, "THIRD-TYPE BOUNDARY CONDITION AT X = 0.0"},
      {"zero_boundary_concentration",
       deck_text("ZERO C0", 1, 4, 2, "       0.0       0.5       2.5       0.0       1.0",
                 steps(4, 0, 10), {10, 20}),
       2, 4, "FIRST-TYPE BOUNDARY CONDITION AT X = 0.0"},
  };
}

void PrintTo(const DeckCase& c, std::ostream* os) { *os << c.name; }

class PlotDeckTest : public ::testing::TestWithParam<DeckCase> {
 protected:
  void SetUp() override { write_file(scratch_.path + "/deck.dat", GetParam().text); }

  // Runs the plot for `output` and expects a clean success.
  std::string run_plot(const std::string& output) {
    const ChildResult r = plot_run("deck.dat", output, scratch_.path);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(directory_entries(scratch_.path), (std::vector<std::string>{"deck.dat", output}));
    return read_file(scratch_.path + "/" + output);
  }

  TempDir scratch_;
};

TEST_P(PlotDeckTest, SvgIsWellFormedWithItsCurvesLabelsTitleAndCaption) {
  const std::string svg = run_plot("figure.svg");
  plot_testing::XmlElement root;
  std::string error;
  ASSERT_TRUE(plot_testing::parse_xml(svg, root, error)) << error;
  EXPECT_EQ(root.name, "svg");

  const std::vector<std::string> texts = svg_texts(svg);
  auto count = [&](const std::string& text) {
    return std::count(texts.begin(), texts.end(), text);
  };
  auto count_prefix = [&](const std::string& prefix) {
    return std::count_if(texts.begin(), texts.end(),
                         [&](const std::string& t) { return t.rfind(prefix, 0) == 0; });
  };
  auto count_containing = [&](const std::string& part) {
    return std::count_if(texts.begin(), texts.end(),
                         [&](const std::string& t) { return t.find(part) != std::string::npos; });
  };
  const DeckCase& deck = GetParam();
  EXPECT_EQ(count_prefix("t = "), deck.profile_curves);
  EXPECT_EQ(count_prefix("x = "), deck.breakthrough_curves);
  EXPECT_EQ(count("x-coordinate (M)"), deck.profile_panel);
  EXPECT_EQ(count("Time (DAYS)"), deck.breakthrough_panel);
  EXPECT_EQ(count("Relative concentration C/C0"), deck.profile_panel + deck.breakthrough_panel);
  EXPECT_EQ(count(deck.boundary), 1);
  EXPECT_EQ(count_prefix("C0 = "), 1);
  EXPECT_EQ(count_containing("L = "), 1);

  // Every curve has a colour of its own: the strokes are the ink, the grid
  // and exactly the colours of the curves drawn.
  std::set<std::string> expected = {hex(plot::kInk), hex(plot::kGrid)};
  for (int k = 0; k < deck.profile_curves; ++k) {
    expected.insert(hex(plot::curve_colour(plot::Panel::kProfiles, k, deck.profile_curves)));
  }
  for (int k = 0; k < deck.breakthrough_curves; ++k) {
    expected.insert(
        hex(plot::curve_colour(plot::Panel::kBreakthrough, k, deck.breakthrough_curves)));
  }
  EXPECT_EQ(expected.size(), 2u + deck.profile_curves + deck.breakthrough_curves);
  std::vector<const plot_testing::XmlElement*> lines;
  plot_testing::collect(root, "polyline", lines);
  std::set<std::string> strokes;
  for (const auto* e : lines) {
    if (const std::string* s = e->attribute("stroke")) strokes.insert(*s);
  }
  EXPECT_EQ(strokes, expected);

  // Each panel's first curve (solid, so one polyline) is a dense curve,
  // not straight segments between the deck's own points.
  auto longest = [&](const plot::Rgb& colour) {
    size_t most = 0;
    for (const auto* e : lines) {
      const std::string* s = e->attribute("stroke");
      const std::string* points = e->attribute("points");
      if (s && points && *s == hex(colour)) {
        most = std::max(most, split(*points, " ").size());
      }
    }
    return most;
  };
  if (deck.profile_curves > 0) {
    EXPECT_GE(longest(plot::curve_colour(plot::Panel::kProfiles, 0, deck.profile_curves)), 200u);
  }
  if (deck.breakthrough_curves > 0) {
    EXPECT_GE(longest(plot::curve_colour(plot::Panel::kBreakthrough, 0, deck.breakthrough_curves)),
              200u);
  }
}

TEST_P(PlotDeckTest, PngAndPdfAreWholeFilesOfTheirType) {
  const std::string png = run_plot("figure.png");
  ASSERT_GT(png.size(), 1000u);
  EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  EXPECT_EQ(png.substr(12, 4), "IHDR");
  auto be32 = [&](size_t at) {
    return (static_cast<unsigned char>(png[at]) << 24) |
           (static_cast<unsigned char>(png[at + 1]) << 16) |
           (static_cast<unsigned char>(png[at + 2]) << 8) | static_cast<unsigned char>(png[at + 3]);
  };
  EXPECT_EQ(be32(16), plot::kPngWidth);
  EXPECT_EQ(be32(20), plot::kPngHeight);
  EXPECT_EQ(png.substr(png.size() - 8, 4), "IEND");

  std::remove((scratch_.path + "/figure.png").c_str());
  const std::string pdf = run_plot("figure.pdf");
  ASSERT_GT(pdf.size(), 1000u);
  EXPECT_EQ(pdf.substr(0, 5), "%PDF-");
  EXPECT_NE(pdf.find("%%EOF", pdf.size() - 8), std::string::npos);
  // One page: one page object besides the page tree.
  int pages = 0;
  for (size_t at = pdf.find("/Type /Page"); at != std::string::npos;
       at = pdf.find("/Type /Page", at + 1)) {
    pages += pdf.compare(at, 12, "/Type /Pages") != 0;
  }
  EXPECT_EQ(pages, 1);
}

INSTANTIATE_TEST_SUITE_P(PlotDecks, PlotDeckTest, ::testing::ValuesIn(deck_cases()),
                         [](const ::testing::TestParamInfo<DeckCase>& param_info) {
                           return std::string(param_info.param.name);
                         });

// The breakthrough curves of an example deck, chosen over the range; its
// title lines and a caption with the deck's own unit labels.
TEST(PlotFigureTexts, ExampleDeckLegendTitleAndCaption) {
  const TempDir scratch;
  const ChildResult r = plot_run(kSource + "/examples/third_type.dat", "f.svg", scratch.path);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> texts = svg_texts(read_file(scratch.path + "/f.svg"));
  std::vector<std::string> legend;
  for (const std::string& t : texts) {
    if (t.rfind("x = ", 0) == 0 || t.rfind("t = ", 0) == 0) legend.push_back(t);
  }
  EXPECT_EQ(legend, (std::vector<std::string>{
                        "t = 15 DAYS", "t = 30 DAYS", "t = 60 DAYS", "t = 90 DAYS", "t = 120 DAYS",
                        "t = 180 DAYS", "t = 270 DAYS", "t = 365 DAYS", "t = 540 DAYS",
                        "t = 730 DAYS", "x = 0 M", "x = 40 M", "x = 85 M", "x = 125 M", "x = 170 M",
                        "x = 210 M", "x = 255 M", "x = 295 M"}));
  for (const char* expected :
       {"NITRATE LEACHING BELOW A FIELD, SILT LOAM OVER SAND",
        "FLUX BOUNDARY AT X = 0, FIRST-ORDER DENITRIFICATION", "HALF-LIFE ABOUT 690 DAYS",
        "Concentration profiles", "Breakthrough curves at 8 of 60 x-coordinates",
        "C0 = 45 MG/L     V = 0.3 M/DAY     D = 1.2 M**2/DAY     L = 0.001 1/DAY"}) {
    EXPECT_TRUE(contains(texts, expected)) << expected;
  }
}

// A title's own '#', '<' and '&' reach the picture as they stand.
TEST(PlotFigureTexts, TitleTextIsShownAsWritten) {
  const TempDir scratch;
  write_file(scratch.path + "/deck.dat",
             deck_text("WELL #3 <ZERO> & 'CHECK'", 1, 2, 1,
                       "       1.0       0.5       2.5       0.0       1.0", {0, 10}, {10}));
  ASSERT_EQ(plot_run("deck.dat", "f.svg", scratch.path).status, 0);
  const std::vector<std::string> texts = svg_texts(read_file(scratch.path + "/f.svg"));
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "WELL #3 <ZERO> & 'CHECK'"), 1);
}

// The caption of a case given by options: every parameter in plain numbers
// with units composed from the labels, the dispersion worked out from the
// dispersivity and diffusion, R with what the routines get, the decaying
// phase and the pulse. A TOML case file draws the same figure.
TEST(PlotFigureTexts, CaptionOfACaseWithRetardationDecayAndAPulse) {
  const TempDir scratch;
  const std::vector<std::string> options = {
      "--boundary", "third", "--c0", "2", "--velocity", "0.5", "--dispersivity", "2.5",
      "--diffusion", "1e-05", "--retardation", "1.6", "--decay", "0.002", "--decay-phase",
      "both", "--pulse", "10", "--x", "0,25", "--t", "0:150:151", "--length-unit", "m",
      "--time-unit", "d", "--conc-unit", "mg/L"};
  std::vector<std::string> args = {"plot", "-o", "options.svg"};
  args.insert(args.end(), options.begin(), options.end());
  ChildResult r = kit(args, scratch.path);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> texts = svg_texts(read_file(scratch.path + "/options.svg"));
  const std::vector<std::string> caption(texts.end() - 5, texts.end());
  EXPECT_EQ(caption, (std::vector<std::string>{
                         "C0 = 2 mg/L     V = 0.5 m/d     A = 2.5 m     DM = 1e-05 m^2/d",
                         "D = A |V| + DM = 1.25001 m^2/d     L = 0.002 1/d (both phases decay)",
                         "R = 1.6     pulse T0 = 10 d",
                         "VX = V/R = 0.3125 m/d     DX = D/R = 0.781256 m^2/d",
                         "DK = mu/R = 0.002 1/d"}));
  EXPECT_TRUE(contains(texts, "THIRD-TYPE BOUNDARY CONDITION AT X = 0.0"));
  EXPECT_TRUE(contains(texts, "x = 25 m"));
  EXPECT_TRUE(contains(texts, "Time (d)"));

  write_file(scratch.path + "/case.toml",
             "boundary = \"third\"\nc0 = 2\nvelocity = 0.5\ndispersivity = 2.5\n"
             "diffusion = 1e-05\nretardation = 1.6\ndecay = 0.002\ndecay-phase = \"both\"\n"
             "pulse = 10\nx = [0, 25]\nt = \"0:150:151\"\nlength-unit = \"m\"\n"
             "time-unit = \"d\"\nconc-unit = \"mg/L\"\n");
  r = plot_run("case.toml", "toml.svg", scratch.path);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(svg_texts(read_file(scratch.path + "/toml.svg")), texts);
}

// Observations as open rings on the curve they belong to, with a legend
// entry; one on no curve counted in the caption. A logarithmic time axis
// in decades.
TEST(PlotObservations, AreDrawnOnTheirCurveAndALogAxisHasDecades) {
  const TempDir scratch;
  write_file(scratch.path + "/obs.csv", "x,t,c\n25,40,0.6\n25,60,1.2\n25,80,1.6\n99,50,1\n");
  const std::vector<std::string> tracer = {
      "plot", "--boundary", "first", "--c0", "2", "--velocity", "0.5", "--dispersivity", "2.5",
      "--x", "25", "--t", "1:1000:50log", "--length-unit", "m", "--time-unit", "d",
      "--observations", "obs.csv", "-o", "f.svg"};
  for (const bool log_time : {false, true}) {
    SCOPED_TRACE(log_time);
    std::vector<std::string> args = tracer;
    if (log_time) args.push_back("--log-time");
    const ChildResult r = kit(args, scratch.path);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> texts = svg_texts(read_file(scratch.path + "/f.svg"));
    // Three on the curve and one in the legend.
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "\u25CB"), 4);
    EXPECT_TRUE(contains(texts, "observed"));
    EXPECT_TRUE(contains(texts, "1 of 4 observations are at no plotted time or x-coordinate"));
    EXPECT_EQ(contains(texts, "103"), log_time);  // 10^3, its exponent raised
  }

  write_file(scratch.path + "/bad.csv", "x,t\n25,40\n");
  std::vector<std::string> args = tracer;
  args[args.size() - 3] = "bad.csv";
  args.back() = "g.svg";
  const ChildResult r = kit(args, scratch.path);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err.rfind("soltran-kit: error: bad.csv", 0), 0u) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1);
  EXPECT_FALSE(std::filesystem::exists(scratch.path + "/g.svg"));
}

// Both panels show relative concentrations: their vertical axes read 0 to 1
// however large or small C0 is.
TEST(PlotAxes, RelativeConcentrationAxesReadZeroToOneWhateverC0Is) {
  const std::vector<std::string> zero_to_one = {"0.0", "0.2", "0.4", "0.6", "0.8", "1.0"};
  std::vector<std::string> both_panels = zero_to_one;
  both_panels.insert(both_panels.end(), zero_to_one.begin(), zero_to_one.end());
  for (const char* params : {"     250.0       0.5       2.5       0.0       1.0",
                             "     0.004       0.5       2.5       0.0       1.0"}) {
    SCOPED_TRACE(params);
    const TempDir scratch;
    write_file(scratch.path + "/deck.dat",
               deck_text("C0 SCALE", 1, 6, 3, params, steps(6, 0, 10), {10, 50, 200}));
    ASSERT_EQ(plot_run("deck.dat", "f.svg", scratch.path).status, 0);
    EXPECT_EQ(svg_texts(read_file(scratch.path + "/f.svg"), "end"), both_panels);
  }
}

// The breakthrough panel names a selection only when there is one.
TEST(PlotAxes, BreakthroughTitleTellsWhenOnlySomeXAreDrawn) {
  struct Case {
    int nx;
    const char* title;
  };
  for (const Case& c : {Case{1, "Breakthrough curves"}, Case{5, "Breakthrough curves"},
                        Case{8, "Breakthrough curves"},
                        Case{9, "Breakthrough curves at 8 of 9 x-coordinates"}}) {
    SCOPED_TRACE(c.nx);
    const TempDir scratch;
    write_file(scratch.path + "/deck.dat",
               deck_text("TITLE", 3, c.nx, 2, kThirdDecay, steps(c.nx, 0, 10), {10, 50}));
    ASSERT_EQ(plot_run("deck.dat", "f.svg", scratch.path).status, 0);
    std::vector<std::string> titles;
    for (const std::string& t : svg_texts(read_file(scratch.path + "/f.svg"))) {
      if (t.rfind("Breakthrough", 0) == 0) titles.push_back(t);
    }
    EXPECT_EQ(titles, std::vector<std::string>{c.title});
  }
}

// Refusals: one line, status 2 for the command line, the files and the
// case (a deck the calculator cannot read included); never an output file,
// never a temporary one left behind, and an existing output stays as it was.
class PlotRefusalTest : public ::testing::Test {
 protected:
  TempDir scratch_;
  const std::string& dir_ = scratch_.path;
};

TEST_F(PlotRefusalTest, CommandLineFileAndCaseErrorsAreOneLineWithStatusTwo) {
  write_file(dir_ + "/deck.dat", read_file(kSource + "/examples/first_type.dat"));
  write_file(dir_ + "/out.svg", "earlier figure");
  mkdir((dir_ + "/sub").c_str(), 0755);
  const std::string e = "soltran-kit: error: ";
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const std::vector<Case> cases = {
      {{"plot", "missing.dat", "-o", "out.svg"},
       e + "cannot open case 'missing.dat': No such file or directory\n"},
      {{"plot", "deck.dat", "-o", "out.txt"},
       e + "unknown output format for 'out.txt' (the extension must be .svg, .png or .pdf; the "
           "values as CSV: table --wide)\n"},
      {{"plot", "deck.dat", "-o", "out.csv"},
       e + "unknown output format for 'out.csv' (the extension must be .svg, .png or .pdf; the "
           "values as CSV: table --wide)\n"},
      {{"plot", "deck.dat"}, e + "plot needs -o OUTPUT.svg, OUTPUT.png or OUTPUT.pdf\n"},
      {{"plot", "sub", "-o", "out.svg"}, e + "cannot open case 'sub': it is a directory\n"},
      {{"plot", "deck.dat", "-o", "nowhere/out.svg"},
       e + "cannot write 'nowhere/out.svg': No such file or directory\n"},
      {{"plot", "deck.dat", "-o", "sub"}, e + "unknown output format for 'sub' (the extension "
                                              "must be .svg, .png or .pdf; the values as CSV: "
                                              "table --wide)\n"},
      {{"plot", "deck.dat", "extra", "-o", "out.svg"},
       e + "The following argument was not expected: extra\n"},
      {{"plot", "deck.dat", "--colour", "-o", "out.svg"},
       e + "The following argument was not expected: --colour\n"},
      {{"plot", "--velocity", "1", "--dispersion", "1", "--x", "1", "--t", "1", "-o", "out.svg"},
       e + "--boundary is required (first or third)\n"},
      {{"plot", "deck.dat", "--dispersion", "0", "-o", "out.svg"},
       e + "--dispersion must be > 0, not 0\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.err);
    const ChildResult r = kit(c.args, dir_);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, "");
  }
  EXPECT_EQ(directory_entries(dir_), (std::vector<std::string>{"deck.dat", "out.svg", "sub"}));
  EXPECT_EQ(read_file(dir_ + "/out.svg"), "earlier figure");
}

TEST_F(PlotRefusalTest, OutputNamingTheCaseFileIsRefused) {
  write_file(dir_ + "/deck.svg", read_file(kSource + "/examples/first_type.dat"));
  const ChildResult r = plot_run("deck.svg", "./deck.svg", dir_);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "soltran-kit: error: output './deck.svg' is the case file itself\n");
  EXPECT_EQ(read_file(dir_ + "/deck.svg"), read_file(kSource + "/examples/first_type.dat"));
}

// What the calculator refuses, the kit cannot take either: a deck its reader
// stops on is named with the calculator's report on the line; a deck it
// would compute with a fault (DX = 0) or without a boundary solution (IBC
// 2), or without x or t, is an input error naming what is missing.
TEST_F(PlotRefusalTest, DecksTheCalculatorCannotRunAreInputErrors) {
  const std::string unreadable = "soltran-kit: error: the calculator cannot read deck 'deck.dat': ";
  struct Case {
    const char* what;
    std::string deck;
    std::string err;  // the whole line, or its beginning for a calculator's report
  };
  const std::vector<Case> cases = {
      {"NX beyond capacity",
       deck_text("TOO MANY", 3, 101, 1, kThirdDecay, steps(101, 0, 1), {10}), unreadable},
      {"NT beyond capacity", deck_text("TOO MANY", 3, 2, 21, kThirdDecay, {0, 1}, steps(21, 1, 1)),
       unreadable},
      {"letter in the control record", "T\n=\n   1  X5   1   0\n", unreadable},
      {"end inside the title block", "ONLY A TITLE\n", unreadable},
      {"end before the time records", "T\n=\n   1   2   2   0\nM\n       1.0\n       1.0\n",
       unreadable},
      {"zero dispersion",
       deck_text("DX = 0", 1, 2, 1, "     100.0       0.5       0.0       0.0       1.0", {0, 10},
                 {10}),
       "soltran-kit: error: --dispersion must be > 0, not 0\n"},
      {"no boundary solution",
       deck_text("IBC 2", 2, 2, 1, kThirdDecay, {0, 10}, {10}),
       "soltran-kit: error: deck 'deck.dat' has IBC = 2, which selects no boundary solution (the "
       "calculator would print zeros); give --boundary first or third\n"},
      {"no x-coordinates", deck_text("NO X", 1, 0, 3, kThirdDecay, {}, {10, 20, 30}),
       "soltran-kit: error: --x is required (a list, a:b:n or a:b:nlog)\n"},
      {"no times", deck_text("NO T", 3, 5, 0, kThirdDecay, steps(5, 0, 10), {}),
       "soltran-kit: error: --t is required (a list, a:b:n or a:b:nlog)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_file(dir_ + "/deck.dat", c.deck);
    write_file(dir_ + "/out.svg", "earlier figure");
    for (const char* output : {"out.svg", "out.png", "out.pdf"}) {
      const ChildResult r = plot_run("deck.dat", output, dir_);
      EXPECT_EQ(r.status, 2) << output;
      if (c.err == unreadable) {
        EXPECT_EQ(r.err.rfind(c.err, 0), 0u) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
      } else {
        EXPECT_EQ(r.err, c.err) << output;
      }
      EXPECT_EQ(r.out, "") << output;
    }
    EXPECT_EQ(read_file(dir_ + "/out.svg"), "earlier figure");
    EXPECT_EQ(directory_entries(dir_), (std::vector<std::string>{"deck.dat", "out.svg"}));
  }
}

// A point of a dense curve whose value is not representable (strong growth
// along the flow) is named on one line with status 1 before any file
// exists.
TEST_F(PlotRefusalTest, AValueThatIsNotRepresentableIsStatusOne) {
  const ChildResult r = kit({"plot", "--boundary", "first", "--velocity", "1", "--dispersion",
                             "0.001", "--decay", "-247.5", "--x", "0,5", "--t", "1,5", "-o",
                             "f.svg"},
                            dir_);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err.rfind("soltran-kit: error: the value at x = ", 0), 0u) << r.err;
  EXPECT_NE(r.err.find("is not representable as a double"), std::string::npos) << r.err;
  EXPECT_TRUE(directory_entries(dir_).empty());
}

TEST(PlotInterface, HelpNamesTheFormatsAndOptions) {
  const ChildResult help = kit({"plot", "--help"}, "");
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.err, "");
  EXPECT_EQ(help.out.find("Usage: soltran-kit plot [OPTIONS] [CASE]"), help.out.find("Usage:"));
  for (const char* mention : {".svg", ".png", ".pdf", "--observations", "--log-time", "-o"}) {
    EXPECT_NE(help.out.find(mention), std::string::npos) << mention;
  }
  const ChildResult all = kit({"--help"}, "");
  EXPECT_EQ(all.status, 0);
  EXPECT_NE(all.out.find("\n  plot "), std::string::npos) << all.out;
}

TEST(PlotInterface, ANameMayBeginWithADash) {
  const TempDir scratch;
  write_file(scratch.path + "/-deck.dat", read_file(kSource + "/examples/first_type.dat"));
  const ChildResult r = kit({"plot", "--output=-out.svg", "--", "-deck.dat"}, scratch.path);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(std::filesystem::exists(scratch.path + "/-out.svg"));
}

// The deck reader keeps 80 characters of a name; a longer path is read from
// its own directory, and a relative output name still means the caller's.
// Names at the limit are read as given.
TEST(PlotInterface, DeckPathsLongerThanTheReaderKeepsAreStillRead) {
  const TempDir scratch;
  const std::string& dir = scratch.path;
  std::string deep = dir;
  for (int k = 0; k < 4; ++k) {
    deep += "/" + std::string(20, static_cast<char>('a' + k));
    ASSERT_EQ(mkdir(deep.c_str(), 0755), 0);
  }
  const std::string deck = deep + "/deck.dat";
  ASSERT_GT(deck.size(), 80u);
  write_file(deck, read_file(kSource + "/examples/first_type.dat"));
  ChildResult r = plot_run(deck, "f.svg", dir);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_file(dir + "/f.svg").rfind("<?xml", 0), 0u);

  ASSERT_EQ(mkdir((dir + "/sub").c_str(), 0755), 0);
  for (const std::string& name :
       {std::string(80, 'd'), "sub/" + std::string(76, 'e'), "sub/" + std::string(77, 'e')}) {
    SCOPED_TRACE(name.size());
    write_file(dir + "/" + name, read_file(kSource + "/examples/first_type.dat"));
    r = plot_run(name, "g.svg", dir);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(read_file(dir + "/g.svg").rfind("<?xml", 0), 0u);
  }
}

TEST(PlotInterface, ReplacedOutputKeepsUsualPermissions) {
  const TempDir scratch;
  const std::string& dir = scratch.path;
  write_file(dir + "/deck.dat", read_file(kSource + "/examples/first_type.dat"));
  write_file(dir + "/f.svg", "earlier figure");
  ASSERT_EQ(plot_run("deck.dat", "f.svg", dir).status, 0);
  EXPECT_EQ(read_file(dir + "/f.svg").rfind("<?xml", 0), 0u);
  struct stat st;
  ASSERT_EQ(stat((dir + "/f.svg").c_str(), &st), 0);
  const mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
  EXPECT_EQ(directory_entries(dir), (std::vector<std::string>{"deck.dat", "f.svg"}));
}

// Runs the kit in `cwd` after `prepare` has run in its process (an
// environment variable, a resource limit, a signal disposition), with
// `input` as its standard input.
ChildResult run_kit_prepared(const std::function<void()>& prepare,
                             const std::vector<std::string>& args, const std::string& input,
                             const std::string& cwd) {
  return testing_support::run_in_child(
      [&] {
        prepare();
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(kKit.c_str()));
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(kKit.c_str(), argv.data());
        _exit(251);
      },
      input, cwd);
}

// A library without the device a figure needs (a drivers directory holding
// every driver but the cairo one, as with libplplot-dev alone, or none at
// all) refuses the figure before any file exists, in one line naming the
// package; it never asks on the terminal nor reads standard input, which
// here holds the answers a device prompt would take.
TEST_F(PlotRefusalTest, MissingPlottingDeviceIsNamedWithItsPackage) {
  ASSERT_FALSE(kDriverDir.empty());
  const std::string no_cairo = dir_ + "/drivers_without_cairo";
  const std::string none = dir_ + "/no_drivers";
  ASSERT_EQ(mkdir(no_cairo.c_str(), 0755), 0);
  ASSERT_EQ(mkdir(none.c_str(), 0755), 0);
  int linked = 0;
  for (const std::string& name : directory_entries(kDriverDir)) {
    if (name.rfind("cairo.", 0) == 0) continue;
    ASSERT_EQ(symlink((kDriverDir + "/" + name).c_str(), (no_cairo + "/" + name).c_str()), 0);
    ++linked;
  }
  ASSERT_GT(linked, 0);
  auto missing = [](const char* device, const char* extension, const char* package) {
    return std::string("soltran-kit: error: the plotting library has no ") + device +
           " device for " + extension + " output (install the Debian package " + package + ")\n";
  };
  struct Case {
    const std::string& drivers;
    const char* output;
    int status;
    std::string err;
  };
  const std::vector<Case> cases = {
      {no_cairo, "out.png", 3, missing("pngcairo", ".png", "plplot-driver-cairo")},
      {no_cairo, "out.pdf", 3, missing("pdfcairo", ".pdf", "plplot-driver-cairo")},
      {no_cairo, "out.svg", 0, ""},
      {none, "out.png", 3, missing("pngcairo", ".png", "plplot-driver-cairo")},
      {none, "out.svg", 3, missing("svg", ".svg", "libplplot17")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.drivers + " " + c.output);
    const TempDir work;
    write_file(work.path + "/deck.dat", read_file(kSource + "/examples/first_type.dat"));
    const ChildResult r = run_kit_prepared(
        [&] { setenv("PLPLOT_DRV_DIR", c.drivers.c_str(), 1); },
        {"plot", "deck.dat", "-o", c.output}, "\n\n\n\n\n\n", work.path);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, "");
    std::vector<std::string> expected = {"deck.dat"};
    if (c.status == 0) expected.push_back(c.output);
    EXPECT_EQ(directory_entries(work.path), expected);
    if (std::string(c.output) == "out.svg" && c.status == 0) {
      EXPECT_EQ(read_file(work.path + "/out.svg").rfind("<?xml", 0), 0u);
    }
  }
  // The other subcommands never touch the plotting library.
  const ChildResult table = run_kit_prepared(
      [&] { setenv("PLPLOT_DRV_DIR", none.c_str(), 1); },
      {"table", kSource + "/examples/first_type.dat", "--x", "10", "--t", "30"}, "", dir_);
  EXPECT_EQ(table.status, 0) << table.err;
}

// A file-size limit fails every write beyond it. Whether the limit's signal
// is ignored by the caller or not, the output is refused as not written
// (status 1, as for any output the kit cannot write), and neither it nor its
// temporary file is left; an earlier output stays.
TEST(PlotFileSizeLimit, OutputBeyondTheLimitIsRefusedAndLeavesNothing) {
  for (const std::string output : {"out.svg", "out.png", "out.pdf"}) {
    for (const bool ignored : {false, true}) {
      SCOPED_TRACE(output + (ignored ? ", SIGXFSZ ignored" : ", SIGXFSZ default"));
      const TempDir scratch;
      write_file(scratch.path + "/deck.dat", full_capacity_deck());
      write_file(scratch.path + "/" + output, "earlier");
      const ChildResult r = run_kit_prepared(
          [&] {
            std::signal(SIGXFSZ, ignored ? SIG_IGN : SIG_DFL);
            const rlimit limit = {4096, 4096};
            setrlimit(RLIMIT_FSIZE, &limit);
          },
          {"plot", "deck.dat", "-o", output}, "", scratch.path);
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.err, "soltran-kit: error: cannot write '" + output + "': File too large\n");
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(directory_entries(scratch.path), (std::vector<std::string>{"deck.dat", output}));
      // (At most the first bytes: a complete figure would flood the log.)
      EXPECT_EQ(read_file(scratch.path + "/" + output).substr(0, 32), "earlier");
    }
  }
}

bool temporary_present(const std::string& dir, const std::string& output) {
  for (const std::string& name : directory_entries(dir)) {
    if (name.rfind("." + output + ".", 0) == 0) return true;
  }
  return false;
}

// Starts the plot of `output` in `dir`, waits until its temporary file
// exists, stops it there and, with the file still present, sends
// `signal_number`. False when the run ended before it could be caught.
bool interrupt_while_writing(const std::string& dir, const std::string& output, int signal_number,
                             int& wstatus) {
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    if (chdir(dir.c_str()) != 0) _exit(250);
    const rlimit no_core = {0, 0};  // a fault's core would land beside the figure
    setrlimit(RLIMIT_CORE, &no_core);
    execl(kKit.c_str(), kKit.c_str(), "plot", "deck.dat", "-o", output.c_str(),
          static_cast<char*>(nullptr));
    _exit(251);
  }
  const timespec pause = {0, 200000};
  for (;;) {
    if (temporary_present(dir, output)) {
      kill(pid, SIGSTOP);
      waitpid(pid, &wstatus, WUNTRACED);
      if (!WIFSTOPPED(wstatus)) return false;
      if (!temporary_present(dir, output)) {
        kill(pid, SIGCONT);
        waitpid(pid, &wstatus, 0);
        return false;
      }
      kill(pid, signal_number);
      kill(pid, SIGCONT);
      waitpid(pid, &wstatus, 0);
      return true;
    }
    if (waitpid(pid, &wstatus, WNOHANG) == pid) return false;
    nanosleep(&pause, nullptr);
  }
}

// An interrupt or a termination while the figure is written (a PNG of a
// full deck takes a good part of a second) removes the temporary file, and
// the process still dies of that signal, as a shell expects (130, 143); so
// does a crash inside the plotting library (a fault, an abort).
TEST(PlotInterrupt, SignalWhileWritingLeavesNothingBehind) {
  for (const int signal_number : {SIGINT, SIGTERM, SIGSEGV, SIGABRT}) {
    SCOPED_TRACE(strsignal(signal_number));
    if (testing_support::sanitizer_takes(signal_number)) continue;
    const TempDir scratch;
    write_file(scratch.path + "/deck.dat", full_capacity_deck());
    bool caught = false;
    int wstatus = 0;
    for (int attempt = 0; attempt < 10 && !caught; ++attempt) {
      write_file(scratch.path + "/out.png", "earlier figure");
      caught = interrupt_while_writing(scratch.path, "out.png", signal_number, wstatus);
    }
    ASSERT_TRUE(caught) << "every run ended before its temporary file could be seen";
    EXPECT_TRUE(WIFSIGNALED(wstatus) && WTERMSIG(wstatus) == signal_number)
        << "wait status " << wstatus;
    EXPECT_EQ(directory_entries(scratch.path), (std::vector<std::string>{"deck.dat", "out.png"}));
    EXPECT_EQ(read_file(scratch.path + "/out.png"), "earlier figure");
  }
}

}  // namespace

namespace {

// The kit with an alarm set: a figure whose drawing never ends is killed
// (status 1000 + SIGALRM) instead of holding up the suite.
ChildResult kit_with_deadline(const std::vector<std::string>& args, const std::string& cwd) {
  return testing_support::run_program(kKit, args, "", cwd, [] { alarm(60); });
}

std::vector<std::string> case_args(const std::string& x, const std::string& t,
                                   const std::string& output) {
  return {"plot", "--boundary", "first", "--velocity", "1", "--dispersion", "1",
          "--x",  x,  "--t", t, "-o", output};
}

}  // namespace

// Ranges the library's axis routine cannot divide (two adjacent doubles, a
// single tiny value) are widened; huge and tiny values, whose legends have
// exponents of three digits, are drawn; a logarithmic axis over no time
// above 0 is refused. None of them hangs or crashes.
TEST(PlotRanges, DegenerateHugeAndTinyRangesAreDrawnAndEmptyLogAxesRefused) {
  struct Case {
    std::string x, t;
    bool log_time;
    int status;
  };
  const std::vector<Case> cases = {
      {"1,1.0000000000000002", "1,2", false, 0},
      {"0,1", "1,1.0000000000000002", false, 0},
      {"0,1", "1,1.0000000000000002", true, 0},
      {"0,1e100", "1,2", false, 0},
      {"0,1", "1e-300,1", true, 0},
      {"5e-324,1e-323", "1e300,1e301", false, 0},
      {"1e300", "1", false, 0},
      {"0,1", "0", true, 2},
      {"0,1", "0,-1", true, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("--x " + c.x + " --t " + c.t + (c.log_time ? " --log-time" : ""));
    const TempDir work;
    std::vector<std::string> args = case_args(c.x, c.t, "f.svg");
    if (c.log_time) args.push_back("--log-time");
    const ChildResult r = kit_with_deadline(args, work.path);
    ASSERT_EQ(r.status, c.status) << r.err;
    if (c.status == 2) {
      EXPECT_EQ(r.err,
                "soltran-kit: error: --log-time needs a time above 0 (a logarithmic axis shows "
                "no time at or below 0)\n");
      EXPECT_TRUE(directory_entries(work.path).empty());
      continue;
    }
    const std::string svg = read_file(work.path + "/f.svg");
    EXPECT_EQ(svg.rfind("<?xml", 0), 0u);
    if (c.x == "0,1e100") {
      const std::vector<std::string> texts = svg_texts(svg);
      EXPECT_NE(std::find(texts.begin(), texts.end(), "x = 1E+100"), texts.end());
    }
  }
}

// A label is bounded before the library sees it: one too long for a figure
// is refused by its option with status 2 and no file, temporary or not; the
// longest allowed, even of escape characters that double and combined into
// the caption's units, is drawn in every format.
TEST(PlotLabels, LabelsBeyondTheBoundAreRefusedAndTheLongestAreDrawn) {
  const TempDir work;
  const std::string too_long(plot::kMaxLabelLength + 1, 'm');
  for (const char* option : {"--length-unit", "--time-unit", "--conc-unit"}) {
    for (const std::size_t length : {plot::kMaxLabelLength + 1, std::size_t{1018}}) {
      SCOPED_TRACE(std::string(option) + " of " + std::to_string(length));
      std::vector<std::string> args = case_args("0,1,2", "1,2", "f.svg");
      args.insert(args.end(), {option, std::string(length, 'm')});
      const ChildResult r = kit_with_deadline(args, work.path);
      EXPECT_EQ(r.status, 2);
      EXPECT_EQ(r.err, "soltran-kit: error: " + std::string(option) + " is " +
                           std::to_string(length) +
                           " characters long: a figure draws unit labels of at most " +
                           std::to_string(plot::kMaxLabelLength) + "\n");
      EXPECT_TRUE(directory_entries(work.path).empty());
    }
  }
  write_file(work.path + "/case.toml", "boundary = \"first\"\nvelocity = 1\ndispersion = 1\n"
                                       "x = [0, 1]\nt = [1]\nlength-unit = \"" +
                                           too_long + "\"\n");
  const ChildResult from_toml = kit_with_deadline({"plot", "case.toml", "-o", "f.png"}, work.path);
  EXPECT_EQ(from_toml.status, 2);
  EXPECT_NE(from_toml.err.find("--length-unit is 201 characters long"), std::string::npos)
      << from_toml.err;
  std::remove((work.path + "/case.toml").c_str());

  const std::string hashes(plot::kMaxLabelLength, '#');
  for (const char* output : {"f.svg", "f.png", "f.pdf"}) {
    SCOPED_TRACE(output);
    const ChildResult r = kit_with_deadline(
        {"plot", "--boundary", "first", "--velocity", "1", "--dispersivity", "1", "--diffusion",
         "1", "--x", "0,1,2", "--t", "1,2", "--length-unit", hashes, "--time-unit", hashes,
         "--conc-unit", hashes, "-o", output},
        work.path);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(directory_entries(work.path), std::vector<std::string>{output});
    std::remove((work.path + "/" + output).c_str());
  }
}

namespace {

// The libraries the dynamic loader maps for a run of the kit, as it tells
// them on standard error under LD_DEBUG=files (the run's own error line
// follows them there).
ChildResult kit_telling_loads(const std::string& program, const std::vector<std::string>& args,
                              const std::string& cwd) {
  return testing_support::run_program(program, args, "", cwd,
                                      [] { setenv("LD_DEBUG", "files", 1); });
}

bool loaded(const ChildResult& r, const std::string& file) {
  return r.err.find("file=" + file) != std::string::npos ||
         r.err.find("/" + file + " [") != std::string::npos;
}

const std::vector<std::string> kFitArgs = {
    "fit", kSource + "/examples/column.csv", "--boundary", "third", "--c0", "50", "--velocity",
    "1.2", "--dispersion", "1", "--retardation", "1.6", "--decay", "0.01", "--pulse", "10",
    "--fit", "dispersion"};

}  // namespace

// The plotting library comes in with the figure module, which only the
// subcommands that draw open: plot, and fit with --plot.
TEST(PlotModule, OnlyTheSubcommandsThatDrawLoadThePlottingLibrary) {
  const TempDir work;
  struct Case {
    std::vector<std::string> args;
    bool draws;
  };
  std::vector<std::string> fit_plot = kFitArgs;
  fit_plot.insert(fit_plot.end(), {"--plot", "fit.svg"});
  const std::vector<Case> cases = {
      {{"table", "--boundary", "first", "--velocity", "1", "--dispersion", "1", "--x", "1",
        "--t", "1"},
       false},
      {{"times", "--boundary", "first", "--velocity", "1", "--dispersion", "1", "--x", "1",
        "--levels", "0.5"},
       false},
      {{"check", kSource + "/examples/first_type.dat"}, false},
      {kFitArgs, false},
      {fit_plot, true},
      {case_args("0,1", "1,2", "f.svg"), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + (c.draws ? ", drawing" : ""));
    const ChildResult r = kit_telling_loads(kKit, c.args, work.path);
    EXPECT_EQ(r.status, 0) << r.err.substr(r.err.size() > 400 ? r.err.size() - 400 : 0);
    EXPECT_EQ(loaded(r, plot::kFigureModuleFile), c.draws);
    EXPECT_EQ(r.err.find("libplplot") != std::string::npos, c.draws);
  }
}

// A kit whose figure module is missing still does everything but draw; the
// drawing subcommands fail on one line naming the module, with status 3
// (as for a device the plotting library lacks), and leave no file.
TEST(PlotModule, AMissingModuleIsStatusThreeForTheDrawingSubcommandsAlone) {
  const TempDir bin;
  const TempDir work;
  const std::string program = bin.path + "/soltran-kit";
  std::filesystem::copy_file(kKit, program);
  const std::string missing = "the figure module soltran-kit-figures.so is not installed "
                              "(looked for ";
  const std::string beside = ", " + bin.path + "/soltran-kit-figures.so)\n";
  const auto ends_with = [](const std::string& s, const std::string& end) {
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
  };
  const ChildResult plot_run = testing_support::run_program(
      program, case_args("0,1", "1,2", "f.svg"), "", work.path);
  EXPECT_EQ(plot_run.status, 3);
  EXPECT_EQ(plot_run.err.rfind("soltran-kit: error: " + missing, 0), 0u) << plot_run.err;
  EXPECT_EQ(std::count(plot_run.err.begin(), plot_run.err.end(), '\n'), 1);
  EXPECT_TRUE(ends_with(plot_run.err, beside)) << plot_run.err;

  std::vector<std::string> fit_plot = kFitArgs;
  fit_plot.insert(fit_plot.end(), {"--plot", "fit.png"});
  const ChildResult fit_run = testing_support::run_program(program, fit_plot, "", work.path);
  EXPECT_EQ(fit_run.status, 3);
  EXPECT_EQ(fit_run.err.rfind("soltran-kit: error: --plot fit.png: " + missing, 0), 0u)
      << fit_run.err;
  EXPECT_TRUE(ends_with(fit_run.err, beside)) << fit_run.err;
  EXPECT_EQ(fit_run.out, "");
  EXPECT_TRUE(directory_entries(work.path).empty());

  const ChildResult fit_alone = testing_support::run_program(program, kFitArgs, "", work.path);
  EXPECT_EQ(fit_alone.status, 0) << fit_alone.err;
  EXPECT_NE(fit_alone.out, "");
  const ChildResult table = testing_support::run_program(
      program, {"table", "--boundary", "first", "--velocity", "1", "--dispersion", "1", "--x",
                "1", "--t", "1"},
      "", work.path);
  EXPECT_EQ(table.status, 0) << table.err;
}

// The fit's figure bounds its labels as plot does, before the report or
// the figure is written.
TEST(PlotLabels, TheFitsFigureRefusesALabelBeyondTheBound) {
  const TempDir work;
  std::vector<std::string> args = kFitArgs;
  args.insert(args.end(), {"--time-unit", std::string(plot::kMaxLabelLength + 1, 'h'), "--plot",
                           "fit.svg"});
  const ChildResult r = kit_with_deadline(args, work.path);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "soltran-kit: error: --time-unit is 201 characters long: a figure draws unit "
                   "labels of at most 200\n");
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(directory_entries(work.path).empty());
}
