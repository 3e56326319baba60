/*
 * Turns a finished fit into uncertainty bands by re-evaluating the fitted case with one parameter
 * moved at a time. The differences form a gradient over the parameters' logarithms, and band_half
 * joins it with the fit's covariance in logarithms to give half-widths. The public band functions
 * call band_quantile before any model evaluation, so a bad level or a fit without covariance stops
 * them early. band_table chooses points from the observations, takes either the plume or the 1-D
 * path, and stores lower and upper limits that band_csv prints. No state is kept between calls,
 * and problems leave as thrown errors.
 */
#include "kit/fit_bands.h"

#include <gsl/gsl_cdf.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>

#include "kit/case_times.h"
#include "kit/error.h"
#include "kit/grid.h"
#include "kit/number_text.h"
#include "kit/plume_case.h"
#include "kit/plume_model.h"
#include "kit/plume_points.h"

namespace kit {
namespace {

// A field as CSV quotes it where it must: a delimiter, a quote or a line end.
std::string csv_field(const std::string& text) {
  if (text.find_first_of(",;\t\"\r\n") == std::string::npos) return text;
  std::string out = "\"";
  for (char ch : text) {
    out += ch;
    // A quote inside the field is doubled, so a"b is written as "a""b".
    if (ch == '"') out += '"';
  }
  return out + "\"";
}

// The step in a logarithm for the model's central differences: its error,
// h^2 C''' / 6 against eps C / h of the rounding, is least about eps^(1/3).
constexpr double kLogStep = 6e-6;
// The step for differences of the peak search, which closes on the peak to
// 1e-8: a smaller step would difference the search's own tolerance.
constexpr double kPeakStep = 1e-3;

// Group `group`'s fitted case with parameter k's logarithm moved by `step`
// (unmoved where k is another group's own), derived.
Case moved(const FitResult& result, std::size_t k, double step, Derived& derived,
           std::size_t group = 0) {
  // A copy, so moving a value below leaves the fit's own case as it was for the next parameter.
  Case c = fitted_case_of(result, group);
  // derive checks the case's lists, which the bands do not evaluate.
  if (c.x.empty()) c.x.assign(1, 1.0);
  if (c.t.empty()) c.t.assign(1, 1.0);
  if (fitted_applies(result, k, group)) {
    double& value = fit_parameter_value(c, result.fitted[k]);
    // Multiplying by exp(step) adds step to the logarithm and keeps the value's sign, so a
    // positive parameter cannot be stepped across zero. With step 6e-6 a value of 0.5 becomes
    // about 0.500003. The product is rounded to double only at the end, because rounding is
    // divided by the step later.
    value = static_cast<double>(static_cast<long double>(value) *
                                std::exp(static_cast<long double>(step)));
  }
  std::string error;
  if (!derive(c, derived, error)) throw Error(kValueStatus, "the bands: " + error);
  return c;
}

// Scales C/C0 by the case's own c0, so a moved c0 reaches the differences through this product. d
// must be derived from the same c. A failed evaluation and a product that is not finite both
// throw, so callers never difference a NaN or an infinity.
double concentration(const Case& c, const Derived& d, double x, double t) {
  double c_rel = 0.0;
  std::string error;
  if (!relative_concentration(c, d, x, t, c_rel, error)) {
    throw Error(kValueStatus, "the bands at x = " + shortest(x) + ", t = " + shortest(t) +
                                  ": " + error);
  }
  const double value = c_rel * c.c0;
  if (!std::isfinite(value)) {
    throw Error(kValueStatus, "the bands at x = " + shortest(x) + ", t = " + shortest(t) +
                                  ": C0 times C/C0 overflows");
  }
  return value;
}

// A plume's step in a logarithm: its values hold a relative error near
// kPlumeFitTolerance, which 1e-4 divides to 1e-8, as small as the
// difference's own h^2 error.
constexpr double kPlumeLogStep = 1e-4;

// C at the plume points of the fitted case with parameter k's logarithm
// moved by `step` (none for k past the fitted ones).
std::vector<double> plume_values(const FitResult& result, std::size_t k, double step,
                                 std::span<const double> x, std::span<const double> y,
                                 std::span<const double> z, std::span<const double> t) {
  Case c = result.fitted_case;
  const bool three_d = three_dimensional(*c.plume.source);
  // derive_plume checks the case's lists, which the bands do not evaluate;
  // 1 downstream on the axis suits every source.
  c.x.assign(1, 1.0);
  c.t.assign(1, 1.0);
  c.plume.y.assign(1, 0.0);
  c.plume.z.clear();
  if (three_d) c.plume.z.assign(1, 0.0);
  if (k < result.fitted.size()) {
    double& value = fit_parameter_value(c, result.fitted[k]);
    value = static_cast<double>(static_cast<long double>(value) *
                                std::exp(static_cast<long double>(step)));
  }
  PlumeModel model;
  std::string error;
  if (!derive_plume(c, model, error)) throw Error(kValueStatus, "the bands: " + error);
  // A tighter tolerance already in the model is kept, but a looser one is not accepted: the error
  // left in each value is divided by the step when the differences are formed.
  model.tolerance = std::min(model.tolerance, kPlumeFitTolerance);
  model.approximation = false;
  model.compare = false;
  const PlumePoints points(model);
  if (const std::string problem = points.problem(); !problem.empty()) {
    throw Error(kValueStatus, "the bands: " + problem);
  }
  const std::size_t n = x.size();
  const std::vector<double> zeros(n, 0.0);
  // For a 2-D source the caller's z is not read at all and may be empty; zeros of the same length
  // take its place and must live until the error texts below are done.
  const double* zs = three_d ? z.data() : zeros.data();
  std::vector<double> c_rel(n), estimate(n);
  std::vector<PlumePointStatus> status(n);
  points.exact_on_threads(x.data(), y.data(), zs, t.data(), n, c_rel.data(), estimate.data(),
                          status.data(), 0);
  // Statuses are read in index order after the whole batch has run, so the error names the first
  // bad point by position, however the work was spread over threads.
  for (std::size_t i = 0; i < n; ++i) {
    std::string where = "x = " + shortest(x[i]) + ", y = " + shortest(y[i]);
    if (three_d) where += ", z = " + shortest(zs[i]);
    where += ", t = " + shortest(t[i]);
    // A point the plume cannot take is the caller's mistake and goes through usage_error; the
    // other two failures below carry kValueStatus instead.
    if (status[i] == PlumePointStatus::kInvalid) {
      usage_error("the bands at " + where + ": " + points.point_problem(x[i], y[i], zs[i], t[i]));
    }
    if (status[i] == PlumePointStatus::kNotConverged) {
      throw Error(kValueStatus, "the bands at " + where +
                                    ": the value did not reach a relative error estimate of " +
                                    shortest(model.tolerance));
    }
    // The scale is applied after the evaluation, so a finite relative value can still overflow
    // here and needs its own check.
    c_rel[i] *= points.scale();
    if (!std::isfinite(c_rel[i])) {
      throw Error(kValueStatus, "the bands at " + where +
                                    ": the source's strength times the value overflows");
    }
  }
  return c_rel;
}

}  // namespace

double band_quantile(const FitResult& result, double level) {
  // Written as a negated range so that a NaN level is refused too.
  if (!(level > 0.0 && level < 1.0)) {
    usage_error("the band's level " + shortest(level) + " is not between 0 and 1");
  }
  // Past this check log_covariance is not empty, which band_half relies on because it takes the
  // number of parameters from it.
  if (result.log_covariance.empty() || !result.converged) {
    usage_error(std::string("no bands: the fit has no covariance (") +
                (result.converged ? "J^T W J is singular" : "it did not converge") + ")");
  }
  // The probability left out is split between both tails: level 0.95 asks for the quantile at
  // 0.975, level 0.5 for the one at 0.75. The degrees of freedom are the observations less the
  // parameters, so 12 points and 3 parameters give 9.
  return gsl_cdf_tdist_Pinv(0.5 + level / 2.0, static_cast<double>(result.n - result.p));
}

// Sums the quadratic form of g with the log covariance, so g needs at least as many entries as
// that matrix has rows, in the same parameter order. With a variance of 0.04, rmse_dof 0.3, weight
// 1 and quantile 2, the confidence half-width is 2 * 0.2 = 0.4 and the prediction one 2 *
// sqrt(0.04 + 0.09), about 0.72.
BandHalf band_half(const FitResult& result, double value, std::span<const double> g,
                   double quantile, double variance_weight) {
  const std::size_t p = result.log_covariance.size();
  long double variance = 0.0L;
  for (std::size_t a = 0; a < p; ++a) {
    for (std::size_t b = 0; b < p; ++b) {
      variance += static_cast<long double>(g[a]) * result.log_covariance[a][b] * g[b];
    }
  }
  if (variance < 0.0L) variance = 0.0L;  // rounding of a covariance near singular
  const long double s2 = static_cast<long double>(result.rmse_dof) * result.rmse_dof;
  // A weight of 0 or less drops the residual term and avoids the division; the prediction then
  // equals the confidence half-width. arrival_band and peak_band depend on this by passing 0.
  const long double residual = variance_weight > 0.0 ? s2 / variance_weight : 0.0L;
  return BandHalf{value, static_cast<double>(quantile * std::sqrt(variance)),
                  static_cast<double>(quantile * std::sqrt(variance + residual))};
}

double band_weight(const FitResult& result, double c, double column_weight) {
  switch (result.weighting) {
    case Weighting::kNone:
      return 1.0;
    case Weighting::kRelative:
      // With this weight s^2 / w becomes s^2 c^2, a scatter in proportion to c: rmse_dof 0.1 at c
      // = 5 gives a residual deviation of 0.5. At c = 0 the quotient has no value, and the weight
      // 0 tells band_half to leave the term out.
      return c == 0.0 ? 0.0 : 1.0 / (c * c);
    case Weighting::kColumn:
      break;
  }
  return column_weight;
}

std::vector<double> concentration_gradients(const FitResult& result, std::span<const double> x,
                                            std::span<const double> t,
                                            std::vector<double>& value, std::size_t group) {
  const std::size_t n = x.size(), p = result.fitted.size();
  value.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    value[i] = concentration(fitted_case_of(result, group), fitted_derived_of(result, group), x[i],
                             t[i]);
  }
  // The zeros matter: a parameter that does not apply to this group is skipped below, and its
  // column must then add nothing to the variance.
  std::vector<double> g(n * p, 0.0);
  for (std::size_t k = 0; k < p; ++k) {
    // Another group's own value: C here does not depend on it.
    if (!fitted_applies(result, k, group)) continue;
    // One pair of moved cases serves all points, since deriving a case depends on the parameters
    // and not on x[i] or t[i].
    Derived up_d, down_d;
    const Case up = moved(result, k, kLogStep, up_d, group);
    const Case down = moved(result, k, -kLogStep, down_d, group);
    for (std::size_t i = 0; i < n; ++i) {
      // Rows are points and columns parameters: with p = 3, point 2's entry for parameter 1 is
      // g[7]. The divisor is the distance between the two logarithms, so the entry is the slope
      // over ln of the parameter, the same scale as log_covariance.
      g[i * p + k] = (concentration(up, up_d, x[i], t[i]) -
                      concentration(down, down_d, x[i], t[i])) /
                     (2.0 * kLogStep);
    }
  }
  return g;
}

