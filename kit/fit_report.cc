/*
 * Turns a finished fit into a report, either aligned text for a terminal or one line of JSON;
 * nothing is fitted or recomputed here. Both writers walk the same result in the same order:
 * parameters, correlations, goodness of fit, warnings and observations, with the bands in the JSON
 * only. The text writer collects rows of ready-made strings and hands them to one table printer,
 * which needs all rows before it can align any. Statistics that may be absent stay optional up to
 * the last step, where they become "-" in text and null in JSON. Group numbers index the result's
 * list of group names, except for the shared marker, which has to be tested first.
 */
#include "kit/fit_report.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include "kit/json_text.h"
#include "kit/number_text.h"

namespace kit {
namespace {

// Used for the text report's estimates, statistics and observations; the correlation matrix has
// its own shorter 4, and the JSON takes the doubles unrounded.
constexpr int kDigits = 6;

// The "-" marks a statistic that could not be given, which differs from the blank cells of a fixed
// parameter's row.
std::string cell(const std::optional<double>& value) {
  return value ? rounded(*value, kDigits) : "-";
}

Json optional_number(const std::optional<double>& value) {
  return value ? Json(*value) : Json(nullptr);
}

// Rows of cells, each column right-aligned except the first.
void put_table(const std::vector<std::vector<std::string>>& rows, std::string& out) {
  // The first pass finds each column's widest cell, since padding can't be known until all rows
  // are seen. Rows may differ in length: the widths grow to the longest one.
  std::vector<std::size_t> width;
  for (const auto& row : rows) {
    if (width.size() < row.size()) width.resize(row.size(), 0);
    for (std::size_t k = 0; k < row.size(); ++k) width[k] = std::max(width[k], row[k].size());
  }
  for (const auto& row : rows) {
    // The line is built apart from `out` so that trailing blanks, such as those of an empty last
    // cell, can be stripped without touching text already written.
    std::string line;
    for (std::size_t k = 0; k < row.size(); ++k) {
      if (k > 0) line += "  ";
      // Never wraps below zero, because width[k] is the maximum over this very column. With
      // "dispersion" (10) in the column, "velocity" (8) gets a pad of 2.
      const std::size_t pad = width[k] - row[k].size();
      if (k == 0) {
        line += row[k];
        line.append(pad, ' ');
      } else {
        line.append(pad, ' ');
        line += row[k];
      }
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out += line;
    out += '\n';
  }
}

}  // namespace

std::string fit_parameter_unit(FitParameter parameter, const Case& c) {
  const std::string& L = c.length_unit;
  const std::string& T = c.time_unit;
  // There is no default label, so a compiler that checks enum switches can point out a new
  // parameter that has no unit yet.
  switch (parameter) {
    case FitParameter::kVelocity:
      // Both labels are needed: with only "m" set the result is "", not a dangling "m/".
      return L.empty() || T.empty() ? "" : L + "/" + T;
    case FitParameter::kDispersion:
    case FitParameter::kDiffusion:
      return L.empty() || T.empty() ? "" : L + "^2/" + T;
    case FitParameter::kDispersivity:
    case FitParameter::kDispersivityTransverse:
    case FitParameter::kDispersivityVertical:
      // A single label needs no check, since a blank one is already the "" wanted.
      return L;
    case FitParameter::kDecay:
    case FitParameter::kSourceDecay:
      return T.empty() ? "" : "1/" + T;
    case FitParameter::kC0:
      return c.conc_unit;
    case FitParameter::kPulse:
      return T;
    case FitParameter::kAlpha:
    case FitParameter::kDecaySorbed:
      return T.empty() ? "" : "1/" + T;
    case FitParameter::kInitial:
      return c.conc_unit;
    case FitParameter::kProduction:
    case FitParameter::kProductionSecond:
      return c.conc_unit.empty() || T.empty() ? "" : c.conc_unit + "/" + T;
    // These have no unit label whatever the case's labels are, and fall through to the "" below.
    case FitParameter::kRetardation:
    case FitParameter::kBeta:
    case FitParameter::kOmega:
    case FitParameter::kMobileFraction:
      break;
  }
  return "";
}

std::string fit_concentration_text(solutions::Boundary boundary, engine::Mode mode) {
  // The mode is tested before the boundary: flux and total have one wording each, and only the
  // resident mode needs the boundary to tell what C means.
  if (mode == engine::Mode::kFlux) {
    return std::string("C is the flux-averaged concentration C - (D/V) dC/dx (an effluent "
                       "record) of the ") +
           boundary_name(boundary) + "-type inlet";
  }
  if (mode == engine::Mode::kTotal) {
    return "C is the resident total R C, dissolved plus sorbed per volume of pore water";
  }
  if (boundary == solutions::Boundary::kFirstType) {
    return "C is the flux-averaged concentration of a flux inlet (an effluent record), or the "
           "resident one of a constant-concentration inlet";
  }
  return "C is the resident concentration of a flux inlet (a probe in the column); an "
         "effluent record is fitted with --concentration flux";
}

namespace {

// "dispersivity", or a group's own "dispersivity[A]".
std::string parameter_label(const FitResult& r, const ParameterResult& p) {
  const std::string base = fit_parameter_name(p.parameter);
  // The shared marker is not an index into the groups, so it must be ruled out before the lookup.
  return p.group == kFitShared ? base : base + "[" + r.groups[p.group] + "]";
}

// "3 groups (5, 10, 20), each with its own dispersivity; velocity shared".
std::string groups_text(const FitResult& r) {
  std::string names, own, shared;
  for (std::size_t g = 0; g < r.groups.size(); ++g) names += (g > 0 ? ", " : "") + r.groups[g];
  // `fitted` and `fitted_group` run in parallel: entry k of one belongs to entry k of the other.
  for (std::size_t k = 0; k < r.fitted.size(); ++k) {
    const std::string name = fit_parameter_name(r.fitted[k]);
    std::string& list = r.fitted_group[k] == kFitShared ? shared : own;
    // A parameter fitted per group has an entry for each group, so only the first group's entry
    // adds the name. Entries for dispersivity in groups 0, 1 and 2 thus list it once.
    if (r.fitted_group[k] == kFitShared || r.fitted_group[k] == 0) {
      list += (list.empty() ? "" : ", ") + name;
    }
  }
  return std::to_string(r.groups.size()) + (r.groups.size() == 1 ? " group (" : " groups (") +
         names + "), each with its own " + own + (shared.empty() ? "" : "; " + shared + " shared");
}

}  // namespace

// The case must have a plume source, which is dereferenced without a check; fit_text_report calls
// this only when there is one.
std::string fit_plume_text(const Case& c) {
  const PlumeCase& p = c.plume;
  std::string out = std::string(plume_source_name(*p.source)) + " source";
  if (three_dimensional(*p.source)) {
    // A given thickness takes precedence over the water table, and an unset water table counts as
    // false.
    out += p.aquifer_thickness ? ", aquifer thickness " + shortest(*p.aquifer_thickness)
           : p.water_table.value_or(false) ? ", at the water table"
                                           : ", z unbounded";
  }
  out += c.pulse ? ", pulse" : ", continuous";
  if (p.source_decay.value_or(0.0) != 0.0) out += ", decaying source";
  return out;
}

std::string fit_text_report(const FitResult& r) {
  std::string out;
  const Case& c = r.fitted_case;
  const bool plume = c.plume.source.has_value();
  // The test of `plume` comes first because the source may be empty. So `depth` implies `plume`,
  // and a z column never appears without a y column.
  const bool depth = plume && three_dimensional(*c.plume.source);
  // Writes the first two lines, what was fitted and what C means, each in a plume and a column
  // wording. The plume's tolerance is the smaller of the case's own (or the default) and the
  // fit's, so a looser case setting is not the one shown.
  out += "fit of " + std::to_string(r.n) + " observations, " + std::to_string(r.p) +
         (r.p == 1 ? " parameter" : " parameters") + " (" +
         (plume ? fit_plume_text(c)
                : boundary_name(r.fitted_derived.boundary) + std::string("-type boundary") +
                      (c.pulse ? ", pulse" : ", continuous injection")) +
         ")\n" +
         (plume ? std::string("C is the plume's resident (pore-water) concentration, each value "
                              "to a relative error estimate of ") +
                      shortest(std::min(c.plume.tolerance.value_or(kDefaultPlumeTolerance),
                                        kPlumeFitTolerance))
                : fit_concentration_text(r.fitted_derived.boundary, r.fitted_derived.mode)) +
         "\n";
  if (!r.groups.empty()) out += groups_text(r) + "\n";
  out += "\n";

  std::vector<std::vector<std::string>> rows = {
      {"parameter", "estimate", "std. error", "t-value", "95% low", "95% high", "unit"}};
  for (const ParameterResult& p : r.parameters) {
    const std::string unit = fit_parameter_unit(p.parameter, c);
    // A fixed parameter has no statistics: "fixed" stands in the standard error's column and the
    // next three cells stay blank. The empty cells are still needed to keep the unit in the
    // seventh column.
    if (p.fixed) {
      rows.push_back({fit_parameter_name(p.parameter), rounded(p.estimate, kDigits), "fixed", "",
                      "", "", unit});
      continue;
    }
    rows.push_back({parameter_label(r, p), rounded(p.estimate, kDigits),
                    cell(p.standard_error), cell(p.t_value), cell(p.ci_low), cell(p.ci_high),
                    unit});
  }
  put_table(rows, out);

  // With one parameter the matrix would be a lone entry of the parameter with itself, so the text
  // leaves it out; the JSON still has it.
  if (r.p > 1) {
    out += "\ncorrelation\n";
    std::vector<std::vector<std::string>> matrix;
    // The blank corner cell keeps the column headings over the values, as each row below starts
    // with its own label.
    std::vector<std::string> header = {""};
    for (std::size_t k = 0; k < r.p; ++k) header.push_back(fitted_label(r, k));
    matrix.push_back(header);
    for (std::size_t a = 0; a < r.p; ++a) {
      std::vector<std::string> row = {fitted_label(r, a)};
      for (std::size_t b = 0; b < r.p; ++b) {
        const auto& v = r.correlation[a][b];
        row.push_back(v ? rounded(*v, 4) : "-");
      }
      matrix.push_back(row);
    }
    put_table(matrix, out);
  }

  out += '\n';
  // A statistic that does not exist arrives as NaN, for example R^2 of constant observations, and
  // is shown as "-".
  const auto number = [](double value) {
    return std::isfinite(value) ? rounded(value, kDigits) : "-";
  };
  const std::pair<const char*, std::string> summary[] = {
      {"R^2 = 1 - RSS/TSS", number(r.r2)},
      {"R^2 = corr(obs, fit)^2", number(r.r2_correlation)},
      {"RSS", rounded(r.rss, kDigits)},
      {"RMSE = sqrt(RSS/n)", number(r.rmse)},
      {"RMSE = sqrt(RSS/(n-p))", number(r.rmse_dof)},
      {"n", std::to_string(r.n)},
      {"p", std::to_string(r.p)},
      {"iterations", std::to_string(r.iterations)},
      {"converged", (r.converged ? "yes (" : "no (") + r.reason + ")"}};
  for (const auto& [name, value] : summary) {
    out += name;
    // Values start at column 24. The longest labels have 22 characters, leaving two spaces. A
    // label must not exceed 24, because the subtraction is unsigned and would wrap to a huge
    // count.
    out.append(24 - std::string(name).size(), ' ');
    out += value + "\n";
  }

  if (!r.warnings.empty()) {
    out += '\n';
    for (const std::string& w : r.warnings) out += "warning: " + w + "\n";
  }

  out += "\nobservations\n";
  // The empty first column has width 0, so only the two-space separator remains as an indent. It
  // also takes the table's left alignment, leaving x right-aligned like the other numbers.
  std::vector<std::vector<std::string>> table = {{"", "x"}};
  if (plume) table[0].push_back("y");
  if (depth) table[0].push_back("z");
  table[0].insert(table[0].end(), {"t", "observed", "fitted", "residual"});
  // Inserted at index 1, behind the indent column, once the other headings are in place. The rows
  // below do the same under the same condition, so headings and cells stay matched.
  if (!r.groups.empty()) table[0].insert(table[0].begin() + 1, "group");
  for (const FittedPoint& o : r.observations) {
    std::vector<std::string> row = {"", rounded(o.x, kDigits)};
    if (plume) row.push_back(rounded(o.y, kDigits));
    if (depth) row.push_back(rounded(o.z, kDigits));
    row.insert(row.end(), {rounded(o.t, kDigits), rounded(o.observed, kDigits),
                           rounded(o.fitted, kDigits), rounded(o.residual, kDigits)});
    if (!r.groups.empty()) row.insert(row.begin() + 1, r.groups[o.group]);
    table.push_back(std::move(row));
  }
  put_table(table, out);
  return out;
}

std::string fit_json_report(const FitResult& r, const BandTable* bands) {
  Json parameters = Json::object();
  // One entry per group, in the order of r.groups, so that a parameter's group number can index
  // this array directly.
  Json groups = Json::array();
  for (const std::string& g : r.groups) {
    groups.push_back(Json{{"group", g}, {"parameters", Json::object()}});
  }
  for (const ParameterResult& p : r.parameters) {
    Json entry = Json::object();
    entry["estimate"] = p.estimate;
    entry["stderr"] = optional_number(p.standard_error);
    entry["t_value"] = optional_number(p.t_value);
    // The interval is given only when both ends exist; otherwise the whole entry is null, never a
    // pair with one end missing.
    entry["ci95"] = p.ci_low && p.ci_high ? Json::array({*p.ci_low, *p.ci_high}) : Json(nullptr);
    entry["fixed"] = p.fixed;
    // `entry` is moved into exactly one place: a group's own object, or the top-level one for
    // shared parameters.
    if (p.group != kFitShared) {
      groups[p.group]["parameters"][fit_parameter_name(p.parameter)] = std::move(entry);
    } else {
      parameters[fit_parameter_name(p.parameter)] = std::move(entry);
    }
  }
  Json correlation = Json::object();
  for (std::size_t a = 0; a < r.p; ++a) {
    Json row = Json::object();
    for (std::size_t b = 0; b < r.p; ++b) {
      // The labels serve as keys here, so two fitted entries with the same label would overwrite
      // each other.
      row[fitted_label(r, b)] = optional_number(r.correlation[a][b]);
    }
    correlation[fitted_label(r, a)] = std::move(row);
  }
  const PlumeCase& plume = r.fitted_case.plume;
  Json observations = Json::array();
  for (const FittedPoint& o : r.observations) {
    Json entry = Json::object();
    entry["x"] = o.x;
    if (plume.source) entry["y"] = o.y;
    if (plume.source && three_dimensional(*plume.source)) entry["z"] = o.z;
    entry["t"] = o.t;
    entry["observed"] = o.observed;
    entry["fitted"] = o.fitted;
    entry["residual"] = o.residual;
    if (!r.groups.empty()) entry["group"] = r.groups[o.group];
    observations.push_back(std::move(entry));
  }
  // The JSON test compares the whole text, and the keys come out in the order assigned here, so
  // moving an assignment changes the output.
  Json document = Json::object();
  document["concentration"] =
      plume.source ? "resident" : concentration_name(r.fitted_derived.mode);
  if (plume.source) document["source"] = plume_source_name(*plume.source);
  document["parameters"] = std::move(parameters);
  if (!r.groups.empty()) document["groups"] = std::move(groups);
  document["correlation"] = std::move(correlation);
  // Assigned as a plain double: a NaN is written as null by the serialisation, without a check
  // here.
  document["r2"] = r.r2;
  document["r2_correlation"] = r.r2_correlation;
  document["rss"] = r.rss;
  document["rmse"] = r.rmse;
  document["rmse_dof"] = r.rmse_dof;
  document["n"] = r.n;
  document["p"] = r.p;
  document["iterations"] = r.iterations;
  document["converged"] = r.converged;
  document["stop"] = fit_stop_name(r.stop);
  document["reason"] = r.reason;
  document["warnings"] = r.warnings;
  document["observations"] = std::move(observations);
  if (bands) {
    Json rows = Json::array();
    for (const BandRow& b : bands->rows) {
      Json row = Json{{"x", b.x},
                      {"t", b.t},
                      {"c_fit", b.c_fit},
                      {"conf_low", b.conf_low},
                      {"conf_high", b.conf_high},
                      {"pred_low", b.pred_low},
                      {"pred_high", b.pred_high}};
      if (!r.groups.empty()) row["group"] = r.groups[b.group];
      // The number of plume axes decides the coordinates: above 0 adds y, exactly 3 adds z as
      // well. Without a plume the rows have x alone.
      if (bands->plume_axes > 0) row["y"] = b.y;
      if (bands->plume_axes == 3) row["z"] = b.z;
      rows.push_back(std::move(row));
    }
    document["bands"] = Json{{"level", bands->level}, {"rows", std::move(rows)}};
  }
  return json_text(document) + "\n";
}

}  // namespace kit
