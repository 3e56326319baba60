// The Python module `soltran`: the closed forms of the toolkit, with its
// conventions and its numbers, on numpy arrays.
#include <pybind11/stl/filesystem.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <mutex>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "kit/case_sources.h"
#include "kit/case_times.h"
#include "kit/error.h"
#include "kit/pairs.h"
#include "python/binding.h"
#include "python/broadcast.h"
#include "python/case_arguments.h"
#include "python/fit_binding.h"
#ifdef SOLTRAN_KIT_UNCERTAINTY
#include "python/plume_uncertainty_binding.h"
#include "python/uncertainty_binding.h"
#endif
#include "python/interruptible.h"
#include "python/plume_binding.h"
#include "soltran/version.h"

namespace soltran_python {
namespace {

// Below this many points the evaluation stays on the calling thread, with
// the interpreter's lock held: threads would cost more than they save.
constexpr std::size_t kReleaseLimit = 4096;
// Points in a piece of work: under a millisecond on one core, so that the
// cores finish together and a signal is answered between pieces at once
// (16384 left the cores 8% idle at the end of 1e6 points). A multiple of
// the kit's own piece, so its pieces, and with them every value, are the
// same.
constexpr std::size_t kPiecePoints = 4096;

// The extents in axis order; a 0-d array gives an empty vector, which is the shape of a scalar.
std::vector<std::ptrdiff_t> shape_of(const DoubleArray& a) {
  return {a.shape(), a.shape() + a.ndim()};
}

// A numpy scalar rather than a Python float, so the caller keeps numpy's attributes such as dtype
// on a single value. Needs the interpreter's lock, as it imports and calls Python.
py::object numpy_float64(double value) {
  return py::module_::import("numpy").attr("float64")(value);
}

// Converts and checks the arguments, broadcasts x against t, then fills a result of the broadcast
// shape by flat index. Small results are computed in one call on this thread; larger ones are cut
// into pieces for run_pieces, which write to separate ranges of the same buffer.
py::object concentration(const py::object& x_in, const py::object& t_in,
                         const CaseArguments& arguments) {
  // The converted arrays stay in named locals to the end of the call, since raw pointers into them
  // are handed on and read while the lock is released.
  const DoubleArray x = as_doubles(x_in, "x");
  const DoubleArray t = as_doubles(t_in, "t");
  const std::vector<std::ptrdiff_t> x_shape = shape_of(x), t_shape = shape_of(t);
  const BroadcastPair pair(x.data(), x_shape, t.data(), t_shape, "x and t");
  // The case is checked before the result is allocated, so a refused argument is reported ahead of
  // any shortage of memory for the result.
  const CheckedCase checked = checked_case(arguments, elements(x), elements(t));

  py::array_t<double> result(pair.shape());
  // The pointer is fetched while the lock is held. The workers then write plain doubles through it
  // and touch no Python object, which is what lets them run without the lock.
  double* out = result.mutable_data();
  // Evaluates the n points from flat index `first`. The kit numbers its points from 0, so both the
  // source and the output are shifted by `first`: with first = 8192, the kit's point 5 is fetched
  // from the pair's point 8197 and its value lands in out[8197]. Returns false on failure, with
  // the reason in error.
  const auto evaluate = [&](std::size_t first, std::size_t n, std::string& error) {
    const kit::PointSource points = [&pair, first](std::size_t f, std::size_t m, double* px,
                                                   double* pt) {
      pair.fetch(first + f, m, px, pt);
    };
    return kit::evaluate_pairs(checked.c, checked.derived, n, points, nullptr, out + first,
                               error, 1);
  };
  std::string error;
  // 4095 points stay here; 4096 already go to run_pieces, as a single piece that runs on this
  // thread with the lock released. An empty broadcast also comes here, with n = 0.
  if (pair.size() < kReleaseLimit) {
    if (!evaluate(0, pair.size(), error)) throw std::overflow_error(python_message(error));
  } else {
    // The first point that fails, in the result's order, is in the lowest
    // piece that fails.
    const std::size_t pieces = (pair.size() + kPiecePoints - 1) / kPiecePoints;
    // A failed evaluation is noted here and not thrown, so run_pieces does not see it and goes on
    // to the remaining pieces. The mutex guards failed_piece and error together, as several pieces
    // may fail at once.
    std::mutex failure_mutex;
    // One past the last index stands for no failure, and any real piece compares below it.
    std::size_t failed_piece = pieces;
    run_pieces(pieces, [&](std::size_t piece) {
      const std::size_t first = piece * kPiecePoints;
      std::string piece_error;
      // The last piece may be short: 10000 points make 3 pieces of 4096, 4096 and 1808.
      if (evaluate(first, std::min(kPiecePoints, pair.size() - first), piece_error)) return;
      const std::lock_guard lock(failure_mutex);
      if (piece < failed_piece) {
        failed_piece = piece;
        error = std::move(piece_error);
      }
    });
    // Reached only if no signal handler raised, since run_pieces throws in that case; an interrupt
    // therefore takes precedence over an overflow.
    if (failed_piece < pieces) throw std::overflow_error(python_message(error));
  }
  // Only two true scalars give a numpy scalar. An x of shape (1,) with a scalar t still returns an
  // array of shape (1,).
  if (x.ndim() == 0 && t.ndim() == 0) return numpy_float64(out[0]);
  return result;
}

// The kit's rows of each x in turn, one x a piece: the same rows as one call
// over every x, and the same first error, now interruptible.
template <typename Row, typename Rows>
std::vector<Row> rows_by_x(std::span<const double> x, const Rows& rows_at) {
  // With an empty x this is the only call to rows_at, because run_pieces returns at once for zero
  // pieces. For other x it refuses before any thread is started.
  rows_at(std::span<const double>());  // the refusals that do not depend on x
  // One slot for each x, sized before the work starts: the pieces write to different elements, so
  // they need no lock, and the slots keep the order of x however the pieces finish.
  std::vector<std::vector<Row>> per_x(x.size());
  // An exception from rows_at is left to run_pieces, which rethrows the one of the lowest k on the
  // calling thread. That is why the callers can catch it around this whole function.
  run_pieces(x.size(), [&](std::size_t k) { per_x[k] = rows_at(x.subspan(k, 1)); });
  std::vector<Row> rows;
  // Joined by index and not by time of completion: if x[1] is done before x[0], the rows of x[0]
  // still come first.
  for (std::vector<Row>& r : per_x) rows.insert(rows.end(), r.begin(), r.end());
  return rows;
}

// NaN marks a missing value because a float64 column has no other way to leave an entry out.
double or_nan(const std::optional<double>& value) {
  return value ? *value : std::numeric_limits<double>::quiet_NaN();
}

// Finds the rows through rows_by_x, then turns them into parallel columns: entry i of each of the
// four arrays belongs to the same pair of x and level.
py::dict times(const py::object& x_in, const py::object& levels_in,
               const CaseArguments& arguments) {
  const DoubleArray x = as_doubles(x_in, "x");
  const DoubleArray levels = as_doubles(levels_in, "levels");
  // The case is checked against x alone; this function takes no t, because times are what it looks
  // for.
  const CheckedCase checked = checked_case(arguments, elements(x), {});
  std::vector<kit::TimesRow> rows;
  // Only kit::Error is translated here. The exception run_pieces throws for a signal is not one,
  // so it passes through to pybind11 and surfaces as the handler's own error.
  try {
    rows = rows_by_x<kit::TimesRow>(elements(x), [&](std::span<const double> xs) {
      // Runs on worker threads without the interpreter's lock, so it must stay free of Python
      // calls that need it; checked and levels are shared between the threads and only read.
      return kit::case_level_times(checked.c, checked.derived, xs, elements(levels));
    });
  } catch (const kit::Error& e) {
    raise_kit_error(e);
  }
  std::vector<double> xs, level, rise, fall;
  for (const kit::TimesRow& row : rows) {
    xs.push_back(row.x);
    level.push_back(row.level);
    // rise and fall are tested separately, so a row can have a time for one and NaN for the other.
    rise.push_back(or_nan(row.rise));
    fall.push_back(or_nan(row.fall));
  }
  py::dict out;
  out["x"] = column(xs);
  out["level"] = column(level);
  out["t_rise"] = column(rise);
  out["t_fall"] = column(fall);
  return out;
}

// Follows the same path as times, without levels: rows_by_x collects the kit's rows for each x,
// and the columns below keep their order.
py::dict peak(const py::object& x_in, const CaseArguments& arguments) {
  const DoubleArray x = as_doubles(x_in, "x");
  const CheckedCase checked = checked_case(arguments, elements(x), {});
  std::vector<kit::PeakRow> rows;
  // The translation happens after run_pieces has joined its workers and taken the lock back, so
  // raise_kit_error runs on the calling thread with the lock held.
  try {
    rows = rows_by_x<kit::PeakRow>(elements(x), [&](std::span<const double> xs) {
      return kit::case_peaks(checked.c, checked.derived, xs);
    });
  } catch (const kit::Error& e) {
    raise_kit_error(e);
  }
  std::vector<double> xs, t_peak, c_peak;
  for (const kit::PeakRow& row : rows) {
    xs.push_back(row.x);
    // Only the time can be missing; the concentration below is a plain value and is copied for
    // every row, so the three columns keep equal length.
    t_peak.push_back(row.t_peak ? *row.t_peak : std::numeric_limits<double>::quiet_NaN());
    c_peak.push_back(row.c_rel_peak);
  }
  py::dict out;
  out["x"] = column(xs);
  out["t_peak"] = column(t_peak);
  out["c_rel_peak"] = column(c_peak);
  return out;
}

// Reads a deck into a kit::Case and repacks it as keyword arguments, with x and t beside them. The
// path is already a C++ object on entry, so the reading itself needs nothing from Python.
py::tuple read_deck(const std::filesystem::path& path) {
  kit::Case c;
  std::string error;
  bool ok = false;
  {
    // Other Python threads can run while the deck is read. The outcome leaves the block in ok and
    // error, because building the dict below needs the lock again.
    py::gil_scoped_release unlocked;
    ok = kit::read_deck_case(path.string(), c, error);
  }
  // pybind11 turns invalid_argument into ValueError. Nothing of c is used after a failed read.
  if (!ok) throw std::invalid_argument(python_message(error));
  py::dict arguments;
  if (c.boundary) {
    arguments["boundary"] = kit::boundary_name(*c.boundary);
  } else {
    arguments["boundary"] = py::none();
    PyErr_WarnEx(PyExc_UserWarning, python_message(c.boundary_problem).c_str(), 1);
  }
  // velocity and dispersion are dereferenced without a test, so this relies on a successful read
  // having set both. decay and c0 are plain values. The keys must match the keyword names of the
  // case, since callers pass the dict on with **.
  arguments["velocity"] = *c.velocity;
  arguments["dispersion"] = *c.dispersion;
  arguments["decay"] = c.decay;
  arguments["c0"] = c.c0;
  return py::make_tuple(arguments, column(c.x), column(c.t));
}

// The text help(soltran) prints. No code reads it, so a keyword, default or error type changed in
// the bindings has to be changed here by hand.
constexpr const char* kModuleDoc = R"(One-dimensional solute transport: closed-form solutions of

