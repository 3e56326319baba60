/*
 * Evaluates, searches and fits plumes for Python callers. plume_case comes first in each entry
 * point: it turns the keyword arguments into a kit case and guarantees that a source is set. The
 * coordinate arrays are broadcast to flat lists in C order, and derive_plume checks the case
 * together with its coordinates before the kit computes anything; plume_fit instead leaves the
 * observations to fit_plume. Kit failures arrive as a false return with a text, which is reworded
 * with the Python names and thrown as a standard exception that pybind11 turns into ValueError or
 * OverflowError.
 */
#include "python/plume_binding.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "kit/case_sources.h"
#include "kit/number_text.h"
#include "kit/plume_points.h"
#include "kit/plume_times.h"
#include "python/binding.h"
#include "python/broadcast.h"
#include "python/fit_binding.h"
#include "python/interruptible.h"

namespace soltran_python {
namespace {

// Points in a piece of work between which a signal is answered.
constexpr std::size_t kPiecePoints = 256;
// Below this many points the evaluation stays on the calling thread.
constexpr std::size_t kReleaseLimit = 64;

// Empty for a 0-d array, which is how plume later tells that every argument was a scalar.
std::vector<std::ptrdiff_t> shape_of(const DoubleArray& a) {
  return {a.shape(), a.shape() + a.ndim()};
}

// A copy in C order, because the case keeps its coordinate lists as vectors of its own.
std::vector<double> values_of(const DoubleArray& a) {
  const std::span<const double> e = elements(a);
  return {e.begin(), e.end()};
}

// The coordinates are used twice: as given, in the case's lists, where derive_plume checks them,
// and broadcast, in px, py_, pz and pt, where the points are evaluated. All checks come before the
// first evaluation, so a refused point costs no numerical work.
py::object plume(const py::object& x_in, const py::object& y_in, const py::object& z_in,
                 const py::object& t_in, const std::vector<PlumeArgument>& arguments) {
  kit::Case c = plume_case(arguments);
  // plume_case has thrown if no source was given, so the optional holds a value here.
  const bool three_d = kit::three_dimensional(*c.plume.source);
  const DoubleArray x = as_doubles(x_in, "x");
  const DoubleArray y = as_doubles(y_in, "y");
  const DoubleArray t = as_doubles(t_in, "t");
  // z is None for a 2-D source; for a 3-D one None is z = 0.
  const DoubleArray z = as_doubles(z_in.is_none() ? py::float_(0.0) : z_in, "z");
  // The order x, y, z, t is relied on below, where each spread call picks its array's shape by
  // index.
  std::vector<std::vector<std::ptrdiff_t>> shapes{shape_of(x), shape_of(y), shape_of(z),
                                                  shape_of(t)};
  // By numpy's rules x of shape (3, 1) with t of shape (4,) gives shape (3, 4), hence n = 12
  // points. All scalars give an empty shape and one point.
  const std::vector<std::ptrdiff_t> shape = broadcast_shape(shapes, "x, y, z and t");
  const std::size_t n = broadcast_size(shape, "x, y, z and t");

  // The kit checks the coordinates with the case; empty arrays are simply
  // no points.
  c.x = x.size() == 0 ? std::vector<double>{0.0} : values_of(x);
  // The time 1 lets the rest of the case be checked even when t is empty, so a bad case raises
  // whether or not there are points.
  c.t = t.size() == 0 ? std::vector<double>{1.0} : values_of(t);
  c.plume.y = y.size() == 0 ? std::vector<double>{0.0} : values_of(y);
  // The case gets z only when the caller passed one, so the kit can tell a missing z from z = 0.
  // The evaluation below has its zeros from the converted array either way.
  if (!z_in.is_none()) c.plume.z = z.size() == 0 ? std::vector<double>{0.0} : values_of(z);
  kit::PlumeModel model;
  std::string error;
  if (!kit::derive_plume(c, model, error)) throw std::invalid_argument(python_message(error));
  const kit::PlumePoints points(model);
  // A second check, on the model as a whole; an empty text means there is nothing to report.
  if (const std::string problem = points.problem(); !problem.empty()) {
    throw std::invalid_argument(python_message(problem));
  }

  // One entry a point in C order, so index k means the same point in these four lists, in both
  // outputs and in status.
  std::vector<double> px(n), py_(n), pz(n), pt(n);
  spread(x.data(), shapes[0], shape, px.data());
  spread(y.data(), shapes[1], shape, py_.data());
  spread(z.data(), shapes[2], shape, pz.data());
  spread(t.data(), shapes[3], shape, pt.data());
  // Some refusals depend on the combination of coordinates, which the separate lists of the case
  // cannot show. The first bad point in C order is the one named, with z in the message only for a
  // 3-D source.
  for (std::size_t k = 0; k < n; ++k) {
    if (const std::string problem = points.point_problem(px[k], py_[k], pz[k], pt[k]);
        !problem.empty()) {
      std::string at = "at x=" + kit::shortest(px[k]) + ", y=" + kit::shortest(py_[k]);
      if (three_d) at += ", z=" + kit::shortest(pz[k]);
      throw std::invalid_argument(at + ", t=" + kit::shortest(pt[k]) + ": " +
                                  python_message(problem));
    }
  }

  py::array_t<double> values(shape), errors(shape);
  // Raw pointers are taken here on the calling thread so that evaluate, which may run on others,
  // writes the results without touching a Python object.
  double* c_out = values.mutable_data();
  double* e_out = errors.mutable_data();
  // Starts as all kOk because only the exact branch writes it; with the approximation the count of
  // missed values below is therefore 0.
  std::vector<kit::PlumePointStatus> status(n, kit::PlumePointStatus::kOk);
  // C and its estimate from the values per unit strength, as the kit's table.
  const double scale = points.scale();
  // Fills the points first to first + count - 1 and writes nowhere else, so pieces can run side by
  // side without a lock. The kit's values are per unit strength and are scaled afterwards.
  const auto evaluate = [&](std::size_t first, std::size_t count) {
    if (model.approximation) {
      points.approximate(&px[first], &py_[first], &pz[first], &pt[first], count, c_out + first);
      std::fill(e_out + first, e_out + first + count, std::nan(""));
    } else {
      points.exact(&px[first], &py_[first], &pz[first], &pt[first], count, c_out + first,
                   e_out + first, &status[first]);
      // An error estimate is a magnitude, so it takes the absolute scale while C keeps the sign:
      // with a scale of -2, a value of 0.5 with estimate 1e-12 becomes -1 with estimate 2e-12.
      for (std::size_t k = first; k < first + count; ++k) e_out[k] *= std::fabs(scale);
    }
    for (std::size_t k = first; k < first + count; ++k) c_out[k] *= scale;
  };
  if (n < kReleaseLimit) {
    evaluate(0, n);
  } else {
    // The division rounds up so that a partial last piece is counted: 600 points give (600 + 255)
    // / 256 = 3 pieces, of 256, 256 and 88 points.
    run_pieces((n + kPiecePoints - 1) / kPiecePoints, [&](std::size_t piece) {
      const std::size_t first = piece * kPiecePoints;
      evaluate(first, std::min(kPiecePoints, n - first));
    });
  }
  // Counted after all pieces are done, so a call gives one warning however many points fell short.
  const std::size_t missed = static_cast<std::size_t>(
      std::count_if(status.begin(), status.end(),
                    [](kit::PlumePointStatus s) { return s != kit::PlumePointStatus::kOk; }));
  if (missed > 0) {
    const std::string warning = std::to_string(missed) + " of " + std::to_string(n) +
                                " values did not reach tolerance " +
                                kit::shortest(model.tolerance) +
                                "; their errors are the estimates reached";
    // A non-zero return means the caller's warning filter made the warning an exception. Python's
    // error is then already set and has to be passed on instead of a result.
    if (PyErr_WarnEx(PyExc_RuntimeWarning, warning.c_str(), 1) != 0) {
      throw py::error_already_set();
    }
  }
  // A 0-d array would behave differently from a number in the caller's hands, so scalar input
  // gives numpy scalars.
  if (shape.empty()) {
    const py::module_ numpy = py::module_::import("numpy");
    return py::make_tuple(numpy.attr("float64")(c_out[0]), numpy.attr("float64")(e_out[0]));
  }
  return py::make_tuple(values, errors);
}

constexpr const char* kPlumeDoc =
    R"(Concentration of a plume and its error estimate at points (x, y, z, t).

x, y, z and t broadcast together as numpy arrays do; z is None for a 2-D
source (well, line) and may be None (z = 0) for a 3-D one; t = inf is the
steady state. The case is given
as keyword arguments named as soltran-kit's long options with underscores:
source ("point", "well", "line" or "patch", required), velocity, dispersion
or dispersivity (with diffusion), dispersivity_transverse,
dispersivity_vertical (3-D), retardation, decay, decay_phase, pulse,
source_decay, c0 (line, patch), mass_rate and porosity (point, well),
source_width, source_thickness, aquifer_thickness, water_table (True: z is
the depth below the water table), tolerance (relative, default 1e-10) and
approximation ("domenico": the approximation, whose errors are NaN).

Returns (values, errors): float64 arrays of the broadcast shape (numpy
float64 scalars when every argument is a scalar), C and the estimate of its
absolute error. A value whose estimate did not reach the tolerance is
returned all the same, with a RuntimeWarning. ValueError for a case the kit
refuses, with the kit's message in the Python names.
)";

// The receptors of plume_times and plume_peak: x, y and z broadcast
// together, one receptor an element, in C order.
struct Receptors {
  // The broadcast shape of the three arguments; its size is the length of each list below.
  std::vector<std::ptrdiff_t> shape;
  // Equal in length, with z filled with zeros when the caller gave None, so the kit can read all
  // three by one index.
  std::vector<double> x, y, z;
};

// The same broadcasting as in plume but without t, since times are what the callers search for.
// Whether z was given is not recorded here; receptor_model is told separately.
Receptors receptors(const py::object& x_in, const py::object& y_in, const py::object& z_in) {
  const DoubleArray x = as_doubles(x_in, "x");
  const DoubleArray y = as_doubles(y_in, "y");
  const DoubleArray z = as_doubles(z_in.is_none() ? py::float_(0.0) : z_in, "z");
  const std::vector<std::vector<std::ptrdiff_t>> shapes{shape_of(x), shape_of(y), shape_of(z)};
  Receptors r;
  r.shape = broadcast_shape(shapes, "x, y and z");
  const std::size_t n = broadcast_size(r.shape, "x, y and z");
  r.x.resize(n);
  r.y.resize(n);
  r.z.resize(n);
  spread(x.data(), shapes[0], r.shape, r.x.data());
  spread(y.data(), shapes[1], r.shape, r.y.data());
  spread(z.data(), shapes[2], r.shape, r.z.data());
  return r;
}

// The model of a case whose receptors are given: checked with them as its
// lists (z only when given).
kit::PlumeModel receptor_model(const std::vector<PlumeArgument>& arguments, const Receptors& r,
                               bool z_given) {
  // With no receptors the case is still checked, at the coordinate 0. The empty lists stay empty
  // in r, so the search afterwards runs over none.
  kit::Case c = plume_case(arguments);
  c.x = r.x.empty() ? std::vector<double>{0.0} : r.x;
  c.plume.y = r.y.empty() ? std::vector<double>{0.0} : r.y;
  if (z_given) c.plume.z = r.z.empty() ? std::vector<double>{0.0} : r.z;
  // No times come from the caller, so the case is checked with the single time 1.
  c.t = {1.0};
  kit::PlumeModel model;
  std::string error;
  if (!kit::derive_plume(c, model, error)) throw std::invalid_argument(python_message(error));
  // Tested after derive_plume, so a fault in the case itself is reported before this one.
  if (model.approximation) {
    throw std::invalid_argument("approximation goes with plume; times are the exact solution's");
  }
  return model;
}

// Runs the kit's search over all receptors in one call. The levels are a view of memory that the
// caller must keep alive until this returns; plume_peak passes none and sets peak instead.
std::vector<kit::PlumeTimesRow> receptor_rows(const kit::PlumeModel& model, const Receptors& r,
                                              std::span<const double> levels, bool peak) {
  std::vector<kit::PlumeTimesRow> rows;
  std::string error;
  bool ok = false;
  {
    // Other Python threads can run during the search, which works on plain C++ data. The block
    // ends here so that the lock is held again before any caller builds its result arrays.
    const py::gil_scoped_release release;
    ok = kit::plume_receptor_times(model, r.x.data(), r.y.data(), r.z.data(), r.x.size(), levels,
                                   peak, rows, error);
  }
  if (!ok) {
    // The text decides the exception: one that starts with "at x=" names a receptor where the
    // search failed and becomes OverflowError, any other concerns the input and becomes
    // ValueError. A change to that wording in the kit would change the type that Python sees.
    const bool input = error.rfind("at x=", 0) != 0;
    if (input) throw std::invalid_argument(python_message(error));
    throw std::overflow_error(python_message(error));
  }
  return rows;
}

// Gathers one field of the rows through a pointer to member. An empty optional becomes NaN instead
// of being skipped, which keeps the column aligned row by row with the others.
std::vector<double> optional_column(const std::vector<kit::PlumeTimesRow>& rows,
                                    std::optional<double> kit::PlumeTimesRow::*member) {
  std::vector<double> out;
  for (const auto& row : rows) out.push_back(row.*member ? *(row.*member) : std::nan(""));
  return out;
}

std::vector<double> plain_column(const std::vector<kit::PlumeTimesRow>& rows,
                                 double kit::PlumeTimesRow::*member) {
  std::vector<double> out;
  for (const auto& row : rows) out.push_back(row.*member);
  return out;
}

// The array of levels stays a local here because receptor_rows reads it through a view.
py::dict plume_times(const py::object& x, const py::object& y, const py::object& z,
                     const py::object& levels_in, const std::vector<PlumeArgument>& arguments) {
  const Receptors r = receptors(x, y, z);
  const DoubleArray levels = as_doubles(levels_in, "levels");
  const kit::PlumeModel model = receptor_model(arguments, r, !z.is_none());
  const auto rows = receptor_rows(model, r, elements(levels), false);
  py::dict out;
  out["x"] = column(plain_column(rows, &kit::PlumeTimesRow::x));
  out["y"] = column(plain_column(rows, &kit::PlumeTimesRow::y));
  // The source decides, not the argument: a 3-D source called with z None still gets its z column.
  if (kit::three_dimensional(model.source)) {
    out["z"] = column(plain_column(rows, &kit::PlumeTimesRow::z));
  }
  out["level"] = column(plain_column(rows, &kit::PlumeTimesRow::level));
  out["t_rise"] = column(optional_column(rows, &kit::PlumeTimesRow::rise));
  out["t_fall"] = column(optional_column(rows, &kit::PlumeTimesRow::fall));
  return out;
}

py::dict plume_peak(const py::object& x, const py::object& y, const py::object& z,
                    const std::vector<PlumeArgument>& arguments) {
  const Receptors r = receptors(x, y, z);
  const kit::PlumeModel model = receptor_model(arguments, r, !z.is_none());
  const auto rows = receptor_rows(model, r, {}, true);
  py::dict out;
  out["x"] = column(plain_column(rows, &kit::PlumeTimesRow::x));
  out["y"] = column(plain_column(rows, &kit::PlumeTimesRow::y));
  if (kit::three_dimensional(model.source)) {
    out["z"] = column(plain_column(rows, &kit::PlumeTimesRow::z));
  }
  // t_peak may be missing for a receptor and is then NaN, whereas c_rel_peak is a plain number in
  // each row.
  out["t_peak"] = column(optional_column(rows, &kit::PlumeTimesRow::t_peak));
  out["c_rel_peak"] = column(plain_column(rows, &kit::PlumeTimesRow::c_rel_peak));
  return out;
}

constexpr const char* kPlumeTimesDoc =
    R"(When C/C0 of a plume first reaches each level (and a pulse last stands above it).

Receptors are x, y and z broadcast together (z None for a 2-D source), one
receptor an element in C order; levels are between 0 and 1. The case as for
plume, a line or patch source that does not deplete. Returns the times
subcommand's rows as a dict of float64 arrays, receptors outer and levels
inner: x, y, z (3-D sources), level, t_rise and t_fall; NaN where a level is
never reached (at or above the steady value) or a continuous source has no
fall. ValueError for a case the kit refuses; OverflowError when a value
misses the tolerance during the search, naming the receptor.
)";

