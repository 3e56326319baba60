/*
 * Sorts the program's arguments into an action, two file names or an error message, and holds the
 * texts for help and version. The arguments are read once from left to right, and help, version or
 * an unknown option ends the reading at once. The number of names is checked only after the loop,
 * so a help request is honoured even when names are missing or too many.
 */
#include "plot/command_line.h"

#include <vector>

namespace plot {

CommandLine parse_command_line(int argc, const char* const* argv) {
  CommandLine c;
  std::vector<std::string> names;
  bool options_ended = false;
  // Starts at 1, since argv[0] is by convention the program's name.
  for (int k = 1; k < argc; ++k) {
    const std::string a = argv[k];
    if (!options_ended && a == "--") {
      // Later arguments are all taken as names, so a file called -x can be given as "-- -x"; a
      // second "--" is a name too.
      options_ended = true;
    } else if (!options_ended && (a == "-h" || a == "--help")) {
      c.action = CommandLine::Action::kHelp;
      return c;
    } else if (!options_ended && (a == "-V" || a == "--version")) {
      c.action = CommandLine::Action::kVersion;
      return c;
    } else if (!options_ended && a.size() > 1 && a[0] == '-') {
      // A lone "-" does not come here, as it has only one character, and counts as a name. Short
      // options cannot be joined: "-hV" is refused as a whole.
      c.error = "unknown option '" + a + "' (try --help)";
      return c;
    } else {
      names.push_back(a);
    }
  }
  if (names.size() != 2) {
    c.error = names.size() < 2 ? "expected a deck file and an output file (try --help)"
                               : "too many arguments: expected a deck file and an output file";
    return c;
  }
  // Set only once exactly two names are known; the error returns above leave action at its initial
  // value.
  c.action = CommandLine::Action::kRun;
  c.deck = names[0];
  c.output = names[1];
  return c;
}

// Returns a string literal, which lives as long as the program and must not be freed. The options
// are listed by hand, so a change in parse_command_line has to be repeated here.
const char* help_text() {
  return "Usage: soltran_plot [OPTION]... DECK OUTPUT\n"
         "Draw the concentration profiles and breakthrough curves of a soltran input\n"
         "deck, computed exactly as soltran computes its report tables.\n"
         "\n"
         "The format follows the extension of OUTPUT:\n"
         "  .svg .png .pdf  one page: profiles (C/C0 against x, one curve per time)\n"
         "                  above breakthrough curves (C/C0 against time, at up to 8\n"
         "                  x-coordinates spread over their range)\n"
         "  .csv            the concentration table: one row per x-coordinate, a\n"
         "                  column per time, values as in the report\n"
         "OUTPUT is written under a temporary name and renamed when complete.\n"
         "\n"
         "Options:\n"
         "  -h, --help     show this help and exit\n"
         "  -V, --version  show the version and exit\n"
         "\n"
         "Exit status: 0 on success; 2 for a bad command line, a missing deck or an\n"
         "output that cannot be written; 3 when the plotting library fails or lacks\n"
         "the device for the format; a deck that soltran itself refuses ends with\n"
         "soltran's run-time error report and exit status.\n";
}

std::string version_text() { return std::string(kProgramName) + " " + kProgramVersion + "\n"; }

}  // namespace plot
