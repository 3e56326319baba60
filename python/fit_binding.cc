/*
 * Binds the kit's least-squares fit and its bands to Python. fit and fit_plume convert their
 * arguments to arrays, spread them to one common shape, fill the kit's observations and options
 * and hand them to run_fit, which calls the kit with the interpreter's lock released. outcome_of
 * turns the result into a FitOutcome of Python objects, which also keeps a shared copy of the
 * kit's result; the band methods compute from that copy later. Arguments become plain vectors
 * before the lock is released, and kit messages pass through fit_message to read in Python's
 * names.
 */
#include "python/fit_binding.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <regex>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "kit/case.h"
#include "kit/error.h"
#include "kit/fit.h"
#include "kit/fit_bands.h"
#include "kit/fit_groups.h"
#include "kit/fit_observations.h"
#include "kit/number_text.h"
#include "kit/plume_case.h"
#include "python/binding.h"
#include "python/broadcast.h"
#include "python/case_arguments.h"
#include "python/interruptible.h"

namespace soltran_python {
namespace {

// As soltran-kit fit lists them where a name is unknown.
constexpr const char* kFitNames =
    "velocity, dispersion or dispersivity, retardation, decay, c0, pulse; a plume's "
    "dispersivity_transverse, dispersivity_vertical, source_decay";

// A parameter's Python name: the kit's with underscores for its dashes.
std::string python_name(kit::FitParameter p) {
  std::string name = kit::fit_parameter_name(p);
  std::replace(name.begin(), name.end(), '-', '_');
  return name;
}

// A fitted parameter's label: a group's own value as "name[group]".
std::string python_label(const kit::FitResult& r, std::size_t k) {
  // The size test comes before the lookup, so a parameter with no group index, like one marked
  // kFitShared, keeps its bare name. A velocity fitted for the group "A" gives "velocity[A]".
  const std::string base = python_name(r.fitted[k]);
  if (k >= r.fitted_group.size() || r.fitted_group[k] == kit::kFitShared) return base;
  return base + "[" + r.groups[r.fitted_group[k]] + "]";
}

// The parameter a Python name means (the kit's spelling taken too).
bool parameter_of(std::string name, kit::FitParameter& p) {
  // A name already spelt with dashes passes through unchanged, which is how both spellings are
  // taken. Callers may use p only where the result is true.
  std::replace(name.begin(), name.end(), '_', '-');
  return kit::fit_parameter_of(name, p);
}

// What fit hands back: the kit's result as Python objects, built once with
// the interpreter's lock held.
struct FitOutcome {
  py::list parameters;  // the fitted names, in the report's order
  py::dict estimates;   // every parameter of the model, fitted and fixed
  py::dict standard_errors;
  py::dict t_values;
  py::dict ci95;
  py::dict correlation;
  py::dict case_arguments;  // the case with the estimates in it
  py::list groups;          // with per-group parameters, their names
  py::dict group_cases;     // {group: its case with its estimates}
  py::dict group_estimates;  // {group: {name: value}}, every parameter of its case
  double r2 = 0.0;
  double r2_correlation = 0.0;
  double rss = 0.0;
  double rmse = 0.0;
  double rmse_dof = 0.0;
  std::size_t n = 0;
  std::size_t p = 0;
  std::size_t iterations = 0;
  bool converged = false;
  std::string reason;
  std::string stop;
  py::list warnings;
  // Both arrays have the shape the observations broadcast to, or a single line after a where
  // selection.
  py::array_t<double> fitted;
  py::array_t<double> residuals;
  py::object covariance;  // of the logarithms, or None
  // The kit's result, for the bands.
  std::shared_ptr<const kit::FitResult> result;
};

// pybind11 turns std::invalid_argument into ValueError. An argument of the wrong form, as opposed
// to a wrong value, raises py::type_error instead.
[[noreturn]] void refuse(const std::string& message) { throw std::invalid_argument(message); }

// Serves both fit and per_group; argument is the one the message blames. The names keep their
// order, and repeated ones are passed on as they come. An empty string gives an empty list, which
// is left to the kit.
std::vector<kit::FitParameter> fitted_names(const py::object& names,
                                            const std::string& argument = "fit") {
  std::vector<std::string> words;
  if (py::isinstance<py::str>(names)) {
    // One name, or the kit's comma-separated list.
    const std::string text = names.cast<std::string>();
    // Cuts at the commas: in "velocity,decay" the first comma is at 8, so the first word is
    // characters 0 to 7 and the next search starts at 9, finds none and takes the rest. The test
    // for an empty text keeps "" from yielding one empty word. Spaces are not trimmed.
    for (std::size_t b = 0; !text.empty();) {
      const std::size_t e = text.find(',', b);
      words.push_back(text.substr(b, e == std::string::npos ? std::string::npos : e - b));
      if (e == std::string::npos) break;
      b = e + 1;
    }
  } else {
    try {
      // The cast fails for an object that is no sequence and for a list holding something other
      // than strings; both end in the same message.
      words = names.cast<std::vector<std::string>>();
    } catch (const py::cast_error&) {
      refuse(argument + " must be a parameter name or a list of names (" + kFitNames + ")");
    }
  }
  std::vector<kit::FitParameter> out;
  for (const std::string& word : words) {
    kit::FitParameter p;
    if (!parameter_of(word, p)) {
      refuse(argument + " " + word + ": the model has no parameter '" + word + "' (" + kFitNames +
             ")");
    }
    out.push_back(p);
  }
  return out;
}

// A bounds argument that is not {name: (lo, hi)}, in the words soltran-kit
// uses for a --bound that is not NAME=LO:HI.
[[noreturn]] void malformed_bounds(const std::string& what) {
  throw py::type_error(what + ": expected {name: (lo, hi)} with numbers lo and hi");
}

// Reads any object with an items method, not just a dict. Each message quotes the smallest part at
// fault: the whole argument, the key, or the key with its value. The two ends are passed on as
// given; their order and sign are not looked at here.
std::vector<kit::FitBound> fit_bounds(const py::object& bounds) {
  std::vector<kit::FitBound> out;
  if (bounds.is_none()) return out;
  const std::string whole = "bounds = " + py::repr(bounds).cast<std::string>();
  if (!py::hasattr(bounds, "items")) malformed_bounds(whole);
  // Strings and bytes are sequences in Python too, so without the first two tests a text of two
  // characters would pass for a pair.
  const auto is_pair = [](const py::handle& v) {
    return !py::isinstance<py::str>(v) && !py::isinstance<py::bytes>(v) &&
           py::isinstance<py::sequence>(v) && py::len(v) == 2;
  };
  for (const py::handle item : bounds.attr("items")()) {
    // Any object may define items, so what it yields is tested before it is read as a key and a
    // value.
    if (!is_pair(item)) malformed_bounds(whole);
    const py::sequence key_value = py::reinterpret_borrow<py::sequence>(item);
    const py::object key = key_value[0], value = key_value[1];
    const std::string key_text = "bounds[" + py::repr(key).cast<std::string>() + "]";
    if (!py::isinstance<py::str>(key)) malformed_bounds(key_text);
    const std::string name = key.cast<std::string>();
    kit::FitBound b{};
    if (!parameter_of(name, b.parameter)) {
      refuse(key_text + ": the model has no parameter '" + name + "' (" + kFitNames + ")");
    }
    const std::string item_text = key_text + " = " + py::repr(value).cast<std::string>();
    // A pair of real numbers: no string, no complex and no dates pass as one.
    if (!is_pair(value)) malformed_bounds(item_text);
    double ends[2];
    for (std::size_t k = 0; k < 2; ++k) {
      const py::object end = py::reinterpret_borrow<py::sequence>(value)[k];
      // Tested before the cast, because a cast to double also takes objects that merely offer a
      // conversion to float. Python's int and NumPy's real scalars count as Real.
      if (!py::isinstance(end, py::module_::import("numbers").attr("Real"))) {
        malformed_bounds(item_text);
      }
      ends[k] = end.cast<double>();
    }
    b.low = ends[0];
    b.high = ends[1];
    out.push_back(b);
  }
  return out;
}

// A zero-dimensional array gives an empty shape, which by NumPy's rule broadcasts with any other.
std::vector<std::ptrdiff_t> shape_of(const DoubleArray& a) {
  return {a.shape(), a.shape() + a.ndim()};
}

// Throws at the first bad value. below is the end of the message for a negative value, and a null
// below lets negative values through. NaN and infinities are caught first, so the sign test sees
// finite numbers. An empty vector passes, which fit relies on when there are no weights.
void check_values(const std::vector<double>& values, const char* name, const char* below) {
  for (double v : values) {
    if (!std::isfinite(v)) refuse(std::string(name) + " must be a finite number");
    if (below && v < 0.0) refuse(std::string(name) + " value " + kit::shortest(v) + below);
  }
}

// Both branches are wrapped in py::object because the conditional operator needs one common type.
py::object optional_float(const std::optional<double>& value) {
  return value ? py::object(py::float_(*value)) : py::object(py::none());
}

// A plume's case as soltran.plume takes it.
py::dict fitted_plume_arguments(const kit::Case& c) {
  // The source, the velocity and the transverse dispersivity are read without a test, and so is
  // the dispersion where no dispersivity is set: the case must be complete, as a fitted one is.
  // The dict holds just the keywords that go with this source, so that it can be handed back as
  // keyword arguments.
  const kit::PlumeCase& p = c.plume;
  const kit::PlumeSource source = *p.source;
  py::dict k;
  k["source"] = kit::plume_source_name(source);
  k["velocity"] = *c.velocity;
  if (c.dispersivity) {
    k["dispersivity"] = *c.dispersivity;
    k["diffusion"] = c.diffusion.value_or(0.0);
  } else {
    k["dispersion"] = *c.dispersion;
  }
  k["dispersivity_transverse"] = *p.dispersivity_transverse;
  // Vertical spreading, aquifer thickness and water table have a meaning for 3-D sources alone, so
  // a 2-D case gets no such keys, not even as None.
  if (kit::three_dimensional(source)) {
    k["dispersivity_vertical"] = optional_float(p.dispersivity_vertical);
    k["aquifer_thickness"] = optional_float(p.aquifer_thickness);
    k["water_table"] = p.water_table.value_or(false);
  }
  k["retardation"] = c.retardation;
  k["decay"] = c.decay;
  k["decay_phase"] = kit::decay_phase_name(c.decay_phase);
  k["pulse"] = optional_float(c.pulse);
  k["source_decay"] = p.source_decay.value_or(0.0);
  // The source's strength is given in one of two ways: a mass rate with the porosity, or a
  // concentration c0 over a width, to which a patch adds its thickness.
  if (kit::mass_rate_source(source)) {
    k["mass_rate"] = optional_float(p.mass_rate);
    k["porosity"] = optional_float(p.porosity);
  } else {
    k["c0"] = c.c0;
    k["source_width"] = optional_float(p.source_width);
    if (source == kit::PlumeSource::kPatch) {
      k["source_thickness"] = optional_float(p.source_thickness);
    }
  }
  k["tolerance"] = p.tolerance.value_or(kit::kDefaultPlumeTolerance);
  return k;
}

py::dict fitted_case_arguments(const kit::Case& c) {
  // A plume has keywords of its own, so its case leaves here and the column part below sees 1-D
  // cases alone. For those, boundary and velocity must be set, as they are read without a test.
  if (c.plume.source) return fitted_plume_arguments(c);
  py::dict k;
  k["boundary"] = kit::boundary_name(*c.boundary);
  k["velocity"] = *c.velocity;
  // The diffusion is written beside a dispersivity and left out beside a dispersion, because the
  // kit takes a value other than 0 with a dispersivity only.
  if (c.dispersivity) {
    k["dispersivity"] = *c.dispersivity;
    k["diffusion"] = c.diffusion.value_or(0.0);
  } else {
    k["dispersion"] = *c.dispersion;
  }
  k["retardation"] = c.retardation;
  k["decay"] = c.decay;
  k["decay_phase"] = kit::decay_phase_name(c.decay_phase);
  k["pulse"] = optional_float(c.pulse);
  k["c0"] = c.c0;
  k["arithmetic"] = kit::arithmetic_name(c.arithmetic);
  k["concentration"] = kit::concentration_name(c.concentration);
  // A column's, where the case has them: what concentration() takes back.
  const kit::ColumnCase& col = c.column;
  // Written only where it differs from "equilibrium", the default of the model argument, so a
  // plain case keeps a plain dict.
  if (col.model != kit::ColumnModel::kEquilibrium) k["model"] = kit::column_model_name(col.model);
  // The table holds references to the optionals inside c, not copies, so it must not outlive c. A
  // new optional number of the column needs a row here to appear in the result's case.
  const struct {
    const char* name;
    const std::optional<double>& value;
  } column_values[] = {{"beta", col.beta},
                       {"omega", col.omega},
                       {"column_length", col.column_length},
                       {"alpha", col.alpha},
                       {"mobile_fraction", col.mobile_fraction},
                       {"decay_sorbed", col.decay_sorbed},
                       {"initial", col.initial},
                       {"production", col.production},
                       {"production_second", col.production_second}};
  for (const auto& v : column_values) {
    if (v.value) k[v.name] = *v.value;
  }
  // An empty list means no inlet steps, and the key is then left out rather than set to an empty
  // list.
  if (!col.inlet.empty()) {
    py::list inlet;
    for (const kit::InletStep& s : col.inlet) inlet.append(py::make_tuple(s.time, s.value));
    k["inlet"] = inlet;
  }
  // The pair is kept in an InletStep whose fields are named for something else: time holds the
  // concentration and value the rate, in the (c, rate) order the argument has.
  if (col.inlet_exponential) {
    k["inlet_exponential"] =
        py::make_tuple(col.inlet_exponential->time, col.inlet_exponential->value);
  }
  // Stored under the same key as the uniform value and after it, so a profile takes that value's
  // place. The steps are (x, value) pairs.
  if (!col.initial_profile.empty()) {
    py::list initial;
    for (const kit::ProfileStep& s : col.initial_profile) initial.append(py::make_tuple(s.x, s.value));
    k["initial"] = initial;
  }
  return k;
}

// Must be called with the interpreter's lock held, as it builds Python objects throughout. shape
// must multiply out to the number of observations in r: fitted and residuals are allocated from
// shape but filled by counting observations.
FitOutcome outcome_of(const kit::FitResult& r, const std::vector<std::ptrdiff_t>& shape) {
  FitOutcome out;
  for (std::size_t k = 0; k < r.p; ++k) out.parameters.append(python_label(r, k));
  for (const kit::ParameterResult& p : r.parameters) {
    // A group's own value under "name[group]", as the kit's report names it.
    const py::str name(
        python_name(p.parameter) +
        (p.group == kit::kFitShared ? std::string() : "[" + r.groups[p.group] + "]"));
    out.estimates[name] = p.estimate;
    out.standard_errors[name] = optional_float(p.standard_error);
    out.t_values[name] = optional_float(p.t_value);
    // An interval is given only when both of its ends exist; with one of them missing the entry is
    // None.
    out.ci95[name] = p.ci_low && p.ci_high ? py::object(py::make_tuple(*p.ci_low, *p.ci_high))
                                           : py::object(py::none());
  }
  // Builds a dict of dicts over the fitted parameters. With velocity and decay fitted in that
  // order, correlation["velocity"]["decay"] is r.correlation[0][1]; an absent coefficient becomes
  // None.
  for (std::size_t a = 0; a < r.p; ++a) {
    py::dict row;
    for (std::size_t b = 0; b < r.p; ++b) {
      row[py::str(python_label(r, b))] = optional_float(r.correlation[a][b]);
    }
    out.correlation[py::str(python_label(r, a))] = row;
  }
  out.case_arguments = fitted_case_arguments(r.fitted_case);
  // groups and group_cases are parallel lists, so index g means the same group in both, and
  // p.group in a parameter's result is that index too.
  for (std::size_t g = 0; g < r.groups.size(); ++g) {
    const py::str group(r.groups[g]);
    out.groups.append(group);
    out.group_cases[group] = fitted_case_arguments(r.group_cases[g]);
    py::dict estimates;
    for (const kit::ParameterResult& p : r.parameters) {
      // Takes the shared values and this group's own and passes over those of other groups. With a
      // shared velocity and a decay per group, each of the groups A and B gets the same velocity
      // and its own decay.
      if (p.group == kit::kFitShared || p.group == g) {
        estimates[kit::fit_parameter_name(p.parameter)] = p.estimate;
      }
    }
    out.group_estimates[group] = estimates;
  }
  out.r2 = r.r2;
  out.r2_correlation = r.r2_correlation;
  out.rss = r.rss;
  out.rmse = r.rmse;
  out.rmse_dof = r.rmse_dof;
  out.n = r.n;
  out.p = r.p;
  out.iterations = r.iterations;
  out.converged = r.converged;
  out.reason = r.reason;
  out.stop = kit::fit_stop_name(r.stop);
  for (const std::string& w : r.warnings) out.warnings.append(fit_message(w));
  const std::vector<py::ssize_t> dims(shape.begin(), shape.end());
  out.fitted = py::array_t<double>(dims);
  out.residuals = py::array_t<double>(dims);
  // Freshly made arrays are contiguous and in C order, so a single running index fills them
  // whatever their number of dimensions.
  double* fitted = out.fitted.mutable_data();
  double* residuals = out.residuals.mutable_data();
  for (std::size_t i = 0; i < r.observations.size(); ++i) {
    fitted[i] = r.observations[i].fitted;
    residuals[i] = r.observations[i].residual;
  }
  // An empty covariance means the fit has no statistics, which Python sees as None rather than as
  // an array of size 0.
  if (r.log_covariance.empty()) {
    out.covariance = py::none();
  } else {
    py::array_t<double> cov({static_cast<py::ssize_t>(r.p), static_cast<py::ssize_t>(r.p)});
    double* v = cov.mutable_data();
    for (std::size_t a = 0; a < r.p; ++a) {
      // Row by row: with p = 2, the entry for a = 1, b = 0 lands at v[2].
      for (std::size_t b = 0; b < r.p; ++b) v[a * r.p + b] = r.log_covariance[a][b];
    }
    out.covariance = cov;
  }
  // The bands need the model and the statistics, not the observations (which
  // fitted and residuals hold already).
  auto kept = std::make_shared<kit::FitResult>(r);
  // Done on the copy, as r still belongs to the caller. clear alone would keep the capacity, so
  // shrink_to_fit asks for the memory back; otherwise each FitResult would carry its observations
  // twice.
  kept->observations.clear();
  kept->observations.shrink_to_fit();
  out.result = std::move(kept);
  return out;
}

// A kit error of the bands as the Python exception of its kind.
[[noreturn]] void band_error(const kit::Error& e) {
  const std::string message = fit_message(e.what());
  // A value that cannot be represented becomes OverflowError, and a kit error of another status
  // ValueError, the same split as in run_fit.
  if (e.status() == kit::kValueStatus) throw std::overflow_error(message);
  refuse(message);
}

// band(x, t, level, kind, weight): (low, high) in the shape x and t
// broadcast to.
// The index of a group's name among the fit's; 0 for None in a fit
// without groups.
std::size_t group_index(const FitOutcome& o, const py::object& group, const char* method) {
  // The argument is compared as str() gives it, which is also how fit made the labels, so group=3
  // finds the group "3". The match is exact, case and spaces included.
  const std::vector<std::string>& groups = o.result->groups;
  if (group.is_none()) {
    if (!groups.empty()) {
      refuse(std::string(method) + " of a fit with groups takes group=NAME, one of the fit's "
             "groups");
    }
    return 0;
  }
  const std::string name = py::str(group).cast<std::string>();
  for (std::size_t g = 0; g < groups.size(); ++g) {
    if (groups[g] == name) return g;
  }
  refuse("group " + name + ": " +
         (groups.empty() ? std::string("the fit has no groups")
                         : "not one of the fit's groups"));
}

// The derived bands are the 1-D model's.
void refuse_plume_band(const FitOutcome& o, const char* band) {
  if (o.result->fitted_case.plume.source) {
    refuse(std::string(band) + ": a plume's fit has bands of C alone (band(x, t, y=..., "
                               "z=...))");
  }
}

// The fitted case decides which coordinates apply: x and t for the 1-D model, y besides for a
// plume, z besides for a 3-D source. A coordinate too many or too few is refused before any array
// is converted. level is not tested here but goes to the kit.
py::tuple outcome_band(const FitOutcome& o, const py::object& x_in, const py::object& t_in,
                       double level, const std::string& kind, double weight,
                       const py::object& group, const py::object& y_in,
                       const py::object& z_in) {
  const std::optional<kit::PlumeSource> source = o.result->fitted_case.plume.source;
  const bool three_d = source && kit::three_dimensional(*source);
  if (!source && (!y_in.is_none() || !z_in.is_none())) {
    refuse("band: y and z are a plume's; the 1-D model's band takes x and t");
  }
  if (source && y_in.is_none()) refuse("band: a plume's band needs y, the wells' y");
  if (three_d && z_in.is_none()) refuse("band: a 3-D source's band needs z, the wells' z");
  if (source && !three_d && !z_in.is_none()) {
    refuse(std::string("band: a ") + kit::plume_source_name(*source) +
           " source is 2-D: it takes no z");
  }
  const std::size_t g = group_index(o, group, "band");
  if (kind != "confidence" && kind != "prediction") {
    refuse("kind must be 'confidence' or 'prediction', not '" + kind + "'");
  }
  // Written as a negated comparison so that NaN is refused as well: weight <= 0 would be false for
  // it.
  if (!(weight > 0.0) || !std::isfinite(weight)) refuse("weight must be a number above 0");
  const DoubleArray xa = as_doubles(x_in, "x"), ta = as_doubles(t_in, "t");
  std::vector<DoubleArray> wells;
  // y goes in before z, so wells[0] is y and wells[1] is z further down; the second exists for 3-D
  // sources alone.
  if (source) wells.push_back(as_doubles(y_in, "y"));
  if (three_d) wells.push_back(as_doubles(z_in, "z"));
  std::vector<std::vector<std::ptrdiff_t>> shapes = {shape_of(xa), shape_of(ta)};
  for (const DoubleArray& w : wells) shapes.push_back(shape_of(w));
  const char* names = !source ? "x and t" : three_d ? "x, y, z and t" : "x, y and t";
  const std::vector<std::ptrdiff_t> shape = broadcast_shape(shapes, names);
  const std::size_t size = broadcast_size(shape, names);
  // y and z get their full length and zeros even where they do not apply, because the plume band
  // takes all four vectors and a 2-D source has no z to spread.
  std::vector<double> x(size), t(size), y(size, 0.0), z(size, 0.0);
  // Each array is repeated to the common shape: x of shape (3, 1) with t of shape (4) gives shape
  // (3, 4) and 12 points, x constant along each row.
  spread(xa.data(), shape_of(xa), shape, x.data());
  spread(ta.data(), shape_of(ta), shape, t.data());
  if (source) spread(wells[0].data(), shape_of(wells[0]), shape, y.data());
  if (three_d) spread(wells[1].data(), shape_of(wells[1]), shape, z.data());
  // Wells may lie upstream (x < 0) of a point or well source.
  check_values(x, "x", source && kit::mass_rate_source(*source) ? nullptr : " is below 0");
  // No lower limit is set for t here: the check asks for finite times and leaves the rest to the
  // kit.
  check_values(t, "t", nullptr);
  if (source) check_values(y, "y", nullptr);
  if (three_d) check_values(z, "z", nullptr);
  std::vector<kit::BandHalf> band;
  try {
    // The release lasts for the kit's call alone, which works on plain vectors and the stored
    // result. unlocked is destroyed on the way to the handler, so the lock is held again when the
    // error is turned into a Python exception.
    py::gil_scoped_release unlocked;
    // The group index goes to the 1-D band only, as a plume's fit takes no groups.
    band = source ? kit::plume_concentration_band(*o.result, x, y, z, t, level, weight)
                  : kit::concentration_band(*o.result, x, t, level, weight, g);
  } catch (const kit::Error& e) {
    band_error(e);
  }
  const std::vector<py::ssize_t> dims(shape.begin(), shape.end());
  py::array_t<double> low(dims), high(dims);
  double* lo = low.mutable_data();
  double* hi = high.mutable_data();
  const bool prediction = kind == "prediction";
  for (std::size_t i = 0; i < size; ++i) {
    // The band is symmetric about the fitted value: 0.5 with a half-width of 0.125 gives 0.375 and
    // 0.625. The ends are not clipped, so low can fall below 0 near a small concentration.
    const double half = prediction ? band[i].prediction : band[i].confidence;
    lo[i] = band[i].value - half;
    hi[i] = band[i].value + half;
  }
  return py::make_tuple(low, high);
}

// The order is value, low, high, unlike band, which returns low and high without the value. The
// derived bands have a confidence half-width and no prediction one.
py::tuple derived_triple(const kit::BandHalf& b) {
  return py::make_tuple(b.value, b.value - b.confidence, b.value + b.confidence);
}

// Works on a single x, not an array, and refuses plumes and grouped fits before the kit is called.
// c and level go to the kit unchecked, and its refusals come back through band_error.
py::tuple outcome_arrival_band(const FitOutcome& o, double x, double c, double level) {
  refuse_plume_band(o, "arrival_band");
  if (!std::isfinite(x) || x < 0.0) refuse("x must be a finite number >= 0");
  if (!o.result->groups.empty()) {
    refuse("arrival_band is not available for a fit with groups (band(x, t, group=...) is)");
  }
  // Declared outside the try block because the result is needed after the lock has been taken
  // back.
  kit::BandHalf b{};
  try {
    py::gil_scoped_release unlocked;
    b = kit::arrival_band(*o.result, x, c, level);
  } catch (const kit::Error& e) {
    band_error(e);
  }
  return derived_triple(b);
}

// Takes the same steps as outcome_arrival_band, but the kit returns two quantities: the pair holds
// the triple of the peak's time first, then that of its value.
py::tuple outcome_peak_band(const FitOutcome& o, double x, double level) {
  refuse_plume_band(o, "peak_band");
  if (!std::isfinite(x) || x < 0.0) refuse("x must be a finite number >= 0");
  if (!o.result->groups.empty()) {
    refuse("peak_band is not available for a fit with groups (band(x, t, group=...) is)");
  }
  kit::PeakBand b{};
  try {
    py::gil_scoped_release unlocked;
    b = kit::peak_band(*o.result, x, level);
  } catch (const kit::Error& e) {
    band_error(e);
  }
  return py::make_tuple(derived_triple(b.time), derived_triple(b.value));
}

// A where's value as the kit's --where reads it: a number in the shortest
// form that reads back, text as it is.
std::string where_value(const py::handle& value, const std::string& column) {
  if (py::isinstance<py::str>(value)) return value.cast<std::string>();
  // Python's bool is a kind of int and so passes as Real; the second test keeps True from being
  // read as the number 1.
  if (py::isinstance(value, py::module_::import("numbers").attr("Real")) &&
      !py::isinstance<py::bool_>(value)) {
    return kit::shortest(value.cast<double>());
  }
  throw py::type_error("where['" + column + "'] must be a number or a string, not " +
                       py::repr(value).cast<std::string>());
}

// The weighting the weights argument asks for; an array of weights is
// appended to `arrays`.
void weighting_of(const py::object& weights, std::vector<DoubleArray>& arrays,
                  kit::FitOptions& options) {
  // A caller learns that weights were given as an array from the length of arrays, so at this call
  // it must hold the coordinates and c and nothing else: three entries in fit, five in fit_plume.
  if (weights.is_none()) {
    options.weighting = kit::Weighting::kNone;
  } else if (py::isinstance<py::str>(weights)) {
    const std::string word = weights.cast<std::string>();
    if (word == "1/c") {
      options.weighting = kit::Weighting::kRelative;
    } else if (word == "none") {
      options.weighting = kit::Weighting::kNone;
    } else {
      refuse("weights must be None, '1/c' or an array of weights, not '" + word + "'");
    }
  } else {
    // Anything that is neither None nor a string is taken as an array, and as_doubles decides
    // whether it is one.
    arrays.push_back(as_doubles(weights, "weights"));
    options.weighting = kit::Weighting::kColumn;
  }
}

// The kit's fit with the interpreter's lock released and Ctrl-C answered,
// its errors as Python's.
kit::FitResult run_fit(const kit::Case& start, const kit::Observations& observations,
                       kit::FitOptions& options) {
  // Asked between the evaluations of the model, each at most one pass over
  // the observations.
  SignalWatch watch;
  // The callback refers to watch, which ends with this function, while options belongs to the
  // caller and lives on. It may therefore be called during kit::fit and not afterwards.
  options.interrupted = [&watch] { return watch.raised(); };
  kit::FitResult result;
  try {
    // Confined to the inner block so that the handlers below, which create Python exceptions, run
    // with the lock held again.
    py::gil_scoped_release unlocked;
    result = kit::fit(start, observations, options);
  } catch (const kit::FitInterrupted&) {
    // Takes over the Python error that is already pending, so the caller sees KeyboardInterrupt
    // itself and not a translated message.
    throw py::error_already_set();
  } catch (const kit::Error& e) {
    const std::string message = fit_message(e.what());
    if (e.status() == kit::kValueStatus) throw std::overflow_error(message);
    refuse(message);
  }
  return result;
}

FitOutcome fit(const py::object& x_in, const py::object& t_in, const py::object& c_in,
               const py::object& names, const py::object& weights,
               const py::object& bounds, const py::object& group,
               const py::object& per_group, const py::object& where,
               const CaseArguments& arguments) {
  // Index i stands for the same observation in x, t, c and w, in the points and in the labels,
  // because each of them is laid out in C order over the one broadcast shape. Changing the order
  // in one place would silently pair wrong values.
  std::vector<DoubleArray> arrays = {as_doubles(x_in, "x"), as_doubles(t_in, "t"),
                                     as_doubles(c_in, "c")};
  kit::FitOptions options;
  weighting_of(weights, arrays, options);
  // Three arrays are there from the start, and weighting_of adds a fourth only for weights given
  // as an array; None, "none" and "1/c" leave three.
  const bool weighted = arrays.size() == 4;

  std::vector<std::vector<std::ptrdiff_t>> shapes;
  for (const DoubleArray& a : arrays) shapes.push_back(shape_of(a));
  const std::string what = weighted ? "x, t, c and weights" : "x, t and c";
  const std::vector<std::ptrdiff_t> shape = broadcast_shape(shapes, what);
  const std::size_t size = broadcast_size(shape, what);
  // Each observation is held spread out twice (the arrays, then the kit's
  // points): refused as a whole, before the first copy.
  std::vector<double> x, t, c, w;
  kit::Observations observations;
  // All the large allocations are made together here, so that a shortage shows up before any work
  // and as one message with the shape and the count.
  try {
    for (std::vector<double>* v : {&x, &t, &c}) v->resize(size);
    if (weighted) w.resize(size);
    observations.points.reserve(size);
  } catch (const std::exception&) {  // std::bad_alloc, or std::length_error
    throw TooLarge(what + " broadcast to shape " + shape_text(shape) + ", " +
                   std::to_string(size) + " observations: not enough memory for them");
  }
  // With x of shape (2, 1) and t of shape (3), shape is (2, 3): x becomes x0 x0 x0 x1 x1 x1 and t
  // becomes t0 t1 t2 t0 t1 t2, six observations.
  const auto spread_out = [&](const DoubleArray& a, std::vector<double>& v) {
    spread(a.data(), shape_of(a), shape, v.data());
  };
  spread_out(arrays[0], x);
  spread_out(arrays[1], t);
  spread_out(arrays[2], c);
  if (weighted) spread_out(arrays[3], w);

  // The case, with x and t checked as the kit checks its lists.
  const CheckedCase checked = checked_case(arguments, x, t);
  // An addition to the check in checked_case, which asks t to be finite: a fit also needs its
  // observations at t = 0 or later.
  check_values(t, "t", " is below 0 (observations start at t = 0)");
  check_values(c, "c", nullptr);
  // w is empty when no array of weights was given, and the check then passes at once.
  check_values(w, "weights", " is below 0");
  options.fit = fitted_names(names);
  options.bounds = fit_bounds(bounds);
  // Left empty for None, so that the fitted parameters are shared. The second argument makes a
  // wrong name be reported under per_group and not under fit.
  if (!per_group.is_none()) options.per_group = fitted_names(per_group, "per_group");

  observations.has_weight = weighted;
  for (std::size_t i = 0; i < x.size(); ++i) {
    // Without an array each point carries the weight 1, and has_weight tells the kit that no
    // weight column was given.
    observations.points.push_back({x[i], t[i], c[i], weighted ? w[i] : 1.0});
  }
  if (!group.is_none()) {
    // The labels broadcast with the observations, each as str() gives it.
    const py::module_ np = py::module_::import("numpy");
    py::object labels;
    try {
      // broadcast_to gives the labels exactly the shape of the observations and ravel flattens
      // them in C order, so the i-th label belongs to the i-th point and the loop below cannot run
      // past the points.
      labels = np.attr("broadcast_to")(np.attr("asarray")(group), py::tuple(py::cast(shape)))
                   .attr("ravel")();
    } catch (const py::error_already_set&) {
      refuse("group does not broadcast with " + what + " (shape " + shape_text(shape) + ")");
    }
    std::size_t i = 0;
    for (const py::handle label : labels) {
      std::string text = py::str(label).cast<std::string>();
      // An empty label is refused here, where the argument can still be named in the message.
      if (text.empty()) refuse("group: an observation's group is empty");
      observations.points[i++].group = std::move(text);
    }
    observations.has_group = true;
  }
  // Each condition is rebuilt as the text column=value that the kit's own selection reads, so
  // {"group": "A"} becomes "group=A". Several conditions must all hold for an observation to be
  // kept.
  std::vector<std::string> conditions;
  if (!where.is_none()) {
    if (!py::hasattr(where, "items")) {
      throw py::type_error("where must be a mapping {column: value}, such as {'x': 30}");
    }
    for (const py::handle item : where.attr("items")()) {
      const py::tuple pair = py::reinterpret_borrow<py::tuple>(item);
      const std::string column = py::str(pair[0]).cast<std::string>();
      if (column != "x" && column != "t" && column != "group") {
        refuse("where['" + column + "']: no column '" + column + "' to select by (x, t or group)");
      }
      conditions.push_back(column + "=" + where_value(pair[1], column));
    }
  }
  if (!conditions.empty()) {
    try {
      // Done after weights and labels are set, since each point carries its own and the two stay
      // with it when others are dropped.
      observations = kit::select_observations(observations, conditions);
    } catch (const kit::Error& e) {
      refuse(fit_message(e.what()));
    }
  }
  // The count of the result's observations gives the returned shape after a selection: if 4 of 12
  // points in shape (3, 4) are kept, the fitted values come back in shape (4), as the grid no
  // longer exists.
  const kit::FitResult result = run_fit(checked.c, observations, options);
  // A selection keeps some of the observations: its values are in a line.
  return outcome_of(result, conditions.empty()
                                ? shape
                                : std::vector<std::ptrdiff_t>{static_cast<std::ptrdiff_t>(
                                      result.observations.size())});
}

// Left to Python's own format with !r, so the dicts and the list of warnings print as Python
// prints them.
py::str outcome_repr(const FitOutcome& o) {
  return py::str("FitResult(estimates={!r}, stderr={!r}, r2={!r}, n={!r}, converged={!r}, "
                 "warnings={!r})")
      .format(o.estimates, o.standard_errors, o.r2, o.n, o.converged, o.warnings);
}

// The docstring of the Python function fit, handed over in define_fit. It describes defaults and
// exceptions set in the code above, so the two have to change together.
constexpr const char* kFitDoc =
    R"(Fits transport parameters to observed concentrations, as soltran-kit fit
(the same routine, the same numbers): weighted nonlinear least squares by
GSL's trust-region solver (Levenberg-Marquardt on closed-form derivatives,
with geodesic acceleration over differences where they do not serve) over
the logarithm of each fitted parameter, so that none can change sign
(a dispersion never steps below zero; a velocity keeps the sign of its
start).

x, t, c     the observations: the concentration C (in the units of C0) at
            (x, t); numbers or arrays that broadcast together (x >= 0,
            t >= 0, all finite); each point one observation, in C order.
fit         the names of the parameters to fit, among velocity, dispersion
            or dispersivity (the one the case has), retardation, decay, c0
            and pulse, and a column case's beta, omega, alpha, mobile_fraction,
            decay_sorbed, initial, production and production_second (those
            it has): a list, or one name (or "velocity,dispersion").
weights     None: every residual counts alike; "1/c": each residual divided
            by its observed concentration (relative errors; no observed 0);
            an array (broadcast with x, t and c, each >= 0): it multiplies
            each squared residual.
bounds      {name: (lo, hi)} with 0 < lo < hi keeps a fitted parameter
            within [lo, hi] (for the velocity, |V|).
group       each observation's record (an array broadcast with x, t and c;
            each label as str() gives it): several depths, wells or
            tracers in one fit. None: each distinct x is a group.
