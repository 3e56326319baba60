// The fit subcommand: the observations and the case from the command line,
// the fit, its report to standard output or -o FILE, the warnings repeated
// on standard error, and with --plot the figure of the fit.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kit/cli.h"
#include "kit/commands.h"
#include "kit/error.h"
#include "kit/fit.h"
#include "kit/fit_bands.h"
#ifdef SOLTRAN_KIT_PLOT
#include "kit/fit_figure.h"
#endif
#include "kit/fit_groups.h"
#include "kit/fit_observations.h"
#include "kit/fit_report.h"
#include "kit/number_text.h"
#include "kit/output.h"

namespace kit {
namespace {

// The options registered on the command write into these members by reference, so an instance has
// to stay at one address from its construction until the callback has run. add_fit_command
// therefore makes it on the heap, and the callback shares its ownership.
struct FitSettings {
  // OBSERVATIONS is added before the case options, so that it is the first
  // positional and CASE the second.
  explicit FitSettings(CLI::App& command)
      : observations_option(
            command
                .add_option("OBSERVATIONS", observations,
                            "CSV with a header naming the columns x, t and c (any order; "
                            "optional columns weight and group; a plume's records add y, and z "
                            "for a 3-D source)")
                ->required()),
        case_options(command) {}

  std::string observations;
  // Members are initialised in the order they are declared here, whatever the initialiser list
  // says. Moving case_options above this member would register CASE before OBSERVATIONS and swap
  // the two positionals.
  CLI::Option* observations_option;
  CaseOptions case_options;
  std::vector<std::string> fit;
  std::string weights = "none";
  std::vector<std::string> bounds;
  std::vector<std::string> per_group;
  // Null until add_fit_command registers --per-group. run_fit dereferences it without a test, so
  // the registration must come before the callback can run.
  CLI::Option* per_group_option = nullptr;
  std::vector<std::string> where;
  std::string group;
  std::string format = "text";
  std::string plot;
  std::string bands;
  double level = 0.95;
  std::size_t band_times = 100;
  // The case's x and t lists, which the fit never evaluates: hidden from
  // the help and refused when given.
  std::vector<std::pair<std::string, const CLI::Option*>> unused_lists;
};

// Shared by the help of --fit and by the message for an unknown name, so both list the same
// parameters. The error test compares that message word for word and has to change with this text.
constexpr const char* kFitNames =
    "velocity, dispersion or dispersivity, retardation, decay, c0, pulse; a plume's "
    "dispersivity-transverse, dispersivity-vertical, source-decay";

// Trims the blanks around a name and looks it up with fit_parameter_of. The option's name serves
// the message alone, which lets --fit, --bound and --per-group share this one lookup.
FitParameter parameter_named(const std::string& option, const std::string& given) {
  // "--fit 'velocity, dispersion'" reads as the names without the blanks.
  const std::size_t first = given.find_first_not_of(" \t");
  // A name of blanks alone has no first character to keep, and substr would throw on npos, so it
  // becomes the empty text. For " dispersion" the first kept index is 1 and the last is 10, which
  // gives a length of 10 + 1 - 1 = 10.
  const std::string text =
      first == std::string::npos
          ? ""
          : given.substr(first, given.find_last_not_of(" \t") + 1 - first);
  // Left without a value: the return below relies on usage_error not coming back when the lookup
  // fails.
  FitParameter p;
  if (!fit_parameter_of(text, p)) {
    usage_error(option + " " + text + ": the model has no parameter '" + text + "' (" +
                kFitNames + ")");
  }
  return p;
}

// Splits NAME=LO:HI at the first '=' and the first ':' after it. In "dispersion=0.5:5" these stand
// at 10 and 14, so LO is the 3 characters from 11, "0.5", and HI is everything from 15, "5".
FitBound bound_of(const std::string& text) {
  const std::size_t equals = text.find('=');
  // Searching from the '=' keeps a colon inside the name from being taken for the separator, and
  // keeps the length of LO from going below zero. Without an '=' the search starts at 0 and its
  // result is not used.
  const std::size_t colon = text.find(':', equals == std::string::npos ? 0 : equals);
  FitBound b{};
  // The two npos tests must come first: npos + 1 wraps round to 0, and the substrings would then
  // be cut from the wrong places.
  if (equals == std::string::npos || colon == std::string::npos ||
      !parse_real(std::string_view(text).substr(equals + 1, colon - equals - 1), b.low) ||
      !parse_real(std::string_view(text).substr(colon + 1), b.high)) {
    usage_error("--bound " + text + ": expected NAME=LO:HI with numbers LO and HI");
  }
  // The name is looked up after the numbers, so a malformed range is reported before an unknown
  // parameter.
  b.parameter = parameter_named("--bound", text.substr(0, equals));
  return b;
}

// Runs in stages: refuse what the options alone show to be wrong, build the starting case, read
// and select the observations, fit, then write. The outputs come before the exit status is set, so
// a start too far from the data still leaves its full report behind.
void run_fit(const FitSettings& settings) {
  for (const auto& [name, list] : settings.unused_lists) {
    if (list->count() > 0) {
      usage_error(name + ": the fit evaluates the observations' own " +
                  (name == "--x" || name == "--t" ? "x and t" : "coordinates") +
                  ", not the case's lists");
    }
  }
  FitOptions options;
  for (const std::string& name : settings.fit) {
    options.fit.push_back(parameter_named("--fit", name));
  }
  // The option's own check admits three words, so the last branch stands for "none" and not for a
  // mistyped weighting.
  options.weighting = settings.weights == "1/c"      ? Weighting::kRelative
                      : settings.weights == "column" ? Weighting::kColumn
                                                     : Weighting::kNone;
  for (const std::string& text : settings.bounds) options.bounds.push_back(bound_of(text));
  // --per-group over the case file's per_group.
  std::vector<std::string> per_group = settings.per_group;
  // Asks whether the option was given, not whether the list is empty. A list on the command line
  // replaces the case file's as a whole; the two are not merged.
  if (settings.per_group_option->count() == 0) {
    std::string key_error;
    if (!read_per_group_key(settings.case_options.case_file(), per_group, key_error)) {
      usage_error(key_error);
    }
  }
  for (const std::string& name : per_group) {
    options.per_group.push_back(parameter_named("--per-group", name));
  }
#ifdef SOLTRAN_KIT_PLOT
  std::optional<FigureFile> figure;
  if (!settings.plot.empty()) figure.emplace(settings.plot);  // checks the name first
#else
  // The option is registered in either build, so that here it can be refused with the reason
  // instead of as an unknown option.
  if (!settings.plot.empty()) {
    usage_error("this build has no figures (PLplot was not found when it was configured): --plot");
  }
#endif

  const std::vector<NamedInput> inputs = {{"observations file", settings.observations},
                                          {"case file", settings.case_options.case_file()}};
  // Each output name is held against both inputs before anything is written, so that a slip in a
  // name does not cost the user the observations or the case file.
  refuse_input_as_output(settings.case_options.output(), inputs);
  refuse_input_as_output(settings.plot, inputs);
  refuse_input_as_output(settings.bands, inputs);
  // The test for an empty name matters: plot is empty by default, so without it a run with neither
  // option would find "" equal to "" and be refused.
  if (!settings.bands.empty() &&
      (settings.bands == settings.plot || settings.bands == settings.case_options.output())) {
    usage_error("--bands " + settings.bands + ": the same file as another output");
  }
  const Case start = settings.case_options.build();
  // The figure draws the 1-D curves.
  if (start.plume.source && !settings.plot.empty()) {
    usage_error("--plot: a plume's fit has no figure yet (plot the fitted case's map with "
                "the plot subcommand)");
  }
  Observations observations;
  std::string error;
  if (!read_fit_observations(settings.observations, observations, error)) usage_error(error);
  // Selecting before the fit means that n, the degrees of freedom and the bands all rest on the
  // observations kept.
  if (!settings.where.empty() || !settings.group.empty()) {
    observations = select_observations(observations, settings.where, settings.group);
  }
  const FitResult result = fit(start, observations, options);
  // Stays empty without --bands, and the report and the figure then get a null pointer. The text
  // report takes no bands; the JSON one does.
  std::optional<BandTable> bands;
  if (!settings.bands.empty()) {
    bands = band_table(result, settings.band_times, settings.level);
  }

  // Every value is known before anything is written; the figure comes
  // after the report, so one output is pending at a time.
#ifdef SOLTRAN_KIT_PLOT
  if (figure) figure->prepare(result, bands ? &*bands : nullptr);
#endif
  emit(settings.case_options.output(), settings.format == "json"
                                           ? fit_json_report(result, bands ? &*bands : nullptr)
                                           : fit_text_report(result));
  if (bands) emit(settings.bands, band_csv(*bands));
#ifdef SOLTRAN_KIT_PLOT
  if (figure) figure->write();
#endif
  for (const std::string& w : result.warnings) std::fprintf(stderr, "warning: %s\n", w.c_str());
  // The report says where the solver stood; the status says it never moved.
  if (result.stop == FitStop::kStartTooFar) quiet_status(kValueStatus);
}

}  // namespace

void add_fit_command(CLI::App& app) {
  CLI::App* command = app.add_subcommand(
      "fit",
      "fit transport parameters to observed concentrations, with standard errors, 95% "
      "intervals and correlations");
  // The constructor registers OBSERVATIONS and the case options on the command, so it has to run
  // before the list options are looked up below; get_option throws for a name not yet registered.
  auto settings = std::make_shared<FitSettings>(*command);
  for (const char* list : {"--x", "--t", "--y", "--z"}) {
    CLI::Option* option = command->get_option(list);
    // CLI11 leaves an option of the empty group out of the help but still parses it, which lets
    // run_fit answer it with an explanation.
    option->group("");
    settings->unused_lists.emplace_back(list, option);
  }
  command->footer(
      "Which concentration: with a flux (third-type) inlet, --boundary first gives the "
      "flux-averaged concentration, the one an effluent record measures, and --boundary "
      "third the resident one, the one a probe in the column measures (with a "
      "constant-concentration inlet, --boundary first is the resident one).\n"
      "Goodness of fit: R^2 both as 1 - RSS/TSS and as the squared correlation of observed "
      "and fitted, the RMSE both as sqrt(RSS/n) and as sqrt(RSS/(n-p)).\n");
  // The delimiter cuts "velocity, dispersion" into "velocity" and " dispersion"; the blank left on
  // the second is removed by parameter_named.
  command
      ->add_option("--fit", settings->fit,
                   std::string("the parameters to fit, among ") + kFitNames +
                       " (each fitted in log space from its start in the case)")
      ->required()
      ->delimiter(',')
      ->type_name("NAME[,NAME...]");
  settings->per_group_option =
      command
          ->add_option("--per-group", settings->per_group,
                       "the fitted parameters each group of observations has a value of its own "
                       "of, the rest shared: the groups are the group column's values, or "
                       "without one each distinct x (give a lone record a group of its own to "
                       "fit it with others)")
          ->delimiter(',')
          ->type_name("NAME[,NAME...]");
  command->add_option("--where", settings->where,
                      "fit only the observations whose column (x, t, group, or y and z where "
                      "the file has them) has this value; repeatable, all must hold")
      ->type_name("COLUMN=VALUE");
  command->add_option("--group", settings->group,
                      "fit only this group's observations (its group column's value, or without "
                      "one its x)")
      ->type_name("NAME");
  command->add_option("--weights", settings->weights,
                      "none (default); 1/c: residuals relative to the observed "
                      "concentration; column: the weight column multiplies each squared "
                      "residual")
      ->check(CLI::IsMember({"none", "1/c", "column"}))
      ->type_name("none|1/c|column");
  command->add_option("--bound", settings->bounds,
                      "keep a fitted parameter within 0 < LO < HI (the velocity: |V|); "
                      "repeatable")
      ->type_name("NAME=LO:HI");
  command->add_option("--format", settings->format, "text (default) or json")
      ->check(CLI::IsMember({"text", "json"}))
      ->type_name("text|json");
  command->add_option("--plot", settings->plot,
                      "also draw the observations, the fitted curves and the residuals "
                      "(.svg, .png or .pdf)")
      ->type_name("FIGURE");
  // Kept in a variable because --level and --band-times name it as the option they need: either
  // one without --bands is refused during parsing.
  CLI::Option* bands =
      command
          ->add_option("--bands", settings->bands,
                       "also write the confidence and prediction bands of the fitted curve "
                       "(x,t,c_fit,conf_low,conf_high,pred_low,pred_high) at each observed x "
                       "over 0 to the last observed time (a plume's at each well, with its y "
                       "and z after x); the JSON report and the figure include them")
          ->type_name("FILE.csv");
  command->add_option("--level", settings->level, "the bands' level, between 0 and 1 (default 0.95)")
      ->needs(bands)
      ->type_name("P");
  // The lower limit is 2 because the times include both ends of the span, 0 and the last observed
  // time.
  command->add_option("--band-times", settings->band_times,
                      "times of the bands at each x, evenly from 0 to the last observed time "
                      "(default 100)")
      ->needs(bands)
      ->check(CLI::Range(std::size_t{2}, std::size_t{100000}))
      ->type_name("N");
  // Capturing the pointer by value keeps the settings alive after this function returns, while the
  // parser still holds references to their members.
  command->callback([settings] { run_fit(*settings); });
}

}  // namespace kit
