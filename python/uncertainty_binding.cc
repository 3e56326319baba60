#include "python/uncertainty_binding.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "kit/message_text.h"
#include "kit/number_text.h"
#include "kit/uncertainty_case.h"
#include "kit/uncertainty_model.h"
#include "python/binding.h"
#include "python/case_arguments.h"
#include "python/interruptible.h"
#include "uncertainty/correlation.h"
#include "uncertainty/monte_carlo.h"
#include "uncertainty/morris.h"
#include "uncertainty/percentile.h"
#include "uncertainty/sampler.h"
#include "uncertainty/sobol.h"

namespace soltran_python {
namespace {

[[noreturn]] void refuse(const std::string& message) { throw std::invalid_argument(message); }

std::vector<double> values_of(const py::object& v, const char* name) {
  const DoubleArray a = as_doubles(v, name);
  const std::span<const double> e = elements(a);
  return {e.begin(), e.end()};
}

// {name: {"dist": kind, key: number, ...}} as soltran-kit's [uncertain] table.
std::vector<kit::UncertainParameter> uncertain_parameters(const py::object& uncertain) {
  if (!py::isinstance<py::dict>(uncertain))
    throw py::type_error("uncertain must be a dict {name: {\"dist\": ..., ...}}");
  std::vector<kit::UncertainParameter> parameters;
  for (const auto& item : py::reinterpret_borrow<py::dict>(uncertain)) {
    if (!py::isinstance<py::str>(item.first) || !py::isinstance<py::dict>(item.second))
      throw py::type_error("uncertain must be a dict {name: {\"dist\": ..., ...}}");
    const std::string name = item.first.cast<std::string>();
    std::string kind;
    std::vector<std::pair<std::string, double>> fields;
    for (const auto& field : py::reinterpret_borrow<py::dict>(item.second)) {
      const std::string key = py::str(field.first).cast<std::string>();
      if (key == "dist") {
        if (!py::isinstance<py::str>(field.second))
          throw py::type_error("uncertain['" + name + "']['dist'] must be a string");
        kind = field.second.cast<std::string>();
        continue;
      }
      if (!py::isinstance(field.second, py::module_::import("numbers").attr("Real")))
        throw py::type_error("uncertain['" + name + "']['" + key + "'] must be a number");
      fields.emplace_back(key, field.second.cast<double>());
    }
    // The kit's names with underscores, as the case's keywords write them.
    std::string error;
    if (!kit::add_uncertain_parameter(soltran_python::kit_name(name), kind, fields, parameters,
                                      error))
      refuse("uncertain: " + error);
    parameters.back().name = name;
  }
  if (parameters.empty()) refuse("uncertain: give a distribution for at least one parameter");
  kit::order_parameters(parameters);
  return parameters;
}

std::uint64_t sample_count(std::int64_t samples) {
  if (samples < 1) refuse("samples must be at least 1, not " + std::to_string(samples));
  return static_cast<std::uint64_t>(samples);
}

bool is_number(const py::handle& v) {
  return !py::isinstance<py::bool_>(v) &&
         py::isinstance(v, py::module_::import("numbers").attr("Real"));
}

bool is_sequence(const py::handle& v) {
  return !py::isinstance<py::str>(v) && !py::isinstance<py::bytes>(v) &&
         py::isinstance<py::sequence>(v);
}

// {"parameters": [names], "matrix": [[rows]]} or (names, matrix), as
// soltran-kit uncertainty's [correlation] table: the names are parameters of
// uncertain, each once; those left out are independent of the others.
std::optional<uncertainty::Correlation> correlation_of(
    const py::object& correlation, const std::vector<kit::UncertainParameter>& parameters) {
  if (correlation.is_none()) return std::nullopt;
  py::object names, matrix;
  if (py::isinstance<py::dict>(correlation)) {
    const auto table = py::reinterpret_borrow<py::dict>(correlation);
    for (const auto& item : table) {
      const std::string key = py::str(item.first).cast<std::string>();
      if (key != "parameters" && key != "matrix")
        refuse("correlation: unknown key " + kit::quote(key));
    }
    if (!table.contains("parameters") || !table.contains("matrix"))
      refuse("correlation needs parameters = [names] and matrix = [[rows]]");
    names = table["parameters"];
    matrix = table["matrix"];
  } else if (is_sequence(correlation) && py::len(correlation) == 2) {
    const auto pair = py::reinterpret_borrow<py::sequence>(correlation);
    names = pair[0];
    matrix = pair[1];
  } else {
    throw py::type_error(
        "correlation must be {\"parameters\": [names], \"matrix\": [[rows]]} or (names, "
        "matrix)");
  }
  if (!is_sequence(names) || !is_sequence(matrix))
    refuse("correlation needs parameters = [names] and matrix = [[rows]]");
  std::vector<std::size_t> index;
  for (const py::handle name : py::reinterpret_borrow<py::sequence>(names)) {
    const bool text = py::isinstance<py::str>(name);
    std::size_t found = parameters.size();
    for (std::size_t i = 0; text && i < parameters.size(); ++i) {
      if (parameters[i].name == name.cast<std::string>()) found = i;
    }
    if (found == parameters.size())
      refuse("correlation: " + (text ? kit::quote(name.cast<std::string>()) : "a name") +
             " is not a parameter of uncertain");
    if (std::find(index.begin(), index.end(), found) != index.end())
      refuse("correlation: " + kit::quote(name.cast<std::string>()) + " is listed twice");
    index.push_back(found);
  }
  const std::size_t m = index.size(), n = parameters.size();
  const auto rows = py::reinterpret_borrow<py::sequence>(matrix);
  if (rows.size() != m)
    refuse("correlation: the matrix has " + std::to_string(rows.size()) + " rows for " +
           std::to_string(m) + " parameters");
  std::vector<double> r(n * n, 0.0);
  for (std::size_t i = 0; i < n; ++i) r[i * n + i] = 1.0;
  for (std::size_t i = 0; i < m; ++i) {
    const py::object row = rows[i];
    const std::string short_row = "correlation: row " + std::to_string(i + 1) +
                                  " of the matrix needs " + std::to_string(m) + " numbers";
    if (!is_sequence(row) || py::len(row) != m) refuse(short_row);
    const auto values = py::reinterpret_borrow<py::sequence>(row);
    for (std::size_t j = 0; j < m; ++j) {
      const py::object v = values[j];
      if (!is_number(v)) refuse(short_row);
      r[index[i] * n + index[j]] = v.cast<double>();
    }
  }
  auto c = uncertainty::Correlation::from_matrix(n, r);
  if (!c) refuse("correlation: " + c.message());
  return std::move(c).value();
}

// The level of an arrival time, as soltran-kit uncertainty's --arrival.
double arrival_level(const py::object& arrival) {
  if (!is_number(arrival)) throw py::type_error("arrival must be a number (a level of C/C0)");
  const double level = arrival.cast<double>();
  if (!(level > 0.0 && level < 1.0)) refuse("arrival takes one level of C/C0 between 0 and 1");
  return level;
}

// The case with the uncertain parameters at their medians, checked: the
// rest of it is refused here, before any sample.
kit::Case nominal_case(const CaseArguments& a, const std::vector<double>& x,
                       const std::vector<double>& t,
                       const std::vector<kit::UncertainParameter>& parameters) {
  CheckedCase checked = [&] {
    CaseArguments nominal = a;
    for (const auto& p : parameters) {
      const double m = p.distribution.quantile(0.5);
      switch (p.key) {
        case kit::UncertainKey::kVelocity: nominal.velocity = m; break;
        case kit::UncertainKey::kDispersion: nominal.dispersion = m; break;
        case kit::UncertainKey::kDispersivity: nominal.dispersivity = m; break;
        case kit::UncertainKey::kDiffusion: nominal.diffusion = m; break;
        case kit::UncertainKey::kRetardation: nominal.retardation = m; break;
        case kit::UncertainKey::kDecay: nominal.decay = m; break;
        case kit::UncertainKey::kC0: nominal.c0 = m; break;
        case kit::UncertainKey::kPulse: nominal.pulse = m; break;
        case kit::UncertainKey::kBeta: nominal.beta = m; break;
        case kit::UncertainKey::kOmega: nominal.omega = m; break;
        case kit::UncertainKey::kAlpha: nominal.alpha = m; break;
        case kit::UncertainKey::kMobileFraction: nominal.mobile_fraction = m; break;
        case kit::UncertainKey::kDecaySorbed: nominal.decay_sorbed = m; break;
        case kit::UncertainKey::kInitial: nominal.initial = m; break;
        case kit::UncertainKey::kProduction: nominal.production = m; break;
        case kit::UncertainKey::kProductionSecond: nominal.production_second = m; break;
        default:
          refuse(p.name + " is a plume's parameter: this function runs the 1-D model");
      }
    }
    // A column parameter on a case of the closed forms is refused before
    // its median could make the case a column one.
    kit::Case plain;
    kit::ColumnCase& k = plain.column;
    if (a.model != "equilibrium") k.model = kit::ColumnModel::kTwoSite;
    if (a.inlet) k.inlet = *a.inlet;
    k.initial = a.initial;
    k.initial_profile = a.initial_profile;
    k.inlet_exponential = a.inlet_exponential;
    k.production = a.production;
    k.production_second = a.production_second;
    for (const auto& p : parameters) {
      if (std::string problem = kit::uncertain_key_problem(plain, p); !problem.empty())
        refuse("uncertain: " + problem.substr(problem.find(' ') + 1));
    }
    return checked_case(nominal, x, t);
  }();
  if (x.empty() || t.empty()) refuse("x and t need at least one value each");
  return checked.c;
}

struct Setup {
  std::vector<double> x, t;
  std::vector<kit::UncertainParameter> parameters;
  std::optional<uncertainty::Correlation> correlation;
  kit::Case c;
  std::uint64_t samples;
};

Setup setup(const py::object& x, const py::object& t, const py::object& uncertain,
            std::int64_t samples, const py::object& correlation, const CaseArguments& a) {
  Setup s;
  s.x = values_of(x, "x");
  s.t = values_of(t, "t");
  s.parameters = uncertain_parameters(uncertain);
  s.correlation = correlation_of(correlation, s.parameters);
  s.samples = sample_count(samples);
  s.c = nominal_case(a, s.x, s.t, s.parameters);
  return s;
}

// The outputs of a run: C at every (x[i], t[j]), or the arrival time of a
// level at every x[i].
struct Outputs {
  uncertainty::Model model;
  std::size_t count;
};

Outputs concentrations(const Setup& s) {
  return {kit::concentration_model(s.c, s.parameters, s.x, s.t), s.x.size() * s.t.size()};
}

Outputs arrivals(const Setup& s, double level) {
  return {kit::arrival_model(s.c, s.parameters, s.x, level), s.x.size()};
}

std::vector<uncertainty::Distribution> distributions(const Setup& s) {
  std::vector<uncertainty::Distribution> d;
  for (const auto& p : s.parameters) d.push_back(p.distribution);
  return d;
}

uncertainty::Sampler make_sampler(const Setup& s, std::uint64_t seed, bool lhs) {
  auto sampler = uncertainty::Sampler::create(
      distributions(s), s.correlation,
      lhs ? uncertainty::Method::kLatinHypercube : uncertainty::Method::kRandom, seed, s.samples);
  if (!sampler) refuse(sampler.message());
  return std::move(sampler).value();
}

// Realizations first .. first + count - 1 of the run, on every core.
std::vector<double> evaluate(const Setup& s, const Outputs& o, std::uint64_t seed, bool lhs,
                             std::uint64_t first, std::uint64_t count) {
  if (first > s.samples || count > s.samples - first)
    refuse("the realizations " + std::to_string(first) + " + " + std::to_string(count) +
           " lie beyond the run's " + std::to_string(s.samples));
  const uncertainty::Sampler sampler = make_sampler(s, seed, lhs);
  return evaluate_realizations(sampler, o.model, o.count, first, count);
}

py::array_t<double> monte_carlo_values(const py::object& x, const py::object& t,
                                       const py::object& uncertain, std::int64_t samples,
                                       std::uint64_t seed, bool lhs, std::uint64_t first,
                                       std::uint64_t count, const py::object& correlation,
                                       const py::object& arrival, const CaseArguments& a) {
  const Setup s = setup(x, t, uncertain, samples, correlation, a);
  const Outputs o = arrival.is_none() ? concentrations(s) : arrivals(s, arrival_level(arrival));
  const std::vector<double> v = evaluate(s, o, seed, lhs, first, count);
  return column(v);
}

py::dict case_keywords(const CaseArguments& a) {
  py::dict d;
  d["boundary"] = a.boundary ? py::cast(*a.boundary) : py::none();
  d["velocity"] = a.velocity ? py::cast(*a.velocity) : py::none();
  d["dispersion"] = a.dispersion ? py::cast(*a.dispersion) : py::none();
  d["dispersivity"] = a.dispersivity ? py::cast(*a.dispersivity) : py::none();
  d["diffusion"] = a.diffusion;
  d["retardation"] = a.retardation;
  d["decay"] = a.decay;
  d["decay_phase"] = a.decay_phase;
  d["pulse"] = a.pulse ? py::cast(*a.pulse) : py::none();
  d["c0"] = a.c0;
  d["arithmetic"] = a.arithmetic;
  d["concentration"] = a.concentration;
  return d;
}

// The run's values from the workers of a Dask client: chunks of
// realizations, each from its own streams, joined in order, which are the
// bits of the local run.
std::vector<double> evaluate_on(const py::object& client, const Setup& s, std::size_t outputs,
                                const py::object& uncertain, const py::object& correlation,
                                const py::object& arrival, std::uint64_t seed, bool lhs,
                                const CaseArguments& a) {
  const py::object chunk_function = py::module_::import("soltran").attr("_MonteCarloChunk")();
  const std::size_t workers =
      std::max<std::size_t>(1, py::len(client.attr("scheduler_info")()["workers"]));
  const std::uint64_t pieces = std::min<std::uint64_t>(s.samples, 4 * workers);
  const std::uint64_t size = (s.samples + pieces - 1) / pieces;
  const py::dict keywords = case_keywords(a);
  keywords["pure"] = false;
  py::list futures;
  const py::list x = py::cast(s.x), t = py::cast(s.t);
  for (std::uint64_t first = 0; first < s.samples; first += size) {
    const std::uint64_t count = std::min(size, s.samples - first);
    futures.append(client.attr("submit")(chunk_function, x, t, uncertain, s.samples, seed, lhs,
                                         first, count, correlation, arrival, **keywords));
  }
  const py::list pieces_back = client.attr("gather")(futures);
  std::vector<double> values;
  values.reserve(s.samples * outputs);
  for (const py::handle piece : pieces_back) {
    const DoubleArray a_piece = as_doubles(piece, "a worker's values");
    const std::span<const double> e = elements(a_piece);
    values.insert(values.end(), e.begin(), e.end());
  }
  if (values.size() != s.samples * outputs)
    refuse("the workers gave " + std::to_string(values.size()) + " values for " +
           std::to_string(s.samples * outputs));
  return values;
}

// What a worker runs: a callable that reaches _monte_carlo_values through
// the module where it runs, since a bound function itself does not pickle.
struct ChunkTask {};

struct MonteCarloOutcome {
  py::array_t<double> x, t;
  py::list parameters;
  std::uint64_t samples = 0;
  std::uint64_t seed = 0;
  py::array_t<double> mean, sd;  // (nx, nt)
  py::array_t<double> levels;    // the percentiles asked for
  py::array_t<double> percentiles;  // (P, nx, nt)
  py::array_t<double> thresholds;
  py::array_t<double> exceedance;   // (T, nx, nt)
  // With arrival=: its level, and the arrival time's summary at each x.
  py::object arrival = py::none();
  py::object arrival_mean = py::none(), arrival_sd = py::none();  // (nx,)
  py::object arrival_percentiles = py::none();                    // (P, nx)
  py::object arrival_thresholds = py::none();
  py::object arrival_exceedance = py::none();  // (T, nx): P(arrival time > threshold)
};

// values[k * stride + j] for the summary's output-major arrays, as
// (count, nx, nt).
py::array_t<double> cube(const std::vector<double>& v, std::size_t inner, std::size_t count,
                         std::size_t nx, std::size_t nt) {
  py::array_t<double> out({count, nx, nt});
  double* o = out.mutable_data();
  for (std::size_t k = 0; k < nx * nt; ++k)
    for (std::size_t p = 0; p < count; ++p) o[p * nx * nt + k] = v[k * inner + p];
  return out;
}

MonteCarloOutcome monte_carlo(const py::object& x, const py::object& t,
                              const py::object& uncertain, std::int64_t samples,
                              std::uint64_t seed, bool lhs, const py::object& percentiles,
                              const py::object& threshold, const py::object& client,
                              const py::object& correlation, const py::object& arrival,
                              const py::object& arrival_threshold, const CaseArguments& a) {
  const Setup s = setup(x, t, uncertain, samples, correlation, a);
  const bool with_arrival = !arrival.is_none();
  const double level = with_arrival ? arrival_level(arrival) : 0.0;
  std::vector<double> late;
  if (!arrival_threshold.is_none()) {
    if (!with_arrival) refuse("arrival_threshold goes with arrival=");
    late = values_of(arrival_threshold, "arrival_threshold");
    for (double v : late) {
      if (!(v > 0.0) || !std::isfinite(v))
        refuse("arrival_threshold " + kit::shortest(v) + " is outside the range of arrival "
               "times: it must be positive and finite");
    }
  }
  uncertainty::SummaryOptions options;
  options.percentiles = values_of(percentiles, "percentiles");
  const std::string bad = uncertainty::check_percentiles(options.percentiles);
  if (!bad.empty()) refuse("percentiles: " + bad);
  if (!threshold.is_none()) options.thresholds = values_of(threshold, "threshold");
  for (double c : options.thresholds) {
    if (!(c > 0.0) || !std::isfinite(c))
      refuse("threshold " + std::to_string(c) + " is outside the range of C: it must be "
             "positive and finite");
  }
  // The arrival times come from the same realizations as C: the same
  // streams, a second model.
  const auto run = [&](const Outputs& o, const py::object& arrival_argument) {
    return client.is_none() ? evaluate(s, o, seed, lhs, 0, s.samples)
                            : evaluate_on(client, s, o.count, uncertain, correlation,
                                          arrival_argument, seed, lhs, a);
  };
  const std::vector<double> values = run(concentrations(s), py::none());
  const std::size_t nx = s.x.size(), nt = s.t.size();
  auto summary = uncertainty::summarize(values, s.samples, nx * nt, options);
  if (!summary) refuse(summary.message());
  MonteCarloOutcome r;
  r.x = column(s.x);
  r.t = column(s.t);
  for (const auto& p : s.parameters) r.parameters.append(p.name);
  r.samples = s.samples;
  r.seed = seed;
  r.mean = cube(summary->mean, 1, 1, nx, nt).reshape({nx, nt});
  r.sd = cube(summary->sd, 1, 1, nx, nt).reshape({nx, nt});
  r.levels = column(options.percentiles);
  r.percentiles = cube(summary->percentiles, options.percentiles.size(),
                       options.percentiles.size(), nx, nt);
  r.thresholds = column(options.thresholds);
  r.exceedance = cube(summary->exceedance, options.thresholds.size(), options.thresholds.size(),
                      nx, nt);
  if (with_arrival) {
    const std::vector<double> times = run(arrivals(s, level), py::float_(level));
    auto a_summary =
        uncertainty::summarize(times, s.samples, nx, {options.percentiles, late});
    if (!a_summary) refuse(a_summary.message());
    const std::size_t P = options.percentiles.size();
    r.arrival = py::float_(level);
    r.arrival_mean = column(a_summary->mean);
    r.arrival_sd = column(a_summary->sd);
    r.arrival_percentiles = cube(a_summary->percentiles, P, P, nx, 1).reshape({P, nx});
    r.arrival_thresholds = column(late);
    r.arrival_exceedance =
        cube(a_summary->exceedance, late.size(), late.size(), nx, 1).reshape({late.size(), nx});
  }
  return r;
}


SobolOutcome sobol(double x, double t, const py::object& uncertain, std::int64_t samples,
                   std::uint64_t seed, bool lhs, std::size_t bootstrap, double level,
                   const CaseArguments& a) {
  const Setup s = setup(py::cast(std::vector<double>{x}), py::cast(std::vector<double>{t}),
                        uncertain, samples, py::none(), a);
  if (!(level > 0.0 && level < 1.0)) refuse("level must lie between 0 and 1");
  uncertainty::SobolOptions options;
  options.base_samples = s.samples;
  options.method = lhs ? uncertainty::Method::kLatinHypercube : uncertainty::Method::kRandom;
  options.seed = seed;
  options.bootstrap = bootstrap;
  options.level = level;
  const uncertainty::Model model = kit::concentration_model(s.c, s.parameters, s.x, s.t);
  uncertainty::Result<uncertainty::SobolResult> r = uncertainty::SobolResult{};
  {
    py::gil_scoped_release release;
    r = uncertainty::sobol(distributions(s), 1, model, options);
  }
  if (!r) refuse(python_message(r.message()));
  SobolOutcome o;
  for (const auto& p : s.parameters) o.parameters.append(p.name);
  o.samples = s.samples;
  o.variance = r->variance[0];
  o.first = column(r->first);
  o.first_low = column(r->first_low);
  o.first_high = column(r->first_high);
  o.total = column(r->total);
  o.total_low = column(r->total_low);
  o.total_high = column(r->total_high);
  return o;
}


MorrisOutcome morris(double x, const py::object& t, const py::object& uncertain,
                     std::int64_t trajectories, std::uint64_t seed, const py::object& arrival,
                     const CaseArguments& a) {
  if (trajectories < 1)
    refuse("trajectories must be at least 1, not " + std::to_string(trajectories));
  if (arrival.is_none() && t.is_none())
    refuse("morris needs t (C at one point) or arrival= (the arrival time at x)");
  if (!arrival.is_none() && !t.is_none())
    refuse("t goes with C at a point: give t=None with arrival=");
  // The arrival search picks its own times; the case is checked at one.
  const std::vector<double> times = t.is_none() ? std::vector<double>{1.0}
                                                : std::vector<double>{t.cast<double>()};
  const Setup s = setup(py::cast(std::vector<double>{x}), py::cast(times), uncertain,
                        trajectories, py::none(), a);
  const Outputs o = arrival.is_none() ? concentrations(s) : arrivals(s, arrival_level(arrival));
  uncertainty::MorrisOptions options;
  options.trajectories = s.samples;
  options.seed = seed;
  uncertainty::Result<uncertainty::MorrisResult> r = uncertainty::MorrisResult{};
  {
    py::gil_scoped_release release;
    r = uncertainty::morris(distributions(s), 1, o.model, options);
  }
  if (!r) refuse(python_message(r.message()));
  MorrisOutcome out;
  for (const auto& p : s.parameters) out.parameters.append(p.name);
  out.trajectories = s.samples;
  out.seed = seed;
  out.mu = column(r->mu);
  out.mu_star = column(r->mu_star);
  out.sigma = column(r->sigma);
  return out;
}

constexpr const char* kMonteCarloDoc = R"(Monte Carlo of C = C0 C/C0 at every (x[i], t[j]).

uncertain gives a distribution for any of the case's parameters, as
soltran-kit uncertainty's [uncertain] table: {"velocity": {"dist":
"lognormal", "median": 0.5, "gsd": 1.3}, "decay": {"dist": "normal",
"mean": 0.01, "sd": 0.004, "low": 0}}; normal and lognormal take low and
high as bounds, uniform, log-uniform and triangular as their range. The
case's own value of an uncertain parameter is replaced by each
realization's. A realization the case refuses raises ValueError naming it.
correlation= correlates the normal scores of some of them, as the kit's
[correlation] table: {"parameters": ["velocity", "retardation"], "matrix":
[[1, 0.6], [0.6, 1]]} or the pair (names, matrix); the others stay
independent.

