// The times subcommand: for each x of the case, when C/C0 first reaches
// each level (and when a pulse last stands above it), or a pulse's peak.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/case_times.h"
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
#include "kit/workers.h"

namespace kit {
namespace {

// Filled in by the command line parser, which holds references to these fields, so the object must
// stay at one address from the time the options are added until the callback has run.
struct TimesSettings {
  explicit TimesSettings(CLI::App& command) : case_options(command) {}
  CaseOptions case_options;
  std::string format = "csv";
  std::string levels;
  bool peak = false;
};

// Every value is checked before any curve is evaluated: of "0.5,1" the 0.5 passes and the 1 is
// refused, since both ends are excluded.
std::vector<double> parse_levels(const std::string& text) {
  std::vector<double> levels;
  std::string error;
  if (!parse_value_list(text, levels, error)) usage_error("--levels: " + error);
  for (double level : levels) {
    // Written as a negated "inside" test so that a NaN, which fails every comparison, is refused
    // too.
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
  // Set by the curve's closure and read by search_failed; it starts false for each x because
  // run_times makes a new PointCurve each time.
  bool failed = false;
};

// The closure keeps references to c, d and point but its own copy of x. All three must outlive the
// curve, and point must not be copied or moved afterwards, or the flag would be set on the old
// object.
void make_curve(const Case& c, const Derived& d, double x, PointCurve& point) {
  point.curve = [&c, &d, x, &point](double t, double& c_rel, std::string& error) {
    if (relative_concentration(c, d, x, t, c_rel, error)) return true;
    point.failed = true;
    return false;
  };
}

// What the search at one x found, or why it failed.
struct XSearch {
  std::vector<LevelTimes> times;
  std::optional<Peak> peak;
  bool failed = false;
  std::string error;
  std::exception_ptr exception;  // not the search's own (no memory)
};

void search_at(const Case& c, const Derived& d, const std::vector<double>& levels, bool peak,
               double x, XSearch& out) {
  const CurveShape shape{arrival_time(x, *c.velocity, d.D, c.retardation), c.pulse.value_or(0.0)};
  PointCurve point;
  make_curve(c, d, x, point);
  std::string error;
  const bool ok = peak ? pulse_peak(point.curve, shape, out.peak, error)
                       : level_times(point.curve, shape, levels, out.times, error);
  if (ok) return;
  out.failed = true;
  out.error = point.failed ? error : "at x = " + shortest(x) + ": " + error;
}

// Each x's search is its own: they run on every core, a piece of x at a
// time in increasing order, and none past the first failure is begun, so
// that the run ends with the failure a search in order meets first. A piece
// of 4 x takes 30 us to 1 ms, longer than a thread takes to start.
constexpr std::size_t kXPiece = 4;

std::vector<XSearch> search_all(const Case& c, const Derived& d,
                                const std::vector<double>& levels, bool peak) {
  const std::size_t n = c.x.size();
  std::vector<XSearch> found(n);
  const std::size_t pieces = (n + kXPiece - 1) / kXPiece;
  std::atomic<std::size_t> next{0};
  std::atomic<std::size_t> first_failure{n};
  const unsigned threads = static_cast<unsigned>(
      std::clamp<std::size_t>(pieces, 1, available_threads()));
  run_workers(threads, [&](unsigned) {
    for (std::size_t piece = next++; piece < pieces; piece = next++) {
      for (std::size_t k = piece * kXPiece; k < std::min(n, (piece + 1) * kXPiece); ++k) {
        if (k > first_failure.load()) return;
        try {
          search_at(c, d, levels, peak, c.x[k], found[k]);
        } catch (...) {
          found[k].failed = true;
          found[k].exception = std::current_exception();
        }
        if (!found[k].failed) continue;
        std::size_t before = first_failure.load();
        while (k < before && !first_failure.compare_exchange_weak(before, k)) {
        }
        return;
      }
    }
  });
  return found;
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
  refuse_unshaped_curve(c);
  if (settings.peak && !c.pulse) usage_error("--peak needs --pulse T0 (a pulse has a peak)");

  const std::vector<XSearch> found = search_all(c, d, levels, settings.peak);
  std::vector<TimesRow> rows;
  std::vector<PeakRow> peaks;
  for (std::size_t j = 0; j < c.x.size(); ++j) {
    const double x = c.x[j];
    const XSearch& at = found[j];
    if (at.exception) std::rethrow_exception(at.exception);
    if (at.failed) throw Error(kValueStatus, at.error);
    if (settings.peak) {
      const std::optional<Peak>& peak = at.peak;
      peaks.push_back(peak ? PeakRow{x, peak->t, peak->c_rel} : PeakRow{x, std::nullopt, 0.0});
      continue;
    }
    for (std::size_t k = 0; k < levels.size(); ++k) {
      rows.push_back({x, levels[k], at.times[k].rise, at.times[k].fall});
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
  // The callback's copy of this pointer keeps the settings alive after this function returns.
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
