/*
 * Checks the command-line parser directly, without starting the program. A table of argument
 * lists, each with the action, file names and message it must give, goes through one helper that
 * puts the program name in front.
 */
#include "plot/command_line.h"

#include <vector>

#include "gtest/gtest.h"

namespace {

plot::CommandLine parse(std::vector<const char*> args) {
  // The arguments are passed as main() would receive them, so an empty list still gives argc 1.
  args.insert(args.begin(), "soltran_plot");
  return plot::parse_command_line(static_cast<int>(args.size()), args.data());
}

using Action = plot::CommandLine::Action;

TEST(PlotCommandLine, NamesOptionsAndErrors) {
  struct Case {
    std::vector<const char*> args;
    Action action;
    const char* deck;
    const char* output;
    const char* error;
  };
  const std::vector<Case> cases = {
      {{"d.dat", "f.svg"}, Action::kRun, "d.dat", "f.svg", ""},
      {{"--", "-d.dat", "-f.svg"}, Action::kRun, "-d.dat", "-f.svg", ""},
      {{"-", "f.svg"}, Action::kRun, "-", "f.svg", ""},
      {{"d.dat", "--help"}, Action::kHelp, "", "", ""},
      {{"-V", "bogus"}, Action::kVersion, "", "", ""},
      {{"--", "--help", "f.svg"}, Action::kRun, "--help", "f.svg", ""},
      {{}, Action::kError, "", "", "expected a deck file and an output file (try --help)"},
      {{"d.dat", "f.svg", "g.svg"},
       Action::kError,
       "",
       "",
       "too many arguments: expected a deck file and an output file"},
      {{"-x", "d.dat", "f.svg"}, Action::kError, "", "", "unknown option '-x' (try --help)"},
  };
  for (const Case& c : cases) {
    const plot::CommandLine got = parse(c.args);
    // The expected message labels a failed action check, which tells the error rows apart; rows
    // that expect no error carry an empty label.
    EXPECT_EQ(got.action, c.action) << c.error;
    EXPECT_EQ(got.deck, c.deck);
    EXPECT_EQ(got.output, c.output);
    EXPECT_EQ(got.error, c.error);
  }
}

}  // namespace