samples realizations, random or Latin hypercube (lhs=True), realization i
from its own stream of (seed, i): the same bits on any number of threads
and, with client= a dask.distributed Client, on its workers (chunks of
realizations, joined in order). Returns a MonteCarloResult: mean and sd of
shape (len(x), len(t)), percentiles (type 7) of shape (P, len(x), len(t)),
and the probability that C exceeds each threshold, (T, len(x), len(t)).
With arrival=LEVEL (0 < LEVEL < 1) the same realizations also give the time
C/C0 first reaches LEVEL at each x: arrival_mean, arrival_sd (len(x)) and
arrival_percentiles (P, len(x)), and with arrival_threshold= the
probability that the arrival comes later than each, (T, len(x)); a
realization whose curve never reaches the level raises ValueError.)";

constexpr const char* kMonteCarloResultDoc = R"(What monte_carlo found.

x, t         the points (C at x[i], t[j])
parameters   the uncertain parameters' names
samples      the realizations; seed their seed
mean, sd     (len(x), len(t))
levels       the percentiles asked for
percentiles  (len(levels), len(x), len(t))
thresholds   the thresholds; exceedance (len(thresholds), len(x), len(t))
arrival      the level of arrival=, or None; then arrival_mean, arrival_sd
             (len(x)), arrival_percentiles (len(levels), len(x)),
             arrival_thresholds and arrival_exceedance (len(thresholds), len(x)),
             else None)";