    R dC/dt = D d2C/dx2 - V dC/dx - mu C,   x >= 0,

on numpy arrays, with the numbers of soltran-kit (the same routines, the
same extended arithmetic, bit for bit).

The case, the same keyword arguments for every function:
  boundary      "first" (C = C0 at x = 0) or "third" (a flux boundary:
                V C - D dC/dx = V C0 at x = 0)
  velocity      V, the pore-water velocity
  dispersion    D; or dispersivity A with diffusion DM: D = A |V| + DM
  retardation   R > 0 (default 1)
  decay         L, first order (default 0; below 0 is growth)
  decay_phase   "dissolved": mu = L; "both": mu = L R (the sorbed phase
                decays too)
  pulse         T0: the boundary carries the solute from t = 0 to T0 only,
                C(x, t) = F(x, t) - F(x, t - T0) for t > T0; None (default):
                continuous injection, C = F
  c0            C0 (default 1)
  arithmetic    "engine": portable double precision, the same bits on every
                platform; "calculator": the calculator's extended-precision
                routines and their bits (x86-64 only; elsewhere ValueError).
                The default is soltran-kit's, "engine".
  concentration "resident" (default): C, what a probe in the column sees;
                "flux": the flux-averaged C - (D/V) dC/dx, what an effluent
                record measures (undefined at V = 0: ValueError); "total":
                R C, dissolved plus sorbed per volume of pore water. The
                latter two need arithmetic="engine".

A column experiment's keywords (soltran-kit's options of the same names;
any of them evaluates the column solution, with an error estimate below
1e-10 relative, instead of the closed forms):
  model         "equilibrium" (default), "two-site" (kinetic sorption) or
                "two-region" (mobile-immobile water)
  beta, omega   the first part's share of R (0 < beta <= 1) and the
                dimensionless mass transfer over column_length L; or alpha,
                the rate per unit time (two-region: over the water content),
                and for two-region mobile_fraction (beta = it by default)
  decay_phase   also "sorbed" (the sorbed phase alone decays, at decay) or
                "independent" (the sorbed phase at decay_sorbed)
  inlet         "t1:c1,t2:c2,..." or [(t1, c1), ...]: from each ti the inlet
                carries ci C0 (instead of pulse)
  initial       a uniform initial concentration, or stepwise in x:
                "x1:c1,..." or [(x1, c1), ...], ci from each xi on; production and
                production_second: zero-order sources of the two parts
                (concentration per unit time)
  inlet_exponential  "C:LAMBDA" or (C, LAMBDA): the inlet carries
                C exp(-LAMBDA t) C0 (instead of pulse and inlet)

Which concentration each closed form is: an effluent record (the outflow
sampled) is a flux-averaged concentration; a probe in the aquifer or the
column measures the resident one. With a flux (third-type) inlet the
flux-averaged concentration is exactly the first-type closed form, and the
third-type closed form is the resident concentration. So an effluent
record is fitted with concentration="flux" (under either boundary; under
boundary="third" it is the first-type closed form), and probes with the
default concentration="resident".

The routines take VX = V/R, DX = D/R, DK = mu/R. With U = sqrt(VX^2 +
4 DX DK) and S = 2 sqrt(DX t), the continuous solutions F/C0 are

