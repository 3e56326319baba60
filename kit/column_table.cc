/*
 * Evaluates a column case at each pairing of its positions and times, then renders the results as
 * long CSV, wide CSV, JSON or aligned text. The values, error estimates and statuses sit in flat
 * arrays shared by the worker threads, with point p standing for x[p % nx] and t[p / nx]. A serial
 * pass over the statuses follows, and the layouts rely on it having found no failure. Each layout
 * builds one string, which goes to the sink in a single call.
 */
#include "kit/column_table.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <vector>

#include "kit/engine_points.h"
#include "kit/grid.h"
#include "kit/json_text.h"
#include "kit/number_text.h"
#include "kit/workers.h"

namespace kit {
namespace {

// The text layout's numbers, as the table's: six significant digits.
std::string cell(double value) {
  // to_chars writes no terminating null, so the string is built from the returned end pointer. Six
  // significant digits need at most 13 characters, as in -1.23457e-308, so 32 cannot run out.
  char text[32];
  const auto r = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 6);
  return std::string(text, r.ptr);
}

// Gives "x [cm]" for the unit "cm" and the bare "x" when the unit is empty.
std::string with_unit(const char* name, const std::string& unit) {
  return unit.empty() ? name : std::string(name) + " [" + unit + "]";
}

// An absent value becomes an explicit null, so its key stays in the JSON object.
Json optional_number(const std::optional<double>& value) {
  return value ? Json(*value) : Json(nullptr);
}

// Mixes the case as given with what was derived from it: dispersion, boundary and concentration
// come from d, most other entries from c. The velocity is dereferenced unchecked, so the caller
// must pass a case that has one.
Json case_json(const Case& c, const Derived& d) {
  const ColumnCase& k = c.column;
  const column::Model& m = d.column_model;
  Json p = Json::object();
  p["boundary"] = boundary_name(d.boundary);
  p["c0"] = c.c0;
  p["velocity"] = *c.velocity;
  p["dispersion"] = d.D;
  p["dispersivity"] = optional_number(c.dispersivity);
  p["diffusion"] = optional_number(c.diffusion);
  p["retardation"] = c.retardation;
  p["decay"] = c.decay;
  p["decay-phase"] = decay_phase_name(c.decay_phase);
  p["decay-sorbed"] = optional_number(k.decay_sorbed);
  p["pulse"] = optional_number(c.pulse);
  p["concentration"] = concentration_name(d.mode);
  p["model"] = column_model_name(k.model);
  p["beta"] = optional_number(k.beta);
  p["omega"] = optional_number(k.omega);
  p["column-length"] = optional_number(k.column_length);
  p["alpha"] = optional_number(k.alpha);
  p["mobile-fraction"] = optional_number(k.mobile_fraction);
  Json inlet = Json::array();
  for (const InletStep& s : k.inlet) inlet.push_back(Json::array({s.time, s.value}));
  p["inlet"] = inlet;
  // Unlike the optional numbers, this key is left out altogether when unset.
  if (k.inlet_exponential) {
    p["inlet-exponential"] = Json::array({k.inlet_exponential->time, k.inlet_exponential->value});
  }
  // A profile takes precedence over the single initial value, so "initial" may be a number, null
  // or a list of [x, value] pairs.
  if (k.initial_profile.empty()) {
    p["initial"] = optional_number(k.initial);
  } else {
    Json profile = Json::array();
    for (const ProfileStep& s : k.initial_profile) profile.push_back(Json::array({s.x, s.value}));
    p["initial"] = profile;
  }
  p["production"] = optional_number(k.production);
  p["production-second"] = optional_number(k.production_second);
  p["length-unit"] = c.length_unit;
  p["time-unit"] = c.time_unit;
  p["conc-unit"] = c.conc_unit;
  p["title"] = c.title;
  // The dimensionless case the solution took (Z = x / L, T = V t / L).
  p["derived"] = Json{{"L", d.column_length}, {"P", m.peclet},       {"R", m.retardation},
                      {"beta", m.beta},       {"omega", m.omega},     {"mu1", m.mu1},
                      {"mu2", m.mu2},         {"initial", m.initial}, {"gamma1", m.production1},
                      {"gamma2", m.production2}};
  return p;
}

}  // namespace