constexpr const char* kSobolDoc = R"(Sobol first-order and total indices of C at (x, t).

uncertain as for monte_carlo (the parameters independent). Saltelli's
scheme with Jansen's estimators on samples base rows: samples (d + 2)
evaluations; bootstrap replicates give intervals at level (0: none, NaN).
Returns a SobolResult with one entry per parameter, in the order of
parameters.)";

constexpr const char* kSobolResultDoc = R"(What sobol found.

parameters              the names, in the order of the arrays
samples                 the base sample N
variance                the variance of C at the point
first, total            the indices
first_low, first_high   the bootstrap interval of the first-order index
total_low, total_high   and of the total index)";

constexpr const char* kMorrisDoc = R"(Morris elementary effects of C at (x, t), or of an arrival time at x.

uncertain as for monte_carlo (the parameters independent). trajectories
one-at-a-time trajectories on a 4-level grid in probability, each from its
own stream of (seed, trajectory): d + 1 runs each. With arrival=LEVEL and
t=None the output is the time C/C0 first reaches LEVEL at x. Returns a
MorrisResult with one entry per parameter, in the order of parameters.)";

constexpr const char* kMorrisResultDoc = R"(What morris found.

parameters     the names, in the order of the arrays
trajectories   the trajectories; seed their seed
mu             the mean elementary effect (change of the output per unit
               of probability)
