/*
 * Builds the three plume models that an uncertainty run calls once per realization: concentration,
 * arrival time and pulse peak. Each factory packs the case, the parameters and the receptors into
 * a shared Setting and returns a function that holds it. A call puts its sampled values into a
 * copy of the case, derives and checks the plume, evaluates it at the receptors and fills the
 * output span. Failures are thrown as runtime_error, with the sampled values in the message. The
 * arrival and peak models search a curve of C/C0 over time, while the concentration model
 * evaluates all its points in one batch.
 */
#include "kit/uncertainty_plume.h"

#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

#include "kit/number_text.h"
#include "kit/plume_model.h"
#include "kit/plume_points.h"
#include "kit/times.h"

namespace kit {
namespace {

// What stays the same from one realization to the next. The models hold it by shared pointer to
// const, so copies of a model share one Setting and a call cannot change it for the next.
struct Setting {
  Case base;  // its x, y, z and t one point each: derive_plume checks them
  std::vector<UncertainParameter> parameters;
  PlumeReceptors receptors;
  double level = 0.0;
};

// Names receptor k in an error message. The arrival and peak models leave t out, because they
// search over time and do not use the receptor's own.
std::string point_text(const PlumeReceptors& r, std::size_t k, bool with_t) {
  std::string text = "x = " + shortest(r.x[k]) + ", y = " + shortest(r.y[k]);
  if (r.has_z) text += ", z = " + shortest(r.z[k]);
  if (with_t) text += ", t = " + shortest(r.t[k]);
  return text;
}

// The realization's plume, checked; throws with the case's message and the
// values that made it.
PlumeModel realize(const Setting& s, std::span<const double> values, std::string& where) {
  // A fresh copy for each call, so no value of one realization is left over in the next. values
  // must hold one entry per parameter, in the order of s.parameters.
  Case c = s.base;
  for (std::size_t i = 0; i < s.parameters.size(); ++i) {
    // where is built up in full before the check below, which quotes it. The caller passes it in
    // empty and uses it again for later failures, as in "velocity = 1.2, c0 = 3".
    set_uncertain_value(c, s.parameters[i].key, values[i]);
    where += (i ? ", " : "") + s.parameters[i].name + " = " + shortest(values[i]);
  }
  PlumeModel m;
  std::string error;
  if (!derive_plume(c, m, error)) throw std::runtime_error(error + " (" + where + ")");
  return m;
}

std::shared_ptr<Setting> make_setting(const Case& base,
                                      const std::vector<UncertainParameter>& parameters,
                                      const PlumeReceptors& receptors) {
  auto s = std::make_shared<Setting>();
  s->base = base;
  // Every receptor was checked with the nominal case; one stands for them
  // in each realization's check of the rest.
  const bool any = receptors.size() > 0;
  // With no receptors the lists still get one point each, x = 0, y = 0 and t = 1, so that the case
  // never has an empty list here.
  s->base.x.assign(1, any ? receptors.x[0] : 0.0);
  s->base.t.assign(1, any && !receptors.t.empty() ? receptors.t[0] : 1.0);
  s->base.plume.y.assign(1, any ? receptors.y[0] : 0.0);
  if (receptors.has_z) s->base.plume.z.assign(1, any ? receptors.z[0] : 0.0);
  s->parameters = parameters;
  s->receptors = receptors;
  return s;
}

// C/C0 over time at one receptor, for the searches of times.h.
Curve receptor_curve(const PlumePoints& points, const PlumeModel& m, double x, double y,
                     double z) {
  // The returned function holds points and m by reference and x, y and z by value, so it must not
  // outlive the realization's plume. It gives C/C0 without the scale, which is what a level is
  // compared with.
  return [&points, &m, x, y, z](double t, double& c_rel, std::string& error) {
    double e = 0.0;
    PlumePointStatus status = PlumePointStatus::kOk;
    if (m.approximation) {
      // The approximation reports no status: a NaN is its only sign of failure, and is turned into
      // one here so that both methods end in the same test.
      points.approximate(&x, &y, &z, &t, 1, &c_rel);
      if (std::isnan(c_rel)) status = PlumePointStatus::kInvalid;
    } else {
      points.exact(&x, &y, &z, &t, 1, &c_rel, &e, &status);
    }
    if (status == PlumePointStatus::kOk) return true;
    error = status == PlumePointStatus::kNotConverged
                ? "the value at t = " + shortest(t) + " did not reach the tolerance"
                : "the plume refuses t = " + shortest(t);
    return false;
  };
}

}  // namespace

// Lists the full grid of points with x varying fastest. With 3 x, 2 y, one z and 2 times there are
// 12 points, and the last x at the second y and second t is (1 * 2 + 1) * 3 + 2 = 11. An empty x
// or t list gives no receptors.
PlumeReceptors plume_receptors(const Case& c) {
  PlumeReceptors r;
  r.has_z = c.plume.source && three_dimensional(*c.plume.source);
  // A named vector, so that the references below can bind to it or to the case's list without a
  // copy.
  const std::vector<double> zero{0.0};
  const std::vector<double>& ys = c.plume.y.empty() ? zero : c.plume.y;
  // A 2-D source gets z = 0 even if the case lists z values; otherwise each of them would repeat
  // the same points. The z vector still grows with the others, as the evaluation takes four arrays
  // of equal length.
  const std::vector<double>& zs = !r.has_z || c.plume.z.empty() ? zero : c.plume.z;
  for (double t : c.t) {
    for (double z : zs) {
      for (double y : ys) {
        for (double x : c.x) {
          r.x.push_back(x);
          r.y.push_back(y);
          r.z.push_back(z);
          r.t.push_back(t);
        }
      }
    }
  }
  return r;
}

// out needs one element per receptor. It holds C/C0, or C per unit rate, until every point has
// passed its check, and is scaled last.
uncertainty::Model plume_concentration_model(const Case& base,
                                             const std::vector<UncertainParameter>& parameters,
                                             const PlumeReceptors& receptors) {
  std::shared_ptr<const Setting> s = make_setting(base, parameters, receptors);
  return [s](std::span<const double> values, std::span<double> out) {
    std::string where;
    const PlumeModel m = realize(*s, values, where);
    const PlumePoints points(m);
    const std::string problem = points.problem();
    if (!problem.empty()) throw std::runtime_error(problem + " (" + where + ")");
    const PlumeReceptors& r = s->receptors;
    const std::size_t n = r.size();
    if (m.approximation) {
      points.approximate(r.x.data(), r.y.data(), r.z.data(), r.t.data(), n, out.data());
      for (std::size_t k = 0; k < n; ++k) {
        if (std::isnan(out[k]))
          throw std::runtime_error("the approximation overflows at " + point_text(r, k, true) +
                                   " (" + where + ")");
      }
    } else {
      std::vector<double> error(n);
      std::vector<PlumePointStatus> status(n);
      points.exact(r.x.data(), r.y.data(), r.z.data(), r.t.data(), n, out.data(), error.data(),
                   status.data());
      // The statuses are read before any value is used: the first bad point in receptor order ends
      // the run, and the two kinds of failure get different messages.
      for (std::size_t k = 0; k < n; ++k) {
        if (status[k] == PlumePointStatus::kInvalid)
          throw std::runtime_error("the plume refuses the point " + point_text(r, k, true) +
                                   " (" + where + ")");
        if (status[k] == PlumePointStatus::kNotConverged)
          throw std::runtime_error("the value at " + point_text(r, k, true) +
                                   " did not reach the tolerance " + shortest(m.tolerance) +
                                   " (" + where + "): give a larger tolerance");
      }
    }
    const double scale = points.scale();
    for (std::size_t k = 0; k < n; ++k) out[k] *= scale;
    return true;
  };
}

uncertainty::Model plume_arrival_model(const Case& base,
                                       const std::vector<UncertainParameter>& parameters,
                                       const PlumeReceptors& receptors, double level) {
  auto setting = make_setting(base, parameters, receptors);
  // The level is set while the Setting is still mutable; the move below then hands it over as
  // const.
  setting->level = level;
  std::shared_ptr<const Setting> s = std::move(setting);
  return [s](std::span<const double> values, std::span<double> out) {
    std::string where;
    const PlumeModel m = realize(*s, values, where);
    const PlumePoints points(m);
    const std::string problem = points.problem();
    if (!problem.empty()) throw std::runtime_error(problem + " (" + where + ")");
    const PlumeReceptors& r = s->receptors;
    // The search takes a list of levels, so one level goes in as an array of one and its answer is
    // times[0].
    const double levels[1] = {s->level};
    for (std::size_t k = 0; k < r.size(); ++k) {
      const double x = r.x[k], y = r.y[k], z = r.z[k];
      const Curve curve = receptor_curve(points, m, x, y, z);
      // The shape gives the search this realization's own arrival time and pulse length, with 0
      // for a source without a pulse.
      const CurveShape shape{arrival_time(x, m.velocity, m.dispersion_x, m.retardation),
                             m.pulse.value_or(0.0)};
      std::vector<LevelTimes> times;
      std::string error;
      if (!level_times(curve, shape, levels, times, error))
        throw std::runtime_error("at " + point_text(r, k, false) + ": " + error + " (" + where +
                                 ")");
      // A level that is not reached has no time to report. Leaving the realization out would bias
      // the statistics towards those that reach it, so the run stops.
      if (!times[0].rise)
        throw std::runtime_error("C/C0 never reaches " + shortest(s->level) + " at " +
                                 point_text(r, k, false) + " (" + where + ")");
      out[k] = *times[0].rise;
    }
    return true;
  };
}

uncertainty::Model plume_peak_model(const Case& base,
                                    const std::vector<UncertainParameter>& parameters,
                                    const PlumeReceptors& receptors) {
  std::shared_ptr<const Setting> s = make_setting(base, parameters, receptors);
  return [s](std::span<const double> values, std::span<double> out) {
    std::string where;
    const PlumeModel m = realize(*s, values, where);
    // Tested before the pulse is dereferenced for the curve's shape below. Written as a negated
    // comparison so that a NaN is refused along with zero and negative lengths.
    if (!m.pulse || !(*m.pulse > 0.0))
      throw std::runtime_error("a peak is a pulse's: the realization has no pulse (" + where +
                               ")");
    const PlumePoints points(m);
    const std::string problem = points.problem();
    if (!problem.empty()) throw std::runtime_error(problem + " (" + where + ")");
    const PlumeReceptors& r = s->receptors;
    for (std::size_t k = 0; k < r.size(); ++k) {
      const Curve curve = receptor_curve(points, m, r.x[k], r.y[k], r.z[k]);
      const CurveShape shape{arrival_time(r.x[k], m.velocity, m.dispersion_x, m.retardation),
                             *m.pulse};
      std::optional<Peak> peak;
      std::string error;
      if (!pulse_peak(curve, shape, peak, error))
        throw std::runtime_error("at " + point_text(r, k, false) + ": " + error + " (" + where +
                                 ")");
      if (!peak)
        throw std::runtime_error("C/C0 is 0 at every time at " + point_text(r, k, false) + " (" +
                                 where + ")");
      // Outputs go in pairs: receptor 2 fills 4 with its time and 5 with its C. Only C takes the
      // scale, so a change in C0 alone leaves the time as it is.
      out[2 * k] = peak->t;
      out[2 * k + 1] = peak->c_rel * points.scale();
    }
    return true;
  };
}

}  // namespace kit
