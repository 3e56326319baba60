// The uncertainty subcommand: Monte Carlo of the case's concentrations (or
// of the arrival time of a level), and the Sobol indices or Morris effects
// of one output, over the distributions of the case file's [uncertain]
// table: of the 1-D model, or of a plume at its receptors.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "kit/cli.h"
#include "kit/commands.h"
#include "kit/error.h"
#include "kit/message_text.h"
#include "kit/number_text.h"
#include "kit/output.h"
#include "kit/plume_model.h"
#include "kit/plume_points.h"
#include "kit/progress.h"
#include "kit/uncertainty_case.h"
#include "kit/uncertainty_model.h"
#include "kit/uncertainty_output.h"
#include "kit/uncertainty_plume.h"
#ifdef SOLTRAN_KIT_PLOT
#include "kit/uncertainty_figure.h"
#endif
#include "kit/value_list.h"
#include "uncertainty/monte_carlo.h"
#include "uncertainty/morris.h"
#include "uncertainty/percentile.h"
#include "uncertainty/sampler.h"
#include "uncertainty/sobol.h"

namespace kit {
namespace {

// Binds the options of the uncertainty subcommand to one settings object and, once they are
// parsed, runs the analysis they ask for. The run builds the case, reads its distributions and
// checks the case at their medians; then it either takes the sensitivity indices of a single
// output or summarizes a Monte Carlo of all the case's points. Both ways work on a model function
// that turns one vector of parameter values, in the fixed parameter order, into outputs. Bad input
// leaves through usage_error, which must not return, since the code after each call relies on the
// check having passed. The text is emitted last.
struct UncertaintySettings {
  explicit UncertaintySettings(CLI::App& command) : case_options(command) {}
  CaseOptions case_options;
  std::uint64_t samples = 1000;
  std::uint64_t seed = 1;
  bool lhs = false;
  // The lists stay text until the run, where parse_list can name the option in its error.
  std::string percentiles = "5,50,95";
  std::string thresholds;
  std::string arrival;
  bool peak = false;
  bool sobol = false;
  bool morris = false;
  // Empty means the case's own point, which works only if it has exactly one.
  std::string at;
  std::size_t bootstrap = 200;
  std::string format = "csv";
  std::string figure;
};

// Puts the option's name before the parser's error, so that a caller goes on only with a list that
// parsed.
std::vector<double> parse_list(const std::string& option, const std::string& text) {
  std::vector<double> values;
  std::string error;
  if (!parse_value_list(text, values, error)) usage_error(option + ": " + error);
  return values;
}

// Tells a drawn value from a fixed one: where a parameter is drawn, the number in the case says
// nothing about its range in the run.
bool is_uncertain(const UncertainCase& u, UncertainKey key) {
  return std::any_of(u.parameters.begin(), u.parameters.end(),
                     [key](const UncertainParameter& p) { return p.key == key; });
}

// The case with every uncertain parameter at its median, derived: the rest
// of the case is checked once here, before any sample is drawn.
void check_nominal(const Case& c, const UncertainCase& u) {
  // Works on a copy, since the caller's case must keep its own values for the models.
  Case nominal = c;
  for (const UncertainParameter& p : u.parameters)
    set_uncertain_value(nominal, p.key, p.distribution.quantile(0.5));
  const std::string medians = " (with the uncertain parameters at their medians)";
  std::string error;
  // Without a source the 1-D derivation is the whole check; the plume's points exist only in the
  // other branch.
  if (!c.plume.source) {
    Derived d;
    if (!derive(nominal, d, error)) usage_error(error + medians);
    return;
  }
  PlumeModel m;
  if (!derive_plume(nominal, m, error)) usage_error(error + medians);
  const PlumePoints points(m);
  // This problem may depend on the values set above, so it mentions the medians; a receptor's
  // problem below does not.
  if (std::string problem = points.problem(); !problem.empty()) usage_error(problem + medians);
  // A receptor the plume refuses (the point source itself, say) is refused
  // whatever the sample.
  const PlumeReceptors r = plume_receptors(nominal);
  for (std::size_t k = 0; k < r.size(); ++k) {
    if (std::string problem = points.point_problem(r.x[k], r.y[k], r.z[k], r.t[k]);
        !problem.empty())
      usage_error(problem);
  }
}

std::vector<double> parse_thresholds(const UncertaintySettings& s, const Case& c,
                                     const UncertainCase& u, bool arrival) {
  // A peak's rows are a time and a C: only the sign is checked.
  arrival = arrival || s.peak;
  // No thresholds is a valid choice: the summary then has percentiles only.
  if (s.thresholds.empty()) return {};
  std::vector<double> thresholds = parse_list("--threshold", s.thresholds);
  for (double v : thresholds) {
    // Written as a negation so that a NaN, for which every comparison is false, is refused too.
    if (!(v > 0.0) || !std::isfinite(v))
      usage_error("--threshold " + shortest(v) + " is outside the range of " +
                  (s.peak ? "peaks" : arrival ? "arrival times" : "C") +
                  ": it must be positive and finite");
    // Without growth and with C0 fixed, C never exceeds C0 (a point or
    // well source has a mass rate and no such bound).
    // A column's initial state, production or inlet history may pass C0 too.
    const ColumnCase& k = c.column;
    // Either the case's own value or a distribution for it is enough to lift the bound, as the
    // case may leave out what [uncertain] then draws.
    const bool column_source = k.initial || !k.initial_profile.empty() || k.production ||
                               k.production_second || !k.inlet.empty() || k.inlet_exponential ||
                               is_uncertain(u, UncertainKey::kInitial) ||
                               is_uncertain(u, UncertainKey::kProduction) ||
                               is_uncertain(u, UncertainKey::kProductionSecond);
    const bool bounded =
        (!c.plume.source || !mass_rate_source(*c.plume.source)) && !column_source;
    // Equality is refused as well: with C0 = 1 a threshold of 1 can be reached but not exceeded,
    // while 0.99 is accepted. A negative decay is growth, and an uncertain one is let through
    // whatever its range, because its draws might be negative. C0 itself must be fixed for the
    // comparison to mean anything.
    if (!arrival && bounded && !is_uncertain(u, UncertainKey::kC0) &&
        !is_uncertain(u, UncertainKey::kDecay) && c.decay >= 0.0 && v >= c.c0)
      usage_error("--threshold " + shortest(v) + " is outside the range of C (0 to C0 = " +
                  shortest(c.c0) + "): it is never exceeded");
  }
  return thresholds;
}

// The one output the indices are of: C at --at X,T, or the arrival time at
// --at X; of a plume C at --at X,Y[,Z],T or the arrival at X,Y[,Z]. A case
// of one point needs no --at.
struct Target {
  // Here t stays empty for an arrival or a peak, which have no given time.
  std::vector<double> x, t;
  PlumeReceptors plume;  // one receptor, for a plume
  std::string text;
};

// Gathers the point's numbers in one flat list, from --at or else from a case of a single point,
// and lets their count decide whether the request is complete. The caller passes arrival as true
// for a peak too, since neither takes a time.
Target sensitivity_target(const UncertaintySettings& s, const Case& c, bool arrival,
                          double level) {
  Target target;
  const bool plume = c.plume.source.has_value();
  const bool has_z = plume && three_dimensional(*c.plume.source);
  std::vector<double> at;
  if (!s.at.empty()) {
    at = parse_list("--at", s.at);
  } else if (!plume && c.x.size() == 1 && (arrival || c.t.size() == 1)) {
    at = {c.x[0]};
    if (!arrival) at.push_back(c.t[0]);
  } else if (plume) {
    Case one = c;
    // A placeholder time: an arrival has none of its own, and the case's list of times must not
    // decide whether there is a single receptor.
    if (arrival) one.t.assign(1, 1.0);
    const PlumeReceptors r = plume_receptors(one);
    // With several receptors the list stays empty, and the count check below asks for --at.
    if (r.size() == 1) {
      at = {r.x[0], r.y[0]};
      if (has_z) at.push_back(r.z[0]);
      if (!arrival) at.push_back(r.t[0]);
    }
  }
  // For example, C of a three-dimensional plume needs 2 + 1 + 1 = 4 numbers (X,Y,Z,T), and an
  // arrival in the 1-D model needs 1 (X).
  const std::size_t need = (arrival ? 1 : 2) + (plume ? 1 : 0) + (has_z ? 1 : 0);
  if (at.size() != need) {
    const std::string where = plume ? (has_z ? "X,Y,Z" : "X,Y") : "X";
    usage_error(std::string(s.sobol ? "--sobol" : "--morris") + " needs " +
                (arrival ? "--at " + where + " (the arrival time at one point)"
                         : "--at " + where + ",T (C at one point)"));
  }
  // The indexing from here on relies on the exact count checked above.
  target.x = {at[0]};
  std::string point = "x = " + shortest(at[0]);
  if (plume) {
    target.plume.has_z = has_z;
    target.plume.x = {at[0]};
    target.plume.y = {at[1]};
    // Filled even without a z, so that the receptor's lists keep the same length; has_z tells
    // whether the number counts.
    target.plume.z = {has_z ? at[2] : 0.0};
    // For an arrival or a peak the 1.0 is again a placeholder; otherwise the time is the last
    // number, after two or three coordinates.
    target.plume.t = {arrival ? 1.0 : at.back()};
    point += ", y = " + shortest(at[1]);
    if (has_z) point += ", z = " + shortest(at[2]);
  }
  // Must be asked before arrival, which is also true for a peak.
  if (s.peak) {
    target.text = "the peak's C at " + point;
  } else if (arrival) {
    target.text = "arrival of C/C0 = " + shortest(level) + " at " + point;
  } else {
    target.t = {at.back()};
    target.text = "C at " + point + ", t = " + shortest(at.back());
  }
  return target;
}

#ifdef SOLTRAN_KIT_PLOT
// The histograms of an arrival or peak run: at most plot::kMaxFitSeries of
// its points (x, or receptors), spread over them; of a peak its C.
Histograms histograms_of(const Case& c, const SummaryLayout& layout,
                         const PlumeReceptors& receptors, bool arrival, double level) {
  Histograms h;
  const bool plume = layout.plume != nullptr;
  const std::size_t points = plume ? receptors.size() : c.x.size();
  const std::size_t count = std::min(points, plot::kMaxFitSeries);
  const std::string length = c.length_unit.empty() ? "" : " " + c.length_unit;
  for (std::size_t g = 0; g < count; ++g) {
    // Spreads the picks evenly with both ends included: 4 of 10 points are 0, 3, 6 and 9. A single
    // pick is handled apart, as count - 1 would divide by zero.
    const std::size_t i = count == 1 ? 0 : g * (points - 1) / (count - 1);
    // A peak run stores two outputs for each point, the time and then C, so point 3 has its C at
    // output 7.
    h.which.push_back(layout.peak ? 2 * i + 1 : i);
    std::string legend = "x = " + shortest(plume ? receptors.x[i] : c.x[i]);
    if (plume) legend += ", y = " + shortest(receptors.y[i]);
    if (plume && receptors.has_z) legend += ", z = " + shortest(receptors.z[i]);
    h.legends.push_back(legend + length);
  }
  if (arrival) {
    h.title = "Monte Carlo: the time C/C0 first reaches " + shortest(level);
    h.axis_label = c.time_unit.empty() ? "Time t" : "Time t (" + c.time_unit + ")";
  } else {
    h.title = "Monte Carlo: the concentration at the pulse's peak";
    h.axis_label = c.conc_unit.empty() ? "Concentration C" : "Concentration C (" + c.conc_unit + ")";
  }
  return h;
}
#endif

// Runs `run` on `model` wrapped to count its evaluations, of `total`, and a
// watcher thread drawing the progress bar from the count: the room's own
// threads run the model, and the bar is drawn from one thread only.
template <typename Run>
auto with_progress(std::uint64_t total, const uncertainty::Model& model, Run run) {
  // Shared by pointer because the wrapped model may be copied, and all copies must add to one
  // count; atomic because several threads evaluate the model.
  auto done = std::make_shared<std::atomic<std::uint64_t>>(0);
  const uncertainty::Model counted = [model, done](std::span<const double> values,
                                                   std::span<double> out) {
    const bool ok = model(values, out);
    // Counts refused evaluations too. Relaxed order is enough, as the number only feeds the bar
    // and guards no other data.
    done->fetch_add(1, std::memory_order_relaxed);
    return ok;
  };
  Progress progress(total);
  // Declared after progress, which it refers to: if run throws, the jthread is stopped and joined
  // before progress is destroyed.
  std::jthread watcher([&progress, done, total](std::stop_token stop) {
    while (!stop.stop_requested()) {
      // The total is worked out by the caller, so the cap keeps the bar from passing its end if
      // more evaluations are made than announced.
      progress.update(std::min(total, done->load(std::memory_order_relaxed)));
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  });
  auto result = run(counted);
  watcher.request_stop();
  // Waits for the watcher to leave its sleep, roughly a tenth of a second at the longest.
  watcher.join();
  return result;
}

// The realizations in pieces, for the progress bar; joined in order they
// are the whole run's bits.
uncertainty::Summary run_monte_carlo(const uncertainty::Sampler& sampler, std::size_t outputs,
                                     const uncertainty::Model& model,
                                     const uncertainty::SummaryOptions& options,
                                     std::uint64_t n, std::vector<double>* kept = nullptr) {
  constexpr std::uint64_t kPiece = 8192;
  std::vector<double> values;
  // Every output of every realization is held until the summary: 1000 realizations of 6 outputs
  // make 6000 doubles.
  values.reserve(n * outputs);
  Progress progress(n);
  for (std::uint64_t first = 0; first < n; first += kPiece) {
    // The last piece is the remainder: 20000 realizations run as 8192, 8192 and 3616.
    const std::uint64_t count = std::min(kPiece, n - first);
    // Passes the index of the first realization in the whole run, so the pieces continue one
    // sequence instead of each starting anew.
    auto piece = uncertainty::evaluate_range(sampler, first, count, outputs, model, 0);
    // One failed piece ends the run here, before any statistics are made of the pieces already
    // done.
    if (!piece) usage_error(piece.message());
    values.insert(values.end(), piece->begin(), piece->end());
    progress.update(first + count);
  }
  auto summary = uncertainty::summarize(values, n, outputs, options);
  if (!summary) usage_error(summary.message());
  // Handed over only now, since summarize reads the same values.
  if (kept) *kept = std::move(values);
  return std::move(summary).value();
}

// Goes from cheap checks to the costly evaluations: the options, the case, the distributions and
// the point or lists are settled first. Since the text is emitted only at the end, a refused run
// writes no result. The order also matters because --peak and --arrival replace the case's times
// before the nominal check and the receptors use them.
void run_uncertainty(const UncertaintySettings& s) {
  const std::string& path = s.case_options.case_file();
  // Comes first, so that an output naming the case file is refused before anything could overwrite
  // it.
  refuse_input_as_output(s.case_options.output(), {{"case file", path}});
  if (s.sobol && s.morris) usage_error("--sobol and --morris exclude each other");
  // A path shorter than five characters gives an empty suffix and is refused below. Case is
  // ignored, so CASE.TOML passes; the unsigned char is needed because tolower is undefined for
  // negative values.
  std::string suffix = path.size() >= 5 ? path.substr(path.size() - 5) : "";
  std::transform(suffix.begin(), suffix.end(), suffix.begin(),
                 [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
  if (suffix != ".toml")
    usage_error("a .toml case file with an [uncertain] table is required" +
                (path.empty() ? std::string() : ", not " + quote(path)));
  Case c = s.case_options.build();
  const bool plume = c.plume.source.has_value();
  UncertainCase u;
  std::string error;
  if (!read_uncertain_case(path, u, error)) usage_error(error);
  // Must precede check_nominal, which sets each parameter in a copy of the case and so needs every
  // key to belong to this kind of case.
  for (const UncertainParameter& p : u.parameters) {
    if (std::string problem = uncertain_key_problem(c, p); !problem.empty()) usage_error(problem);
  }
  if (u.parameters.empty())
    usage_error(path + ": no [uncertain] table: give a distribution for at least one "
                       "parameter, as velocity = {dist = \"lognormal\", median = 0.5, gsd = 1.3}");
  if (s.samples == 0) usage_error("--samples must be at least 1");
  const bool arrival = !s.arrival.empty();
  if (arrival && s.peak) usage_error("--arrival and --peak exclude each other");
  // An uncertain pulse counts as one, even when the case itself gives none.
  if (s.peak && !c.pulse && !is_uncertain(u, UncertainKey::kPulse))
    usage_error("--peak: the peak is a pulse's; give the case a pulse");
  if (s.peak) c.t.assign(1, 1.0);  // the search picks its own times
  double level = 0.0;
  if (arrival) {
    const std::vector<double> levels = parse_list("--arrival", s.arrival);
    // Both ends are excluded, and the negated test refuses a NaN as well.
    if (levels.size() != 1 || !(levels[0] > 0.0 && levels[0] < 1.0))
      usage_error("--arrival takes one level of C/C0 between 0 and 1");
    level = levels[0];
    if (plume && mass_rate_source(*c.plume.source))
      usage_error(std::string("--arrival: a level of C/C0 is a line or patch source's; a ") +
                  plume_source_name(*c.plume.source) + " source has a mass rate");
    // The search picks its own times.
    if (c.t.empty() || plume) c.t.assign(1, 1.0);
  }
  check_nominal(c, u);
  // The names and the distributions below come from the same ordered list, so position i is the
  // same parameter in both and in the models.
  RunInfo info{s.samples, s.seed, s.lhs, u.names()};
  const std::vector<uncertainty::Distribution> distributions = u.distributions();
  std::string text;

  if (s.sobol || s.morris) {
    if (!s.thresholds.empty()) usage_error("--threshold goes with the Monte Carlo summary");
    if (u.correlation)
      usage_error("--sobol and --morris take independent parameters: remove [correlation]");
    // A peak goes in as an arrival because it too is asked for at a place without a time.
    const Target target = sensitivity_target(s, c, arrival || s.peak, level);
    if (plume) {
      // The check above covered the case's own receptors, but --at may name another place, so the
      // case is checked again with that one receptor alone.
      Case at = c;
      at.x = target.plume.x;
      at.t = target.plume.t;
      at.plume.y = target.plume.y;
      if (target.plume.has_z) at.plume.z = target.plume.z;
      check_nominal(at, u);
    }
    // For a peak this choice is provisional and is replaced just below.
    uncertainty::Model model =
        plume ? (arrival ? plume_arrival_model(c, u.parameters, target.plume, level)
                         : plume_concentration_model(c, u.parameters, target.plume))
        : arrival ? arrival_model(c, u.parameters, target.x, level)
                  : concentration_model(c, u.parameters, target.x, target.t);
    if (s.peak) {
      // Of the peak's time and C, the indices are of C.
      const uncertainty::Model both = plume ? plume_peak_model(c, u.parameters, target.plume)
                                            : peak_model(c, u.parameters, target.x);
      // The indices are computed for one output, so out has room for a single number and the
      // peak's two go through a local pair. The inner model is captured by value because it goes
      // out of scope with this block.
      model = [both](std::span<const double> values, std::span<double> out) {
        double pair[2];
        const bool ok = both(values, pair);
        out[0] = pair[1];
        return ok;
      };
    }
    // The number of uncertain parameters, which sets the evaluation counts given to the progress
    // bar.
    const std::uint64_t d = u.parameters.size();
#ifdef SOLTRAN_KIT_PLOT
    std::optional<UncertaintyFigure> figure;
    if (!s.figure.empty()) figure.emplace(s.figure);  // before the run
#else
    if (!s.figure.empty())
      usage_error("this build has no figures (PLplot was not found when it was configured): "
                  "--figure");
#endif
    if (s.sobol) {
      uncertainty::SobolOptions options;
      options.base_samples = s.samples;
      options.method = s.lhs ? uncertainty::Method::kLatinHypercube : uncertainty::Method::kRandom;
      options.seed = s.seed;
      options.bootstrap = s.bootstrap;
      // With 64 base samples and 3 parameters this is 64 * 5 = 320 evaluations; the 1 below is the
      // number of outputs.
      auto r = with_progress(s.samples * (d + 2), model, [&](const uncertainty::Model& m) {
        return uncertainty::sobol(distributions, 1, m, options);
      });
      if (!r) usage_error(r.message());
      text = s.format == "json" ? sobol_json(*r, info, target.text, options.level)
                                : sobol_csv(*r, info.parameters);
#ifdef SOLTRAN_KIT_PLOT
      if (figure) figure->write(sobol_page(c, *r, info, target.text, options.level));
#endif
    } else {
      uncertainty::MorrisOptions options;
      options.trajectories = s.samples;
      options.seed = s.seed;
      // A trajectory is a start and one step for each parameter, so 6 trajectories over 3
      // parameters take 6 * 4 = 24 evaluations.
      auto r = with_progress(s.samples * (d + 1), model, [&](const uncertainty::Model& m) {
        return uncertainty::morris(distributions, 1, m, options);
      });
      if (!r) usage_error(r.message());
      text = s.format == "json" ? morris_json(*r, info, target.text)
                                : morris_csv(*r, info.parameters);
#ifdef SOLTRAN_KIT_PLOT
      if (figure) figure->write(morris_page(c, *r, info, target.text));
#endif
    }
  } else {
    // Tells the writers what each output stands for; its times stay empty for an arrival or a
    // peak.
    SummaryLayout layout;
    layout.x = c.x;
    layout.arrival = arrival;
    layout.level = level;
    layout.peak = s.peak;
    if (!arrival && !s.peak) {
      if (c.t.empty()) usage_error("--t is required (the times of C)");
      layout.t = c.t;
    }
    layout.percentiles = parse_list("--percentiles", s.percentiles);
    const std::string bad = uncertainty::check_percentiles(layout.percentiles);
    if (!bad.empty()) usage_error("--percentiles: " + bad);
    layout.thresholds = parse_thresholds(s, c, u, arrival);
#ifdef SOLTRAN_KIT_PLOT
    std::optional<UncertaintyFigure> figure;
    if (!s.figure.empty()) {
      // Checked before the run, because the map drawn after it takes the first threshold without
      // asking again.
      if (plume && !arrival && !s.peak) check_exceedance_map(c, layout.thresholds);
      figure.emplace(s.figure);  // the name and the plotting library, before the run
    }
#else
    if (!s.figure.empty())
      usage_error("this build has no figures (PLplot was not found when it was configured): "
                  "--figure");
#endif
    const PlumeReceptors receptors = plume ? plume_receptors(c) : PlumeReceptors{};
    // The layout keeps only a pointer, so receptors must live until the text is written.
    if (plume) layout.plume = &receptors;
    // The sampler needs the full number of samples in advance: a Latin hypercube divides each
    // parameter's range into that many equally likely strata. The correlation enters only here, so
    // the models receive values that are already correlated.
    auto sampler = uncertainty::Sampler::create(
        distributions, u.correlation,
        s.lhs ? uncertainty::Method::kLatinHypercube : uncertainty::Method::kRandom, s.seed,
        s.samples);
    if (!sampler) usage_error(sampler.message());
    // Peak is asked first, then plume, then arrival; the output count below must follow the same
    // choices.
    const uncertainty::Model model =
        s.peak    ? (plume ? plume_peak_model(c, u.parameters, receptors)
                           : peak_model(c, u.parameters, c.x))
        : plume   ? (arrival ? plume_arrival_model(c, u.parameters, receptors, level)
                             : plume_concentration_model(c, u.parameters, receptors))
        : arrival ? arrival_model(c, u.parameters, c.x, level)
                  : concentration_model(c, u.parameters, c.x, c.t);
    // Must equal what the chosen model writes for one realization: 3 places and 2 times give 6
    // concentrations, 3 arrivals, or 6 numbers for peaks (a time and a C each).
    const std::size_t outputs = s.peak    ? 2 * (plume ? receptors.size() : c.x.size())
                                : plume   ? receptors.size()
                                : arrival ? c.x.size()
                                          : c.x.size() * c.t.size();
    std::vector<double> values;
    // Only the histograms need the single values; otherwise they are dropped once summarized,
    // which saves the memory.
    const bool histograms = !s.figure.empty() && (arrival || s.peak);
    const uncertainty::Summary summary =
        run_monte_carlo(*sampler, outputs, model, {layout.percentiles, layout.thresholds},
                        s.samples, histograms ? &values : nullptr);
#ifdef SOLTRAN_KIT_PLOT
    if (figure && histograms) {
      figure->write(histogram_page(c, histograms_of(c, layout, receptors, arrival, level), values,
                                   outputs, info));
    } else if (figure && plume) {
      figure->write(exceedance_map(c, summary, layout.thresholds[0], info));
    } else if (figure) {
      // The dense curves from the first realizations (the same streams):
      // their percentiles hold every value of every point.
      const BandCurves curves = band_curves(c);
      // The smallest and largest of the list, which may be given in any order: 50,95,5 still draws
      // the band from 5 to 95.
      const double low = *std::min_element(layout.percentiles.begin(), layout.percentiles.end());
      const double high = *std::max_element(layout.percentiles.begin(), layout.percentiles.end());
      RunInfo band_info = info;
      // The copy carries the band's own number of realizations, while info keeps the full one for
      // the text; the page is given both.
      band_info.samples = std::min<std::uint64_t>(s.samples, kBandRealizations);
      // Uses the same sampler from realization 0 again, with only the points changed, so the
      // curves belong to the same parameter draws as the summary.
      const uncertainty::Summary bands = run_monte_carlo(
          *sampler, curves.x.size() * curves.t.size(),
          concentration_model(c, u.parameters, curves.x, curves.t), {{low, 50.0, high}, {}},
          band_info.samples);
      figure->write(band_page(c, curves, bands, low, high, band_info, s.samples));
    }
#endif
    text = s.format == "json" ? summary_json(summary, layout, info) : summary_csv(summary, layout);
  }
  // Reached only when the run and any figure have succeeded.
  emit(s.case_options.output(), text);
}

}  // namespace

// The options keep references to the fields of the settings and are filled in when the command
// line is parsed, after this function has returned. The settings therefore live on the heap, owned
// by the callback.
void add_uncertainty_command(CLI::App& app) {
  CLI::App* command = app.add_subcommand(
      "uncertainty", "Monte Carlo percentiles and exceedance of C over the distributions of the "
                     "case file's [uncertain] table, or Sobol indices and Morris effects");
  auto s = std::make_shared<UncertaintySettings>(*command);
  command->add_option("--samples", s->samples,
                      "realizations (default 1000); with --sobol the base sample N of N (d + 2) "
                      "runs, with --morris the trajectories")
      ->type_name("N");
  command->add_option("--seed", s->seed, "the random streams' seed (default 1)")->type_name("S");
  command->add_flag("--lhs", s->lhs, "Latin-hypercube sampling instead of random");
  command
      ->add_option("--percentiles", s->percentiles,
                   "percentiles of each output (default 5,50,95)")
      ->type_name("P1,P2,...");
  command
      ->add_option("--threshold", s->thresholds,
                   "the probability that C exceeds each of these (an arrival time with --arrival)")
      ->type_name("C1,C2,...");
  command->add_option("--arrival", s->arrival,
                      "instead of C at (x, t), the time C/C0 first reaches this level at each x")
      ->type_name("LEVEL");
  command->add_flag("--peak", s->peak,
                    "instead of C at (x, t), a pulse's peak at each x: its time (t_peak) and C "
                    "(c_peak); with --sobol or --morris the peak's C");
  command->add_flag("--sobol", s->sobol, "Sobol first-order and total indices of one output");
  command->add_flag("--morris", s->morris,
                    "Morris elementary effects (mu, mu*, sigma) of one output");
  command
      ->add_option("--at", s->at,
                   "the output of --sobol or --morris: C at X,T, or with --arrival the time at X")
      ->type_name("X,T");
  command
      ->add_option("--bootstrap", s->bootstrap,
                   "bootstrap replicates of the Sobol intervals (default 200)")
      ->type_name("B");
  // The check admits only these two, which lets the run treat whatever is not json as csv.
  command->add_option("--format", s->format, "csv (default) or json")
      ->check(CLI::IsMember({"csv", "json"}))
      ->type_name("csv|json");
  command
      ->add_option("--figure", s->figure,
                   "a figure (.svg, .png or .pdf): of a plume the map of the probability that C "
                   "exceeds the one --threshold over the x and y lists at one t; of the 1-D "
                   "model the median of C and the band of the outer percentiles over "
                   "breakthrough curves or profiles; histograms with --arrival or --peak; the "
                   "tornado of the indices with --sobol or --morris")
      ->type_name("FILE");
  command->footer(
      "A realization whose parameters the case refuses (a negative dispersion, say) ends the run "
      "with status 2 and names it: give the distribution low/high bounds to keep samples valid. "
      "The same seed gives the same bits on any number of threads.");
  // Captures the pointer by value: this copy keeps the settings alive for the options as well as
  // for the run.
  command->callback([s] { run_uncertainty(*s); });
}

}  // namespace kit
