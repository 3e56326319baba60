// The times subcommand: for each x of the case, when C/C0 first reaches
// each level (and when a pulse last stands above it), or a pulse's peak.
#include <CLI/CLI.hpp>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/cli.h"
#include "kit/commands.h"
#include "kit/error.h"
#include "kit/grid.h"
#include "kit/number_text.h"
#include "kit/output.h"
#include "kit/plume_times.h"
#include "kit/value_list.h"
#include "kit/times.h"
#include "kit/times_output.h"

namespace kit {
namespace {

struct TimesSettings {
  explicit TimesSettings(CLI::App& command) : case_options(command) {}
  CaseOptions case_options;
  std::string format = "csv";
  std::string levels;
  bool peak = false;
};

std::vector<double> parse_levels(const std::string& text) {
  std::vector<double> levels;
  std::string error;
  if (!parse_value_list(text, levels, error)) usage_error("--levels: " + error);
  for (double level : levels) {
    if (!(level > 0.0 && level < 1.0)) {
      usage_error("--levels value " + shortest(level) + " is not between 0 and 1");
    }
  }
  return levels;
}

// The case's curve at one x, through the same evaluation as the table
// (the pulse superposition, t <= 0). `failed` tells a value that is not
// representable, whose message names the point, from the search's own
// failures.
struct PointCurve {
  Curve curve;
  bool failed = false;
};

void make_curve(const Case& c, const Derived& d, double x, PointCurve& point) {
  point.curve = [&c, &d, x, &point](double t, double& c_rel, std::string& error) {
    if (relative_concentration(c, d, x, t, c_rel, error)) return true;
    point.failed = true;
    return false;
  };
}

[[noreturn]] void search_failed(const PointCurve& point, double x, const std::string& error) {
  throw Error(kValueStatus, point.failed ? error : "at x = " + shortest(x) + ": " + error);
}

void run_times(const TimesSettings& settings) {
  if (settings.peak && !settings.levels.empty()) {
    usage_error("--peak and --levels exclude each other");
  }
  if (!settings.peak && settings.levels.empty()) {
    usage_error("--levels P1,P2,... is required (0 < P < 1), or --peak for a pulse");
  }
  const std::vector<double> levels =
      settings.peak ? std::vector<double>{} : parse_levels(settings.levels);
  refuse_input_as_output(settings.case_options.output(),
                         {{"case file", settings.case_options.case_file()}});
  Case c = settings.case_options.build();
  if (c.plume.source) {
    run_plume_times(std::move(c), settings.case_options, levels, settings.peak, settings.format);
    return;
  }
  // The search chooses its own times: a --t list (or a deck's) is not used
  // and none is needed.
  if (c.t.empty()) c.t.assign(1, 0.0);
  Derived d;
  std::string error;
  if (!derive(c, d, error)) usage_error(error);
  if (settings.peak && !c.pulse) usage_error("--peak needs --pulse T0 (a pulse has a peak)");

  const double pulse = c.pulse.value_or(0.0);
  std::vector<TimesRow> rows;
  std::vector<PeakRow> peaks;
  for (double x : c.x) {
    const CurveShape shape{arrival_time(x, *c.velocity, d.D, c.retardation), pulse};
    PointCurve point;
    make_curve(c, d, x, point);
    if (settings.peak) {
      std::optional<Peak> peak;
      if (!pulse_peak(point.curve, shape, peak, error)) search_failed(point, x, error);
      peaks.push_back(peak ? PeakRow{x, peak->t, peak->c_rel} : PeakRow{x, std::nullopt, 0.0});
      continue;
    }
    std::vector<LevelTimes> times;
    if (!level_times(point.curve, shape, levels, times, error)) search_failed(point, x, error);
    for (std::size_t k = 0; k < levels.size(); ++k) {
      rows.push_back({x, levels[k], times[k].rise, times[k].fall});
    }
  }

  std::string text;
  const TextUnits units{c.length_unit, c.time_unit};
  if (settings.format == "json") {
    text = settings.peak ? peaks_json(peaks) : times_json(rows);
  } else if (settings.format == "text") {
    text = settings.peak ? peaks_text(peaks, units) : times_text(rows, units);
  } else {
    text = settings.peak ? peaks_csv(peaks) : times_csv(rows);
  }
  emit(settings.case_options.output(), text);
}

}  // namespace

void add_times_command(CLI::App& app) {
  CLI::App* command = app.add_subcommand(
      "times", "when C/C0 first reaches each level at each x (and, for a pulse, when it last "
               "stands above it), or a pulse's peak");
  auto settings = std::make_shared<TimesSettings>(*command);
  command
      ->add_option("--levels", settings->levels,
                   "the levels of C/C0, each between 0 and 1: P1,P2,... (or a:b:n)")
      ->type_name("P1,P2,...")
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  command->add_flag("--peak", settings->peak,
                    "instead of levels, the time and C/C0 of a pulse's peak (needs --pulse)");
  command->add_option("--format", settings->format, "csv (default), json or text")
      ->check(CLI::IsMember({"csv", "json", "text"}))
      ->type_name("csv|json|text");
  command->footer(
      "No --t is needed: the search starts at the advective arrival time R x / |V| and closes "
      "on each time to a relative 1e-10 (a peak to 1e-8). Rows: x outer, levels inner; an empty "
      "field where a level is never reached or a continuous injection has no fall.");
  command->callback([settings] { run_times(*settings); });
}

}  // namespace kit
