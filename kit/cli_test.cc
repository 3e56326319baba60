// The command's frame: the subcommands a build has, its version line.
#include <gtest/gtest.h>

#include <string>

#include "testing/child.h"

namespace {

testing_support::ChildResult kit(const std::vector<std::string>& args) {
  return testing_support::run_program(KIT_PROGRAM_PATH, args, "", "");
}

TEST(KitCommand, VersionAndSubcommands) {
  const auto version = kit({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "soltran-kit 1.0.0\n");
  const auto help = kit({"--help"});
  EXPECT_EQ(help.status, 0);
  for (const char* name : {"table", "times", "check"}) {
    EXPECT_NE(help.out.find("\n  " + std::string(name) + " "), std::string::npos) << name;
  }
  const auto no_command = kit({});
  EXPECT_EQ(no_command.status, 2);
  EXPECT_EQ(no_command.err.rfind("soltran-kit: error: ", 0), 0u);
}

// plot is a subcommand exactly where the figure library was built; without
// it the help says so and asking for it is a usage error.
TEST(KitCommand, PlotExactlyWhereTheFigureLibraryIsBuilt) {
  const auto help = kit({"--help"});
  const bool listed = help.out.find("\n  plot ") != std::string::npos;
  const bool noted = help.out.find("This build has no plot subcommand") != std::string::npos;
  EXPECT_EQ(listed, KIT_HAS_PLOT == 1);
  EXPECT_EQ(noted, KIT_HAS_PLOT == 0);
  if (KIT_HAS_PLOT == 0) {
    const auto plot = kit({"plot", "deck.dat", "-o", "f.svg"});
    EXPECT_EQ(plot.status, 2);
    EXPECT_EQ(plot.err,
              "soltran-kit: error: this build has no plot subcommand: PLplot was not found when "
              "it was configured\n");
  }
}

}  // namespace
