// The fit subcommand as a user runs it: files, options, output bytes, the
// warnings on standard error and the exit statuses.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "kit/arithmetic_test_support.h"
#include "plot/xml_test_support.h"
#include "testing/child.h"
#include "testing/scratch_dir.h"

namespace {

using testing_support::ChildResult;
using testing_support::directory_entries;
using testing_support::read_file;
using testing_support::write_file;

// Runs the built program in a child process, so the parsing, the exit status and both streams are
// tested together, and runs share nothing but the files in the scratch directory.
ChildResult kit(const std::vector<std::string>& args) {
  return testing_support::run_program(KIT_PROGRAM_PATH, args, "", "");
}

// The line of `text` that starts with `prefix`, or "".
std::string line_of(const std::string& text, const std::string& prefix) {
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    // rfind from position 0 can match at the start alone, which makes it a test for a prefix.
    // Callers end the label with a blank so that a longer label with the same beginning does not
    // match.
    if (line.rfind(prefix, 0) == 0) return line;
  }
  return "";
}

// The texts of an SVG page, each joined.
std::string svg_texts(const std::string& svg) {
  // Each text is followed by a newline, so a caller can look for "Time (d)\n" and know that the
  // text ends there.
  plot_testing::XmlElement root;
  std::string error;
  EXPECT_TRUE(plot_testing::parse_xml(svg, root, error)) << error;
  std::vector<const plot_testing::XmlElement*> elements;
  plot_testing::collect(root, "text", elements);
  std::string texts;
  for (const auto* e : elements) texts += plot_testing::all_text(*e) + "\n";
  return texts;
}

// A pulse breakthrough curve at x = 25 (V = 0.5, D = 1.25, T0 = 20),
// C/C0 to six digits: close to the model, not on it.
std::string pulse_csv(const std::string& extra_header = "", const std::string& extra = "") {
  const double t[] = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 120, 150};
  const double c[] = {5.34e-05, 0.0251, 0.1663, 0.3585, 0.4191, 0.3532,
                      0.2534, 0.1674, 0.1056, 0.0643, 0.0226, 0.0041};
  // The columns are out of the usual order and begin with one the fit does not know, so the reader
  // has to find x, t and c by the header. The extra pieces are appended as they stand and must
  // bring their own comma, as in ",weight" and ",2".
  std::string out = "well,t,c,x" + extra_header + "\n";
  for (int k = 0; k < 12; ++k) {
    std::ostringstream row;
    // The stream's default format writes the first concentration as 5.34e-05, so the reader meets
    // exponent notation as well.
    row << "MW1," << t[k] << "," << c[k] << ",25" << extra << "\n";
    out += row.str();
  }
  return out;
}

class KitFit : public testing_support::ScratchDirTest {
 protected:
  // The common command line, with a start away from the values behind the curve (0.4 for 0.5, 1
  // for 1.25, 15 for 20) so that the solver has to move. The test must write obs.csv itself before
  // running it.
  std::vector<std::string> args(std::vector<std::string> extra) const {
    std::vector<std::string> a = {"fit",        at("obs.csv"), "--boundary", "first",
                                  "--velocity", "0.4",         "--dispersion", "1",
                                  "--pulse",    "15"};
    a.insert(a.end(), extra.begin(), extra.end());
    return a;
  }
};