per_group   the fitted names each group has a value of its own of (from the
            same start), the rest shared by all groups; a list or
            "name,name". The result then names a group's own value
            "name[group]".
where       {column: value} with columns x, t and group: fit only the
            observations that have all these values (the fitted values and
            residuals are then those of the kept observations, in a line).
The case's keyword arguments (see the module's help) give the model, the
start of every fitted parameter (which must be non-zero) and the value of
every fixed one.

Choose the boundary by what c is: an effluent record (the outflow sampled)
is a flux-averaged concentration, a probe measures the resident one. With a
flux (third-type) inlet the flux-averaged concentration is exactly the
first-type closed form, and the third-type closed form is the resident
concentration: fit boundary="first" to an effluent record from a flux
inlet, boundary="third" to probes downstream of it.

Returns a FitResult: estimates, stderr, t_values and ci95 (estimate +- t SE,
Student's t on n - p degrees of freedom) keyed by parameter name, the fixed
parameters with their value and None for the rest; the correlation matrix;
r2, rss, rmse; n, p, iterations, converged, reason; the warnings (not
converged, |r| > 0.99, at a bound, an interval wider than its estimate, a
singular J^T W J); the fitted values and residuals in the broadcast shape;
and case, the keyword arguments with the estimates in them. The
interpreter's lock is released during the fit.

converged is False whenever soltran-kit fit would say the fit did not
converge, whatever the reason; reason then gives it in the kit's words, and
a warning says so.

Raises ValueError for a bad argument (the kit's message in the Python names),
TypeError for bounds not of the form {name: (lo, hi)} with numbers lo and hi
and for complex, datetime64, timedelta64 or masked arrays, OverflowError
where a value at the start or at the optimum is not representable as a
double, MemoryError for observations memory cannot hold, and
KeyboardInterrupt on Ctrl-C (asked between evaluations of the model).
)";

// The docstring of the FitResult class. The names in it are the Python attributes, which differ in
// places from the members of FitOutcome: stderr is standard_errors and case is case_arguments.
constexpr const char* kResultDoc =
    R"(The result of soltran.fit: the content of soltran-kit fit's report.

parameters   the fitted names, in the report's order
estimates    {name: value} for every parameter of the model, fitted or fixed
stderr       {name: standard error}, by the delta method from the covariance
             s^2 (J^T W J)^-1 of the logarithms; None for a fixed parameter
             and for every parameter where J^T W J is singular
t_values     {name: estimate / stderr}, None likewise
ci95         {name: (low, high)}, estimate +- t SE, None likewise
correlation  {name: {name: r}} between the fitted parameters, None entries
             where J^T W J is singular
r2           1 - rss / (weighted total sum of squares); NaN where the
             observations do not vary
r2_correlation  the squared (weighted) correlation of observed and fitted,
             the R^2 the classic column-fitting programs print
rss, rmse    the weighted residual sum of squares, sqrt(rss / n)
rmse_dof     sqrt(rss / (n - p)), the s of the covariance
n, p         the numbers of observations and of fitted parameters
iterations, converged, reason   how the solver ended
stop         why it ended, as a name: small_step, small_gradient, start_fits,
             iteration_limit, no_progress, start_too_far, solver_failure
warnings     the report's warnings, each without its "warning: "
groups       with per_group, the groups in the order of their first
             observation (else empty); estimates, stderr, t_values, ci95
             and correlation name a group's own value "name[group]"
group_estimates  {group: {name: value}}, every parameter of each group's case
group_cases  {group: case keyword arguments with that group's estimates}
fitted       the model at every observation, in the broadcast shape
residuals    observed - fitted, likewise
case         the case's keyword arguments with the estimates in them, for
             concentration(x, t, **result.case)
covariance   s^2 (J^T W J)^-1 of the logarithms of the fitted parameters
             (p x p, in the order of parameters), None where there are no
             statistics
band(x, t, level=0.95, kind="confidence", weight=1.0)
             the delta-method band of the fitted C at (x, t) broadcast
             together: (low, high) arrays, C +- t_{n-p} sqrt(g^T Cov g)
             with g the gradient of C over the logarithms (central
             differences); kind="prediction" adds the residual variance
             s^2 / w of an observation there (w = 1, 1/C^2 under "1/c",
             `weight` under an array of weights); a fit with groups takes
             group=NAME, the curve of that group's case; a plume's fit
             takes the wells' y= (and z= for a 3-D source) broadcast with
             x and t, each value held to the fit's tolerance
arrival_band(x, c, level=0.95)
             (time, low, high): the first time C reaches c at x, with its
             confidence band by the implicit function dt/dp = -(dC/dp)/(dC/dt)
peak_band(x, level=0.95)
             ((time, low, high), (value, low, high)): a pulse's peak at x
             with the bands of its time (differences of the peak search)
             and of its value (dC/dp at the peak, where dC/dt = 0)
arrival_band and peak_band are the 1-D model's (a plume's fit refuses them).
Each band raises ValueError for a level outside (0, 1), for a fit that has
no covariance (not converged, or J^T W J singular), and for a quantity the
fitted curve does not have.
)";

}  // namespace