mu_star        the mean of its absolute value
sigma          its standard deviation over the trajectories)";

}  // namespace

std::vector<kit::UncertainParameter> uncertain_parameters_of(const py::object& uncertain) {
  return uncertain_parameters(uncertain);
}

std::optional<uncertainty::Correlation> correlation_of_parameters(
    const py::object& correlation, const std::vector<kit::UncertainParameter>& parameters) {
  return correlation_of(correlation, parameters);
}

std::vector<double> evaluate_realizations(const uncertainty::Sampler& sampler,
                                          const uncertainty::Model& model, std::size_t outputs,
                                          std::uint64_t first, std::uint64_t count) {
  // In pieces, with Ctrl-C asked after each: realization i is the same bits
  // whichever piece forms it.
  constexpr std::uint64_t kPiece = 65536;
  std::vector<double> values;
  values.reserve(count * outputs);
  std::string failure;
  bool interrupted = false;
  SignalWatch watch;
  {
    py::gil_scoped_release release;
    for (std::uint64_t at = first; at < first + count && !interrupted; at += kPiece) {
      auto piece = uncertainty::evaluate_range(sampler, at, std::min(kPiece, first + count - at),
                                               outputs, model, 0);
      if (!piece) {
        failure = piece.message();
        break;
      }
      values.insert(values.end(), piece->begin(), piece->end());
      interrupted = watch.raised();
    }
  }
  if (interrupted) throw py::error_already_set();
  if (!failure.empty()) refuse(python_message(failure));
  return values;
}

