/*
 * Carries sampling and sensitivity runs of a plume's concentration to Python. plume_setup gathers
 * the case, the receptors and the uncertain parameters, and checks the case at the medians before
 * anything is sampled. Monte Carlo then evaluates its realizations here or sends ranges of them to
 * Dask workers, which rebuild the same setup and sampler from the same arguments and return their
 * part for joining in order. The Sobol and Morris runs accept a single receptor and release
 * Python's lock while the kit works. Parameter names get dashes on the way in and underscores on
 * the way out.
 */
#include "python/plume_uncertainty_binding.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "kit/number_text.h"
#include "kit/plume_model.h"
#include "kit/plume_points.h"
#include "kit/uncertainty_case.h"
#include "kit/uncertainty_plume.h"
#include "python/binding.h"
#include "python/broadcast.h"
#include "python/case_arguments.h"
#include "python/plume_binding.h"
#include "python/uncertainty_binding.h"
#include "uncertainty/monte_carlo.h"
#include "uncertainty/morris.h"
#include "uncertainty/percentile.h"
#include "uncertainty/sampler.h"
#include "uncertainty/sobol.h"

namespace soltran_python {
namespace {

// pybind11 turns this exception into ValueError. Being noreturn, it can end a branch without a
// return value.
[[noreturn]] void refuse(const std::string& message) { throw std::invalid_argument(message); }

// Takes its argument by value, so the replacement works on a copy.
std::string dashed(std::string name) {
  std::replace(name.begin(), name.end(), '_', '-');
  return name;
}

// The way back, for the names in results, so that they match the keyword arguments again.
std::string underscored(std::string name) {
  std::replace(name.begin(), name.end(), '-', '_');
  return name;
}

// The uncertain dict with the kit's names (dispersivity-transverse): the
// Python names are the keyword arguments' (dispersivity_transverse).
py::object kit_names(const py::object& uncertain) {
  // Anything but a dict goes on unchanged, which leaves the refusal and its wording to
  // uncertain_parameters_of.
  if (!py::isinstance<py::dict>(uncertain)) return uncertain;
  // A new dict, so the caller's own is not altered. Two keys that differ only in dash and
  // underscore, such as source_decay and source-decay, fall together here and the later one stays.
  py::dict out;
  for (const auto& item : py::reinterpret_borrow<py::dict>(uncertain)) {
    // One key that is not a string returns the whole original, with none of its names changed.
    if (!py::isinstance<py::str>(item.first)) return uncertain;
    out[py::str(dashed(item.first.cast<std::string>()))] = item.second;
  }
  return out;
}

// The correlation's names as kit_names gives them.
py::object kit_correlation(const py::object& correlation) {
  const auto rename = [](const py::object& names) -> py::object {
    // A Python string is itself a sequence, so it is excluded first; otherwise "decay" would be
    // taken apart into letters.
    if (py::isinstance<py::str>(names) || !py::isinstance<py::sequence>(names)) return names;
    py::list out;
    for (const py::handle name : py::reinterpret_borrow<py::sequence>(names)) {
      if (py::isinstance<py::str>(name)) {
        out.append(py::str(dashed(name.cast<std::string>())));
      } else {
        // Kept in its place, so the names still line up with the rows of the matrix.
        out.append(name);
      }
    }
    return out;
  };
  if (py::isinstance<py::dict>(correlation)) {
    py::dict out;
    for (const auto& item : py::reinterpret_borrow<py::dict>(correlation)) {
      // In the dict form only the value under "parameters" holds names; the other entries are
      // passed on as they are.
      const bool names = py::isinstance<py::str>(item.first) &&
                         item.first.cast<std::string>() == "parameters";
      // Iteration yields borrowed handles, and reinterpret_borrow takes a reference of its own
      // before the value is stored.
      out[item.first] = names ? rename(py::reinterpret_borrow<py::object>(item.second))
                              : py::reinterpret_borrow<py::object>(item.second);
    }
    return out;
  }
  // The pair (names, matrix), as a tuple or a list.
  if (!py::isinstance<py::str>(correlation) && py::isinstance<py::sequence>(correlation) &&
      py::len(correlation) == 2) {
    // The matrix is not looked into. The result is a tuple whether a tuple or a list came in.
    const auto pair = py::reinterpret_borrow<py::sequence>(correlation);
    return py::make_tuple(rename(pair[0]), pair[1]);
  }
  return correlation;
}

// Empty for a 0-d array; one_receptor depends on that to tell a number from an array of length 1.
std::vector<std::ptrdiff_t> shape_of(const DoubleArray& a) {
  return {a.shape(), a.shape() + a.ndim()};
}

// The case, its receptors (x, y, z and t broadcast together, in C order)
// and the uncertain parameters; the case with those at their medians is
// checked at every receptor here, before any sample.
struct PlumeSetup {
  // Holds the receptors' coordinates as its lists and the caller's own values for the uncertain
  // parameters. The medians go into a copy, not in here.
  kit::Case c;
  // One entry a receptor in each list; z is filled with zeros when the caller gave none.
  kit::PlumeReceptors receptors;
  // The broadcast shape, empty when all coordinates are numbers. Results are computed flat and get
  // this shape back only at the end.
  std::vector<std::ptrdiff_t> shape;
  // Differs from receptors.has_z, which follows the source: a 3-D source called with z None has
  // has_z true and z_given false.
  bool z_given = false;
  // Their order is also that of the distributions handed to the samplers and of the names in the
  // results.
  std::vector<kit::UncertainParameter> parameters;
  std::optional<uncertainty::Correlation> correlation;
  // At least 1 once plume_setup has returned; for Morris it holds the number of trajectories.
  std::uint64_t samples = 0;
};

PlumeSetup plume_setup(const py::object& x_in, const py::object& y_in, const py::object& z_in,
                       const py::object& t_in, const py::object& uncertain,
                       std::int64_t samples, const py::object& correlation,
                       const std::vector<PlumeArgument>& arguments) {
  // The steps build on each other: the receptors need the source from plume_case, the correlation
  // is matched to the parameters just read, and the check at the medians needs all but the
  // correlation.
  PlumeSetup s;
  s.c = plume_case(arguments);
  s.parameters = uncertain_parameters_of(kit_names(uncertain));
  s.correlation = correlation_of_parameters(kit_correlation(correlation), s.parameters);
  // Tested while still signed, since -1 converted to std::uint64_t would be an enormous count and
  // not an error.
  if (samples < 1) refuse("samples must be at least 1, not " + std::to_string(samples));
  s.samples = static_cast<std::uint64_t>(samples);

  const DoubleArray x = as_doubles(x_in, "x");
  const DoubleArray y = as_doubles(y_in, "y");
  const DoubleArray t = as_doubles(t_in, "t");
  s.z_given = !z_in.is_none();
  const DoubleArray z = as_doubles(s.z_given ? z_in : py::float_(0.0), "z");
  std::vector<std::vector<std::ptrdiff_t>> shapes{shape_of(x), shape_of(y), shape_of(z),
                                                  shape_of(t)};
  s.shape = broadcast_shape(shapes, "x, y, z and t");
  const std::size_t n = broadcast_size(s.shape, "x, y, z and t");
  // Unlike plume, which returns empty arrays for empty input, a run needs at least one receptor.
  if (n == 0) refuse("x, y, z and t give no receptor");
  kit::PlumeReceptors& r = s.receptors;
  r.has_z = kit::three_dimensional(*s.c.plume.source);
  r.x.resize(n);
  r.y.resize(n);
  r.z.resize(n);
  r.t.resize(n);
  // After these calls index k means the same receptor in all four lists, for example 12 entries
  // each from x of shape (3, 1) and t of shape (4,).
  spread(x.data(), shapes[0], s.shape, r.x.data());
  spread(y.data(), shapes[1], s.shape, r.y.data());
  spread(z.data(), shapes[2], s.shape, r.z.data());
  spread(t.data(), shapes[3], s.shape, r.t.data());

  // The case's lists are the receptors' coordinates, which derive_plume
  // checks with the rest of the case.
  s.c.x = r.x;
  s.c.t = r.t;
  s.c.plume.y = r.y;
  // Set only when z was given, so a missing z stays distinguishable from z = 0 in the kit's check.
  if (s.z_given) s.c.plume.z = r.z;
  // The median is the value that half the draws stay below, so it stands for the run in this one
  // trial. The copy keeps s.c as the caller gave it, for the sampling that follows.
  kit::Case nominal = s.c;
  for (const auto& p : s.parameters)
    kit::set_uncertain_value(nominal, p.key, p.distribution.quantile(0.5));
  const std::string medians = " (with the uncertain parameters at their medians)";
  kit::PlumeModel m;
  std::string error;
  // The added words tell the reader that a number in the message may be a median and not a value
  // that was typed in.
  if (!kit::derive_plume(nominal, m, error)) refuse(python_message(error + medians));
  const kit::PlumePoints points(m);
  if (const std::string problem = points.problem(); !problem.empty())
    refuse(python_message(problem + medians));
  // Each receptor is tried by itself because a point may be refused for its combination of
  // coordinates. The first one refused, in C order, ends the setup.
  for (std::size_t k = 0; k < n; ++k) {
    if (const std::string problem = points.point_problem(r.x[k], r.y[k], r.z[k], r.t[k]);
        !problem.empty()) {
      std::string at = "at x=" + kit::shortest(r.x[k]) + ", y=" + kit::shortest(r.y[k]);
      if (r.has_z) at += ", z=" + kit::shortest(r.z[k]);
      refuse(at + ", t=" + kit::shortest(r.t[k]) + ": " + python_message(problem));
    }
  }
  return s;
}

// Follows the order of s.parameters, which is what ties a sampled value to its parameter.
std::vector<uncertainty::Distribution> distributions(const PlumeSetup& s) {
  std::vector<uncertainty::Distribution> d;
  for (const auto& p : s.parameters) d.push_back(p.distribution);
  return d;
}

// Built for the run's full number of samples even where only some are evaluated. A Latin hypercube
// divides each range by that number, so a worker that used its own count would draw other values.
uncertainty::Sampler make_sampler(const PlumeSetup& s, std::uint64_t seed, bool lhs) {
  auto sampler = uncertainty::Sampler::create(
      distributions(s), s.correlation,
      lhs ? uncertainty::Method::kLatinHypercube : uncertainty::Method::kRandom, seed, s.samples);
  // create reports failure through its result and not by throwing, so this has to come before
  // value() is taken.
  if (!sampler) refuse(sampler.message());
  return std::move(sampler).value();
}

py::list parameter_names(const PlumeSetup& s) {
  py::list names;
  for (const auto& p : s.parameters) names.append(underscored(p.name));
  return names;
}

// Realizations first .. first + count - 1 of the run, realization by
// realization: what a worker forms.
py::array_t<double> plume_monte_carlo_values(
    const py::object& x, const py::object& y, const py::object& z, const py::object& t,
    const py::object& uncertain, std::int64_t samples, std::uint64_t seed, bool lhs,
    std::uint64_t first, std::uint64_t count, const py::object& correlation,
    const std::vector<PlumeArgument>& arguments) {
  // A worker gets the arguments of the whole run and repeats the whole setup, which gives it the
  // same parameters and sampler as the caller.
  const PlumeSetup s = plume_setup(x, y, z, t, uncertain, samples, correlation, arguments);
  // Written as a subtraction because first + count could wrap around in 64 bits. With 1000 samples
  // and first = 900, a count of 200 is refused since only 100 remain.
  if (first > s.samples || count > s.samples - first)
    refuse("the realizations " + std::to_string(first) + " + " + std::to_string(count) +
           " lie beyond the run's " + std::to_string(s.samples));
  const uncertainty::Model model =
      kit::plume_concentration_model(s.c, s.parameters, s.receptors);
  // A flat array of count times the number of receptors, with all receptors of one realization
  // next to each other; evaluate_on can join such pieces end to end.
  return column(
      evaluate_realizations(make_sampler(s, seed, lhs), model, s.receptors.size(), first, count));
}

// The run's values from the workers of a Dask client: chunks of
// realizations, each from its own streams, joined in order, which are the
// bits of the local run.
std::vector<double> evaluate_on(const py::object& client, const PlumeSetup& s,
                                const py::object& uncertain, const py::object& correlation,
                                std::uint64_t seed, bool lhs,
                                const std::vector<PlumeArgument>& arguments) {
  // An object that pickles is submitted in place of the bound function itself.
  const py::object chunk = py::module_::import("soltran").attr("_PlumeMonteCarloChunk")();
  // Counted as at least one, so the division into pieces below also works while the scheduler
  // lists no worker.
  const std::size_t workers =
      std::max<std::size_t>(1, py::len(client.attr("scheduler_info")()["workers"]));
  // Four pieces a worker let a fast one take more than its share, and the minimum keeps a piece
  // from being empty.
  const std::uint64_t pieces = std::min<std::uint64_t>(s.samples, 4 * workers);
  // Rounded up so the pieces cover the run: 1000 samples on 3 workers give 12 pieces of (1000 +
  // 11) / 12 = 84, the last one starting at 924 with 76 realizations.
  const std::uint64_t size = (s.samples + pieces - 1) / pieces;
  py::dict keywords;
  for (const auto& [name, value] : arguments) keywords[name] = value;
  // Meant for Dask's submit, not for the task: each call gets a key of its own instead of one
  // derived from its arguments.
  keywords["pure"] = false;
  const kit::PlumeReceptors& r = s.receptors;
  // The coordinates are sent already broadcast and flat, so a worker sees one-dimensional lists in
  // the same receptor order. The original shape stays here and is put back by shaped.
  const py::list x = py::cast(r.x), y = py::cast(r.y), t = py::cast(r.t);
  // None is passed on as None, so a worker's setup makes the same choice about z as this one.
  const py::object z = s.z_given ? py::object(py::cast(r.z)) : py::object(py::none());
  py::list futures;
  // Rounding can leave fewer chunks than pieces: 10 samples in 8 pieces have size 2 and end after
  // 5 chunks. The count in the last chunk is cut to what remains.
  for (std::uint64_t first = 0; first < s.samples; first += size) {
    const std::uint64_t count = std::min(size, s.samples - first);
    futures.append(client.attr("submit")(chunk, x, y, z, t, uncertain, s.samples, seed, lhs,
                                         first, count, correlation, **keywords));
  }
  // gather returns results in the order of the futures, whichever finished first, so appending
  // them restores the order of the realizations.
  const py::list back = client.attr("gather")(futures);
  std::vector<double> values;
  const std::size_t outputs = r.size();
  values.reserve(s.samples * outputs);
  for (const py::handle piece : back) {
    const DoubleArray a = as_doubles(piece, "a worker's values");
    const std::span<const double> e = elements(a);
    values.insert(values.end(), e.begin(), e.end());
  }
  // summarize is told the run's dimensions and reads the values by them, so the total has to fit:
  // 1000 realizations at 3 receptors make 3000 values.
  if (values.size() != s.samples * outputs)
    refuse("the workers gave " + std::to_string(values.size()) + " values for " +
           std::to_string(s.samples * outputs));
  return values;
}

// What Python receives as PlumeMonteCarloResult, with all its fields read-only.
struct PlumeMonteCarloOutcome {
  py::array_t<double> x, y, t;
  // Stays None unless the caller passed z, even where zeros were used in the evaluation.
  py::object z = py::none();
  py::list parameters;
  std::uint64_t samples = 0;
  std::uint64_t seed = 0;
  py::array_t<double> mean, sd;     // the receptors' shape S
  py::array_t<double> levels;       // the percentiles asked for
  py::array_t<double> percentiles;  // (P,) + S
  py::array_t<double> thresholds;
  py::array_t<double> exceedance;  // (T,) + S
};

// The receptors' values (or values[k * inner + p] of the summary's
// receptor-major arrays) in the receptors' shape, p outermost when there
// are several.
py::array_t<double> shaped(const std::vector<double>& v, std::size_t inner, std::size_t count,
                           const std::vector<std::ptrdiff_t>& shape, bool lead) {
  std::vector<std::ptrdiff_t> full = shape;
  // With lead the array gets an extra first axis of length count, even when count is 1 or 0.
  if (lead) full.insert(full.begin(), static_cast<std::ptrdiff_t>(count));
  py::array_t<double> out(full);
  double* o = out.mutable_data();
  // The number of receptors. The maximum avoids a division by zero when no threshold was asked
  // for; inner and count are then 0, the loop copies nothing and the result has shape (0,) + S.
  const std::size_t n = v.size() / std::max<std::size_t>(inner, 1);
  // Turns receptor-major into receptor-last order. Receptors a and b with three percentiles come
  // in as a5 a50 a95 b5 b50 b95 and leave as a5 b5 a50 b50 a95 b95.
  for (std::size_t k = 0; k < n; ++k)
    for (std::size_t p = 0; p < count; ++p) o[p * n + k] = v[k * inner + p];
  return out;
}

PlumeMonteCarloOutcome plume_monte_carlo(
    const py::object& x, const py::object& y, const py::object& z, const py::object& t,
    const py::object& uncertain, std::int64_t samples, std::uint64_t seed, bool lhs,
    const py::object& percentiles, const py::object& threshold, const py::object& client,
    const py::object& correlation, const std::vector<PlumeArgument>& arguments) {
  // The setup, the percentiles and the thresholds are all checked before the first realization, so
  // a mistake in them does not cost a long run.
  const PlumeSetup s = plume_setup(x, y, z, t, uncertain, samples, correlation, arguments);
  uncertainty::SummaryOptions options;
  {
    const DoubleArray p = as_doubles(percentiles, "percentiles");
    options.percentiles.assign(elements(p).begin(), elements(p).end());
  }
  // An empty text means the percentiles are accepted; otherwise it says what is wrong with them.
  const std::string bad = uncertainty::check_percentiles(options.percentiles);
  if (!bad.empty()) refuse("percentiles: " + bad);
  if (!threshold.is_none()) {
    const DoubleArray th = as_doubles(threshold, "threshold");
    options.thresholds.assign(elements(th).begin(), elements(th).end());
  }
  const auto is_uncertain = [&](kit::UncertainKey key) {
    return std::any_of(s.parameters.begin(), s.parameters.end(),
                       [key](const kit::UncertainParameter& p) { return p.key == key; });
  };
  // Without growth and with C0 fixed, C of a line or patch source never
  // exceeds C0 (a point or well source has a mass rate and no such bound).
  const bool bounded = !kit::mass_rate_source(*s.c.plume.source) &&
                       !is_uncertain(kit::UncertainKey::kC0) &&
                       !is_uncertain(kit::UncertainKey::kDecay) && s.c.decay >= 0.0;
  for (double v : options.thresholds) {
    // The negated comparison also catches NaN, for which v > 0 is false.
    if (!(v > 0.0) || !std::isfinite(v))
      refuse("threshold " + kit::shortest(v) +
             " is outside the range of C: it must be positive and finite");
    // Equality is refused too, because exceeding means standing above: with c0 = 1 a threshold of
    // 1 is refused and 0.99 is accepted.
    if (bounded && v >= s.c.c0)
      refuse("threshold " + kit::shortest(v) + " is outside the range of C (0 to c0 = " +
             kit::shortest(s.c.c0) + "): it is never exceeded");
  }
  const std::size_t n = s.receptors.size();
  // Both ways give the same layout, realization by realization with n values each, so the summary
  // does not depend on where the work was done.
  const std::vector<double> values =
      client.is_none()
          ? evaluate_realizations(make_sampler(s, seed, lhs),
                                  kit::plume_concentration_model(s.c, s.parameters, s.receptors),
                                  n, 0, s.samples)
          : evaluate_on(client, s, uncertain, correlation, seed, lhs, arguments);
  auto summary = uncertainty::summarize(values, s.samples, n, options);
  if (!summary) refuse(summary.message());
  PlumeMonteCarloOutcome r;
  const kit::PlumeReceptors& at = s.receptors;
  // With inner and count at 1 and no leading axis, shaped is a plain copy into the shape S.
  r.x = shaped(at.x, 1, 1, s.shape, false);
  r.y = shaped(at.y, 1, 1, s.shape, false);
  r.t = shaped(at.t, 1, 1, s.shape, false);
  if (s.z_given) r.z = shaped(at.z, 1, 1, s.shape, false);
  r.parameters = parameter_names(s);
  r.samples = s.samples;
  r.seed = seed;
  r.mean = shaped(summary->mean, 1, 1, s.shape, false);
  r.sd = shaped(summary->sd, 1, 1, s.shape, false);
  r.levels = column(options.percentiles);
  const std::size_t P = options.percentiles.size(), T = options.thresholds.size();
  // The summary holds P values together for each receptor, hence P both as the stride and as the
  // length of the new first axis.
  r.percentiles = shaped(summary->percentiles, P, P, s.shape, true);
  r.thresholds = column(options.thresholds);
  r.exceedance = shaped(summary->exceedance, T, T, s.shape, true);
  return r;
}

// One receptor of the indices: scalars x, y, z (or None) and t.
PlumeSetup one_receptor(const py::object& x, const py::object& y, const py::object& z,
                        const py::object& t, const py::object& uncertain, std::int64_t samples,
                        const std::vector<PlumeArgument>& arguments) {
  // No correlation is passed, since the indices take the parameters as independent.
  PlumeSetup s = plume_setup(x, y, z, t, uncertain, samples, py::none(), arguments);
  // The size alone is not enough: x = [5.0] is one receptor of shape (1,) and is refused, while x
  // = 5.0 is accepted.
  if (s.receptors.size() != 1 || !s.shape.empty())
    refuse("the indices are of C at one receptor: give x, y, z and t as numbers");
  return s;
}

SobolOutcome plume_sobol(const py::object& x, const py::object& y, const py::object& z,
                         const py::object& t, const py::object& uncertain, std::int64_t samples,
                         std::uint64_t seed, bool lhs, std::size_t bootstrap, double level,
                         const std::vector<PlumeArgument>& arguments) {
  const PlumeSetup s = one_receptor(x, y, z, t, uncertain, samples, arguments);
  // Written as a negation so that NaN is refused as well.
  if (!(level > 0.0 && level < 1.0)) refuse("level must lie between 0 and 1");
  uncertainty::SobolOptions options;
  options.base_samples = s.samples;
  options.method = lhs ? uncertainty::Method::kLatinHypercube : uncertainty::Method::kRandom;
  options.seed = seed;
  options.bootstrap = bootstrap;
  options.level = level;
  const uncertainty::Model model = kit::plume_concentration_model(s.c, s.parameters, s.receptors);
  // Needs a value now because the real result is assigned inside the block below, whose scope
  // decides how long the lock is released.
  uncertainty::Result<uncertainty::SobolResult> r = uncertainty::SobolResult{};
  {
    // The setup, the model and the options are C++ data, so no Python object is touched until the
    // lock is back at the closing brace. The columns below create arrays and must stay outside.
    py::gil_scoped_release release;
    r = uncertainty::sobol(distributions(s), 1, model, options);
  }
  if (!r) refuse(python_message(r.message()));
  SobolOutcome o;
  o.parameters = parameter_names(s);
  o.samples = s.samples;
  // A single receptor is a single output, so its variance is the first entry.
  o.variance = r->variance[0];
  o.first = column(r->first);
  o.first_low = column(r->first_low);
  o.first_high = column(r->first_high);
  o.total = column(r->total);
  o.total_low = column(r->total_low);
  o.total_high = column(r->total_high);
  return o;
}

MorrisOutcome plume_morris(const py::object& x, const py::object& y, const py::object& z,
                           const py::object& t, const py::object& uncertain,
                           std::int64_t trajectories, std::uint64_t seed,
                           const std::vector<PlumeArgument>& arguments) {
  // Checked ahead of the setup, whose own test would speak of samples, a word the caller of this
  // function never used.
  if (trajectories < 1)
    refuse("trajectories must be at least 1, not " + std::to_string(trajectories));
  // The trajectories take the place of the samples in the setup and are read back from s.samples,
  // already converted to unsigned.
  const PlumeSetup s = one_receptor(x, y, z, t, uncertain, trajectories, arguments);
  uncertainty::MorrisOptions options;
  options.trajectories = s.samples;
  options.seed = seed;
  const uncertainty::Model model = kit::plume_concentration_model(s.c, s.parameters, s.receptors);
  uncertainty::Result<uncertainty::MorrisResult> r = uncertainty::MorrisResult{};
  {
    // As in plume_sobol, the lock is released for the computation only and is held again before
    // the result arrays are made.
    py::gil_scoped_release release;
    r = uncertainty::morris(distributions(s), 1, model, options);
  }
  if (!r) refuse(python_message(r.message()));
  MorrisOutcome out;
  out.parameters = parameter_names(s);
  out.trajectories = s.samples;
  out.seed = seed;
  out.mu = column(r->mu);
  out.mu_star = column(r->mu_star);
  out.sigma = column(r->sigma);
  return out;
}

// What a worker runs: a callable that reaches _plume_monte_carlo_values
// through the module where it runs, since a bound function does not pickle.
struct PlumeChunkTask {};

constexpr const char* kPlumeMonteCarloDoc =
    R"(Monte Carlo of a plume's C at receptors (x, y, z, t).

x, y, z and t broadcast together as for plume (z None for a 2-D source);
the case as plume's keyword arguments, whose value of an uncertain
parameter each realization replaces. uncertain and correlation as for
monte_carlo, with the plume's names: velocity, dispersion, dispersivity,
diffusion, retardation, decay, c0, pulse, dispersivity_transverse,
dispersivity_vertical, source_decay, mass_rate and porosity. samples
realizations, random or Latin hypercube (lhs=True), realization i from its
own stream of (seed, i): the bits of soltran-kit uncertainty on the same
case and seed, on any number of threads and, with client= a
dask.distributed Client, on its workers (chunks of realizations, joined in
order). A realization the case refuses, or a value short of the case's
tolerance, raises ValueError naming it. A threshold at or above c0 is
refused for a line or patch source with c0 and decay fixed. Returns a
PlumeMonteCarloResult: mean and sd of the receptors' shape S, percentiles
(type 7) of shape (P,) + S and the probability that C exceeds each
threshold, (T,) + S.)";

constexpr const char* kPlumeMonteCarloResultDoc = R"(What plume_monte_carlo found.

x, y, z, t   the receptors, of the broadcast shape S (z None for a 2-D source
             given no z)
parameters   the uncertain parameters' names
samples      the realizations; seed their seed
mean, sd     S
levels       the percentiles asked for
percentiles  (len(levels),) + S
thresholds   the thresholds; exceedance (len(thresholds),) + S)";