  first type:  1/2 exp((VX - U) x / (2 DX)) erfc((x - U t) / S)
             + 1/2 exp((VX + U) x / (2 DX)) erfc((x + U t) / S)
  third type:  VX^2 / (4 DX DK) [2 exp(VX x / DX - DK t) erfc((x + VX t) / S)
             + (U/VX - 1) exp((VX - U) x / (2 DX)) erfc((x - U t) / S)
             - (U/VX + 1) exp((VX + U) x / (2 DX)) erfc((x + U t) / S)]
               (without decay its limit DK -> 0), each exp * erfc product
               evaluated without overflow at any Peclet number.

At t <= 0, C = 0 for x > 0, and at x = 0 the limit t -> 0+ (C0 for the first
type, 0 for the third). Growth is allowed where VX^2 + 4 DX DK >= 0.

fit(x, t, c, fit=[...], **case) fits parameters of the case to observed
concentrations, with standard errors, 95% intervals and correlations, as
soltran-kit fit (see its help).

Errors: ValueError for a bad argument (the message names it); TypeError for
values numpy would cast but which are no real numbers (complex, datetime64,
timedelta64) and for masked arrays, whose mask the cast would drop;
OverflowError for a point whose value is not representable as a double
(the first such point in the result's order is named); MemoryError for
arrays or broadcast shapes that memory cannot hold. Ctrl-C (or another
signal whose handler raises) ends a long evaluation or fit within a
fraction of a second with KeyboardInterrupt. A worker thread the system
cannot start leaves its share of the work to the others.
)";

// The scalar return described here comes from the ndim test at the end of concentration, and the
// first failing point from its search for the lowest failed piece; a change to either has to keep
// this text true.
constexpr const char* kConcentrationDoc =
    R"(C at every (x, t): x and t are numbers or arrays that broadcast against each
other as the arguments of a numpy ufunc (x >= 0, both finite). Returns a
float64 array of the broadcast shape (C/C0 when c0 = 1), or a numpy.float64
when x and t are both scalars. Large arrays are evaluated on every core,
with the interpreter's lock released. See the module's help for the case's
arguments and the closed forms.

Raises ValueError for a bad argument, TypeError for complex, datetime64,
timedelta64 or masked arrays, OverflowError naming the first point (in C
order) whose value is not representable, MemoryError for a result memory
cannot hold, and KeyboardInterrupt on Ctrl-C.
)";