std::vector<BandHalf> concentration_band(const FitResult& result, std::span<const double> x,
                                         std::span<const double> t, double level,
                                         double column_weight, std::size_t group) {
  const double q = band_quantile(result, level);
  std::vector<double> value;
  const std::vector<double> g = concentration_gradients(result, x, t, value, group);
  const std::size_t p = result.fitted.size();
  std::vector<BandHalf> out;
  out.reserve(x.size());
  for (std::size_t i = 0; i < x.size(); ++i) {
    // The subspan is a view of row i, not a copy, so g has to outlive the call and keep its row
    // layout.
    out.push_back(band_half(result, value[i], std::span(g).subspan(i * p, p), q,
                            band_weight(result, value[i], column_weight)));
  }
  return out;
}

std::vector<BandHalf> plume_concentration_band(const FitResult& result, std::span<const double> x,
                                               std::span<const double> y,
                                               std::span<const double> z,
                                               std::span<const double> t, double level,
                                               double column_weight) {
  // Must come first, because plume_values dereferences the source without a check of its own.
  if (!result.fitted_case.plume.source) usage_error("the bands at wells: not a plume's fit");
  const double q = band_quantile(result, level);
  const std::size_t n = x.size(), p = result.fitted.size();
  // k = p is past the last fitted parameter, so nothing is moved and these are the values the
  // bands are centred on.
  const std::vector<double> value = plume_values(result, p, 0.0, x, y, z, t);
  std::vector<double> g(n * p, 0.0);
  for (std::size_t k = 0; k < p; ++k) {
    // Two full evaluations of all points for each parameter; with the unmoved one, 3 parameters
    // cost 7 runs.
    const std::vector<double> up = plume_values(result, k, kPlumeLogStep, x, y, z, t);
    const std::vector<double> down = plume_values(result, k, -kPlumeLogStep, x, y, z, t);
    for (std::size_t i = 0; i < n; ++i) g[i * p + k] = (up[i] - down[i]) / (2.0 * kPlumeLogStep);
  }
  std::vector<BandHalf> out;
  out.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    out.push_back(band_half(result, value[i], std::span(g).subspan(i * p, p), q,
                            band_weight(result, value[i], column_weight)));
  }
  return out;
}

