/*
 * Turns a fit's result into a page of curves, observed points, residuals and caption, then draws
 * that page into a file. fit_page keys an observation by its group and its x (its t for profiles),
 * evaluates the fitted solution for the chosen keys, and files the observations under the curve
 * with their key or under one points-only series. FigureFile carries the page between steps: the
 * constructor settles the format and loads the plotting module, prepare fills page_, and write
 * draws it. They must run in that order, because write draws whatever page_ holds.
 */
#include "kit/fit_figure.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <map>

#include "kit/case_figure.h"
#include "kit/cli.h"
#include "kit/error.h"
#include "kit/fit_report.h"
#include "kit/grid.h"
#include "kit/number_text.h"
#include "plot/figure_loader.h"
#include "plot/figure_data.h"
#include "plot/figure_plan.h"
#include "plot/texts.h"

namespace kit {
namespace {

constexpr std::size_t kFitCaptionWidth = 96;

// Sorting comes first because std::unique drops only neighbouring equals. Values are compared
// exactly, so two times that differ in the last bit stay two.
std::vector<double> distinct(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  v.erase(std::unique(v.begin(), v.end()), v.end());
  return v;
}

// `count` of the `n` groups, spread evenly over them (first and last kept).
std::vector<bool> chosen(std::size_t n, std::size_t count) {
  // With n <= count everything is kept. Otherwise count must be at least 2, since count - 1
  // divides below.
  std::vector<bool> out(n, n <= count);
  if (n <= count) return out;
  // Integer division spreads the picks: for n = 20 and count = 8 they are 0, 2, 5, 8, 10, 13, 16
  // and 19. The step is above 1 whenever n > count, so no index is picked twice.
  for (std::size_t k = 0; k < count; ++k) out[k * (n - 1) / (count - 1)] = true;
  return out;
}

// The item has to begin with the parameter's name, because fit_page replaces that prefix to add a
// group. An estimate of 0.5 with error 0.01 and no unit reads "velocity = 0.5 ± 0.01"; a fixed
// parameter shows no error and ends in "(fixed)".
std::string estimate_item(const ParameterResult& p, const Case& c) {
  std::string item = std::string(fit_parameter_name(p.parameter)) + " = " +
                     plot::plain_number(std::stod(rounded(p.estimate, 6)));
  if (!p.fixed && p.standard_error) {
    item += std::string(" ") + plot::kPlusMinus + " " + rounded(*p.standard_error, 3);
  }
  const std::string unit = fit_parameter_unit(p.parameter, c);
  if (!unit.empty()) item += " " + unit;
  if (p.fixed) item += " (fixed)";
  return item;
}

}  // namespace

// Needs at least one observation, since the extent is read from the last distinct t or x. The work
// goes in passes: collect the keys, build a series for each chosen key, then distribute the
// observations over the series.
plot::FitPage fit_page(const FitResult& result, const BandTable* bands) {
  const Case& fitted = result.fitted_case;
  std::vector<double> xs, ts;
  for (const FittedPoint& o : result.observations) {
    xs.push_back(o.x);
    ts.push_back(o.t);
  }
  const std::vector<double> x_values = distinct(xs);
  const std::vector<double> t_values = distinct(ts);
  // With groups of their own parameters, a breakthrough curve for each
  // x of each group, from that group's case.
  const bool grouped = !result.groups.empty();
  // Twelve x at a single time give profiles, while twenty x at twenty times still give
  // breakthrough curves. Groups rule profiles out, because a profile would join x-coordinates that
  // belong to different parameter sets.
  const bool breakthrough = grouped || x_values.size() <= plot::kMaxFitSeries ||
                            t_values.size() >= x_values.size();
  // A curve's group (0 without groups) and its x (or t, for profiles).
  using Key = std::pair<std::size_t, double>;
  std::vector<Key> keys;
  for (const FittedPoint& o : result.observations) {
    keys.push_back({grouped ? o.group : 0, breakthrough ? o.x : o.t});
  }
  // The order is by group, then by coordinate. It makes duplicates adjacent for std::unique, lets
  // chosen() spread its picks over the range, and sets the order of the series on the page.
  std::sort(keys.begin(), keys.end());
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  const std::vector<bool> curve = chosen(keys.size(), plot::kMaxFitSeries);
  // The extent is taken over all observations, so the curves share one range: a well last observed
  // at 50 is still drawn to 90 when another well was observed then.
  const double extent = breakthrough ? t_values.back() : x_values.back();

  plot::FitPage page;
  page.title = fitted.title;
  // The resident mode is left unnamed in the title; the other modes add their concentration's
  // name.
  page.title.push_back("Fit of " + std::to_string(result.n) + " observations: " +
                       boundary_name(result.fitted_derived.boundary) + "-type boundary" +
                       (fitted.pulse ? ", pulse" : "") +
                       (result.fitted_derived.mode == engine::Mode::kResident
                            ? std::string()
                            : std::string(", ") + concentration_name(result.fitted_derived.mode) +
                                  " concentration"));
  page.axis_label = breakthrough ? plot::breakthrough_axis_label(fitted.time_unit)
                                 : plot::profile_axis_label(fitted.length_unit);
  page.value_label =
      fitted.conc_unit.empty() ? "Concentration C" : "Concentration C (" + fitted.conc_unit + ")";
  page.residual_label = "Observed - fitted";

  // Holds positions in page.series rather than pointers, because the vector may reallocate as it
  // grows.
  std::map<Key, std::size_t> series_of;
  plot::FitSeries others;
  others.legend = grouped ? "other records" : "other " + std::string(breakthrough ? "x" : "t");
  others.has_curve = false;
  for (std::size_t g = 0; g < keys.size(); ++g) {
    if (!curve[g]) continue;
    const std::size_t group = keys[g].first;
    const double value = keys[g].second;
    plot::FitSeries s;
    s.legend = breakthrough ? plot::x_legend_entry(value, fitted.length_unit)
                            : plot::time_legend_entry(value, fitted.time_unit);
    // observation_group names a record by shortest(x) when there is no group column. A name equal
    // to that would only repeat the x, so the plain "x = 25 m" legend stays.
    if (grouped && result.groups[group] != shortest(value)) {
      // A named group: its name, and its x where it has several.
      const bool several = std::count_if(keys.begin(), keys.end(), [&](const Key& k) {
                             return k.first == group;
                           }) > 1;
      s.legend = result.groups[group] + (several ? ", " + s.legend : std::string());
    }
    // The dense curve, through the observed coordinates of its group too.
    std::vector<double> along;
    for (std::size_t k = 0; k < kFitCurvePoints; ++k) {
      along.push_back(extent * static_cast<double>(k) / (kFitCurvePoints - 1));
    }
    for (const FittedPoint& o : result.observations) {
      if ((grouped ? o.group : 0) == group && (breakthrough ? o.x : o.t) == value) {
        along.push_back(breakthrough ? o.t : o.x);
      }
    }
    // Merges the observed coordinates into the even steps in ascending order and drops coincident
    // values, so a curve may have more than kFitCurvePoints points.
    along = distinct(along);
    Case c = fitted_case_of(result, group);
    // One of the two coordinates holds a single value, so grid.c runs parallel to along and can
    // serve directly as curve_y.
    c.x = breakthrough ? std::vector<double>{value} : along;
    c.t = breakthrough ? along : std::vector<double>{value};
    Grid grid;
    std::string error;
    if (!evaluate_case(c, fitted_derived_of(result, group), grid, error, 1)) {
      throw Error(kValueStatus, "the fitted curve: " + error);
    }
    s.curve_x = along;
    s.curve_y = grid.c;
    if (bands) {
      // The band routine takes matching x and t for each point, so the constant coordinate is
      // repeated to the length of along, unlike in the case above.
      const std::vector<double> x = breakthrough ? std::vector<double>(along.size(), value)
                                                 : along;
      const std::vector<double> t = breakthrough ? along
                                                 : std::vector<double>(along.size(), value);
      for (const BandHalf& b : concentration_band(result, x, t, bands->level, 1.0, group)) {
        s.conf_low.push_back(b.value - b.confidence);
        s.conf_high.push_back(b.value + b.confidence);
        s.pred_low.push_back(b.value - b.prediction);
        s.pred_high.push_back(b.value + b.prediction);
      }
    }
    // The size before the push is the index the new series will get.
    series_of[keys[g]] = page.series.size();
    page.series.push_back(std::move(s));
  }
  for (const FittedPoint& o : result.observations) {
    const auto it = series_of.find({grouped ? o.group : 0, breakthrough ? o.x : o.t});
    // A key without a curve falls to the shared series. The vector does not grow inside this loop,
    // so the reference stays valid.
    plot::FitSeries& s = it == series_of.end() ? others : page.series[it->second];
    s.observed_x.push_back(breakthrough ? o.t : o.x);
    s.observed_y.push_back(o.observed);
    s.residual.push_back(o.residual);
  }
  // Appended last, so the stored indices keep their meaning, and only when some key went without a
  // curve, so that no empty legend entry appears.
  if (!others.observed_x.empty()) page.series.push_back(std::move(others));

  std::vector<std::string> items;
  for (const ParameterResult& p : result.parameters) {
    items.push_back(estimate_item(p, fitted));
    // A group's own value: named with its group.
    if (p.group != kFitShared) {
      const std::string name = fit_parameter_name(p.parameter);
      // "velocity = 0.5" becomes "velocity[A] = 0.5" for group A. Only the leading name is
      // replaced; the group index is valid here because kFitShared was ruled out.
      items.back().replace(0, name.size(), name + "[" + result.groups[p.group] + "]");
    }
  }
  if (std::isfinite(result.r2)) items.push_back("R^2 (1 - RSS/TSS) = " + rounded(result.r2, 6));
  items.push_back("RMSE sqrt(RSS/n) = " + rounded(result.rmse, 4));
  if (bands) {
    // A level of 0.9 prints as 90%. Rounding hides binary residue such as 100 * 0.57 =
    // 56.99999999999999.
    items.push_back("shaded: the " + rounded(100.0 * bands->level, 6) +
                    "% confidence band, dashed: the prediction band");
  }
  page.caption = plot::caption_rows(items, kFitCaptionWidth);
  return page;
}

FigureFile::FigureFile(const std::string& path) : path_(path) {
  // The name is checked before the module is loaded, so a wrong ending is a usage error even where
  // the plotting library is absent.
  if (!plot::format_of(path, format_)) {
    usage_error("--plot " + path + ": the figure's name must end in .svg, .png or .pdf");
  }
  std::string error;
  // The drawing, with the plotting library, is loaded only for a figure.
  figures_ = plot::figure_module(error);
  if (!figures_) throw Error(kPlotLibraryStatus, "--plot " + path + ": " + error);
  // Registered before the module is asked for anything else, so the report and the discarding
  // callback are in place for the later calls through figures_.
  figures_->set_library_exit_report(std::string(kProgramName) + ": error: ", kPlotLibraryStatus,
                                    plot::discard_pending_output);
  if (!figures_->device_available(format_, error)) {
    throw Error(kPlotLibraryStatus, "--plot " + path + ": " + error);
  }
}

void FigureFile::prepare(const FitResult& result, const BandTable* bands) {
  check_figure_labels(result.fitted_case);
  page_ = fit_page(result, bands);
  // Gathers the title, caption, axis labels and legends. A text newly added to the page must be
  // added here too, or it reaches the drawing unchecked.
  std::vector<std::string> texts = page_.title;
  texts.insert(texts.end(), page_.caption.begin(), page_.caption.end());
  texts.insert(texts.end(), {page_.axis_label, page_.value_label, page_.residual_label});
  for (const plot::FitSeries& s : page_.series) texts.push_back(s.legend);
  std::string error;
  if (!plot::all_drawable(texts, error)) usage_error("--plot " + path_ + ": " + error);
}

void FigureFile::write() {
  plot::PendingOutput output;
  if (!output.create(path_)) {
    throw Error(kValueStatus, "cannot write '" + path_ + "': " + std::strerror(errno));
  }
  const plot::DrawOutcome outcome = figures_->draw_fit_page(page_, format_, output.fd());
  // The outcome carries its own error number, as errno may have changed since the failed write. A
  // failed write and a failed library end with different statuses.
  if (outcome.kind == plot::DrawOutcome::Kind::kWriteFailed) {
    throw Error(kValueStatus,
                "cannot write '" + path_ + "': " + std::strerror(outcome.write_error));
  }
  if (outcome.kind == plot::DrawOutcome::Kind::kLibraryFailed) {
    throw Error(kPlotLibraryStatus, "--plot " + path_ + ": " + outcome.library_error);
  }
  // Reached only after a complete drawing, since both failures above throw first.
  if (!output.commit()) {
    throw Error(kValueStatus, "cannot write '" + path_ + "': " + std::strerror(errno));
  }
}

}  // namespace kit