TEST_F(KitFit, Help) {
  const ChildResult r = kit({"fit", "--help"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("Usage: soltran-kit fit [OPTIONS] OBSERVATIONS [CASE]"), std::string::npos);
  for (const char* option : {"--fit", "--weights", "--bound", "--format", "--plot", "--output",
                             "--velocity", "--pulse"}) {
    EXPECT_NE(r.out.find(option), std::string::npos) << option;
  }
  EXPECT_NE(kit({"--help"}).out.find("fit"), std::string::npos);
  // The case's x and t lists play no part in a fit, so they are not offered.
  EXPECT_EQ(r.out.find("--x"), std::string::npos);
  // The blank after the name is needed: "--t" alone would also be found in --time-unit, which the
  // command does offer.
  EXPECT_EQ(r.out.find("--t "), std::string::npos);
  EXPECT_NE(r.out.find("--boundary first gives the flux-averaged concentration, the one an "
                       "effluent record measures, and --boundary third the resident one"),
            std::string::npos);
}

// Noise-free C of a step input from `soltran-kit table`, as x,t,c.
std::string table_csv(const std::vector<std::string>& case_args) {
  // Takes c out of the table by dropping its third column. In "25,5,0.1,0.2" the second comma is
  // at 4 and the third at 8, so "25,5" and ",0.2" are joined to "25,5,0.2"; the third comma is
  // kept as the separator.
  std::vector<std::string> a = {"table"};
  a.insert(a.end(), case_args.begin(), case_args.end());
  const ChildResult table = kit(a);
  // An EXPECT, because gtest's ASSERT macros return without a value and cannot stand in a function
  // that returns a string.
  EXPECT_EQ(table.status, 0) << table.err;
  std::istringstream lines(table.out);
  std::string out = "x,t,c\n", line;
  std::getline(lines, line);  // x,t,c_rel,c
  while (std::getline(lines, line)) {
    const std::size_t first = line.find(',');
    const std::size_t second = line.find(',', first + 1);
    const std::size_t third = line.find(',', second + 1);
    out += line.substr(0, second) + line.substr(third) + "\n";
  }
  return out;
}

// At the starting velocity of 0.3 the front has moved 3.6 by t = 12, well short of the nearest x
// of 11, while at the true 2.5 it has moved 30 and passed x = 23. The starting curves are almost
// zero at the observations, so small changes of the parameters tell the solver next to nothing.
TEST_F(KitFit, StartTooFarFromTheDataIsStatus1WithASuggestedStart) {
  write_file(at("step.csv"), table_csv({"--boundary", "first", "--velocity", "2.5",
                                        "--dispersion", "0.13", "--x", "11,17,23", "--t",
                                        "2:12:21"}));
  // The blank after the comma is deliberate: it takes the names through the trimming in
  // parameter_named.
  const std::vector<std::string> far = {"fit",         at("step.csv"),  "--boundary", "first",
                                        "--velocity",  "0.3",           "--dispersion", "0.01",
                                        "--fit",       "velocity, dispersion"};
  const ChildResult r = kit(far);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(line_of(r.out, "converged "),
            "converged               no (the start is too far from the data)");
  EXPECT_EQ(line_of(r.out, "iterations "), "iterations              1");
  EXPECT_EQ(r.err.rfind("warning: the start is too far from the data: ", 0), 0u) << r.err;
  EXPECT_NE(r.err.find("start nearer, e.g. --velocity 2.5 --dispersion "), std::string::npos)
      << r.err;
  // One newline means one warning. The next check makes sure that the warning about parameters
  // that cannot be told apart from "these data" is not added, since here the start is to blame and
  // not the data.
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  EXPECT_EQ(r.err.find("these data"), std::string::npos) << r.err;
  // The status is 1 without an error line: the run did its work and wrote its report, and the
  // warning gives the reason.
  EXPECT_EQ(r.err.find("error"), std::string::npos) << r.err;

  // The same run as JSON: stop is a fixed word for programs, and reason is the wording that the
  // text report puts in brackets.
  std::vector<std::string> json = far;
  json.insert(json.end(), {"--format", "json"});
  const ChildResult j = kit(json);
  EXPECT_EQ(j.status, 1);
  const nlohmann::json report = nlohmann::json::parse(j.out);
  EXPECT_FALSE(report["converged"].get<bool>());
  EXPECT_EQ(report["stop"], "start_too_far");
  EXPECT_EQ(report["reason"], "the start is too far from the data");
}

// The same arguments make the table and start the fit, so the residuals are rounding alone and no
// step can lower them. The solver must call that converged, with nothing on standard error,
// instead of reporting that it failed to improve.
TEST_F(KitFit, ExactFitFromTheTrueStartConverges) {
  const std::vector<std::string> truth = {"--boundary", "third", "--velocity", "0.5",
                                          "--dispersion", "1.25", "--pulse", "20"};
  std::vector<std::string> table = truth;
  table.insert(table.end(), {"--x", "25", "--t", "5:150:30"});
  write_file(at("exact.csv"), table_csv(table));
  std::vector<std::string> a = {"fit", at("exact.csv"), "--fit", "velocity,dispersion,pulse"};
  a.insert(a.end(), truth.begin(), truth.end());
  const ChildResult r = kit(a);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(line_of(r.out, "converged "),
            "converged               yes (the start is the optimum: no step reduces its "
            "residuals)");
  // Residuals near 1e-16 over 30 rows would sum to about 3e-31, so the limit leaves ample room and
  // still shows that the table's numbers were read back in full. If the line were missing, substr
  // would throw and the test would fail.
  EXPECT_LT(std::stod(line_of(r.out, "RSS ").substr(4)), 1e-25);
}

TEST_F(KitFit, JsonReport) {
  write_file(at("obs.csv"), pulse_csv());
  const ChildResult r =
      kit(args({"--fit", "velocity,dispersion,pulse", "--format", "json", "--length-unit", "m"}));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // ordered_json keeps the keys in the order of the file. Plain json sorts them, and the
  // comparisons of order below would then say nothing about the report.
  const nlohmann::ordered_json j = nlohmann::ordered_json::parse(r.out);
  std::vector<std::string> keys;
  for (const auto& [key, value] : j.items()) keys.push_back(key);
  // The list is complete and in order, so a key added to the report has to be added here. No bands
  // appear, since --bands was not given.
  EXPECT_EQ(keys, (std::vector<std::string>{"concentration", "parameters", "correlation", "r2", "r2_correlation",
                                            "rss", "rmse", "rmse_dof", "n", "p", "iterations",
                                            "converged", "stop", "reason", "warnings",
                                            "observations"}));
  std::vector<std::string> names;
  for (const auto& [key, value] : j["parameters"].items()) names.push_back(key);
  // Fitted and fixed parameters are all listed, in the model's order and not in that of --fit.
  EXPECT_EQ(names, (std::vector<std::string>{"velocity", "dispersion", "retardation", "decay",
                                             "c0", "pulse"}));
  const auto& V = j["parameters"]["velocity"];
  EXPECT_FALSE(V["fixed"].get<bool>());
  EXPECT_NEAR(V["estimate"].get<double>(), 0.5, 0.01);
  EXPECT_LT(V["ci95"][0].get<double>(), V["estimate"].get<double>());
  EXPECT_GT(V["ci95"][1].get<double>(), V["estimate"].get<double>());
  EXPECT_NEAR(V["t_value"].get<double>(),
              V["estimate"].get<double>() / V["stderr"].get<double>(), 1e-9);
  // A fixed parameter keeps its value from the case and has null for the statistics; a 0 would
  // read as a perfectly known estimate.
  const auto& R = j["parameters"]["retardation"];
  EXPECT_TRUE(R["fixed"].get<bool>());
  EXPECT_EQ(R["estimate"], 1);
  EXPECT_TRUE(R["stderr"].is_null());
  EXPECT_TRUE(R["t_value"].is_null());
  EXPECT_TRUE(R["ci95"].is_null());
  EXPECT_EQ(j["correlation"]["velocity"]["velocity"], 1);
  EXPECT_EQ(j["correlation"]["pulse"]["dispersion"], j["correlation"]["dispersion"]["pulse"]);
  EXPECT_EQ(j["n"], 12);
  EXPECT_EQ(j["p"], 3);
  EXPECT_TRUE(j["converged"].get<bool>());
  EXPECT_EQ(j["stop"], "small_gradient");
  EXPECT_EQ(j["warnings"], nlohmann::json::array());
  ASSERT_EQ(j["observations"].size(), 12u);
  // The observations keep the order of the file, so index 4 is the fifth row, t = 50.
  const auto& o = j["observations"][4];
  EXPECT_EQ(o["x"], 25);
  EXPECT_EQ(o["t"], 50);
  EXPECT_EQ(o["observed"], 0.4191);
  // Exact equality fixes the sign, observed minus fitted, and holds only if the numbers in the
  // report read back to the same doubles.
  EXPECT_EQ(o["residual"].get<double>(), 0.4191 - o["fitted"].get<double>());
  // Numbers as the kit writes them everywhere: shortest form, no ".0".
  EXPECT_NE(r.out.find("\"x\":25,\"t\":50,"), std::string::npos);
}

// Multiplying V, D and R by the same factor leaves the curve unchanged when there is no decay,
// since it depends on V/R and D/R. The three cannot be separated by this record, which makes the
// fit converge and still lack standard errors.
TEST_F(KitFit, TextReportAndWarningsOnStandardError) {
  KIT_SKIP_WITHOUT_CALCULATOR_ARITHMETIC();
  write_file(at("obs.csv"), pulse_csv());
  // The report's every line, the solver's stop among them: in the
  // calculator's arithmetic, whose steps it was written for.
  const ChildResult r = kit(args({"--fit", "velocity,dispersion,retardation", "--time-unit",
                                  "d", "--length-unit", "m", "--arithmetic", "calculator"}));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.rfind("fit of 12 observations, 3 parameters (first-type boundary, pulse)\n", 0),
            0u);
  // The singular case: estimates without standard errors or intervals.
  const std::string velocity = line_of(r.out, "velocity ");
  // The lone dash stands where a standard error would be printed.
  EXPECT_NE(velocity.find(" -  "), std::string::npos) << velocity;
  EXPECT_EQ(velocity.substr(velocity.size() - 4), " m/d");
  const std::string decay = line_of(r.out, "decay ");
  EXPECT_NE(decay.find(" 0  "), std::string::npos) << decay;
  EXPECT_NE(decay.find(" fixed "), std::string::npos) << decay;
  EXPECT_EQ(decay.substr(decay.size() - 4), " 1/d");
  // Convergence is judged by the gradient, so the singular matrix costs the standard errors but
  // not the "yes".
  EXPECT_EQ(line_of(r.out, "converged "), "converged               yes (small gradient)");
  // The warnings of the report, line for line, and nothing else.
  std::string warnings;
  std::istringstream lines(r.out);
  // Collects the report's own warning lines in order, so that the comparison covers their text,
  // their order and the absence of anything else on standard error.
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("warning: ", 0) == 0) warnings += line + "\n";
  }
  EXPECT_EQ(r.err, warnings);
  EXPECT_NE(r.err.find("warning: velocity, dispersion and retardation cannot be told apart from "
                       "these data (J^T W J is singular)"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.out.find("\nobservations\n"), std::string::npos);
}