BandHalf arrival_band(const FitResult& result, double x, double c, double level) {
  const double q = band_quantile(result, level);
  const Case& fc = result.fitted_case;
  // c comes in the observations' units, while the search for times works on levels relative to the
  // fitted C0.
  const double c_rel = c / fc.c0;
  if (!(c_rel > 0.0 && c_rel < 1.0)) {
    usage_error("an arrival band's concentration " + shortest(c) +
                " is not between 0 and the fitted C0 " + shortest(fc.c0));
  }
  const double levels[] = {c_rel};
  const double xs[] = {x};
  const std::vector<TimesRow> rows = case_level_times(fc, result.fitted_derived, xs, levels);
  // A rise at time 0 is refused as well: the time step below is a fraction of ta and would be
  // zero.
  if (!rows[0].rise || !(*rows[0].rise > 0.0)) {
    usage_error("at x = " + shortest(x) + " the fitted curve never rises through " +
                shortest(c));
  }
  const double ta = *rows[0].rise;
  // dC/dt at the arrival, by a central difference over 1e-6 of the time.
  const double dt = 1e-6 * ta;
  const double slope = (concentration(fc, result.fitted_derived, x, ta + dt) -
                        concentration(fc, result.fitted_derived, x, ta - dt)) /
                       (2.0 * dt);
  // The slope divides the gradient below, so zero, a negative slope and NaN all have to stop here.
  if (!(slope > 0.0)) {
    usage_error("at x = " + shortest(x) + " the fitted curve is flat where it reaches " +
                shortest(c));
  }
  const double ts[] = {ta};
  std::vector<double> value;
  std::vector<double> g = concentration_gradients(result, xs, ts, value);
  // A parameter that raises C makes the arrival earlier, hence the sign. If C grows by 0.2 per
  // unit of the logarithm and by 0.4 per unit of time, the arrival moves by -0.5.
  for (double& gk : g) gk = -gk / slope;
  return band_half(result, ta, g, q, 0.0);
}

