// The uncertainty subcommand run as a user runs it: a band that must scale
// exactly with C0, an arrival time whose distribution is known in closed
// form, Sobol and Morris of an output that one parameter alone sets, the
// same bytes from the same seed, and the refusals.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>
#include <fcntl.h>
#include <ctime>
#include <iterator>

#include "testing/child.h"
#ifdef SOLTRAN_KIT_PLOT
#include "plot/xml_test_support.h"
#endif
#include "kit/uncertainty_test_support.h"
#include "testing/scratch_dir.h"

namespace {

using testing_support::ChildResult;

using UncertaintyCommandTest = kit_testing::UncertaintyRunTest;


// Standard normal scores of the 5th, 50th and 95th percentiles (published
// tables), and the density and distribution function.
constexpr double kZ95 = 1.6448536269514722;
double phi(double z) { return std::exp(-0.5 * z * z) / std::sqrt(2.0 * M_PI); }
double Phi(double z) { return 0.5 * std::erfc(-z / std::sqrt(2.0)); }

// With only C0 uncertain, C = C0 f(x, t): every statistic of C is f times
// that of C0, which the x = 0 row (f = 1 on a first-type boundary) shows.
TEST_F(UncertaintyCommandTest, OnlyC0UncertainScalesTheBandExactly) {
  const std::string body =
      "boundary = \"first\"\nvelocity = 0.5\ndispersion = 0.1\nx = [0, 5, 10]\nt = [10, 20]\n";
  const std::string path =
      write_case("c0.toml",
                 body + "[uncertain]\nc0 = {dist = \"lognormal\", median = 2, gsd = 1.5}\n");
  const ChildResult run = kit({"uncertainty", path, "--samples", "3000", "--seed", "7",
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
      for (const char* name : {"mean", "sd", "p5", "p25", "p50", "p75", "p95"}) {
        const double c0_stat = mc[name][j];  // x = 0, the same t
        EXPECT_NEAR(mc[name][k], fk * c0_stat, 1e-13 * fk * c0_stat + 1e-300)
            << name << " at x = " << mc["x"][k] << ", t = " << mc["t"][k];
      }
    }
  }
}

// V lognormal and D negligible: C/C0 = 1/2 arrives at T = x R / V, itself
// lognormal with median x R / median(V) and the same log sd; and
// P(C(x, t) > 1/2) = P(T < t). Each statistic lies within 4 of its standard
// errors, which the test computes from the closed form.
TEST_F(UncertaintyCommandTest, ArrivalTimeOfALognormalVelocityIsLognormal) {
  const double median_v = 0.5, gsd = 1.3, R = 2.0, x = 10.0;
  const double s = std::log(gsd), median_t = x * R / median_v, n = 4000;
  const std::string path = write_case(
      "arrival.toml",
      "boundary = \"first\"\nvelocity = 0.5\ndispersion = 1e-4\nretardation = 2\nx = [10]\n"
      "t = [48]\n[uncertain]\nvelocity = {dist = \"lognormal\", median = 0.5, gsd = 1.3}\n");
  const ChildResult arrival =
      kit({"uncertainty", path, "--samples", "4000", "--arrival", "0.5", "--seed", "3"});
  ASSERT_EQ(arrival.status, 0) << arrival.err;
  auto a = kit_testing::csv_columns(arrival.out);
  const struct {
    const char* name;
    double z, p;
  } rows[] = {{"p5", -kZ95, 0.05}, {"p50", 0.0, 0.5}, {"p95", kZ95, 0.95}};
  for (const auto& row : rows) {
    const double q = median_t * std::exp(s * row.z);
    const double density = phi(row.z) / (q * s);
    const double se = std::sqrt(row.p * (1 - row.p) / n) / density;
    EXPECT_NEAR(a[row.name][0], q, 4 * se) << row.name;
  }
  const double mean = median_t * std::exp(s * s / 2);
  const double sd = mean * std::sqrt(std::exp(s * s) - 1);
  EXPECT_NEAR(a["mean"][0], mean, 4 * sd / std::sqrt(n));

  const ChildResult exceed = kit({"uncertainty", path, "--samples", "4000", "--threshold", "0.5"});
  ASSERT_EQ(exceed.status, 0) << exceed.err;
  const double p = Phi(std::log(48.0 / median_t) / s);
  EXPECT_NEAR(kit_testing::csv_columns(exceed.out)["exceed_0.5"][0], p, 4 * std::sqrt(p * (1 - p) / n));
}

// At x = 0 on a first-type boundary C = C0 whatever the velocity: C0 has
// all of the variance and the velocity none. Jansen's estimators give that
// exactly, as Morris's effects do, unless the adapter mixes the columns.
TEST_F(UncertaintyCommandTest, SensitivityOfAnOutputThatOneParameterSets) {
  const std::string path = write_case(
      "sens.toml",
      "boundary = \"first\"\nvelocity = 0.5\ndispersion = 0.1\nx = [0, 5]\nt = [10]\n"
      "[uncertain]\nvelocity = {dist = \"uniform\", low = 0.2, high = 0.8}\n"
      "c0 = {dist = \"normal\", mean = 1, sd = 0.1, low = 0}\n");
  const ChildResult sobol = kit({"uncertainty", path, "--sobol", "--at", "0,10", "--samples", "256",
                                 "--bootstrap", "50"});
  ASSERT_EQ(sobol.status, 0) << sobol.err;
  EXPECT_EQ(sobol.out.substr(0, sobol.out.find('\n')),
            "parameter,first,first_low,first_high,total,total_low,total_high");
  auto si = kit_testing::csv_columns(sobol.out);
  // Rows in the fixed order of the case's keys: velocity, then c0.
  EXPECT_EQ(si["total"][0], 0.0);
  EXPECT_EQ(si["first"][1], 1.0);
  EXPECT_NEAR(si["total"][1], 1.0, 0.1);

  const ChildResult morris =
      kit({"uncertainty", path, "--morris", "--at", "0,10", "--samples", "10"});
  ASSERT_EQ(morris.status, 0) << morris.err;
  auto m = kit_testing::csv_columns(morris.out);
  EXPECT_EQ(m["mu_star"][0], 0.0);
  EXPECT_GT(m["mu_star"][1], 0.0);

  // At x = 5 the velocity matters.
  const ChildResult away = kit({"uncertainty", path, "--sobol", "--at", "5,10", "--samples", "256",
                                "--bootstrap", "0"});
  ASSERT_EQ(away.status, 0) << away.err;
  EXPECT_GT(kit_testing::csv_columns(away.out)["total"][0], 0.1);
}

// The seed alone fixes the bytes; -o writes what standard output gets.
TEST_F(UncertaintyCommandTest, TheSeedFixesTheBytes) {
  const std::string path = write_case(
      "seed.toml",
      "boundary = \"third\"\nvelocity = 0.5\ndispersivity = 1\nx = [2, 4]\nt = [5, 10, 20]\n"
      "[uncertain]\nvelocity = {dist = \"lognormal\", median = 0.5, gsd = 1.3}\n"
      "retardation = {dist = \"triangular\", low = 1, mode = 1.5, high = 3}\n"
      "[correlation]\nparameters = [\"retardation\", \"velocity\"]\n"
      "matrix = [[1, -0.4], [-0.4, 1]]\n");
  const std::vector<std::string> args = {"uncertainty", path, "--samples", "500", "--seed", "11",
                                         "--lhs", "--format", "json"};
  const ChildResult first = kit(args);
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(first.err, "");
  EXPECT_EQ(kit(args).out, first.out);
  std::vector<std::string> to_file = args;
  to_file.insert(to_file.end(), {"-o", at("out.json")});
  const ChildResult written = kit(to_file);
  ASSERT_EQ(written.status, 0) << written.err;
  EXPECT_EQ(written.out, "");
  EXPECT_EQ(testing_support::read_file(at("out.json")), first.out);
  std::vector<std::string> other = args;
  other[5] = "12";
  EXPECT_NE(kit(other).out, first.out);

  // The JSON holds the CSV's numbers, row for row.
  std::vector<std::string> csv_args(args.begin(), args.end() - 2);
  auto csv = kit_testing::csv_columns(kit(csv_args).out);
  const nlohmann::json j = nlohmann::json::parse(first.out);
  EXPECT_EQ(j["samples"], 500);
  EXPECT_EQ(j["sampling"], "latin-hypercube");
  EXPECT_EQ(j["parameters"], nlohmann::json({"velocity", "retardation"}));
  const auto& rows = j["concentration"];
  ASSERT_EQ(rows.size(), 6u);
  for (std::size_t k = 0; k < rows.size(); ++k) {
    EXPECT_EQ(rows[k]["x"].get<double>(), csv["x"][k]);
    EXPECT_EQ(rows[k]["t"].get<double>(), csv["t"][k]);
    EXPECT_EQ(rows[k]["mean"].get<double>(), csv["mean"][k]);
    EXPECT_EQ(rows[k]["percentiles"][0].get<double>(), csv["p5"][k]);
    EXPECT_EQ(rows[k]["percentiles"][2].get<double>(), csv["p95"][k]);
    EXPECT_LE(csv["p5"][k], csv["p50"][k]);
    EXPECT_LE(csv["p50"][k], csv["p95"][k]);
  }
}

TEST_F(UncertaintyCommandTest, RefusalsHaveStatusTwoAndWriteNothing) {
  const std::string head =
      "boundary = \"first\"\nvelocity = 0.5\ndispersion = 0.1\nx = [5]\nt = [10, 20]\n";
  const std::string good = "[uncertain]\nvelocity = {dist = \"uniform\", low = 0.2, high = 0.8}\n";
  const struct {
    const char* name;
    std::string table;
    std::vector<std::string> options;
    const char* message;
  } rows[] = {
      {"unknown distribution", "[uncertain]\nvelocity = {dist = \"cauchy\", a = 1}\n", {},
       "unknown distribution 'cauchy'"},
      {"bad parameters", "[uncertain]\nvelocity = {dist = \"normal\", mean = 0.5, sd = -1}\n", {},
       "velocity: "},
      {"missing values", "[uncertain]\nvelocity = {dist = \"lognormal\", median = 0.5}\n", {},
       "missing values"},
      {"not a parameter", "[uncertain]\ntortuosity = {dist = \"uniform\", low = 0, high = 1}\n",
       {}, "'tortuosity' is not a case parameter"},
      {"no table", "", {}, "no [uncertain] table"},
      {"zero samples", good, {"--samples", "0"}, "--samples must be at least 1"},
      {"threshold above C0", good, {"--threshold", "1.5"}, "outside the range of C"},
      {"threshold below zero", good, {"--threshold", "-1"}, "outside the range of C"},
      {"percentile", good, {"--percentiles", "5,101"}, "--percentiles"},
      {"arrival level", good, {"--arrival", "1.5"}, "--arrival takes one level"},
      {"sobol without a point", good, {"--sobol"}, "--sobol needs --at X,T"},
      {"both indices", good, {"--sobol", "--morris"}, "exclude each other"},
      {"correlation name",
       good + "[correlation]\nparameters = [\"velocity\", \"decay\"]\nmatrix = [[1, 0], [0, 1]]\n",
       {}, "'decay' is not a parameter of [uncertain]"},
      {"correlation not positive definite",
       "[uncertain]\nvelocity = {dist = \"uniform\", low = 0.2, high = 0.8}\n"
       "retardation = {dist = \"uniform\", low = 1, high = 2}\n"
       "[correlation]\nparameters = [\"velocity\", \"retardation\"]\nmatrix = [[1, 2], [2, 1]]\n",
       {}, "[correlation]"},
      // A normal dispersion that reaches below zero: the first such sample
      // ends the run, named with its values.
      {"invalid sample", "[uncertain]\ndispersion = {dist = \"normal\", mean = 0.1, sd = 0.1}\n",
       {}, "at realization"},
  };
  // A deck holds no distributions.
  const ChildResult deck = kit({"uncertainty", write_case("case.dat", head)});
  EXPECT_EQ(deck.status, 2);
  EXPECT_NE(deck.err.find("a .toml case file with an [uncertain] table is required"),
            std::string::npos)
      << deck.err;
  for (const auto& row : rows) {
    const std::string path = write_case("bad.toml", head + row.table);
    std::vector<std::string> args = {"uncertainty", path, "-o", at("out.csv")};
    args.insert(args.end(), row.options.begin(), row.options.end());
    const ChildResult r = kit(args);
    EXPECT_EQ(r.status, 2) << row.name << ": " << r.err;
    EXPECT_EQ(r.err.rfind("soltran-kit: error: ", 0), 0u) << row.name << ": " << r.err;
    EXPECT_NE(r.err.find(row.message), std::string::npos) << row.name << ": " << r.err;
    EXPECT_EQ(r.out, "") << row.name;
    EXPECT_FALSE(std::ifstream(at("out.csv")).good()) << row.name;
  }
}

// The other subcommands run the case of a file that has the tables as
// given, without them.
TEST_F(UncertaintyCommandTest, OtherSubcommandsTakeTheCaseWithoutTheTables) {
  const std::string body =
      "boundary = \"first\"\nvelocity = 0.5\ndispersion = 0.1\nx = [5]\nt = [10, 20]\n";
  const ChildResult plain = kit({"table", write_case("plain.toml", body)});
  const std::string table = "[uncertain]\nvelocity = {dist = \"uniform\", low = 0.2, high = 0.8}\n";
  const ChildResult with = kit({"table", write_case("with.toml", body + table)});
  ASSERT_EQ(plain.status, 0) << plain.err;
  EXPECT_EQ(with.status, 0) << with.err;
  EXPECT_EQ(with.out, plain.out);
}

// CPU time the process `pid` has used, in clock ticks (0 when it is gone).
long cpu_ticks(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::size_t close = text.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream rest(text.substr(close + 2));
  std::string field;
  long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && rest >> field; ++i) {
    if (i == 14) utime = std::atol(field.c_str());
    if (i == 15) stime = std::atol(field.c_str());
  }
  return utime + stime;
}