// The order with x outer rests on rows_by_x joining its slots by index, and the NaN entries on
// or_nan.
constexpr const char* kTimesDoc =
    R"(The characteristic times of the breakthrough curve C/C0(t) at each x, as
soltran-kit times: for each x (outer) and level (inner, 0 < level < 1) the
first time C/C0 reaches the level and, for a pulse, the last time it stands
at or above it, to a relative 1e-10. No time window is needed: the search
brackets outward from the advective arrival time R x / |V|.

Returns {"x", "level", "t_rise", "t_fall"}: float64 arrays of one row each,
NaN where a level is never reached (with decay the continuous curve levels
off below 1) or where there is no fall (continuous injection).
)";

// A NaN time beside a concentration is what peak gives for a row whose t_peak is unset.
constexpr const char* kPeakDoc =
    R"(The peak of a pulse's breakthrough curve at each x, as soltran-kit times
--peak: the time to 1e-8 relative (a root of dC/dt) and C/C0 there.

Returns {"x", "t_peak", "c_rel_peak"}: float64 arrays; where C/C0 is 0 at
every time searched, t_peak is NaN and c_rel_peak 0. ValueError without a
pulse.
)";

// R = 1 is not a key of the returned dict: read_deck leaves retardation out, and the default of
// the case's keyword supplies it.
constexpr const char* kReadDeckDoc =
    R"(Reads a soltran input deck with the calculator's own reader (in a child
