/*
 * Evaluates a plume over the grid of its x, y, z and t lists and writes the result as CSV or
 * nested JSON. run_plume_table turns the case into a PlumeModel and sets up the output;
 * write_plume_table bounds the grid, has each point checked, lets evaluate fill Values on worker
 * threads, and only then passes text through a Writer to the sink. Grid's flat index k ties the
 * stages together: value vectors, CSV rows and JSON brackets follow its order. Since writing comes
 * last, a refused case or point leaves nothing in the sink.
 */
#include "kit/plume_table.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <vector>

#include "kit/cli.h"
#include "kit/error.h"
#include "kit/json_text.h"
#include "kit/number_text.h"
#include "kit/plume_points.h"
#include "kit/progress.h"
#include "kit/streamed_output.h"
#include "kit/workers.h"

namespace kit {
namespace {

// Points a worker takes at a time: small enough that the cores finish
// together and the bar moves, large enough that the counter costs nothing.
constexpr std::size_t kPiece = 64;
// Bytes gathered before a write.
constexpr std::size_t kChunk = 65536;

// The table's points: t outermost, then z, then y, x innermost.
struct Grid {
  // References, not copies: the lists must outlive the grid. With an empty list, at would divide
  // by zero; callers keep k below size(), which is 0 then.
  const std::vector<double>& x;
  const std::vector<double>& y;
  const std::vector<double>& z;
  const std::vector<double>& t;
  std::size_t size() const { return x.size() * y.size() * z.size() * t.size(); }
  // The coordinates of point k.
  void at(std::size_t k, double& px, double& py, double& pz, double& pt) const {
    // k is taken apart like a number with mixed digits, x the lowest. With 3 x, 2 y and 1 z, k = 7
    // gives x[1] and leaves 2, then y[0] and leaves 1, then z[0] and t[1].
    px = x[k % x.size()];
    k /= x.size();
    py = y[k % y.size()];
    k /= y.size();
    pz = z[k % z.size()];
    pt = t[k / z.size()];
  }
};

// The list sizes' product, or false beyond kMaxPlumePoints.
bool bounded_size(std::initializer_list<std::size_t> sizes, std::size_t& n) {
  n = 1;
  for (std::size_t s : sizes) {
    // Dividing first keeps the product from wrapping round. With a limit of 100, n = 30 and s = 4
    // fail because 30 > 100 / 4 = 25, and 120 is never formed. A size of 0 skips the division and
    // makes the product 0.
    if (s != 0 && n > kMaxPlumePoints / s) return false;
    n *= s;
  }
  return n <= kMaxPlumePoints;
}

// Indexed by the grid's k. Vectors the model does not ask for stay empty: c, err and status with
// the approximation alone, approx with the exact value alone.
struct Values {
  std::vector<double> c, err, approx;
  std::vector<PlumePointStatus> status;
};

// Every point's values, pieces taken from a shared counter by each worker;
// the calling thread moves the bar.
void evaluate(const Grid& grid, const PlumePoints& points, const PlumeModel& m, Values& v,
              unsigned threads) {
  const std::size_t n = grid.size();
  const bool exact = !m.approximation;
  const bool approx = m.approximation || m.compare;
  // Sized before the workers start: they write through pointers to elements, which a later resize
  // could move.
  if (exact) {
    v.c.resize(n);
    v.err.resize(n);
    v.status.resize(n);
  }
  if (approx) v.approx.resize(n);
  // Rounded up so that a remainder gets a piece: 130 points make (130 + 63) / 64 = 3 pieces, the
  // last with 130 - 128 = 2 points.
  const std::size_t pieces = (n + kPiece - 1) / kPiece;
  std::atomic<std::size_t> next{0}, done{0};
  Progress progress(pieces);
  const auto work = [&](unsigned worker) {
    double x[kPiece], y[kPiece], z[kPiece], t[kPiece];
    // fetch_add returns the number before the increase, so no two workers get the same piece and
    // their ranges of the value vectors do not overlap; no lock is needed. A worker ends at its
    // first number past the last piece.
    for (std::size_t piece; (piece = next.fetch_add(1)) < pieces;) {
      const std::size_t first = piece * kPiece;
      const std::size_t count = std::min(kPiece, n - first);
      for (std::size_t k = 0; k < count; ++k) grid.at(first + k, x[k], y[k], z[k], t[k]);
      if (exact) {
        points.exact(x, y, z, t, count, &v.c[first], &v.err[first], &v.status[first]);
      }
      if (approx) points.approximate(x, y, z, t, count, &v.approx[first]);
      const std::size_t finished = done.fetch_add(1) + 1;
      if (worker == 0) progress.update(finished);
    }
  };
  if (threads == 0) threads = available_threads();
  if (pieces < 2) threads = 1;
  run_workers(static_cast<unsigned>(std::min<std::size_t>(threads, pieces)), work);
}

std::string point_text(const Grid& grid, std::size_t k, bool three_d) {
  double x, y, z, t;
  grid.at(k, x, y, z, t);
  std::string s = "x=" + shortest(x) + ", y=" + shortest(y);
  if (three_d) s += ", z=" + shortest(z);
  return s + ", t=" + shortest(t);
}

// The approximation's difference relative to the exact value; NaN (an empty
// cell, null in JSON) where only the exact value is 0.
double relative_difference(double exact, double approx) {
  // Two zeros agree, so their difference is 0. For an exact 2, an approximate 2.5 gives 0.25 and
  // 1.5 gives -0.25.
  if (exact == 0.0) return approx == 0.0 ? 0.0 : std::nan("");
  return (approx - exact) / exact;
}

void append_number(std::string& out, double value, bool json) {
  if (std::isfinite(value)) {
    append_shortest(out, value);
  } else if (json) {
    out += "null";
  }
}

// The columns of the table after the coordinates.
struct Column {
  const char* name;
  double (*value)(const Values& v, std::size_t k, double scale);
};

// Must ask only for vectors that evaluate fills under the same flags. With the approximation
// alone, c_rel and c carry the approximate values, and there is no c_err because approximate
// returns no estimate.
std::vector<Column> value_columns(const PlumeModel& m) {
  std::vector<Column> columns;
  if (m.approximation) {
    columns.push_back(
        {"c_rel", [](const Values& v, std::size_t k, double) { return v.approx[k]; }});
    columns.push_back(
        {"c", [](const Values& v, std::size_t k, double s) { return v.approx[k] * s; }});
    return columns;
  }
  columns.push_back({"c_rel", [](const Values& v, std::size_t k, double) { return v.c[k]; }});
  columns.push_back({"c", [](const Values& v, std::size_t k, double s) { return v.c[k] * s; }});
  columns.push_back({"c_err", [](const Values& v, std::size_t k, double s) {
                       // An error estimate is a magnitude, so a negative strength must not flip
                       // it: 0.01 at a scale of -2 is 0.02.
                       return v.err[k] * std::fabs(s);
                     }});
  if (m.compare) {
    columns.push_back(
        {"c_domenico", [](const Values& v, std::size_t k, double s) { return v.approx[k] * s; }});
    // Taken from the unscaled values: the strength cancels in a ratio, and at a strength of 0 the
    // scaled pair would be two zeros and hide the difference.
    columns.push_back({"domenico_rel_diff", [](const Values& v, std::size_t k, double) {
                         return relative_difference(v.c[k], v.approx[k]);
                       }});
  }
  return columns;
}

class Writer {
 public:
  explicit Writer(const PlumeSink& sink) : sink_(sink) {}
  std::string& text() { return text_; }
  bool maybe_flush() { return text_.size() < kChunk || flush(); }
  bool flush() {
    // An empty buffer counts as written. The text is dropped even when the sink refuses it, so a
    // caller must stop at the first false.
    const bool ok = text_.empty() || sink_(text_);
    text_.clear();
    return ok;
  }