// The plume's counterpart of fit: start arrives as a finished kit::Case whose plume.source must be
// set, as it is read at once. There are no groups and no selection, so the result always has the
// broadcast shape.
py::object fit_plume(const kit::Case& start, const py::object& x_in, const py::object& y_in,
                     const py::object& z_in, const py::object& t_in, const py::object& c_in,
                     const py::object& names, const py::object& weights,
                     const py::object& bounds) {
  const bool depth = kit::three_dimensional(*start.plume.source);
  if (!depth && !z_in.is_none()) {
    refuse(std::string("z must be None for a ") + kit::plume_source_name(*start.plume.source) +
           " source (2-D)");
  }
  if (depth && z_in.is_none()) {
    refuse(std::string("z is required for a ") + kit::plume_source_name(*start.plume.source) +
           " source (3-D): the depth of each observation");
  }
  // The positions are fixed: x, y, z, t, c and then the weights, if any, at 0 to 5. A 2-D source
  // gets the single number 0 for z, which broadcasts with anything and keeps t and c at the same
  // index in both cases.
  std::vector<DoubleArray> arrays = {as_doubles(x_in, "x"), as_doubles(y_in, "y"),
                                     as_doubles(depth ? z_in : py::float_(0.0), "z"),
                                     as_doubles(t_in, "t"), as_doubles(c_in, "c")};
  kit::FitOptions options;
  weighting_of(weights, arrays, options);
  // Five arrays are there in either case, so a sixth means weights.
  const bool weighted = arrays.size() == 6;
  std::vector<std::vector<std::ptrdiff_t>> shapes;
  for (const DoubleArray& a : arrays) shapes.push_back(shape_of(a));
  // Lists the arrays as the caller gave them, so the z filled in for a 2-D source is not mentioned
  // in a message about shapes.
  const std::string what = std::string(depth ? "x, y, z, t" : "x, y, t") +
                           (weighted ? ", c and weights" : " and c");
  const std::vector<std::ptrdiff_t> shape = broadcast_shape(shapes, what);
  const std::size_t size = broadcast_size(shape, what);
  std::vector<std::vector<double>> values(arrays.size());
  kit::Observations observations;
  try {
    for (auto& v : values) v.resize(size);
    observations.points.reserve(size);
  } catch (const std::exception&) {  // std::bad_alloc, or std::length_error
    throw TooLarge(what + " broadcast to shape " + shape_text(shape) + ", " +
                   std::to_string(size) + " observations: not enough memory for them");
  }
  for (std::size_t k = 0; k < arrays.size(); ++k) {
    spread(arrays[k].data(), shapes[k], shape, values[k].data());
  }
  // The names must stay in the order of arrays, since k indexes both and also picks out the time
  // at 3 and the weights at 5.
  const char* const column[] = {"x", "y", "z", "t", "c", "weights"};
  for (std::size_t k = 0; k < values.size(); ++k) {
    const bool time = k == 3, weight = k == 5;
    // Times and weights must not be negative; x, y and z may be, as wells can lie upstream or to
    // either side of the source.
    check_values(values[k], column[k],
                 time     ? " is below 0 (observations start at t = 0)"
                 : weight ? " is below 0"
                          : nullptr);
  }
  options.fit = fitted_names(names);
  options.bounds = fit_bounds(bounds);
  observations.has_weight = weighted;
  observations.has_y = true;
  observations.has_z = depth;
  for (std::size_t i = 0; i < size; ++i) {
    // The point's first four members are x, t, c and the weight, hence the jump from index 0 to 3
    // and 4; y and z are set by name afterwards.
    kit::ObservedPoint o{values[0][i], values[3][i], values[4][i],
                         weighted ? values[5][i] : 1.0};
    o.y = values[1][i];
    // Zero for a 2-D source, where has_z is false.
    o.z = values[2][i];
    observations.points.push_back(std::move(o));
  }
  return py::cast(outcome_of(run_fit(start, observations, options), shape));
}

