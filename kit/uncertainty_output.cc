/*
 * Turns the results of an uncertainty run into text: each public function builds one whole CSV or
 * JSON document as a string and returns it. The CSV functions append row by row through field,
 * which writes the comma before its value, so a row's first column goes in without it. The JSON
 * functions start from info_json, add their rows and end in finish. Both summary functions decode
 * the flat output index k through SummaryLayout, and have to decode it alike for the two forms to
 * agree.
 */
#include "kit/uncertainty_output.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "kit/number_text.h"

namespace kit {
namespace {

// A value of the CSV: empty where it is not a number (an index of an
// output that does not vary, a bound without a bootstrap).
void field(std::string& out, double v) {
  out += ',';
  if (std::isfinite(v)) append_shortest(out, v);
}

// JSON has no NaN: null stands for it.
nlohmann::json number(double v) { return std::isfinite(v) ? nlohmann::json(v) : nullptr; }

// The common head of the JSON forms, to which the callers add their own keys. nlohmann::json keeps
// an object's keys sorted, so the order here is not the order in the text.
nlohmann::json info_json(const RunInfo& info) {
  return {{"samples", info.samples},
          {"seed", info.seed},
          {"sampling", info.lhs ? "latin-hypercube" : "random"},
          {"parameters", info.parameters}};
}

std::string finish(const nlohmann::json& j) { return j.dump(2) + "\n"; }

}  // namespace

// Row k is output k. The flags that choose the header must choose the same columns in the loop
// below: a peak is tested first in both, and a plume adds y, and z where it has one.
std::string summary_csv(const uncertainty::Summary& s, const SummaryLayout& layout) {
  const PlumeReceptors* r = layout.plume;
  std::string out = r ? (r->has_z ? "x,y,z," : "x,y,") : "x,";
  out += layout.peak ? "output,mean,sd" : layout.arrival ? "level,mean,sd" : "t,mean,sd";
  for (double p : layout.percentiles) out += ",p" + shortest(p);
  for (double c : layout.thresholds) out += ",exceed_" + shortest(c);
  out += '\n';
  // An arrival has one output per x and an empty t, so nt is 1 there and k / nt stays defined. A
  // peak's layout may leave nt at 0, but its branch does not divide by it.
  const std::size_t nt = layout.arrival ? 1 : layout.t.size();
  const std::size_t P = layout.percentiles.size(), T = layout.thresholds.size();
  for (std::size_t k = 0; k < s.outputs; ++k) {
    if (layout.peak) {
      // Two rows share a point: k = 5 is the c_peak row of point 2.
      const std::size_t i = k / 2;
      append_shortest(out, r ? r->x[i] : layout.x[i]);
      if (r) field(out, r->y[i]);
      if (r && r->has_z) field(out, r->z[i]);
      out += k % 2 ? ",c_peak" : ",t_peak";
    } else if (r) {
      append_shortest(out, r->x[k]);
      field(out, r->y[k]);
      if (r->has_z) field(out, r->z[k]);
      field(out, layout.arrival ? layout.level : r->t[k]);
    } else {
      // Time varies fastest: with two times, k = 5 is x[2] at t[1].
      append_shortest(out, layout.x[k / nt]);
      field(out, layout.arrival ? layout.level : layout.t[k % nt]);
    }
    field(out, s.mean[k]);
    field(out, s.sd[k]);
    // Both tables are flat, with P or T values in a run per output: with P = 3, output 2 has its
    // percentiles at 6, 7 and 8.
    for (std::size_t p = 0; p < P; ++p) field(out, s.percentiles[k * P + p]);
    for (std::size_t t = 0; t < T; ++t) field(out, s.exceedance[k * T + t]);
    out += '\n';
  }
  return out;
}

std::string summary_json(const uncertainty::Summary& s, const SummaryLayout& layout,
                         const RunInfo& info) {
  nlohmann::json j = info_json(info);
  j["percentiles"] = layout.percentiles;
  // This key and the exceedance array of each row appear together or not at all.
  if (!layout.thresholds.empty()) j["thresholds"] = layout.thresholds;
  const std::size_t nt = layout.arrival ? 1 : layout.t.size();
  const std::size_t P = layout.percentiles.size(), T = layout.thresholds.size();
  nlohmann::json rows = nlohmann::json::array();
  const PlumeReceptors* r = layout.plume;
  for (std::size_t k = 0; k < s.outputs; ++k) {
    // A peak's two rows stand at one point.
    const std::size_t point = layout.peak ? k / 2 : k;
    // The peak is tested before k / nt is formed, since nt is 0 for a peak whose layout has no
    // times.
    nlohmann::json row = {{"x", r         ? r->x[point]
                                : layout.peak ? layout.x[point]
                                              : layout.x[k / nt]},
                          {"mean", number(s.mean[k])},
                          {"sd", number(s.sd[k])}};
    if (r) row["y"] = r->y[point];
    if (r && r->has_z) row["z"] = r->z[point];
    if (layout.peak) {
      row["output"] = k % 2 ? "c_peak" : "t_peak";
    } else if (layout.arrival) {
      row["level"] = layout.level;
    } else {
      row["t"] = r ? r->t[k] : layout.t[k % nt];
    }
    nlohmann::json p = nlohmann::json::array();
    for (std::size_t i = 0; i < P; ++i) p.push_back(number(s.percentiles[k * P + i]));
    row["percentiles"] = p;
    if (T > 0) {
      nlohmann::json e = nlohmann::json::array();
      for (std::size_t i = 0; i < T; ++i) e.push_back(number(s.exceedance[k * T + i]));
      row["exceedance"] = e;
    }
    rows.push_back(row);
  }
  j[layout.peak ? "peak" : layout.arrival ? "arrival" : "concentration"] = rows;
  return finish(j);
}

// Row i pairs names[i] with the indices at i, so names must follow the result's parameter order
// and hold at least r.parameters entries.
std::string sobol_csv(const uncertainty::SobolResult& r, const std::vector<std::string>& names) {
  std::string out = "parameter,first,first_low,first_high,total,total_low,total_high\n";
  for (std::size_t i = 0; i < r.parameters; ++i) {
    out += names[i];
    for (const auto* v : {&r.first, &r.first_low, &r.first_high, &r.total, &r.total_low,
                          &r.total_high})
      field(out, (*v)[i]);
    out += '\n';
  }
  return out;
}

std::string sobol_json(const uncertainty::SobolResult& r, const RunInfo& info,
                       const std::string& output, double level) {
  nlohmann::json j = info_json(info);
  j["output"] = output;
  // Reads the first entry alone, so the result must hold at least one variance.
  j["variance"] = number(r.variance[0]);
  j["level"] = level;
  nlohmann::json rows = nlohmann::json::array();
  for (std::size_t i = 0; i < r.parameters; ++i) {
    // An interval is an array of low and high. Bounds that are not finite give [null, null], so
    // its shape does not change.
    rows.push_back({{"parameter", info.parameters[i]},
                    {"first", number(r.first[i])},
                    {"first_interval", {number(r.first_low[i]), number(r.first_high[i])}},
                    {"total", number(r.total[i])},
                    {"total_interval", {number(r.total_low[i]), number(r.total_high[i])}}});
  }
  j["sobol"] = rows;
  return finish(j);
}

std::string morris_csv(const uncertainty::MorrisResult& r, const std::vector<std::string>& names) {
  std::string out = "parameter,mu,mu_star,sigma\n";
  for (std::size_t i = 0; i < r.parameters; ++i) {
    out += names[i];
    field(out, r.mu[i]);
    field(out, r.mu_star[i]);
    field(out, r.sigma[i]);
    out += '\n';
  }
  return out;
}

// The names come from info.parameters, where morris_csv takes its own list; entry i must belong to
// effect i.
std::string morris_json(const uncertainty::MorrisResult& r, const RunInfo& info,
                        const std::string& output) {
  nlohmann::json j = info_json(info);
  j["output"] = output;
  nlohmann::json rows = nlohmann::json::array();
  for (std::size_t i = 0; i < r.parameters; ++i) {
    rows.push_back({{"parameter", info.parameters[i]},
                    {"mu", number(r.mu[i])},
                    {"mu_star", number(r.mu_star[i])},
                    {"sigma", number(r.sigma[i])}});
  }
  j["morris"] = rows;
  return finish(j);
}

}  // namespace kit