// Ctrl-C while the realizations run (the run has used a fifth of a second of
// processor time, and has a long way to go), of a Monte Carlo summary or of
// Sobol indices: the process dies of it and the earlier file is as it was,
// with no temporary file beside it.
TEST_F(UncertaintyCommandTest, AnInterruptedRunLeavesTheEarlierFile) {
  const std::string path = write_case(
      "long.toml",
      "boundary = \"first\"\nvelocity = 0.5\ndispersion = 0.1\nx = [10]\n"
      "[uncertain]\nvelocity = {dist = \"lognormal\", median = 0.5, gsd = 1.3}\n"
      "retardation = {dist = \"uniform\", low = 1, high = 2}\n");
  const std::string out = at("out.csv");
  const std::vector<std::vector<const char*>> runs = {
      {"--samples", "20000000"}, {"--sobol", "--samples", "2000000", "--bootstrap", "0"}};
  for (const std::vector<const char*>& run : runs) {
    bool caught = false;
    int wstatus = 0;
    for (int attempt = 0; attempt < 5 && !caught; ++attempt) {
      testing_support::write_file(out, "earlier table");
      std::fflush(nullptr);
      const pid_t pid = fork();
      if (pid == 0) {
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        // Through the build's emulator where there is one (a cross build).
        std::vector<const char*> argv;
        for (const char* const* word = testing_support::kProgramEmulator; *word; ++word) {
          argv.push_back(*word);
        }
        for (const char* a : {KIT_PROGRAM_PATH, "uncertainty", path.c_str(), "--arrival", "0.5",
                              "-o", out.c_str()}) {
          argv.push_back(a);
        }
        argv.insert(argv.end(), run.begin(), run.end());
        argv.push_back(nullptr);
        execv(argv[0], const_cast<char* const*>(argv.data()));
        _exit(251);
      }
      const timespec pause = {0, 1000000};
      for (;;) {
        if (waitpid(pid, &wstatus, WNOHANG) == pid) break;
        if (cpu_ticks(pid) >= sysconf(_SC_CLK_TCK) / 5) {
          kill(pid, SIGINT);
          waitpid(pid, &wstatus, 0);
          caught = true;
          break;
        }
        nanosleep(&pause, nullptr);
      }
    }
    ASSERT_TRUE(caught) << run[0] << ": every run ended before it could be interrupted";
    EXPECT_TRUE(WIFSIGNALED(wstatus) && WTERMSIG(wstatus) == SIGINT)
        << run[0] << ": wait status " << wstatus;
    EXPECT_EQ(testing_support::read_file(out), "earlier table") << run[0];
    EXPECT_EQ(testing_support::directory_entries(dir_),
              (std::vector<std::string>{"long.toml", "out.csv"}))
        << run[0];
  }
}