TEST_F(KitFit, InputErrorsAreOneLineWithStatus2AndNothingWritten) {
  // Each entry holds the file, the options added and the message expected after the program's
  // prefix. Some sit on a limit: 2 observations for 2 parameters leave n - p = 0, and 1e300
  // squared is 1e600, beyond the largest double of about 1.8e308.
  const struct {
    std::string csv;
    std::vector<std::string> extra;
    std::string line;
  } cases[] = {
      {"x,c\n1,2\n", {"--fit", "velocity"},
       "obs.csv, line 1: the header names no column 't' (it must name x, t and c)"},
      {"x,t,c\n25,-1,0\n25,1,0\n", {"--fit", "velocity"},
       "obs.csv, line 2: t is below 0 (observations start at t = 0)"},
      {"x,t,c\n25,inf,0\n25,1,0\n", {"--fit", "velocity"},
       "obs.csv, line 2: t 'inf' is not a finite number"},
      {"x,t,c\n25,nan,0\n25,1,0\n", {"--fit", "velocity"},
       "obs.csv, line 2: t 'nan' is not a finite number"},
      {pulse_csv(), {"--fit", "velocity,porosity"},
       "--fit porosity: the model has no parameter 'porosity' (velocity, dispersion or "
       "dispersivity, retardation, decay, c0, pulse; a plume's dispersivity-transverse, "
       "dispersivity-vertical, source-decay)"},
      {pulse_csv(), {"--fit", "dispersivity"},
       "--fit dispersivity: the model has a dispersion, not a dispersivity; fit dispersion, "
       "or give --dispersivity"},
      {"x,t,c\n25,10,0.1\n25,20,0.2\n", {"--fit", "velocity,dispersion"},
       "2 observations for 2 fitted parameters: there must be more observations than fitted "
       "parameters (n - p at least 1)"},
      {pulse_csv(), {"--fit", "velocity", "--bound", "velocity=1"},
       "--bound velocity=1: expected NAME=LO:HI with numbers LO and HI"},
      {pulse_csv(), {"--fit", "velocity", "--weights", "column"},
       "--weights column: the observations have no weight column"},
      {pulse_csv(), {"--fit", "velocity", "--plot", "fit.jpg"},
       KIT_HAS_PLOT ? "--plot fit.jpg: the figure's name must end in .svg, .png or .pdf"
                    : "this build has no figures (PLplot was not found when it was "
                      "configured): --plot"},
      {pulse_csv(), {}, "--fit is required"},
      {pulse_csv(",weight", ",0"), {"--fit", "velocity", "--weights", "column"},
       "every observation has weight 0: there is nothing to fit"},
      {"x,t,c\n25,10,1e300\n25,20,0.2\n25,30,0.3\n", {"--fit", "velocity"},
       "the observation at x = 25, t = 10 is 1e+300: the sum of the squared observations "
       "overflows the doubles, so no sum of squares can be formed (give the concentrations "
       "in a smaller unit)"},
      {pulse_csv(), {"--fit", "velocity", "--x", "1,2"},
       "--x: the fit evaluates the observations' own x and t, not the case's lists"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.line);
    write_file(at("obs.csv"), k.csv);
    std::vector<std::string> a = args(k.extra);
    // A report file is asked for so that the listing of the directory can show that a refused run
    // does not create it.
    a.insert(a.end(), {"-o", at("report.txt")});
    const ChildResult r = kit(a);
    EXPECT_EQ(r.status, 2);
    std::string expected = "soltran-kit: error: " + k.line + "\n";
    // Messages about the contents of the file begin with its full path, so at() puts the scratch
    // directory in front of the whole line.
    if (k.line.rfind("obs.csv", 0) == 0) expected = "soltran-kit: error: " + at(k.line) + "\n";
    EXPECT_EQ(r.err, expected);
    EXPECT_EQ(r.out, "");
    // obs.csv alone must remain: neither the report nor a temporary file may be left behind.
    EXPECT_EQ(directory_entries(dir_), std::vector<std::string>{"obs.csv"});
  }
  const ChildResult missing = kit({"fit", at("none.csv"), "--fit", "velocity"});
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(missing.err, "soltran-kit: error: cannot read observations '" + at("none.csv") +
                             "': No such file or directory\n");
}