process, so a deck it refuses raises ValueError with the calculator's
report). Returns the deck's case as a dict of keyword arguments that
concentration, times and peak accept (boundary, velocity, dispersion, decay
and c0: the deck's VX, DX, DK and C0, with R = 1), and its x and t as
float64 arrays. A deck whose IBC selects no boundary solution gives
boundary None, with a UserWarning saying why.
)";

}  // namespace
}  // namespace soltran_python

// Runs once, on import. The name soltran must match the file name of the extension module, or
// Python does not find its init function.
PYBIND11_MODULE(soltran, m) {
  using namespace soltran_python;
  m.doc() = kModuleDoc;
  m.attr("__version__") = SOLTRAN_VERSION;
  // The template arguments are the types of the function's own parameters ahead of CaseArguments,
  // and each has its py::arg in the same order: two for concentration and times, one for peak.
  def_with_case<const py::object&, const py::object&>(m, "concentration", &concentration,
                                                      kConcentrationDoc, py::arg("x"),
                                                      py::arg("t"));
  def_with_case<const py::object&, const py::object&>(m, "times", &times, kTimesDoc,
                                                      py::arg("x"), py::arg("levels"));
  def_with_case<const py::object&>(m, "peak", &peak, kPeakDoc, py::arg("x"));
  // Bound with plain def because it takes no case. The pybind11 filesystem header included above
  // converts the argument, so a str or an os.PathLike object is accepted.
  m.def("read_deck", &read_deck, kReadDeckDoc, py::arg("path"));
  define_fit(m);
  define_plume(m);
#ifdef SOLTRAN_KIT_UNCERTAINTY
  // Under the same macro as the includes that declare these functions; in a build without it the
  // module simply lacks what they add.
  define_uncertainty(m);
  define_plume_uncertainty(m);
#endif
}