constexpr const char* kPlumePeakDoc =
    R"(The time and C/C0 of a plume pulse's peak at each receptor.

Receptors and the case as for plume_times (pulse is required). Returns a
dict of float64 arrays: x, y, z (3-D sources), t_peak (NaN where C/C0 is 0
at every time searched) and c_rel_peak.
)";

py::object plume_fit(const py::object& x, const py::object& y, const py::object& z,
                     const py::object& t, const py::object& c, const py::object& names,
                     const py::object& weights, const py::object& bounds,
                     const std::vector<PlumeArgument>& arguments) {
  const kit::Case start = plume_case(arguments);
  // No model is derived here, so the refusal looks at the case's own option, before any
  // observation is read.
  if (start.plume.approximation) {
    throw std::invalid_argument("approximation goes with plume; a fit is of the exact solution");
  }
  return fit_plume(start, x, y, z, t, c, names, weights, bounds);
}

constexpr const char* kPlumeFitDoc =
    R"(Fits a plume's parameters to monitoring-well records, as soltran-kit fit.

x, y, z, t, c   the observations: C (in the units of c0, or of the mass-rate
                source's concentration) at (x, y, z, t), broadcast together;
                z is None for a 2-D source (well, line) and required for a
                3-D one (point, patch)
fit             the names to fit among velocity, dispersivity (or
                dispersion), dispersivity_transverse, dispersivity_vertical
                (3-D), retardation, decay, source_decay, pulse and c0 (line,
                patch): a list, or one name
weights, bounds as for fit
The case as for plume: the start of every fitted parameter (non-zero; a
fitted source_decay needs its start too) and the value of every fixed one.
Each value of the model is evaluated to a relative error estimate of 1e-12
(or the case's tighter tolerance), far below what the Jacobian's
differences resolve.

Returns a FitResult as fit does, its names with underscores
(dispersivity_transverse), its case the keyword arguments of plume with the
estimates in them; the bands are the 1-D fit's and raise ValueError here.
ValueError for a case or records the kit refuses, OverflowError for a value
not representable at the start or the optimum, KeyboardInterrupt on Ctrl-C.
)";

}  // namespace

