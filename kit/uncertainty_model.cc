/*
 * Wraps the 1-D transport case as callables that map one realization's parameter values to
 * outputs: concentrations, arrival times or pulse peaks. Each factory copies its arguments into a
 * Setting that the returned callable shares, so the callable may outlive them. A call applies the
 * values to its own copy of the case, derives it and fills `out`. Any refusal or failed evaluation
 * throws, and true is returned only once every output is written.
 */
#include "kit/uncertainty_model.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

#include "kit/engine_points.h"
#include "kit/grid.h"
#include "kit/number_text.h"
#include "kit/times.h"

namespace kit {
namespace {

// Filled by a factory and then held as const by the callable, so one realization cannot change
// what the next one starts from.
struct Setting {
  Case base;  // without its x and t lists, copied for every realization
  std::vector<UncertainParameter> parameters;
  std::vector<double> x, t;
  double level = 0.0;
};

// The realization's case, derived; throws with the case's message and the
// values that made it.
Derived realize(const Setting& s, std::span<const double> values, Case& c) {
  // Starting from the whole base case drops whatever `c` held before. The caller keeps `c` because
  // C0, velocity, retardation and pulse are read from it after the values are set.
  c = s.base;
  std::string where;
  for (std::size_t i = 0; i < s.parameters.size(); ++i) {
    // values[i] belongs to parameters[i], so both must be in the same order. The text collected
    // alongside ends an error message with, for example, "(p = -0.5)".
    set_uncertain_value(c, s.parameters[i].key, values[i]);
    where += (i ? ", " : "") + s.parameters[i].name + " = " + shortest(values[i]);
  }
  Derived d;
  std::string error;
  if (!derive(c, d, error)) throw std::runtime_error(error + " (" + where + ")");
  return d;
}

std::shared_ptr<Setting> make_setting(const Case& base,
                                      const std::vector<UncertainParameter>& parameters,
                                      const std::vector<double>& x, const std::vector<double>& t) {
  auto s = std::make_shared<Setting>();
  s->base = base;
  s->base.x.clear();
  s->base.t.clear();
  // derive wants lists to check; one point of each stands for them.
  s->base.x.assign(1, x.empty() ? 0.0 : x.front());
  // The arrival and peak models pass no times, so 1.0 is used for the check. Evaluation reads the
  // lists in Setting instead, which also keeps the case copied for each realization small.
  s->base.t.assign(1, t.empty() ? 1.0 : t.front());
  s->parameters = parameters;
  s->x = x;
  s->t = t;
  return s;
}

}  // namespace

uncertainty::Model concentration_model(const Case& base,
                                       const std::vector<UncertainParameter>& parameters,
                                       const std::vector<double>& x,
                                       const std::vector<double>& t) {
  std::shared_ptr<const Setting> s = make_setting(base, parameters, x, t);
  return [s](std::span<const double> values, std::span<double> out) {
    Case c;
    const Derived d = realize(*s, values, c);
    const std::size_t nt = s->t.size();
    std::vector<solutions::Status> status(nt);
    for (std::size_t i = 0; i < s->x.size(); ++i) {
      // Row i starts at i * nt: with 2 x and 3 t, the second x fills outputs 3 to 5. `out` must
      // hold x.size() * t.size() values.
      double* row = out.data() + i * nt;
      // The engine computes all times of one x in a single call and reports a status for each;
      // otherwise the points are computed one by one. Either way one failed point fails the whole
      // realization.
      if (d.arithmetic == Arithmetic::kEngine) {
        engine_column(d, s->x[i], s->t.data(), nt, row, status.data());
        for (std::size_t j = 0; j < nt; ++j) {
          if (status[j] != solutions::Status::kOk)
            throw std::runtime_error(point_error(s->x[i], s->t[j], status[j]));
        }
      } else {
        for (std::size_t j = 0; j < nt; ++j) {
          std::string error;
          if (!relative_concentration(c, d, s->x[i], s->t[j], row[j], error))
            throw std::runtime_error(error);
        }
      }
      // Both branches leave C/C0 in the row. The factor is the realization's own C0, not the base
      // case's, so an uncertain C0 takes effect.
      for (std::size_t j = 0; j < nt; ++j) row[j] *= c.c0;
    }
    return true;
  };
}

uncertainty::Model arrival_model(const Case& base,
                                 const std::vector<UncertainParameter>& parameters,
                                 const std::vector<double>& x, double level) {
  // The setting stays mutable just long enough to receive the level, then is handed on as const.
  auto setting = make_setting(base, parameters, x, {});
  setting->level = level;
  std::shared_ptr<const Setting> s = std::move(setting);
  return [s](std::span<const double> values, std::span<double> out) {
    Case c;
    const Derived d = realize(*s, values, c);
    const double levels[1] = {s->level};
    for (std::size_t i = 0; i < s->x.size(); ++i) {
      const double xi = s->x[i];
      // Captures the case and its derived values by reference, which holds because the curve is
      // used only within this iteration.
      const Curve curve = [&c, &d, xi](double t, double& c_rel, std::string& error) {
        return relative_concentration(c, d, xi, t, c_rel, error);
      };
      // The search is guided by this realization's own arrival time, as velocity and retardation
      // may be among the varied parameters. A case without a pulse passes a length of 0.
      const CurveShape shape{arrival_time(xi, *c.velocity, d.D, c.retardation),
                             c.pulse.value_or(0.0)};
      std::vector<LevelTimes> times;
      std::string error;
      if (!level_times(curve, shape, levels, times, error))
        throw std::runtime_error("at x = " + shortest(xi) + ": " + error);
      // The search can succeed and still find no rise, for instance when decay holds the curve
      // below the level. There is then no time to write, so the run fails.
      if (!times[0].rise)
        throw std::runtime_error("C/C0 never reaches " + shortest(s->level) + " at x = " +
                                 shortest(xi));
      out[i] = *times[0].rise;
    }
    return true;
  };
}

uncertainty::Model peak_model(const Case& base, const std::vector<UncertainParameter>& parameters,
                              const std::vector<double>& x) {
  std::shared_ptr<const Setting> s = make_setting(base, parameters, x, {});
  return [s](std::span<const double> values, std::span<double> out) {
    Case c;
    const Derived d = realize(*s, values, c);
    // Checked after the values are set, because they may change the pulse. The negated comparison
    // refuses NaN as well as 0 and negative lengths.
    if (!c.pulse || !(*c.pulse > 0.0))
      throw std::runtime_error("a peak is a pulse's: the realization has no pulse");
    for (std::size_t i = 0; i < s->x.size(); ++i) {
      const double xi = s->x[i];
      const Curve curve = [&c, &d, xi](double t, double& c_rel, std::string& error) {
        return relative_concentration(c, d, xi, t, c_rel, error);
      };
      const CurveShape shape{arrival_time(xi, *c.velocity, d.D, c.retardation), *c.pulse};
      std::optional<Peak> peak;
      std::string error;
      if (!pulse_peak(curve, shape, peak, error))
        throw std::runtime_error("at x = " + shortest(xi) + ": " + error);
      if (!peak) throw std::runtime_error("C/C0 is 0 at every time at x = " + shortest(xi));
      // Each x takes two neighbouring outputs, so x[1] fills out[2] and out[3], and `out` must
      // hold 2 * x.size() values. Only the concentration is scaled by C0.
      out[2 * i] = peak->t;
      out[2 * i + 1] = c.c0 * peak->c_rel;
    }
    return true;
  };
}

}  // namespace kit
