/*
 * Finds, for each receptor of a plume, when C/C0 crosses given levels or when a pulse peaks, and
 * writes the result as CSV or JSON. The command derives the model, the case's axes are spread into
 * a flat list of receptors, and worker threads search the curve of each one. Workers share the
 * evaluator, a counter that hands out receptors and the first failure; each stores rows in its
 * receptor's own slot, and the slots are joined in order at the end. The output therefore does not
 * depend on the number of threads, and a failure leaves the caller's rows untouched.
 */
#include "kit/plume_times.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <mutex>

#include "kit/cli.h"
#include "kit/error.h"
#include "kit/json_text.h"
#include "kit/number_text.h"
#include "kit/output.h"
#include "kit/plume_points.h"
#include "kit/times.h"
#include "kit/workers.h"

namespace kit {
namespace {

std::string receptor_text(double x, double y, double z, bool three_d) {
  std::string s = "x=" + shortest(x) + ", y=" + shortest(y);
  if (three_d) s += ", z=" + shortest(z);
  return s;
}

// C/C0 at one receptor; a value short of the tolerance fails the search,
// whose roots are only as good as the values.
struct ReceptorCurve {
  // Held by reference, so the evaluator must outlive the curve.
  const PlumePoints& points;
  double x, y, z;
  // Evaluates a single point per call. t may be infinity, which gives the steady value. The error
  // names the time alone; plume_receptor_times puts the receptor in front.
  bool value(double t, double& c_rel, std::string& error) {
    double estimate = 0.0;
    PlumePointStatus status = PlumePointStatus::kOk;
    points.exact(&x, &y, &z, &t, 1, &c_rel, &estimate, &status);
    if (status != PlumePointStatus::kOk) {
      error = "C at t=" + shortest(t) + (status == PlumePointStatus::kNotConverged
                                             ? " did not reach --tolerance"
                                             : " could not be evaluated");
      return false;
    }
    return true;
  }
};

// Appends one row for the peak, or one per level in the order given, reached or not. The curve it
// passes on refers to a local object, so it is good only during this call.
bool receptor_times(const PlumePoints& points, const PlumeModel& m, double x, double y,
                    double z, std::span<const double> levels, bool peak,
                    std::vector<PlumeTimesRow>& rows, std::string& error) {
  ReceptorCurve receptor{points, x, y, z};
  const Curve curve = [&receptor](double t, double& c_rel, std::string& e) {
    return receptor.value(t, c_rel, e);
  };
  // The search starts at the advective arrival along the flow (or, on the
  // source plane, at the time scale of dispersion against it).
  const CurveShape shape{arrival_time(x, m.velocity, m.dispersion_x, m.retardation),
                         m.pulse.value_or(0.0)};
  if (peak) {
    // A search that succeeds may still find no peak; the row then keeps an empty time and a
    // c_rel_peak of 0.
    std::optional<Peak> found;
    if (!pulse_peak(curve, shape, found, error)) return false;
    PlumeTimesRow row{x, y, z, 0.0, std::nullopt, std::nullopt, std::nullopt, 0.0};
    if (found) {
      row.t_peak = found->t;
      row.c_rel_peak = found->c_rel;
    }
    rows.push_back(row);
    return true;
  }
  // A continuous source's curve rises to its steady value: a level at or
  // above it is never reached (the search would take the quadrature's last
  // digits for a curve still moving).
  std::vector<double> reached;
  // Infinity stands for "no limit": a pulse skips the evaluation below, and each of its levels
  // then goes to the search.
  double steady = std::numeric_limits<double>::infinity();
  if (!m.pulse) {
    if (!receptor.value(std::numeric_limits<double>::infinity(), steady, error)) return false;
  }
  for (double level : levels) {
    if (level < steady) reached.push_back(level);
  }
  std::vector<LevelTimes> times;
  if (!reached.empty() && !level_times(curve, shape, reached, times, error)) return false;
  // Steps through the times of the searched levels alone. With a steady value of 0.4 and levels
  // 0.2, 0.5, 0.3, the search gets 0.2 and 0.3; 0.5 yields an empty row and leaves k at 1, so 0.3
  // takes times[1]. Both loops must use the same test, or times end up beside the wrong level.
  std::size_t k = 0;
  for (double level : levels) {
    PlumeTimesRow row{x, y, z, level, std::nullopt, std::nullopt, std::nullopt, 0.0};
    if (level < steady) {
      row.rise = times[k].rise;
      row.fall = times[k].fall;
      ++k;
    }
    rows.push_back(row);
  }
  return true;
}

std::string field(const std::optional<double>& v) { return v ? shortest(*v) : std::string(); }

Json json_time(const std::optional<double>& v) { return v ? Json(*v) : Json(nullptr); }

}  // namespace

// Refuses what the search cannot handle before starting a thread. zs is read for a 3-D source
// only, so a 2-D caller need not fill it.
bool plume_receptor_times(const PlumeModel& m, const double* xs, const double* ys,
                          const double* zs, std::size_t n, std::span<const double> levels,
                          bool peak, std::vector<PlumeTimesRow>& rows, std::string& error,
                          unsigned threads) {
  if (mass_rate_source(m.source)) {
    error = std::string("--source ") + plume_source_name(m.source) +
            ": the levels of times are of C/C0, a line or patch source's";
    return false;
  }
  if (m.source_decay != 0.0) {
    error = "--source-decay: times are found on a curve that rises to a limit, or for a pulse "
            "rises and falls once; a depleting source's is neither";
    return false;
  }
  if (peak && !m.pulse) {
    error = "--peak needs --pulse T0 (a pulse has a peak)";
    return false;
  }
  for (double level : levels) {
    // Written as a negated range so that a NaN, which fails both comparisons, is refused too.
    if (!(level > 0.0 && level < 1.0)) {
      error = "--levels value " + shortest(level) + " is not between 0 and 1";
      return false;
    }
  }
  const PlumePoints points(m);
  if (std::string problem = points.problem(); !problem.empty()) {
    error = std::move(problem);
    return false;
  }
  const bool three_d = three_dimensional(m.source);
  // Each receptor's rows, and the first failure in the receptors' order.
  std::vector<std::vector<PlumeTimesRow>> per(n);
  std::atomic<std::size_t> next{0};
  std::mutex failure_mutex;
  // n means that nothing has failed yet; otherwise this is the lowest failing index so far.
  std::size_t failed_at = n;
  std::string failure;
  const auto work = [&](unsigned) {
    for (std::size_t k; (k = next.fetch_add(1)) < n;) {
      {
        const std::lock_guard lock(failure_mutex);
        // Indexes are handed out in rising order, so those below a failure are already taken and
        // run to their end. If 5 fails while 3 is still being searched and 3 then fails, 3
        // replaces it; the error reported is the same for any number of threads.
        if (k > failed_at) return;
      }
      const double x = xs[k], y = ys[k], z = three_d ? zs[k] : 0.0;
      std::string e;
      if (std::string problem = points.point_problem(x, y, z, 1.0); !problem.empty()) {
        e = problem;
      } else if (receptor_times(points, m, x, y, z, levels, peak, per[k], e)) {
        continue;
      }
      const std::lock_guard lock(failure_mutex);
      if (k < failed_at) {
        failed_at = k;
        failure = "at " + receptor_text(x, y, z, three_d) + ": " + e;
      }
    }
  };
  if (threads == 0) threads = available_threads();
  // No more workers than receptors, and at least one: with n = 0 a single worker finds nothing to
  // do and the result is an empty list.
  run_workers(static_cast<unsigned>(std::max<std::size_t>(1, std::min<std::size_t>(threads, n))),
              work);
  if (failed_at < n) {
    error = failure;
    return false;
  }
  rows.clear();
  for (auto& r : per) rows.insert(rows.end(), r.begin(), r.end());
  return true;
}

bool plume_times(const Case& c, const PlumeModel& m, std::span<const double> levels, bool peak,
                 std::vector<PlumeTimesRow>& rows, std::string& error, unsigned threads) {
  const bool three_d = three_dimensional(m.source);
  static const std::vector<double> kOrigin{0.0};
  const std::vector<double>& ys = c.plume.y.empty() ? kOrigin : c.plume.y;
  const std::vector<double>& zs = three_d && !c.plume.z.empty() ? c.plume.z : kOrigin;
  const std::size_t nx = c.x.size(), ny = ys.size();
  const std::size_t n = nx * ny * zs.size();
  std::vector<double> x(n), y(n), z(n);
  // Unfolds k with x innermost, then y, then z. With 3 x and 2 y, k = 7 gives x[1], y[0] and z[1].
  // If x is empty, n is 0 and the divisions are not reached.
  for (std::size_t k = 0; k < n; ++k) {
    x[k] = c.x[k % nx];
    y[k] = ys[(k / nx) % ny];
    z[k] = zs[k / (nx * ny)];
  }
  return plume_receptor_times(m, x.data(), y.data(), z.data(), n, levels, peak, rows, error,
                              threads);
}

// A time that does not exist is an empty field in CSV and null in JSON, so it cannot be mistaken
// for a time of 0.
std::string plume_times_text(std::span<const PlumeTimesRow> rows, bool three_d, bool peak,
                             bool json) {
  if (json) {
    Json list = Json::array();
    for (const PlumeTimesRow& row : rows) {
      Json item = Json::object();
      item["x"] = row.x;
      item["y"] = row.y;
      if (three_d) item["z"] = row.z;
      if (peak) {
        item["t_peak"] = json_time(row.t_peak);
        item["c_rel_peak"] = row.c_rel_peak;
      } else {
        item["level"] = row.level;
        item["t_rise"] = json_time(row.rise);
        item["t_fall"] = json_time(row.fall);
      }
      list.push_back(item);
    }
    return json_text(Json{{peak ? "peaks" : "times", list}}) + '\n';
  }
  std::string out = three_d ? "x,y,z," : "x,y,";
  out += peak ? "t_peak,c_rel_peak\n" : "level,t_rise,t_fall\n";
  for (const PlumeTimesRow& row : rows) {
    out += shortest(row.x) + ',' + shortest(row.y) + ',';
    if (three_d) out += shortest(row.z) + ',';
    out += peak ? field(row.t_peak) + ',' + shortest(row.c_rel_peak)
                : shortest(row.level) + ',' + field(row.rise) + ',' + field(row.fall);
    out += '\n';
  }
  return out;
}

// Takes the case by value because it may fill in t, which must not reach the caller's copy.
void run_plume_times(Case c, const CaseOptions& options, std::span<const double> levels,
                     bool peak, const std::string& format) {
  if (format != "csv" && format != "json") {
    usage_error("--format " + format + " is the 1-D times'; a plume's times are csv or json");
  }
  // The search chooses its own times: no --t is needed.
  if (c.t.empty()) c.t.assign(1, 1.0);
  PlumeModel model;
  std::string error;
  if (!derive_plume(c, model, error)) usage_error(error);
  if (model.approximation || model.compare) {
    usage_error("--approximation and --compare go with the table; times are the exact "
                "solution's");
  }
  std::vector<PlumeTimesRow> rows;
  if (!plume_times(c, model, levels, peak, rows, error)) {
    // The case's refusals are input errors; a search that fails on its
    // values is the values'.
    const bool input = error.rfind("at x=", 0) != 0;
    throw Error(input ? kUsageStatus : kValueStatus, error);
  }
  // Reached once every receptor has succeeded, so no partial list is written.
  emit(options.output(),
       plume_times_text(rows, three_dimensional(model.source), peak, format == "json"));
}

}  // namespace kit