PeakBand peak_band(const FitResult& result, double x, double level) {
  const double q = band_quantile(result, level);
  const Case& fc = result.fitted_case;
  const double xs[] = {x};
  // Searches for the peak anew in whichever case it is given, so moved cases report their own peak
  // times. A missing peak in a moved case stops the band just as one in the fitted case does.
  const auto peak_of = [&](const Case& c, const Derived& d) {
    const std::vector<PeakRow> rows = case_peaks(c, d, xs);
    if (!rows[0].t_peak) usage_error("at x = " + shortest(x) + " the fitted pulse has no peak");
    return rows[0];
  };
  const PeakRow at = peak_of(fc, result.fitted_derived);
  const std::size_t p = result.fitted.size();
  std::vector<double> g_time(p);
  for (std::size_t k = 0; k < p; ++k) {
    Derived up_d, down_d;
    const Case up = moved(result, k, kPeakStep, up_d);
    const Case down = moved(result, k, -kPeakStep, down_d);
    // An error of 1e-8 in both peak times leaves at most 2e-8 / 2e-3 = 1e-5 in this entry.
    g_time[k] = (*peak_of(up, up_d).t_peak - *peak_of(down, down_d).t_peak) / (2.0 * kPeakStep);
  }
  const double ts[] = {*at.t_peak};
  std::vector<double> value;
  const std::vector<double> g_value = concentration_gradients(result, xs, ts, value);
  return PeakBand{band_half(result, *at.t_peak, g_time, q, 0.0),
                  band_half(result, value[0], g_value, q, 0.0)};
}

