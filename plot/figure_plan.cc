/*
 * Turns a FigureData into a FigurePlan: panels with their curves, markers, legends, notes and axis
 * ranges. plan_figure decides which panels appear, thins the times and x-coordinates through
 * spread_selection, evaluates C/C0 on dense axes and then attaches the observations to the curves
 * that were kept. The value spans grow through all of these steps, so the axes are padded last. A
 * failed evaluation stops the planning and leaves the plan partly filled.
 */
#include "plot/figure_plan.h"

#include <algorithm>
#include <cmath>

#include "plot/figure_axis.h"
#include "plot/selection.h"
#include "plot/texts.h"

namespace plot {
namespace {

std::string with_label(const std::string& text, const std::string& unit) {
  return unit.empty() ? text : text + " (" + unit + ")";
}

std::string legend_entry(const char* name, double v, const std::string& unit) {
  return std::string(name) + " = " + legend_number(v) + (unit.empty() ? "" : " " + unit);
}

// Running extent of the values added. Until the first add, low and high are placeholders, so `any`
// must be checked before they are used; width() does this itself.
struct Span {
  double low = 0;
  double high = 0;
  bool any = false;
  void add(double v) {
    if (!any || v < low) low = v;
    if (!any || v > high) high = v;
    any = true;
  }
  double width() const { return any ? high - low : 0; }
};

// Takes a copy because it sorts. Equality is exact: 1, 1, 2 count as 2.
std::size_t distinct_count(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return static_cast<std::size_t>(std::unique(v.begin(), v.end()) - v.begin());
}

// An axis that the library accepts: never empty nor too narrow to divide,
// a little wider than the data so curves on the bounds stay clear of the
// frame. On a logarithmic axis the margins are fractions of the decades
// shown; such an axis needs values above 0 (plan_figure refuses the rest).
void pad_axis(PlanPanel& panel, const Span& span) {
  // An empty span drops log_axis and gets 0 to 1. A logarithmic axis whose data reach 0 or below
  // stays logarithmic and gets 1 to 10, since log10 below needs positive ends.
  if (!span.any || (panel.log_axis && !(span.low > 0))) {
    panel.log_axis = panel.log_axis && span.any;
    panel.low = panel.log_axis ? 1 : 0;
    panel.high = panel.log_axis ? 10 : 1;
    return;
  }
  constexpr double kFraction = 0.02;
  if (panel.log_axis) {
    // Times 1 to 100 are decades 0 to 2, padded to -0.04 and 2.04, so the axis runs from about
    // 0.91 to 110. A single time opens by 0.1 decade each way.
    const AxisRange decades =
        padded_range(std::log10(span.low), std::log10(span.high), kFraction, 0.1);
    panel.low = std::pow(10.0, decades.low);
    panel.high = std::pow(10.0, decades.high);
    return;
  }
  // A single value opens by a tenth of itself, 5 to the range 4.5 to 5.5; a single 0 has no such
  // tenth and opens to -1 and 1.
  const AxisRange r = padded_range(span.low, span.high, kFraction,
                                   span.low == 0 ? 1.0 : std::fabs(span.low) * 0.1);
  panel.low = r.low;
  panel.high = r.high;
}

// The dense points over [low, high] with the case's own values among them,
// increasing and without repeats.
std::vector<double> dense_axis(double low, double high, bool log_axis,
                               const std::vector<double>& own) {
  std::vector<double> v(own);
  // The end points are the case's own, not a rounding of them.
  v.push_back(low);
  v.push_back(high);
  if (high > low) {
    // Interior points only, as both ends are already in.
    for (std::size_t k = 1; k + 1 < kDensePoints; ++k) {
      const long double f = static_cast<long double>(k) / (kDensePoints - 1);
      long double p;
      if (log_axis) {
        // Equal steps in decades; `low` must be above 0, which plan_figure ensures by passing only
        // positive times for a logarithmic axis.
        const long double a = std::log10(static_cast<long double>(low));
        const long double b = std::log10(static_cast<long double>(high));
        p = std::pow(10.0L, a + (b - a) * f);
      } else {
        p = low + (static_cast<long double>(high) - low) * f;
      }
      v.push_back(static_cast<double>(p));
    }
  }
  std::sort(v.begin(), v.end());
  v.erase(std::unique(v.begin(), v.end()), v.end());
  return v;
}

// The case's points on a curve, as positions in its dense axis: all of them
// when few, otherwise about kMarkersPerCurve, starting a little further
// along on each curve so that curves which coincide (all at C/C0 = 1, say)
// still show each marker.
std::vector<std::size_t> marker_positions(const std::vector<double>& dense,
                                          std::vector<double> own, std::size_t curve) {
  std::sort(own.begin(), own.end());
  std::vector<std::size_t> at;
  for (double v : own) {
    // Finds the exact index only because dense_axis put these same values into `dense`; other
    // values would land on a neighbour or past the end.
    at.push_back(static_cast<std::size_t>(std::lower_bound(dense.begin(), dense.end(), v) -
                                          dense.begin()));
  }
  if (at.size() <= kMarkersPerCurve + 2) return at;
  const std::size_t step = at.size() / kMarkersPerCurve;
  std::vector<std::size_t> chosen;
  // With a step of 6, curves 0, 1, 2 and 3 start at 0, 2, 4 and 0 again. The early return above
  // leaves more points than kMarkersPerCurve, so the step is at least 1 and the modulo is defined.
  for (std::size_t p = (curve * step / 3) % step; p < at.size(); p += step) {
    chosen.push_back(at[p]);
  }
  return chosen;
}

bool evaluate(const FigureData& data, const std::vector<double>& x, const std::vector<double>& t,
              std::vector<double>& c, std::string& error) {
  c.assign(x.size() * t.size(), 0.0);
  if (c.empty()) return true;
  if (!data.evaluate(x, t, c, error)) return false;
  // A value that is not finite would spoil the spans and the axis ranges, so it fails the plan
  // here. The index is undone as time outer, x inner: with 3 x-coordinates, k = 7 is t[2] and
  // x[1].
  for (std::size_t k = 0; k < c.size(); ++k) {
    if (!std::isfinite(c[k])) {
      error = "C/C0 at x = " + plain_number(x[k % x.size()]) +
              ", t = " + plain_number(t[k / x.size()]) + " is not a finite number";
      return false;
    }
  }
  return true;
}

// The count appears only when some were left out: 8 drawn of 20 gives "Concentration profiles at 8
// of 20 times".
std::string of_count(const char* what, std::size_t drawn, std::size_t all, const char* items) {
  std::string s = what;
  if (drawn < all) s += " at " + std::to_string(drawn) + " of " + std::to_string(all) + " " + items;
  return s;
}

}  // namespace

std::string profile_axis_label(const std::string& length_unit) {
  return with_label("x-coordinate", length_unit);
}

std::string breakthrough_axis_label(const std::string& time_unit) {
  return with_label("Time", time_unit);
}

std::string concentration_axis_label() { return "Relative concentration C/C0"; }

std::string time_legend_entry(double t, const std::string& time_unit) {
  return legend_entry("t", t, time_unit);
}

std::string x_legend_entry(double x, const std::string& length_unit) {
  return legend_entry("x", x, length_unit);
}

// The tolerance is relative to the largest of both values and the span, so a coordinate near 0 is
// judged against the extent of the case and not against its own tiny size. With all three 0 the
// test is 0 <= 0 and holds.
bool same_coordinate(double observed, double curve, double span) {
  const double scale = std::max({std::fabs(observed), std::fabs(curve), std::fabs(span)});
  return std::fabs(observed - curve) <= kObservationTolerance * scale;
}

std::vector<std::string> plan_texts(const FigurePlan& plan) {
  std::vector<std::string> texts = plan.title;
  texts.push_back(plan.boundary);
  texts.insert(texts.end(), plan.caption.begin(), plan.caption.end());
  texts.push_back(concentration_axis_label());
  // Both panels are walked whether shown or not, so the list can hold texts that are not drawn.
  for (const PlanPanel* panel : {&plan.profiles, &plan.breakthrough}) {
    texts.push_back(panel->title);
    texts.push_back(panel->axis_label);
    texts.push_back(panel->note);
    for (const PlanCurve& curve : panel->curves) texts.push_back(curve.legend);
  }
  return texts;
}

bool plan_figure(const FigureData& data, FigurePlan& plan, std::string& error) {
  plan = FigurePlan{};
  plan.title = data.title;
  plan.boundary = data.boundary;
  plan.caption = data.caption;
  PlanPanel& profiles = plan.profiles;
  PlanPanel& breakthrough = plan.breakthrough;
  profiles.axis_label = profile_axis_label(data.length_unit);
  breakthrough.axis_label = breakthrough_axis_label(data.time_unit);
  breakthrough.log_axis = data.log_time;

  // The times a time axis can show.
  std::vector<double> axis_t;
  for (double t : data.t) {
    if (!data.log_time || t > 0) axis_t.push_back(t);
  }
  const std::size_t nx = distinct_count(data.x);
  const std::size_t nt = distinct_count(axis_t);
  // t_span covers the times the axis can show and sets its range. all_t_span also covers times at
  // or below 0, which profiles can still be drawn for, and scales the matching of observations to
  // profiles.
  Span x_span, t_span, all_t_span;
  for (double x : data.x) x_span.add(x);
  for (double t : axis_t) t_span.add(t);
  for (double t : data.t) all_t_span.add(t);

  if (data.x.empty() || data.t.empty()) {
    // Nothing to evaluate: both panels, each saying what is missing.
    profiles.shown = breakthrough.shown = true;
    profiles.title = "Concentration profiles";
    breakthrough.title = "Breakthrough curves";
    profiles.note = data.t.empty() ? data.no_t_note : data.no_x_note;
    breakthrough.note = data.x.empty() ? data.no_x_note : data.no_t_note;
    pad_axis(profiles, x_span);
    pad_axis(breakthrough, t_span);
    // The same range that the 4 percent margin at the end gives for 0 to 1.
    plan.c_low = -0.04;
    plan.c_high = 1.04;
    return true;
  }
  // A panel whose axis would hold a single value is left out; with a single
  // x and a single time the one point is a breakthrough curve.
  profiles.shown = nx >= 2 && !data.t.empty();
  // nt is 0 when a logarithmic axis has no time above 0; the panel is then shown to carry its
  // note. Between the two conditions one panel is always shown: profiles for nx >= 2, breakthrough
  // for nx == 1.
  breakthrough.shown = nx == 1 || nt != 1;

  Span c_span;
  // Starting from 0 and 1 keeps that whole range in view even when the curves stay near 0.
  c_span.add(0);
  c_span.add(1);
  // Copies, because observations widen these below, while x_span must stay the case's own extent:
  // it scales the matching, which would otherwise shift from one observation to the next.
  Span x_axis = x_span;
  Span t_axis = t_span;

  if (profiles.shown) {
    std::vector<bool> observed(data.t.size(), false);
    for (std::size_t i = 0; i < data.t.size(); ++i) {
      for (const Observation& o : data.observations) {
        if (same_coordinate(o.t, data.t[i], all_t_span.width())) observed[i] = true;
      }
    }
    const std::vector<std::size_t> chosen = spread_selection(data.t, kMaxProfileCurves, observed);
    profiles.title = of_count("Concentration profiles", chosen.size(), data.t.size(), "times");
    std::vector<double> times;
    for (std::size_t i : chosen) times.push_back(data.t[i]);
    const std::vector<double> xs = dense_axis(x_span.low, x_span.high, false, data.x);
    std::vector<double> c;
    if (!evaluate(data, xs, times, c, error)) return false;
    for (std::size_t k = 0; k < times.size(); ++k) {
      PlanCurve curve;
      curve.at = times[k];
      curve.legend = time_legend_entry(times[k], data.time_unit);
      curve.x = xs;
      // x is the inner index, so the curve of time k is one contiguous slice of xs.size() values.
      curve.y.assign(c.begin() + static_cast<std::ptrdiff_t>(k * xs.size()),
                     c.begin() + static_cast<std::ptrdiff_t>((k + 1) * xs.size()));
      for (std::size_t p : marker_positions(xs, data.x, k)) {
        curve.marker_x.push_back(xs[p]);
        curve.marker_y.push_back(curve.y[p]);
      }
      for (double y : curve.y) c_span.add(y);
      profiles.curves.push_back(std::move(curve));
    }
  }

  if (breakthrough.shown) {
    std::vector<bool> observed(data.x.size(), false);
    for (std::size_t j = 0; j < data.x.size(); ++j) {
      for (const Observation& o : data.observations) {
        // An observation at t <= 0 cannot appear on a logarithmic axis, so it does not mark its
        // x-coordinate as observed.
        if ((!data.log_time || o.t > 0) && same_coordinate(o.x, data.x[j], x_span.width())) {
          observed[j] = true;
        }
      }
    }
    const std::vector<std::size_t> chosen =
        spread_selection(data.x, kMaxBreakthroughCurves, observed);
    breakthrough.title =
        of_count("Breakthrough curves", chosen.size(), data.x.size(), "x-coordinates");
    if (axis_t.empty()) {
      breakthrough.note = "NO TIME ABOVE 0 FOR A LOGARITHMIC TIME AXIS";
    } else {
      std::vector<double> places;
      for (std::size_t j : chosen) places.push_back(data.x[j]);
      const std::vector<double> ts = dense_axis(t_span.low, t_span.high, data.log_time, axis_t);
      std::vector<double> c;
      if (!evaluate(data, places, ts, c, error)) return false;
      for (std::size_t k = 0; k < places.size(); ++k) {
        PlanCurve curve;
        curve.at = places[k];
        curve.legend = x_legend_entry(places[k], data.length_unit);
        curve.x = ts;
        // Here each curve is one x-coordinate, so its values lie places.size() apart: with 3
        // places, curve 1 reads c[1], c[4], c[7].
        for (std::size_t i = 0; i < ts.size(); ++i) curve.y.push_back(c[i * places.size() + k]);
        for (std::size_t p : marker_positions(ts, axis_t, k)) {
          curve.marker_x.push_back(ts[p]);
          curve.marker_y.push_back(curve.y[p]);
        }
        for (double y : curve.y) c_span.add(y);
        breakthrough.curves.push_back(std::move(curve));
      }
    }
  }

  // Observations: in the profile of their time, and on the breakthrough
  // curve of their place; one that is on neither is counted in the caption.
  std::size_t unplaced = 0;
  // An observation can land in both panels, but on one curve of each, the first that matches. Only
  // drawn curves are searched, so one at a time or place that the selection left out may count as
  // unplaced.
  for (const Observation& o : data.observations) {
    bool placed = false;
    for (PlanCurve& curve : profiles.curves) {
      if (same_coordinate(o.t, curve.at, all_t_span.width())) {
        curve.observed_x.push_back(o.x);
        curve.observed_y.push_back(o.c_rel);
        x_axis.add(o.x);
        placed = true;
        break;
      }
    }
    for (PlanCurve& curve : breakthrough.curves) {
      if ((!data.log_time || o.t > 0) && same_coordinate(o.x, curve.at, x_span.width())) {
        curve.observed_x.push_back(o.t);
        curve.observed_y.push_back(o.c_rel);
        t_axis.add(o.t);
        placed = true;
        break;
      }
    }
    // Only placed observations stretch the concentration axis, and one drawn in both panels is
    // counted once.
    if (placed) {
      c_span.add(o.c_rel);
      ++plan.observations_drawn;
    } else {
      ++unplaced;
    }
  }
  if (unplaced > 0) {
    plan.caption.push_back(std::to_string(unplaced) + " of " +
                           std::to_string(data.observations.size()) +
                           " observations are at no plotted time or x-coordinate");
  }

  pad_axis(profiles, x_axis);
  pad_axis(breakthrough, t_axis);
  // c_span holds at least 0 to 1, so the margin is never 0. A peak of 1.5 gives -0.06 to 1.56.
  const double pad = c_span.width() * 0.04;
  plan.c_low = c_span.low - pad;
  plan.c_high = c_span.high + pad;
  return true;
}

}  // namespace plot
