/*
 * Checks how a Case is filled from a deck, from a TOML file and from the text of command-line
 * options, and what error comes back when the input is refused. The fixture's tests take a deck
 * from the source tree or write their input into a scratch directory, read it, and compare the
 * Case's fields or the error string. The decks that cannot be read go through a child process,
 * whose exit status and output carry the outcome back. The option test calls set_case_option again
 * and again on one Case, so its later checks rest on the settings made before them.
 */
#include "kit/case_sources.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "testing/child.h"
#include "testing/scratch_dir.h"

namespace kit {
namespace {

using testing_support::read_file;
using testing_support::write_file;

class CaseSources : public testing_support::ScratchDirTest {};

// The name is joined to SOURCE_DIR with one slash, so it is given relative to the source tree and
// without a leading slash.
std::string source(const std::string& name) { return std::string(SOURCE_DIR) + "/" + name; }

TEST_F(CaseSources, ADeckGivesItsValuesUnitsAndTitle) {
  Case c;
  // Both fields are set before the read to show that a deck overwrites them: the retardation must
  // go back from 3 to 1, and the pulse of 2 must be cleared.
  c.retardation = 3.0;  // a deck's values stand for R = 1
  c.pulse = 2.0;
  std::string error;
  ASSERT_TRUE(read_case_file(source("examples/third_type.dat"), c, error)) << error;
  // An ASSERT, because the next line dereferences the optional, which is undefined when it is
  // empty.
  ASSERT_TRUE(c.boundary);
  EXPECT_EQ(*c.boundary, solutions::Boundary::kThirdType);
  EXPECT_EQ(c.c0, 45.0);
  EXPECT_EQ(c.velocity, 0.3);
  EXPECT_EQ(c.dispersion, 1.2);
  // The deck gives D itself, and derive refuses a case that holds both a dispersion and a
  // dispersivity, so this one has to stay empty.
  EXPECT_FALSE(c.dispersivity);
  EXPECT_EQ(c.decay, 0.001);
  EXPECT_EQ(c.retardation, 1.0);
  EXPECT_FALSE(c.pulse);
  // The size is asserted first, since x[59], the last of 60, would lie outside a shorter list.
  ASSERT_EQ(c.x.size(), 60u);
  EXPECT_EQ(c.x[59], 295.0);
  EXPECT_EQ(c.t, (std::vector<double>{15, 30, 60, 90, 120, 180, 270, 365, 540, 730}));
  EXPECT_EQ(c.conc_unit, "MG/L");
  EXPECT_EQ(c.length_unit, "M");
  EXPECT_EQ(c.time_unit, "DAYS");
  EXPECT_EQ(c.title, (std::vector<std::string>{
                         "NITRATE LEACHING BELOW A FIELD, SILT LOAM OVER SAND",
                         "FLUX BOUNDARY AT X = 0, FIRST-ORDER DENITRIFICATION",
                         "HALF-LIFE ABOUT 690 DAYS"}));
}

// What the calculator reports for a deck it cannot read (its own fixtures,
// reviewed by hand) is the kit's error, on one line.
TEST_F(CaseSources, ADeckTheCalculatorRefusesGivesItsReport) {
  // Each name stands for two fixture files: the .dat deck and the .stderr report expected for it.
  for (const char* name : {"bad_real", "bad_integer_digit", "bad_real_second_x_record",
                           "eof_in_title", "eof_before_params", "eof_in_x_list",
                           "nx_over_capacity", "nt_over_capacity"}) {
    const std::string fixture = source("driver/testdata/") + name;
    // Every deck is copied to the same short name, so the child, run in dir_, opens it as the
    // relative "deck.dat" and the expected message quotes just that.
    write_file(at("deck.dat"), read_file(fixture + ".dat"));
    const testing_support::ChildResult result = testing_support::run_in_child(
        [] {
          Case c;
          std::string error;
          const bool read = read_deck_case("deck.dat", c, error);
          std::fputs(error.c_str(), stdout);
          // _exit does not flush the stdio buffers; without this call the error text would be lost
          // before the parent reads it.
          std::fflush(stdout);
          // 7 means the expected refusal and 0 a deck that was read. A child that ended in another
          // way, with status 1 for instance, does not pass for a refusal.
          _exit(read ? 0 : 7);
        },
        "", dir_);
    EXPECT_EQ(result.status, 7) << name;
    std::string report = read_file(fixture + ".stderr");
    std::string line;
    // Folds the report into one line: carriage returns are dropped and a line end becomes a space,
    // except while the line is still empty. A report of "A", "B" on two lines becomes "A B" and
    // one space.
    for (char ch : report) {
      if (ch == '\r') continue;
      if (ch == '\n') {
        if (!line.empty()) line += ' ';
        continue;
      }
      line += ch;
    }
    // Takes off the space that the last line end left. The report must hold text and end in a line
    // end: pop_back on an empty string is undefined, and without the line end a real character
    // would go.
    line.pop_back();
    EXPECT_EQ(result.out, "the calculator cannot read deck 'deck.dat': " + line) << name;
    EXPECT_EQ(result.err, "") << name;
  }
}

// The two failures have different texts: a path that does not exist carries the system's reason,
// while an existing directory is named as such.
TEST_F(CaseSources, ADeckThatIsNotThereOrNotAFile) {
  Case c;
  std::string error;
  EXPECT_FALSE(read_case_file(at("nosuch.dat"), c, error));
  EXPECT_EQ(error, "cannot open case '" + at("nosuch.dat") + "': No such file or directory");
  EXPECT_FALSE(read_case_file(dir_, c, error));
  EXPECT_EQ(error, "cannot open case '" + dir_ + "': it is a directory");
}

// The read itself succeeds for such a deck: boundary stays empty and boundary_problem holds the
// reason, which derive reports as its error while no boundary is set.
TEST_F(CaseSources, AnIbcWithoutASolutionLeavesTheBoundaryOpen) {
  // Each string fills the four columns of the IBC field, so the counts that follow it fall into
  // their own fields.
  for (const char* ibc : {"   2", "   0", "  -1"}) {
    write_file(at("deck.dat"), std::string("=\n") + ibc +
                                   "   1   1   0\nMG/L      M/DAY     M**2/DAY  1/DAY     M"
                                   "         DAYS\n       1.0       0.5       2.5       0.0"
                                   "       1.0\n      10.0\n      20.0\n");
    Case c;
    std::string error;
    ASSERT_TRUE(read_case_file(at("deck.dat"), c, error)) << error;
    EXPECT_FALSE(c.boundary);
    // stoi skips the leading blanks, so the field "  -1" must appear in the message as -1.
    EXPECT_EQ(c.boundary_problem,
              "deck '" + at("deck.dat") + "' has IBC = " + std::to_string(std::stoi(ibc)) +
                  ", which selects no boundary solution (the calculator would print zeros); "
                  "give --boundary first or third");
    EXPECT_EQ(c.x, std::vector<double>{10.0});
  }
}

// The reader keeps 80 characters of a name; a longer path is opened from
// its own directory.
TEST_F(CaseSources, ALongDeckPathIsReadFromItsDirectory) {
  std::string dir = dir_;
  // mkdir makes only the last component of a path, so each level is created before the next is
  // added. The loop stops once the directory alone has 100 characters or more.
  while (dir.size() < 100) {
    dir += "/a_directory_with_a_long_name";
    ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
  }
  write_file(dir + "/deck.dat", read_file(source("examples/first_type.dat")));
  Case c;
  std::string error;
  ASSERT_TRUE(read_case_file(dir + "/deck.dat", c, error)) << error;
  EXPECT_EQ(c.x.size(), 50u);
}

TEST_F(CaseSources, ATomlCaseTakesTheLongOptionNames) {
  // The suffix is in capitals here and in small letters in the second file below; both must be
  // read as TOML.
  write_file(at("tracer.TOML"),
             "boundary = \"third\"\n"
             "c0 = 100\n"
             "velocity = 0.5\n"
             "dispersivity = 2.5\n"
             "diffusion = 1e-4\n"
             "retardation = 2\n"
             "decay = 0.001\n"
             "decay-phase = \"both\"\n"
             "pulse = 10.5\n"
             "x = [0, 25, 50.5]\n"
             "t = \"1:100:100\"\n"
             "length-unit = \"m\"\n"
             "time-unit = \"d\"\n"
             "conc-unit = \"mg/L\"\n"
             "arithmetic = \"engine\"\n");
  Case c;
  // Set to the other value first, so that the kEngine check at the end proves the key was applied
  // and not just left alone.
  c.arithmetic = Arithmetic::kCalculator;
  std::string error;
  ASSERT_TRUE(read_case_file(at("tracer.TOML"), c, error)) << error;
  EXPECT_EQ(c.boundary, solutions::Boundary::kThirdType);
  EXPECT_EQ(c.c0, 100.0);
  EXPECT_EQ(c.velocity, 0.5);
  EXPECT_EQ(c.dispersivity, 2.5);
  EXPECT_EQ(c.diffusion, 1e-4);
  EXPECT_EQ(c.retardation, 2.0);
  EXPECT_EQ(c.decay, 0.001);
  EXPECT_EQ(c.decay_phase, DecayPhase::kBoth);
  EXPECT_EQ(c.pulse, 10.5);
  EXPECT_EQ(c.x, (std::vector<double>{0, 25, 50.5}));
  // The string form of t is a range a:b:n with both ends included: 1:100:100 gives 100 values from
  // 1 to 100.
  ASSERT_EQ(c.t.size(), 100u);
  EXPECT_EQ(c.t[99], 100.0);
  EXPECT_EQ(c.length_unit, "m");
  EXPECT_EQ(c.time_unit, "d");
  EXPECT_EQ(c.conc_unit, "mg/L");
  EXPECT_EQ(c.arithmetic, Arithmetic::kEngine);

  // A list may also be a bare number or a comma list in a string, and a single value may be
  // written as a string. A fresh Case is used so that nothing read from the first file can satisfy
  // the checks.
  write_file(at("one.toml"), "x = 25\nt = \"5,10\"\nvelocity = \"0.5\"\n");
  Case d;
  ASSERT_TRUE(read_case_file(at("one.toml"), d, error)) << error;
  EXPECT_EQ(d.x, std::vector<double>{25.0});
  EXPECT_EQ(d.t, (std::vector<double>{5.0, 10.0}));
  EXPECT_EQ(d.velocity, 0.5);
}

TEST_F(CaseSources, ATomlCaseRefusesWhatItCannotTake) {
  // Each row is a whole TOML file and the error text due after the path. The text starts with the
  // number of the line at fault, which is why a bad second line gives "2:".
  const struct {
    const char* text;
    const char* message;  // after "<path>:"
  } cases[] = {
      {"velocity = 1\nspeed = 2\n",
       "2: unknown key 'speed' (the keys are the long option names)"},
      {"boundary = 3\n", "1: --boundary takes a word, not a number"},
      {"boundary = \"second\"\n", "1: --boundary must be first or third, not 'second'"},
      {"velocity = true\n", "1: --velocity must be a number or a string"},
      {"velocity = [1, 2]\n", "1: --velocity takes one value, not an array"},
      {"x = [1, \"2\"]\n", "1: --x must be an array of numbers or a value-list string"},
      {"x = [1, inf]\n", "1: --x must hold finite numbers"},
      {"decay = nan\n", "1: --decay must be a finite number"},
      {"t = \"0:1:0\"\n", "1: --t: range '0:1:0': the count must be at least 1"},
      {"velocity = \"fast\"\n", "1: --velocity must be a finite number, not 'fast'"},
      {"velocity = \"+-0.5\"\n", "1: --velocity must be a finite number, not '+-0.5'"},
      {"decay = \"1e-400\"\n", "1: --decay '1e-400' underflows"},
      {"decay = 1e-400\n", "1: --decay '1e-400' underflows"},
      {"x = [1, -2.5e-999]\n", "1: --x '-2.5e-999' underflows"},
      {"pulse = 1_0e-400\n", "1: --pulse '10e-400' underflows"},
      {"x = \"1,+-2\"\n", "1: --x: list '1,+-2': '+-2' is not a finite number"},
      {"velocity = 1\nvelocity = 2\n", "2: "},
      {"velocity = \n", "1: "},
  };
  for (const auto& k : cases) {
    write_file(at("case.toml"), k.text);
    Case c;
    std::string error;
    EXPECT_FALSE(read_case_file(at("case.toml"), c, error)) << k.text;
    const std::string expected = at("case.toml") + ":" + k.message;
    // Only the start of the error is compared. The last two rows stop after the line number and so
    // leave the rest of the wording open.
    EXPECT_EQ(error.substr(0, expected.size()), expected) << k.text;
  }
}

// A zero and a subnormal as written are values, not underflows.
TEST_F(CaseSources, ATomlCaseTakesZerosAndSubnormals) {
  // 1e-310 lies between the smallest subnormal, about 5e-324, and the smallest normal double,
  // about 2.2e-308, so it can be held, while 1e-400 in the test above cannot.
  write_file(at("case.toml"), "decay = -0.0\nvelocity = 0e-400\nx = [0.0, 1e-310]\n");
  Case c;
  std::string error;
  ASSERT_TRUE(read_case_file(at("case.toml"), c, error)) << error;
  // -0.0 compares equal to 0.0, so this does not check the sign.
  EXPECT_EQ(c.decay, 0.0);
  EXPECT_EQ(c.velocity, 0.0);
  EXPECT_EQ(c.x, (std::vector<double>{0.0, 1e-310}));
}

// An unknown key is named by its start and its length, not echoed whole:
// the error stays one short line for a key of any size.
TEST_F(CaseSources, ATomlCaseCutsALongUnknownKey) {
  // 1 << 20 is 1048576, the byte count in the expected message; the key is cut to its first 61
  // characters there.
  write_file(at("case.toml"), "velocity = 1\n" + std::string(1 << 20, 'k') + " = 2\n");
  Case c;
  std::string error;
  EXPECT_FALSE(read_case_file(at("case.toml"), c, error));
  EXPECT_EQ(error, at("case.toml") + ":2: unknown key '" + std::string(61, 'k') +
                       "...' (1048576 bytes) (the keys are the long option names)");
}

TEST(CaseOption, SetsFromTheCommandLineText) {
  Case c;
  std::string error;
  ASSERT_TRUE(set_case_option(c, "boundary", "first", error));
  ASSERT_TRUE(set_case_option(c, "decay-phase", "both", error));
  ASSERT_TRUE(set_case_option(c, "velocity", "-1.5e-3", error));
  // Three evenly spaced values with both ends included: 0, 5 and 10.
  ASSERT_TRUE(set_case_option(c, "x", "0:10:3", error));
  EXPECT_EQ(c.boundary, solutions::Boundary::kFirstType);
  EXPECT_EQ(c.decay_phase, DecayPhase::kBoth);
  EXPECT_EQ(c.velocity, -1.5e-3);
  EXPECT_EQ(c.x, (std::vector<double>{0, 5, 10}));
  EXPECT_FALSE(set_case_option(c, "decay-phase", "solid", error));
  EXPECT_EQ(error,
            "--decay-phase must be dissolved or both (a column's also sorbed or independent), "
            "not 'solid'");
  // A text past the largest double, about 1.8e308, counts as not finite; one too close to 0, as
  // 1e-400 below, has its own message.
  EXPECT_FALSE(set_case_option(c, "pulse", "1e999", error));
  EXPECT_EQ(error, "--pulse must be a finite number, not '1e999'");
  EXPECT_FALSE(set_case_option(c, "velocity", "+-0.5", error));
  EXPECT_EQ(error, "--velocity must be a finite number, not '+-0.5'");
  // A refused text must leave the field as it was, here at the value set near the top.
  EXPECT_EQ(c.velocity, -1.5e-3);
  EXPECT_FALSE(set_case_option(c, "pulse", "1e-400", error));
  EXPECT_EQ(error, "--pulse '1e-400' underflows: it is nearer 0 than the smallest double, 5e-324");
  EXPECT_FALSE(set_case_option(c, "t", "1,,2", error));
  EXPECT_EQ(error, "--t: list '1,,2' has an empty item");
  // The names from arithmetic_name must be the very words the option accepts. kCalculator comes
  // last, and the check after the refused "Engine" relies on that.
  for (const Arithmetic a : {Arithmetic::kEngine, Arithmetic::kCalculator}) {
    ASSERT_TRUE(set_case_option(c, "arithmetic", arithmetic_name(a), error));
    EXPECT_EQ(c.arithmetic, a);
  }
  EXPECT_FALSE(set_case_option(c, "arithmetic", "Engine", error));
  EXPECT_EQ(error, "--arithmetic must be engine or calculator, not 'Engine'");
  EXPECT_EQ(c.arithmetic, Arithmetic::kCalculator);
}

}  // namespace
}  // namespace kit