 private:
  const PlumeSink& sink_;
  std::string text_;
};

bool write_csv(const Grid& grid, bool three_d, const std::vector<Column>& columns,
               const Values& v, double scale, Writer& out) {
  std::string& s = out.text();
  s = three_d ? "x,y,z,t" : "x,y,t";
  for (const Column& col : columns) {
    s += ',';
    s += col.name;
  }
  s += '\n';
  const std::size_t n = grid.size();
  for (std::size_t k = 0; k < n; ++k) {
    double x, y, z, t;
    grid.at(k, x, y, z, t);
    append_shortest(s, x);
    s += ',';
    append_shortest(s, y);
    s += ',';
    if (three_d) {
      append_shortest(s, z);
      s += ',';
    }
    append_shortest(s, t);
    for (const Column& col : columns) {
      s += ',';
      append_number(s, col.value(v, k, scale), false);
    }
    s += '\n';
    if (!out.maybe_flush()) return false;
  }
  return out.flush();
}

Json optional_number(const std::optional<double>& value) {
  return value ? Json(*value) : Json(nullptr);
}

// Records the checked model: dispersion holds the derived D of each axis, with a third entry only
// for a 3-D source.
Json case_json(const Case& c, const PlumeModel& m) {
  Json p = Json::object();
  p["source"] = plume_source_name(m.source);
  if (mass_rate_source(m.source)) {
    p["mass-rate"] = m.mass_rate;
    p["porosity"] = m.porosity;
  } else {
    p["c0"] = m.c0;
    p["source-width"] = m.width;
    if (m.source == PlumeSource::kPatch) p["source-thickness"] = m.thickness;
  }
  p["velocity"] = m.velocity;
  p["dispersion"] = Json::array({m.dispersion_x, m.dispersion_y});
  if (three_dimensional(m.source)) {
    p["dispersion"].push_back(m.dispersion_z);
    p["aquifer-thickness"] = optional_number(m.aquifer_thickness);
    p["water-table"] = m.water_table;
  }
  p["retardation"] = m.retardation;
  p["decay"] = m.decay;
  p["decay-phase"] = decay_phase_name(m.decay_phase);
  p["source-decay"] = m.source_decay;
  p["pulse"] = optional_number(m.pulse);
  p["tolerance"] = m.tolerance;
  p["approximation"] = m.approximation ? Json("domenico") : Json(nullptr);
  p["length-unit"] = c.length_unit;
  p["time-unit"] = c.time_unit;
  p["conc-unit"] = c.conc_unit;
  return p;
}

bool write_list(Writer& out, const std::vector<double>& values) {
  out.text() += '[';
  for (std::size_t k = 0; k < values.size(); ++k) {
    if (k > 0) out.text() += ',';
    append_shortest(out.text(), values[k]);
    if (!out.maybe_flush()) return false;
  }
  out.text() += ']';
  return true;
}

bool write_json(const Case& c, const PlumeModel& m, const Grid& grid, bool three_d,
                const std::vector<Column>& columns, const Values& v, double scale,
                Writer& out) {
  std::string& s = out.text();
  s = "{\"case\":" + json_text(case_json(c, m));
  const struct {
    const char* name;
    const std::vector<double>& values;
  } axes[] = {{"x", grid.x}, {"y", grid.y}, {"z", grid.z}, {"t", grid.t}};
  for (const auto& axis : axes) {
    if (!three_d && axis.name[0] == 'z') continue;
    s += ",\"";
    s += axis.name;
    s += "\":";
    if (!write_list(out, axis.values)) return false;
  }
  const std::size_t nx = grid.x.size(), ny = grid.y.size(), nz = grid.z.size();
  const std::size_t n = grid.size();
  for (const Column& col : columns) {
    s += ",\"";
    s += col.name;
    s += "\":[";
    // The brackets nest the flat values as t, z, y, x, without the z level for a 2-D source.
    // There, 2 x, 2 y and 2 t give [[[v0,v1],[v2,v3]],[[v4,v5],[v6,v7]]].
    for (std::size_t k = 0; k < n; ++k) {
      // The brackets that open at this point: a new t, z, y row.
      const bool new_y = k % nx == 0, new_z = k % (nx * ny) == 0,
                 new_t = k % (nx * ny * nz) == 0;
      if (k > 0) {
        // Widest first, since a new t is also a new z and a new y. In 2-D the single z makes new_z
        // equal to new_t, and the three_d test keeps the z brackets out.
        if (new_t) {
          s += three_d ? "]]]," : "]],";
        } else if (new_z && three_d) {
          s += "]],";
        } else if (new_y) {
          s += "],";
        } else {
          s += ',';
        }
      }
      if (new_t) s += three_d ? "[[[" : "[[";
      else if (new_z && three_d) s += "[[";
      else if (new_y) s += '[';
      append_number(s, col.value(v, k, scale), true);
      if (!out.maybe_flush()) return false;
    }
    if (n > 0) s += three_d ? "]]]" : "]]";
    s += ']';
  }
  s += "}\n";
  return out.flush();
}

}  // namespace

bool write_plume_table(const Case& c, const PlumeModel& m, PlumeTableFormat format,
                       const PlumeSink& sink, PlumeTableReport& report, std::string& error,
                       unsigned threads) {
  const bool three_d = three_dimensional(m.source);
  static const std::vector<double> kOrigin{0.0};
  // An absent y or z list becomes the single coordinate 0, and a z list is passed over for a 2-D
  // source. Grid keeps references, so the default list must live as long as it does.
  const Grid grid{c.x, c.plume.y.empty() ? kOrigin : c.plume.y,
                  three_d && !c.plume.z.empty() ? c.plume.z : kOrigin, c.t};
  std::size_t n = 0;
  // Comes before any call of grid.size(), whose plain product could wrap round.
  if (!bounded_size({grid.x.size(), grid.y.size(), grid.z.size(), grid.t.size()}, n)) {
    error = "the plume table would have more than " + std::to_string(kMaxPlumePoints) +
            " points (it is evaluated whole before it is written); give shorter lists";
    return false;
  }
  // PlumePoints divides by the velocity, so the model must be one that derive_plume accepted,
  // which refuses a velocity not above 0.
  const PlumePoints points(m);
  if (std::string problem = points.problem(); !problem.empty()) {
    error = std::move(problem);
    return false;
  }
  for (std::size_t k = 0; k < n; ++k) {
    double x, y, z, t;
    grid.at(k, x, y, z, t);
    if (std::string problem = points.point_problem(x, y, z, t); !problem.empty()) {
      error = "at " + point_text(grid, k, three_d) + ": " + problem;
      return false;
    }
  }
  Values v;
  evaluate(grid, points, m, v, threads);
  report = PlumeTableReport();
  // status is empty for the approximation alone, so the loop does nothing then. An invalid point
  // ends the run with nothing written; points short of the tolerance are counted, the first is
  // named and the table is still written.
  for (std::size_t k = 0; k < v.status.size(); ++k) {
    if (v.status[k] == PlumePointStatus::kOk) continue;
    if (v.status[k] == PlumePointStatus::kInvalid) {
      error = "the plume model could not evaluate the point " + point_text(grid, k, three_d);
      report.invalid = true;
      return false;
    }
    if (report.not_converged++ == 0) report.first_not_converged = point_text(grid, k, three_d);
  }
  const std::vector<Column> columns = value_columns(m);
  Writer out(sink);
  // From here on, false with an empty error means that the sink refused the text; run_plume_table
  // relies on that.
  error.clear();
  return format == PlumeTableFormat::kCsv
             ? write_csv(grid, three_d, columns, v, points.scale(), out)
             : write_json(c, m, grid, three_d, columns, v, points.scale(), out);
}

void run_plume_table(const Case& c, const CaseOptions& options, const std::string& format,
                     bool wide) {
  if (wide) usage_error("--wide is a 1-D table's layout; a plume's table is long CSV or JSON");
  if (format != "csv" && format != "json") {
    usage_error("--format " + format + " is a 1-D table's; a plume's table is csv or json");
  }
  PlumeModel model;
  std::string error;
  if (!derive_plume(c, model, error)) usage_error(error);
  StreamedOutput output(options.output());
  const PlumeSink sink = [&output](std::string_view bytes) { return output.write(bytes); };
  PlumeTableReport report;
  if (!write_plume_table(c, model, format == "json" ? PlumeTableFormat::kJson
                                                    : PlumeTableFormat::kCsv,
                         sink, report, error)) {
    // The order matters: an invalid point also sets error, so the flag is tested before the text.
    // An empty error leaves the output itself as the cause.
    if (report.invalid) throw Error(kValueStatus, error);
    if (!error.empty()) usage_error(error);
    throw Error(output.status(), output.message());
  }
  // Finished before the tolerance is judged, so the table is complete even when the command then
  // fails for values that did not converge.
  if (!output.finish()) throw Error(output.status(), output.message());
  if (report.not_converged > 0) {
    throw Error(kValueStatus,
                std::to_string(report.not_converged) + " value" +
                    (report.not_converged == 1 ? "" : "s") + " did not reach --tolerance " +
                    shortest(model.tolerance) + " (the first at " + report.first_not_converged +
                    "); the table is written, c_err is the estimate each reached");
  }
}

}  // namespace kit