// Takes the starting values and the units from a case file as the second positional, and writes
// both outputs to files. The bound 0.5:5 holds the start of 1 inside it.
TEST_F(KitFit, ReportAndFigureFilesFromATomlCase) {
  if (!KIT_HAS_PLOT) GTEST_SKIP() << "this build has no figures";
  write_file(at("obs.csv"), pulse_csv(",weight", ",2"));
  write_file(at("column.toml"),
             "boundary = \"first\"\nvelocity = 0.4\ndispersion = 1\npulse = 15\n"
             "length-unit = \"m\"\ntime-unit = \"d\"\n");
  const ChildResult r =
      kit({"fit", at("obs.csv"), at("column.toml"), "--fit", "velocity,dispersion",
           "--weights", "column", "--bound", "dispersion=0.5:5", "-o", at("fit.txt"),
           "--plot", at("fit.svg")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  // The exact listing also shows that writing the two outputs leaves no temporary file.
  EXPECT_EQ(directory_entries(dir_),
            (std::vector<std::string>{"column.toml", "fit.svg", "fit.txt", "obs.csv"}));
  EXPECT_EQ(read_file(at("fit.txt")).rfind("fit of 12 observations, 2 parameters", 0), 0u);
  const std::string texts = svg_texts(read_file(at("fit.svg")));
  // The "d" and "m" in these texts come from the case file, so they show that its units reach the
  // figure. "velocity = " has no newline because the fitted number follows it.
  for (const char* text : {"Observed - fitted\n", "Time (d)\n", "x = 25 m\n", "velocity = "}) {
    EXPECT_NE(texts.find(text), std::string::npos) << text << " in\n" << texts;
  }
}

}  // namespace