void define_uncertainty(py::module_& m) {
  py::class_<MonteCarloOutcome>(m, "MonteCarloResult", kMonteCarloResultDoc)
      .def_readonly("x", &MonteCarloOutcome::x)
      .def_readonly("t", &MonteCarloOutcome::t)
      .def_readonly("parameters", &MonteCarloOutcome::parameters)
      .def_readonly("samples", &MonteCarloOutcome::samples)
      .def_readonly("seed", &MonteCarloOutcome::seed)
      .def_readonly("mean", &MonteCarloOutcome::mean)
      .def_readonly("sd", &MonteCarloOutcome::sd)
      .def_readonly("levels", &MonteCarloOutcome::levels)
      .def_readonly("percentiles", &MonteCarloOutcome::percentiles)
      .def_readonly("thresholds", &MonteCarloOutcome::thresholds)
      .def_readonly("exceedance", &MonteCarloOutcome::exceedance)
      .def_readonly("arrival", &MonteCarloOutcome::arrival)
      .def_readonly("arrival_mean", &MonteCarloOutcome::arrival_mean)
      .def_readonly("arrival_sd", &MonteCarloOutcome::arrival_sd)
      .def_readonly("arrival_percentiles", &MonteCarloOutcome::arrival_percentiles)
      .def_readonly("arrival_thresholds", &MonteCarloOutcome::arrival_thresholds)
      .def_readonly("arrival_exceedance", &MonteCarloOutcome::arrival_exceedance);
  py::class_<MorrisOutcome>(m, "MorrisResult", kMorrisResultDoc)
      .def_readonly("parameters", &MorrisOutcome::parameters)
      .def_readonly("trajectories", &MorrisOutcome::trajectories)
      .def_readonly("seed", &MorrisOutcome::seed)
      .def_readonly("mu", &MorrisOutcome::mu)
      .def_readonly("mu_star", &MorrisOutcome::mu_star)
      .def_readonly("sigma", &MorrisOutcome::sigma);
  py::class_<SobolOutcome>(m, "SobolResult", kSobolResultDoc)
      .def_readonly("parameters", &SobolOutcome::parameters)
      .def_readonly("samples", &SobolOutcome::samples)
      .def_readonly("variance", &SobolOutcome::variance)
      .def_readonly("first", &SobolOutcome::first)
      .def_readonly("first_low", &SobolOutcome::first_low)
      .def_readonly("first_high", &SobolOutcome::first_high)
      .def_readonly("total", &SobolOutcome::total)
      .def_readonly("total_low", &SobolOutcome::total_low)
      .def_readonly("total_high", &SobolOutcome::total_high);
  def_with_case<const py::object&, const py::object&, const py::object&, std::int64_t,
                std::uint64_t, bool, const py::object&, const py::object&, const py::object&,
                const py::object&, const py::object&, const py::object&>(
      m, "monte_carlo", &monte_carlo, kMonteCarloDoc, py::arg("x"), py::arg("t"),
      py::arg("uncertain"), py::arg("samples") = 1000, py::arg("seed") = 1,
      py::arg("lhs") = false, py::arg("percentiles") = std::vector<double>{5.0, 50.0, 95.0},
      py::arg("threshold") = py::none(), py::arg("client") = py::none(),
      py::arg("correlation") = py::none(), py::arg("arrival") = py::none(),
      py::arg("arrival_threshold") = py::none());
  def_with_case<double, double, const py::object&, std::int64_t, std::uint64_t, bool,
                std::size_t, double>(
      m, "sobol", &sobol, kSobolDoc, py::arg("x"), py::arg("t"), py::arg("uncertain"),
      py::arg("samples") = 1024, py::arg("seed") = 1, py::arg("lhs") = false,
      py::arg("bootstrap") = 200, py::arg("level") = 0.95);
  def_with_case<double, const py::object&, const py::object&, std::int64_t, std::uint64_t,
                const py::object&>(
      m, "morris", &morris, kMorrisDoc, py::arg("x"), py::arg("t"), py::arg("uncertain"),
      py::arg("trajectories") = 1000, py::arg("seed") = 1, py::arg("arrival") = py::none());
  py::class_<ChunkTask>(m, "_MonteCarloChunk",
                        "_monte_carlo_values(*args, **kwargs) of the soltran module where it is "
                        "called: a Dask worker's task.")
      .def(py::init<>())
      .def("__call__",
           [](const ChunkTask&, const py::args& args, const py::kwargs& kwargs) {
             return py::module_::import("soltran").attr("_monte_carlo_values")(*args, **kwargs);
           })
      .def(py::pickle([](const ChunkTask&) { return py::tuple(); },
                      [](const py::tuple&) { return ChunkTask{}; }));
  def_with_case<const py::object&, const py::object&, const py::object&, std::int64_t,
                std::uint64_t, bool, std::uint64_t, std::uint64_t, const py::object&,
                const py::object&>(
      m, "_monte_carlo_values", &monte_carlo_values,
      "The values of realizations first .. first + count - 1 of monte_carlo's run, "
      "realization by realization: the piece a worker forms.",
      py::arg("x"), py::arg("t"), py::arg("uncertain"), py::arg("samples"), py::arg("seed"),
      py::arg("lhs"), py::arg("first"), py::arg("count"), py::arg("correlation") = py::none(),
      py::arg("arrival") = py::none());
}

}  // namespace soltran_python