TableOutcome write_column_table(const Case& c, const Derived& d, TableLayout layout,
                                const ByteSink& sink, std::string& error, unsigned threads) {
  const std::size_t nx = c.x.size(), nt = c.t.size(), n = nx * nt;
  std::vector<double> value(n), err(n);
  std::vector<solutions::Status> status(n, solutions::Status::kOk);
  // Workers claim pieces of 16 points from this counter, and the atomic increment hands each piece
  // out once. Every point's slots are therefore written by one thread, in vectors already at full
  // size, and no lock is needed. With 35 points there are (35 + 15) / 16 = 3 pieces, the last
  // holding points 32 to 34.
  std::atomic<std::size_t> next{0};
  constexpr std::size_t kPiece = 16;
  const std::size_t pieces = (n + kPiece - 1) / kPiece;
  const std::size_t wanted = threads == 0 ? available_threads() : threads;
  const unsigned workers =
      static_cast<unsigned>(std::min<std::size_t>(wanted, std::max<std::size_t>(pieces, 1)));
  run_workers(workers, [&](unsigned) {
    for (std::size_t k = next++; k < pieces; k = next++) {
      for (std::size_t p = k * kPiece; p < std::min(n, (k + 1) * kPiece); ++p) {
        // Times outer, x inner.
        status[p] = column_point(d, c.x[p % nx], c.t[p / nx], value[p], err[p]);
      }
    }
  });
  // Scanning in index order after the parallel part makes the reported point independent of thread
  // timing. A finite relative value can still overflow once multiplied by c0, for example 2 times
  // 1e308, so the product is tested too.
  for (std::size_t p = 0; p < n; ++p) {
    if (status[p] == solutions::Status::kOk && !std::isfinite(value[p] * c.c0)) {
      status[p] = solutions::Status::kOverflow;
    }
    if (status[p] != solutions::Status::kOk) {
      error = point_error(c.x[p % nx], c.t[p / nx], status[p]);
      return TableOutcome::kNotRepresentable;
    }
  }
  // The magnitude of c0 keeps a negative c0 from flipping the sign of the error estimates.
  const double scale = std::fabs(c.c0);
  std::string s;
  switch (layout) {
    case TableLayout::kCsv:
      s = "x,t,c_rel,c,c_err\n";
      for (std::size_t p = 0; p < n; ++p) {
        append_shortest(s, c.x[p % nx]);
        s += ',';
        append_shortest(s, c.t[p / nx]);
        s += ',';
        append_shortest(s, value[p]);
        s += ',';
        append_shortest(s, value[p] * c.c0);
        s += ',';
        append_shortest(s, err[p] * scale);
        s += '\n';
      }
      break;
    case TableLayout::kWideCsv:
      s = "x";
      for (double t : c.t) {
        s += ",t=";
        append_shortest(s, t);
      }
      s += '\n';
      // Rows are positions here, so the flat array is read across times: with nx = 3, row j = 1 at
      // time i = 2 is element 7.
      for (std::size_t j = 0; j < nx; ++j) {
        append_shortest(s, c.x[j]);
        for (std::size_t i = 0; i < nt; ++i) {
          s += ',';
          append_shortest(s, value[i * nx + j] * c.c0);
        }
        s += '\n';
      }
      break;
    case TableLayout::kJson: {
      Json j = Json::object();
      j["case"] = case_json(c, d);
      j["x"] = c.x;
      j["t"] = c.t;
      Json rel = Json::array(), conc = Json::array(), errors = Json::array();
      // The lists nest by time, then position: c_rel[i][k] belongs to t[i] and x[k].
      for (std::size_t i = 0; i < nt; ++i) {
        Json a = Json::array(), b = Json::array(), e = Json::array();
        for (std::size_t k = 0; k < nx; ++k) {
          a.push_back(value[i * nx + k]);
          b.push_back(value[i * nx + k] * c.c0);
          e.push_back(err[i * nx + k] * scale);
        }
        rel.push_back(a);
        conc.push_back(b);
        errors.push_back(e);
      }
      j["c_rel"] = rel;
      j["c"] = conc;
      j["c_err"] = errors;
      s = json_text(j) + "\n";
      break;
    }
    case TableLayout::kText: {
      std::vector<std::vector<std::string>> rows;
      rows.push_back({with_unit("x", c.length_unit), with_unit("t", c.time_unit), "C/C0",
                      with_unit("C", c.conc_unit), with_unit("C err", c.conc_unit)});
      for (std::size_t p = 0; p < n; ++p) {
        rows.push_back({cell(c.x[p % nx]), cell(c.t[p / nx]), cell(value[p]),
                        cell(value[p] * c.c0), cell(err[p] * scale)});
      }
      // Widths are taken over the header and all rows first, so the padding computed below, width
      // minus cell size, cannot go negative.
      std::size_t width[5] = {0, 0, 0, 0, 0};
      for (const auto& row : rows) {
        for (int k = 0; k < 5; ++k) width[k] = std::max(width[k], row[k].size());
      }
      for (const std::string& line : c.title) s += line + "\n";
      if (!c.title.empty()) s += '\n';
      // Row 0 is the header, so row r holds point r - 1. With nx = 3, gaps fall before rows 4 and
      // 7, and the r > 1 test keeps the header next to its first row. For an empty table that test
      // also stops the remainder by nx = 0 from being reached.
      for (std::size_t r = 0; r < rows.size(); ++r) {
        // A blank line between times.
        if (r > 1 && (r - 1) % nx == 0 && nx > 1) s += '\n';
        for (int k = 0; k < 5; ++k) {
          if (k > 0) s += "  ";
          s.append(width[k] - rows[r][k].size(), ' ');
          s += rows[r][k];
        }
        s += '\n';
      }
      break;
    }
  }
  // A failed write is told by the outcome alone; error is filled only for a point that cannot be
  // represented.
  return sink(s) ? TableOutcome::kWritten : TableOutcome::kWriteFailed;
}

}  // namespace kit