#ifdef SOLTRAN_KIT_PLOT
// --figure on the 1-D model: the median and the band of the outer
// percentiles over breakthrough curves (few x) or profiles (many x, few t),
// a legend entry a curve, and the table as without it; histograms with
// --arrival; the tornado of Sobol indices.
TEST_F(UncertaintyCommandTest, TheBandFigure) {
  const std::string uncertain =
      "[uncertain]\nvelocity = {dist = \"lognormal\", median = 0.5, gsd = 1.3}\n";
  const struct {
    const char* name;
    std::string body;
    std::vector<std::string> legends;
  } cases[] = {
      {"breakthrough", "x = [2, 5]\nt = [10, 20, 40]\n", {"x = 2 m", "x = 5 m"}},
      {"profiles", "x = \"1:10:10\"\nt = [10, 40]\n", {"t = 10 d", "t = 40 d"}},
  };
  for (const auto& c : cases) {
    const std::string path = write_case(
        "band.toml", "boundary = \"first\"\nvelocity = 0.5\ndispersion = 0.1\n"
                     "length-unit = \"m\"\ntime-unit = \"d\"\n" + c.body + uncertain);
    const std::vector<std::string> args = {"uncertainty", path, "--samples", "300",
                                           "--percentiles", "10,50,90"};
    const ChildResult plain = kit(args);
    ASSERT_EQ(plain.status, 0) << plain.err;
    std::vector<std::string> with = args;
    with.insert(with.end(), {"--figure", at("band.svg")});
    const ChildResult drawn = kit(with);
    ASSERT_EQ(drawn.status, 0) << c.name << ": " << drawn.err;
    EXPECT_EQ(drawn.out, plain.out) << c.name;
    plot_testing::XmlElement root;
    std::string error;
    ASSERT_TRUE(plot_testing::parse_xml(testing_support::read_file(at("band.svg")), root, error))
        << error;
    std::vector<const plot_testing::XmlElement*> elements;
    plot_testing::collect(root, "text", elements);
    std::vector<std::string> texts;
    for (const auto* e : elements) texts.push_back(plot_testing::all_text(*e));
    std::vector<std::string> expected = c.legends;
    expected.push_back("Monte Carlo: the median of C and its 10th to 90th percentiles");
    expected.push_back("REALIZATIONS = 300");
    // The caption's items share a line.
    for (const std::string& text : expected) {
      EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [&](const std::string& t) {
        return t.find(text) != std::string::npos;
      })) << c.name << ": " << text;
    }
  }
  const std::string path = write_case("arrival.toml",
                                      "boundary = \"first\"\nvelocity = 0.5\ndispersion = 0.1\n"
                                      "x = [5]\n" + uncertain);
  // Arrival times: their histograms.
  const ChildResult hist =
      kit({"uncertainty", path, "--arrival", "0.5", "--samples", "100", "--figure", at("a.svg")});
  ASSERT_EQ(hist.status, 0) << hist.err;
  EXPECT_NE(testing_support::read_file(at("a.svg")).find("<svg"), std::string::npos);
  // Sobol indices: the tornado, a row a parameter.
  const std::string two = write_case(
      "two.toml", "boundary = \"first\"\nvelocity = 0.5\ndispersion = 0.1\nx = [5]\nt = [10]\n" +
                      uncertain + "retardation = {dist = \"uniform\", low = 1, high = 2}\n");
  const ChildResult tornado = kit({"uncertainty", two, "--sobol", "--samples", "64", "--bootstrap",
                                   "20", "--figure", at("s.svg")});
  ASSERT_EQ(tornado.status, 0) << tornado.err;
  plot_testing::XmlElement bars;
  std::string bar_error;
  ASSERT_TRUE(plot_testing::parse_xml(testing_support::read_file(at("s.svg")), bars, bar_error))
      << bar_error;
  std::vector<const plot_testing::XmlElement*> bar_elements;
  plot_testing::collect(bars, "text", bar_elements);
  std::vector<std::string> bar_texts;
  for (const auto* e : bar_elements) bar_texts.push_back(plot_testing::all_text(*e));
  for (const char* text : {"velocity", "retardation", "first order", "total",
                           "Sobol indices of C at x = 5, t = 10"})
    EXPECT_NE(std::find(bar_texts.begin(), bar_texts.end(), text), bar_texts.end()) << text;
}
#endif

}  // namespace
