// Where a case comes from: the positional CASE file (a deck in the
// calculator's format, or a .toml case file whose keys are the long option
// names), then the command-line options, each overriding what the file set.
#ifndef KIT_CASE_SOURCES_H_
#define KIT_CASE_SOURCES_H_

#include <optional>
#include <string>
#include <string_view>

#include "kit/case.h"

namespace kit {

// The names of the case options (without their dashes), in the order of
// the help text.
extern const char* const kCaseOptionNames[];
extern const int kCaseOptionCount;

// Sets the option `name` (without its dashes) from its text, as given on
// the command line; false with `error` naming the option.
bool set_case_option(Case& c, std::string_view name, std::string_view text, std::string& error);

// Reads the case file `path` into `c`: a .toml name (letter case ignored) is
// a case file, anything else a deck.
bool read_case_file(const std::string& path, Case& c, std::string& error);

// A deck read with the calculator's own reader: VX, DX and DK become V, D
// and L (with R = 1), the unit labels and the x and t lists are taken over,
// IBC 1 or 3 gives the boundary. The reader ends its process on a deck it
// cannot read, so it runs in a child process; its report becomes `error`.
bool read_deck_case(const std::string& path, Case& c, std::string& error);

// A TOML case file: keys are the long option names; reals may be written as
// integers; x, t, y and z are arrays of numbers or value-list strings; the
// plume's flags (water-table, compare) are booleans.
bool read_toml_case(const std::string& path, Case& c, std::string& error);

// The keys of a TOML case file's [plot] table, the plot subcommand's own
// (the case's keys become options of every subcommand; these would not fit
// the others): view, log and receptors, as their options take them.
struct PlotKeys {
  std::optional<std::string> view;
  std::optional<bool> log;
  std::optional<std::string> receptors;
};

// Reads the [plot] table of the case file `path` into `keys` (left empty
// for a deck or a file without one); false with `error` naming the line.
bool read_plot_keys(const std::string& path, PlotKeys& keys, std::string& error);

}  // namespace kit

#endif  // KIT_CASE_SOURCES_H_