// Rewrites bounds and plume names first and leaves the remaining options to python_message. That
// call must come last: it would turn "--bound" into "bound", and the patterns here would no longer
// match.
std::string fit_message(const std::string& kit_message) {
  // Static, so each pattern is compiled once, on the first call.
  static const std::regex with_range(R"(--bound ([a-z0-9-]+)=([^:\s]+):([^:)\s]+))");
  static const std::regex named(R"(--bound ([a-z0-9-]+))");
  // A plume's parameter names as the Python names spell them.
  static const std::regex plume_name(R"(\b(dispersivity|source)-(transverse|vertical|decay)\b)");
  // The longer pattern runs before the shorter one: "--bound decay=0.1:2" becomes "bounds['decay']
  // = (0.1, 2)". In the other order the name would be replaced first and "=0.1:2" left standing
  // behind it.
  std::string text = std::regex_replace(kit_message, with_range, "bounds['$1'] = ($2, $3)");
  text = std::regex_replace(text, named, "bounds['$1']");
  // Catches the names without leading dashes, which python_message passes over. An option works
  // too: "--source-decay" becomes "--source_decay" here, and python_message then drops the dashes
  // and copies the rest.
  text = std::regex_replace(text, plume_name, "$1_$2");
  return python_message(text);
}

void define_fit(py::module_& m) {
  // The attributes are read-only in that they cannot be assigned anew; the dicts, lists and arrays
  // behind them are ordinary Python objects that a caller can still change. The bands do not read
  // those objects but the kit's result kept beside them.
  py::class_<FitOutcome>(m, "FitResult", kResultDoc)
      .def_readonly("parameters", &FitOutcome::parameters)
      .def_readonly("estimates", &FitOutcome::estimates)
      .def_readonly("stderr", &FitOutcome::standard_errors)
      .def_readonly("t_values", &FitOutcome::t_values)
      .def_readonly("ci95", &FitOutcome::ci95)
      .def_readonly("correlation", &FitOutcome::correlation)
      .def_readonly("r2", &FitOutcome::r2)
      .def_readonly("r2_correlation", &FitOutcome::r2_correlation)
      .def_readonly("rss", &FitOutcome::rss)
      .def_readonly("rmse", &FitOutcome::rmse)
      .def_readonly("rmse_dof", &FitOutcome::rmse_dof)
      .def_readonly("n", &FitOutcome::n)
      .def_readonly("p", &FitOutcome::p)
      .def_readonly("iterations", &FitOutcome::iterations)
      .def_readonly("converged", &FitOutcome::converged)
      .def_readonly("reason", &FitOutcome::reason)
      .def_readonly("stop", &FitOutcome::stop)
      .def_readonly("warnings", &FitOutcome::warnings)
      .def_readonly("fitted", &FitOutcome::fitted)
      .def_readonly("residuals", &FitOutcome::residuals)
      .def_readonly("case", &FitOutcome::case_arguments)
      .def_readonly("groups", &FitOutcome::groups)
      .def_readonly("group_cases", &FitOutcome::group_cases)
      .def_readonly("group_estimates", &FitOutcome::group_estimates)
      .def_readonly("covariance", &FitOutcome::covariance)
      .def("band", &outcome_band, py::arg("x"), py::arg("t"), py::arg("level") = 0.95,
           py::arg("kind") = "confidence", py::arg("weight") = 1.0,
           py::arg("group") = py::none(), py::arg("y") = py::none(),
           py::arg("z") = py::none())
      .def("arrival_band", &outcome_arrival_band, py::arg("x"), py::arg("c"),
           py::arg("level") = 0.95)
      .def("peak_band", &outcome_peak_band, py::arg("x"), py::arg("level") = 0.95)
      .def("__repr__", &outcome_repr);
  // The nine types stand for the parameters of fit ahead of its CaseArguments and must match them
  // in number and order, as must the nine py::arg entries. A new parameter therefore has to be
  // added in three places.
  def_with_case<const py::object&, const py::object&, const py::object&, const py::object&,
                const py::object&, const py::object&, const py::object&, const py::object&,
                const py::object&>(
      m, "fit", &fit, kFitDoc, py::arg("x"), py::arg("t"), py::arg("c"), py::arg("fit"),
      py::arg("weights") = py::none(), py::arg("bounds") = py::none(),
      py::arg("group") = py::none(), py::arg("per_group") = py::none(),
      py::arg("where") = py::none());
}

}  // namespace soltran_python