BandTable band_table(const FitResult& result, std::size_t times, double level) {
  // The spacing divides by times - 1, so a single time would give 0 / 0.
  if (times < 2) usage_error("the bands need at least 2 times (--band-times)");
  band_quantile(result, level);  // its errors before any evaluation
  BandTable table;
  table.level = level;
  table.groups = result.groups;
  if (result.fitted_case.plume.source) {
    table.plume_axes = three_dimensional(*result.fitted_case.plume.source) ? 3 : 2;
    std::vector<std::tuple<double, double, double>> wells;
    double t_max = 0.0;
    for (const FittedPoint& o : result.observations) {
      // z is set to 0 for a 2-D source so that wells differing only in an unused z merge into one
      // curve.
      wells.emplace_back(o.x, o.y, table.plume_axes == 3 ? o.z : 0.0);
      t_max = std::max(t_max, o.t);
    }
    // unique merges neighbours only, so the sort has to come first. Equality is exact: wells that
    // differ in the last digit keep separate curves.
    std::sort(wells.begin(), wells.end());
    wells.erase(std::unique(wells.begin(), wells.end()), wells.end());
    std::vector<double> x, y, z, t;
    for (const auto& [xw, yw, zw] : wells) {
      for (std::size_t k = 0; k < times; ++k) {
        x.push_back(xw);
        y.push_back(yw);
        z.push_back(zw);
        // All wells share one t_max, so each curve spans 0 to the latest observation anywhere.
        // With t_max 10 and 11 times the step is 1.
        t.push_back(t_max * static_cast<double>(k) / static_cast<double>(times - 1));
      }
    }
    const std::vector<BandHalf> band = plume_concentration_band(result, x, y, z, t, level);
    for (std::size_t i = 0; i < band.size(); ++i) {
      const BandHalf& b = band[i];
      // The limits are not cut at zero, so near C = 0 a lower one can be negative. The group index
      // stays 0 on this path.
      table.rows.push_back(BandRow{x[i], t[i], b.value, b.value - b.confidence,
                                   b.value + b.confidence, b.value - b.prediction,
                                   b.value + b.prediction, 0, y[i], z[i]});
    }
    return table;
  }
  // Each group's curves at its own x-coordinates, from its own case.
  for (std::size_t group = 0; group < std::max<std::size_t>(result.groups.size(), 1); ++group) {
    std::vector<double> xs;
    double t_max = 0.0;
    for (const FittedPoint& o : result.observations) {
      // Without groups the outer loop runs once and takes all observations, whatever their group
      // field holds. With groups, t_max covers this group's own observations, so the time steps
      // may differ between groups.
      if (!result.groups.empty() && o.group != group) continue;
      xs.push_back(o.x);
      t_max = std::max(t_max, o.t);
    }
    std::sort(xs.begin(), xs.end());
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    std::vector<double> x, t;
    for (double xj : xs) {
      for (std::size_t k = 0; k < times; ++k) {
        x.push_back(xj);
        t.push_back(t_max * static_cast<double>(k) / static_cast<double>(times - 1));
      }
    }
    const std::vector<BandHalf> band = concentration_band(result, x, t, level, 1.0, group);
    table.rows.reserve(table.rows.size() + band.size());
    for (std::size_t i = 0; i < band.size(); ++i) {
      const BandHalf& b = band[i];
      table.rows.push_back(BandRow{x[i], t[i], b.value, b.value - b.confidence,
                                   b.value + b.confidence, b.value - b.prediction,
                                   b.value + b.prediction, group});
    }
  }
  return table;
}

std::string band_csv(const BandTable& table) {
  std::string out = table.groups.empty() ? "" : "group,";
  out += table.plume_axes == 3   ? "x,y,z,t"
         : table.plume_axes == 2 ? "x,y,t"
                                 : "x,t";
  out += ",c_fit,conf_low,conf_high,pred_low,pred_high\n";
  for (const BandRow& r : table.rows) {
    // A group's name is written as the observations' CSV reads it back.
    if (!table.groups.empty()) out += csv_field(table.groups[r.group]) + ",";
    // Must follow the same plume_axes cases as the header above, or the columns no longer match
    // their names.
    if (table.plume_axes > 0) {
      append_shortest(out, r.x);
      out += ',';
      append_shortest(out, r.y);
      out += ',';
      if (table.plume_axes == 3) {
        append_shortest(out, r.z);
        out += ',';
      }
      for (double v : {r.t, r.c_fit, r.conf_low, r.conf_high, r.pred_low, r.pred_high}) {
        append_shortest(out, v);
        out += ',';
      }
      out.back() = '\n';
      continue;
    }
    for (double v : {r.x, r.t, r.c_fit, r.conf_low, r.conf_high, r.pred_low, r.pred_high}) {
      append_shortest(out, v);
      out += ',';
    }
    // Each number was followed by a comma; the last comma is overwritten to end the line.
    out.back() = '\n';
  }
  return out;
}

}  // namespace kit