constexpr const char* kPlumeSobolDoc =
    R"(Sobol first-order and total indices of a plume's C at one receptor.

x, y, z (None for a 2-D source) and t numbers; the case as for plume,
uncertain as for plume_monte_carlo (the parameters independent), the
sampling and the intervals as for sobol. Returns a SobolResult.)";

constexpr const char* kPlumeMorrisDoc =
    R"(Morris elementary effects of a plume's C at one receptor.

x, y, z (None for a 2-D source) and t numbers; the case as for plume,
uncertain as for plume_monte_carlo (the parameters independent), the
trajectories as for morris. Returns a MorrisResult.)";

}  // namespace

void define_plume_uncertainty(py::module_& m) {
  using Object = const py::object&;
  // Registered ahead of plume_monte_carlo, so that the function's generated signature shows the
  // Python name of its result.
  py::class_<PlumeMonteCarloOutcome>(m, "PlumeMonteCarloResult", kPlumeMonteCarloResultDoc)
      .def_readonly("x", &PlumeMonteCarloOutcome::x)
      .def_readonly("y", &PlumeMonteCarloOutcome::y)
      .def_readonly("z", &PlumeMonteCarloOutcome::z)
      .def_readonly("t", &PlumeMonteCarloOutcome::t)
      .def_readonly("parameters", &PlumeMonteCarloOutcome::parameters)
      .def_readonly("samples", &PlumeMonteCarloOutcome::samples)
      .def_readonly("seed", &PlumeMonteCarloOutcome::seed)
      .def_readonly("mean", &PlumeMonteCarloOutcome::mean)
      .def_readonly("sd", &PlumeMonteCarloOutcome::sd)
      .def_readonly("levels", &PlumeMonteCarloOutcome::levels)
      .def_readonly("percentiles", &PlumeMonteCarloOutcome::percentiles)
      .def_readonly("thresholds", &PlumeMonteCarloOutcome::thresholds)
      .def_readonly("exceedance", &PlumeMonteCarloOutcome::exceedance);
  // samples is signed so that a zero or negative count reaches the message in plume_setup; a
  // negative seed is already turned away by pybind11 as a TypeError.
  def_with_plume_case<Object, Object, Object, Object, Object, std::int64_t, std::uint64_t, bool,
                      Object, Object, Object, Object>(
      m, "plume_monte_carlo", &plume_monte_carlo, kPlumeMonteCarloDoc, py::arg("x"),
      py::arg("y"), py::arg("z"), py::arg("t"), py::arg("uncertain"),
      py::arg("samples") = 1000, py::arg("seed") = 1, py::arg("lhs") = false,
      py::arg("percentiles") = std::vector<double>{5.0, 50.0, 95.0},
      py::arg("threshold") = py::none(), py::arg("client") = py::none(),
      py::arg("correlation") = py::none());
  // Offers no correlation argument, in keeping with one_receptor, which sets none.
  def_with_plume_case<Object, Object, Object, Object, Object, std::int64_t, std::uint64_t, bool,
                      std::size_t, double>(
      m, "plume_sobol", &plume_sobol, kPlumeSobolDoc, py::arg("x"), py::arg("y"), py::arg("z"),
      py::arg("t"), py::arg("uncertain"), py::arg("samples") = 1024, py::arg("seed") = 1,
      py::arg("lhs") = false, py::arg("bootstrap") = 200, py::arg("level") = 0.95);
  def_with_plume_case<Object, Object, Object, Object, Object, std::int64_t, std::uint64_t>(
      m, "plume_morris", &plume_morris, kPlumeMorrisDoc, py::arg("x"), py::arg("y"),
      py::arg("z"), py::arg("t"), py::arg("uncertain"), py::arg("trajectories") = 1000,
      py::arg("seed") = 1);
  // Has no state, so it pickles as an empty tuple and a fresh object on the worker is as good as
  // the one sent.
  py::class_<PlumeChunkTask>(m, "_PlumeMonteCarloChunk",
                             "_plume_monte_carlo_values(*args, **kwargs) of the soltran module "
                             "where it is called: a Dask worker's task.")
      .def(py::init<>())
      .def("__call__",
           [](const PlumeChunkTask&, const py::args& args, const py::kwargs& kwargs) {
             // The import happens when the task is called, so the function is looked up by name in
             // the worker's own process.
             return py::module_::import("soltran").attr("_plume_monte_carlo_values")(*args,
                                                                                     **kwargs);
           })
      .def(py::pickle([](const PlumeChunkTask&) { return py::tuple(); },
                      [](const py::tuple&) { return PlumeChunkTask{}; }));
  // evaluate_on passes the leading arguments by position through the task, so their order here and
  // in its submit call has to stay the same. The case's keywords are those of plume_monte_carlo
  // and are passed on unchanged.
  def_with_plume_case<Object, Object, Object, Object, Object, std::int64_t, std::uint64_t, bool,
                      std::uint64_t, std::uint64_t, Object>(
      m, "_plume_monte_carlo_values", &plume_monte_carlo_values,
      "The values of realizations first .. first + count - 1 of plume_monte_carlo's run, "
      "realization by realization: the piece a worker forms.",
      py::arg("x"), py::arg("y"), py::arg("z"), py::arg("t"), py::arg("uncertain"),
      py::arg("samples"), py::arg("seed"), py::arg("lhs"), py::arg("first"), py::arg("count"),
      py::arg("correlation") = py::none());
}

}  // namespace soltran_python