// Sends each argument through the kit's option parser as text, so Python and the command line
// share one set of checks. Arguments are taken in the order given, and the first one refused is
// the one reported.
kit::Case plume_case(const std::vector<PlumeArgument>& arguments) {
  kit::Case c;
  std::string error;
  for (const auto& [name_text, value] : arguments) {
    const std::string python_name = name_text;
    std::string name = python_name;
    // The kit's names have dashes: dispersivity_transverse becomes dispersivity-transverse.
    // Messages about types use python_name, which keeps the caller's spelling.
    std::replace(name.begin(), name.end(), '_', '-');
    if (value.is_none()) continue;
    std::string text;
    if (kit::is_plume_flag(name)) {
      // A flag takes a real bool only, so water_table=1 is a TypeError and not a quiet True.
      if (!py::isinstance<py::bool_>(value)) {
        throw py::type_error(python_name + " must be True or False");
      }
      // False is the flag left out, which a 2-D source takes too.
      if (value.cast<bool>()) kit::set_plume_flag(c.plume, name, true);
      continue;
    }
    // A string goes to the kit unread, so velocity="0.1" and velocity=0.1 arrive as the same text.
    // The bool test has to precede the conversion to a number, since Python's True converts to
    // 1.0.
    if (py::isinstance<py::str>(value)) {
      text = value.cast<std::string>();
    } else if (py::isinstance<py::bool_>(value)) {
      throw py::type_error(python_name + " must be a number or a word, not a bool");
    } else {
      double number = 0.0;
      try {
        number = value.cast<double>();
      } catch (const py::cast_error&) {
        throw py::type_error(python_name + " must be a number or a word");
      }
      // The shortest text reads back to the same double.
      text = kit::shortest(number);
    }
    // The default diffusion, 0, goes with a dispersion as well.
    if (name == "diffusion" && text == "0") continue;
    if (!kit::set_case_option(c, name, text, error)) {
      throw std::invalid_argument(python_message(error));
    }
  }
  // The signature has no default for source, but a caller can still pass None. The code that
  // follows a call dereferences the source without a test and relies on this throw.
  if (!c.plume.source) {
    throw std::invalid_argument(
        "source is required (point, well, line or patch); the 1-D model is "
        "soltran.concentration");
  }
  return c;
}

void define_plume(py::module_& m) {
  using Object = const py::object&;
  // The explicit types are the function's parameters ahead of the case, and the names are paired
  // with them by position, so a new parameter needs both in the same place.
  def_with_plume_case<Object, Object, Object, Object>(m, "plume", &plume, kPlumeDoc,
                                                      py::arg("x"), py::arg("y"), py::arg("z"),
                                                      py::arg("t"));
  def_with_plume_case<Object, Object, Object, Object>(m, "plume_times", &plume_times,
                                                      kPlumeTimesDoc, py::arg("x"), py::arg("y"),
                                                      py::arg("z"), py::arg("levels"));
  def_with_plume_case<Object, Object, Object>(m, "plume_peak", &plume_peak, kPlumePeakDoc,
                                              py::arg("x"), py::arg("y"), py::arg("z"));
  def_with_plume_case<Object, Object, Object, Object, Object, Object, Object, Object>(
      m, "plume_fit", &plume_fit, kPlumeFitDoc, py::arg("x"), py::arg("y"), py::arg("z"),
      py::arg("t"), py::arg("c"), py::arg("fit"), py::arg("weights") = py::none(),
      py::arg("bounds") = py::none());
}

}  // namespace soltran_python
