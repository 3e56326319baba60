/*
 * Turns a command line into a transport case and an exit status. Three tables of help text drive
 * the registration of the case options on a command, and the same rows name the strings that
 * parsing fills. Once parsing is done, those strings are laid over an optional case file to give
 * one case, which can then be derived and checked. The entry point registers the subcommands, lets
 * the parser run the chosen one, and maps each exception it catches to a message and a status. The
 * order matters: options are registered first, then parsed, and only then is a case built from
 * them.
 */
#include "kit/cli.h"

#include <cstdio>
#include <new>
#include <sstream>

#include "kit/case_sources.h"
#include "kit/commands.h"
#include "kit/error.h"
#include "kit/message_text.h"
#include "kit/output.h"
#include "soltran/version.h"

namespace kit {
namespace {

// One row of a help table. The name has no dashes, because it serves both as the long option once
// "--" is put before it and as the key under which the value is stored in the case.
struct OptionHelp {
  const char* name;
  // The placeholder shown in the help. Null is handled only in the loop over kPlumeHelp; the other
  // two loops pass it straight to type_name, so their rows need a real string.
  const char* value;
  const char* text;
};

// In kCaseOptionNames order.
constexpr OptionHelp kHelp[] = {
    {"boundary", "first|third", "boundary type at x = 0 (required unless a deck gives it)"},
    {"c0", "C0", "concentration at the boundary (default 1)"},
    {"velocity", "V", "pore-water velocity"},
    {"dispersion", "D", "dispersion coefficient"},
    {"dispersivity", "A", "dispersivity: D = A |V| + DM (instead of --dispersion)"},
    {"diffusion", "DM", "molecular diffusion added to A |V| (default 0)"},
    {"retardation", "R", "retardation factor (default 1, R > 0)"},
    {"decay", "L", "first-order decay rate (default 0; below 0 is growth)"},
    {"decay-phase", "dissolved|both|sorbed|independent",
     "the phase that decays: mu = L or mu = L R (default dissolved); a column's also the "
     "sorbed phase alone, or each at its own rate"},
    {"pulse", "T0", "the boundary carries the solute from t = 0 to T0 only"},
    {"x", "LIST", "x-coordinates: v1,v2,... or a:b:n or a:b:nlog"},
    {"t", "LIST", "times: v1,v2,... or a:b:n or a:b:nlog; a plume's may name inf, the "
                  "steady state"},
    {"length-unit", "LABEL", "length unit label"},
    {"time-unit", "LABEL", "time unit label"},
    {"conc-unit", "LABEL", "concentration unit label"},
    {"arithmetic", "engine|calculator",
     "engine: portable double precision (default); calculator: the calculator's "
     "extended-precision routines and their bits (x86-64 only)"},
    {"concentration", "resident|flux|total",
     "resident (a probe in the column; default), flux-averaged (an effluent record) or "
     "resident total R C (dissolved plus sorbed, per volume of pore water)"},
};
// The count catches a row added or dropped here, but not two rows swapped, so the order has to be
// kept by hand.
static_assert(std::size(kHelp) == 17);

// The plume's, in kPlumeOptionNames order; a null value marks a flag.
constexpr OptionHelp kPlumeHelp[] = {
    {"source", "point|well|line|patch",
     "a plume downstream of a source (absent: the 1-D model): point (3-D) or well (2-D) "
     "release --mass-rate; line (2-D) and patch (3-D) are held at --c0"},
    {"source-width", "Y", "width across the flow of a line or patch source, centred on y = 0"},
    {"source-thickness", "Z", "vertical thickness of a patch source"},
    {"mass-rate", "M", "mass released per unit time (well: per unit aquifer thickness)"},
    {"porosity", "N", "effective porosity, which turns --mass-rate into pore-water concentration"},
    {"aquifer-thickness", "H", "a 3-D aquifer of thickness H, no flux at top and bottom "
                               "(default: unbounded in z)"},
    {"water-table", nullptr, "the top of a 3-D aquifer is the water table at z = 0, the "
                             "source's top at it (z is depth below it)"},
    {"dispersivity-transverse", "AT", "transverse dispersivity: Dy = AT |V| + DM"},
    {"dispersivity-vertical", "AV", "vertical dispersivity of a 3-D source: Dz = AV |V| + DM"},
    {"source-decay", "KS", "the source depletes as exp(-KS t) (default 0)"},
    {"y", "LIST", "y-coordinates across the flow (default 0)"},
    {"z", "LIST", "z-coordinates of a 3-D source (default 0)"},
    {"tolerance", "TOL", "relative error bound of each plume value (default 1e-10)"},
    {"approximation", "domenico",
     "the Domenico approximation instead of the exact solution (line and patch)"},
    {"compare", nullptr,
     "the exact value and the Domenico approximation beside it, with their relative "
     "difference"},
};
// Of these 15 rows, 13 take a value and two, water-table and compare, are flags.
static_assert(std::size(kPlumeHelp) == 15);

// The column experiment's, in kColumnOptionNames order.
constexpr OptionHelp kColumnHelp[] = {
    {"model", "equilibrium|two-site|two-region",
     "transport model: local equilibrium (default), two-site kinetic sorption or two-region "
     "mobile-immobile water"},
    {"beta", "BETA", "the first part's share of the retardation, 0 < beta <= 1"},
    {"omega", "OMEGA", "dimensionless mass transfer over --column-length (>= 0)"},
    {"column-length", "L", "the length of the dimensionless scales: T = V t / L, P = V L / D"},
    {"alpha", "ALPHA", "first-order mass-transfer rate (instead of --omega): two-site, of the "
                       "kinetic sites; two-region, over the water content"},
    {"mobile-fraction", "PHI", "two-region: the mobile water's share of the water content "
                               "(beta = PHI unless --beta is given)"},
    {"decay-sorbed", "LS", "the sorbed phase's decay rate (with --decay-phase independent)"},
    {"inlet", "t1:c1,...", "inlet history: from each time ti the inlet carries ci C0"},
    {"inlet-file", "CSV", "the inlet history from a CSV of t,c rows"},
    {"initial", "CI|x1:c1,...", "initial concentration of the column: uniform (default 0), or "
                                "from each distance xi on ci"},
    {"production", "G", "zero-order production in the first part, concentration per unit time"},
    {"production-second", "G2", "zero-order production in the second part"},
    {"inlet-exponential", "C:LAMBDA", "an exponentially changing inlet, C exp(-LAMBDA t) C0"},
};
// With this table, 17 + 13 + 13 = 43 options have a string to fill.
static_assert(std::size(kColumnHelp) == 13);

// The whole message, a NUL byte of the input in it written out, not ending
// the line there.
void print_error(const std::string& message) {
  const std::string line = std::string(kProgramName) + ": error: " + printable(message) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace

// Registers the case options on one command. Parsing writes through references into this object
// (values_, case_file_, output_), so it must outlive the parse and stay where it is in memory.
// values_ and options_ run in parallel: index k means the same option in both, and build() relies
// on it.
CaseOptions::CaseOptions(CLI::App& command) {
  // The options keep pointers into values_: it never reallocates.
  values_.reserve(std::size(kHelp) + std::size(kPlumeHelp) + std::size(kColumnHelp));
  // All the strings of the first table exist before its options are bound, so the next loop can
  // address them by k. The later tables append a string and its option together, which keeps the
  // indices equal.
  for (const OptionHelp& h : kHelp) values_.emplace_back(h.name, "");
  // A name without dashes makes this a positional argument.
  command.add_option("CASE", case_file_,
                     "a soltran input deck, or a .toml case file whose keys are the long "
                     "option names; the options override it");
  for (size_t k = 0; k < std::size(kHelp); ++k) {
    CLI::Option* option =
        command.add_option(std::string("--") + kHelp[k].name, values_[k].second, kHelp[k].text);
    // The last of a repeated option counts, as it would over a case file.
    option->type_name(kHelp[k].value)->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    options_.push_back(option);
  }
  for (const OptionHelp& h : kPlumeHelp) {
    const std::string name = std::string("--") + h.name;
    if (h.value) {
      values_.emplace_back(h.name, "");
      CLI::Option* option = command.add_option(name, values_.back().second, h.text);
      option->type_name(h.value)->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
      options_.push_back(option);
    } else {
      // Flags have no string, so they go to a list of their own; pushing one into options_ would
      // shift every later index against values_.
      flags_.push_back({h.name, command.add_flag(name, h.text)});
    }
  }
  for (const OptionHelp& h : kColumnHelp) {
    values_.emplace_back(h.name, "");
    CLI::Option* option =
        command.add_option(std::string("--") + h.name, values_.back().second, h.text);
    option->type_name(h.value)->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    options_.push_back(option);
  }
  command.add_option("-o,--output", output_,
                     "write to FILE (under a temporary name, renamed when complete) instead "
                     "of standard output")
      ->type_name("FILE");
}

// Builds the case in layers: the defaults, then the case file, then the options given on the
// command line, then the flags. Call it after parsing, since the counts are zero before that.
Case CaseOptions::build() const {
  Case c;
  std::string error;
  if (!case_file_.empty() && !read_case_file(case_file_, c, error)) usage_error(error);
  // An option replaces what the file said about the same quantity: a given
  // D sets aside the file's A and DM, a given A the file's D.
  const auto given = [&](const char* name) {
    for (size_t k = 0; k < options_.size(); ++k) {
      if (values_[k].first == name) return options_[k]->count() > 0;
    }
    return false;
  };
  // Both resets come before any option is applied, so they drop only what the file said. With D =
  // 2 in the file and --dispersivity 0.5 given, D is cleared and only A is set below. With both
  // --dispersion and --dispersivity given, both end up set, and derive() gets to see the pair.
  if (given("dispersion")) {
    c.dispersivity.reset();
    c.diffusion.reset();
  }
  if (given("dispersivity")) c.dispersion.reset();
  for (size_t k = 0; k < options_.size(); ++k) {
    // The count decides, not the string, because an option left out also has an empty string.
    // Values are applied in table order, whatever their order on the command line.
    if (options_[k]->count() == 0) continue;
    if (!set_case_option(c, values_[k].first, values_[k].second, error)) usage_error(error);
  }
  for (const auto& [name, flag] : flags_) {
    // A flag can only switch something on; left out, it keeps what the file said.
    if (flag->count() > 0) set_plume_flag(c.plume, name, true);
  }
  return c;
}

// Adds the derived quantities to the built case, so that a case derive() rejects ends as a usage
// error.
CheckedCase CaseOptions::checked() const {
  CheckedCase checked{build(), {}};
  std::string error;
  if (!derive(checked.c, checked.derived, error)) usage_error(error);
  return checked;
}

int run(int argc, char** argv) {
  CLI::App app("soltran-kit: breakthrough curves, tables and figures of the one-dimensional "
               "solute transport solutions, with retardation, decay and pulses",
               kProgramName);
  app.set_version_flag("--version", std::string(kProgramName) + " " + SOLTRAN_VERSION,
                       "show the version and exit");
  // Exactly one subcommand must be given.
  app.require_subcommand(1);
#ifndef SOLTRAN_KIT_PLOT
  // Tested ahead of the parser, which knows no such subcommand in this build and would report a
  // general error instead of the reason.
  if (argc > 1 && std::string(argv[1]) == "plot") {
    print_error("this build has no plot subcommand: PLplot was not found when it was configured");
    return kUsageStatus;
  }
#endif
  add_table_command(app);
  add_times_command(app);
  add_check_command(app);
  add_fit_command(app);
#ifdef SOLTRAN_KIT_UNCERTAINTY
  add_uncertainty_command(app);
#endif
#ifdef SOLTRAN_KIT_PLOT
  add_plot_command(app);
#else
  app.footer("This build has no plot subcommand: PLplot was not found when it was configured.");
#endif
  try {
    // Nothing but the return follows the parse, so the subcommand's work happens inside this call,
    // and its exceptions arrive in the handlers below along with the parser's own.
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // The parser reports help and version requests as exceptions too, with exit code 0; that code
    // tells them from real mistakes.
    if (e.get_exit_code() == 0) {
      // --help or --version: its text is the output, so a failed write is
      // the run's failure (a full disk, a closed pipe).
      std::ostringstream out;
      std::ostringstream err;
      // Collecting the text in a string first lets it go out through emit(), whose failure can be
      // caught and turned into a status.
      const int status = app.exit(e, out, err);
      std::fputs(err.str().c_str(), stderr);
      try {
        emit("", out.str());
      } catch (const Error& write_error) {
        print_error(write_error.what());
        return write_error.status();
      }
      return status;
    }
    print_error(e.what());
    // The parser's own exit code is dropped, so every malformed command line gives the same
    // status.
    return kUsageStatus;
  } catch (const Error& e) {
    // An empty message means there is nothing to print, and only the status is passed on.
    if (*e.what() != '\0') print_error(e.what());
    return e.status();
  } catch (const std::bad_alloc&) {
    print_error("out of memory");
    // Running out of memory counts as a problem with the values, not with the usage.
    return kValueStatus;
  } catch (const std::length_error&) {
    print_error("out of memory (a list too long)");
    return kValueStatus;
  }
  return 0;
}

}  // namespace kit
