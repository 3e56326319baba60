// The companion's command line: options, the two file names, the help and
// version texts.
#ifndef PLOT_COMMAND_LINE_H_
#define PLOT_COMMAND_LINE_H_

#include <string>

#include "soltran/version.h"

namespace plot {

constexpr const char* kProgramName = "soltran_plot";
constexpr const char* kProgramVersion = SOLTRAN_VERSION;

// Exit status of the companion's own refusals (command line, files); the
// calculator's failures keep the calculator's statuses.
constexpr int kUsageStatus = 2;

struct CommandLine {
  enum class Action { kRun, kHelp, kVersion, kError };
  Action action = Action::kError;
  std::string deck;
  std::string output;
  std::string error;  // for kError: the message after "soltran_plot: "
};

// -h/--help and -V/--version act at once; "--" ends the options, so a file
// name may begin with '-'.
CommandLine parse_command_line(int argc, const char* const* argv);

// Standard output texts of --help and --version.
const char* help_text();
std::string version_text();

}  // namespace plot

#endif  // PLOT_COMMAND_LINE_H_
