/*
 * Finds when a case's relative concentration passes given levels, and when a pulse peaks, by
 * running the searches of kit/times.h on relative_concentration. Both entry points refuse
 * unsuitable cases first, then build one CaseCurve for each x, which notes whether an evaluation
 * failed so that the thrown error has the right status. The Derived must come from this same case,
 * as the curve draws on both.
 */
#include "kit/case_times.h"

#include <cmath>
#include <limits>
#include <string>

#include "kit/error.h"
#include "kit/grid.h"
#include "kit/number_text.h"
#include "kit/times.h"

namespace kit {
namespace {

// One x's curve, remembering whether an evaluation failed (a value that is
// not representable) and whether any value was above 0.
class CaseCurve {
 public:
  CaseCurve(const Case& c, const Derived& d, double x) : c_(c), d_(d), x_(x) {}

  // The returned callable captures this and sets its flags, so it must not outlive the CaseCurve.
  Curve curve() {
    return [this](double t, double& c_rel, std::string& error) {
      if (!relative_concentration(c_, d_, x_, t, c_rel, error)) {
        failed_ = true;
        return false;
      }
      if (c_rel != 0.0) seen_value_ = true;
      return true;
    };
  }
  CurveShape shape() const {
    // The velocity is dereferenced untested: the case must have passed derive, which refuses one
    // without it. No pulse is passed on as 0.
    return {arrival_time(x_, *c_.velocity, d_.D, c_.retardation), c_.pulse.value_or(0.0)};
  }
  // An error of the search: the value status when an evaluation failed.
  [[noreturn]] void fail(const std::string& error) const {
    // A failed evaluation's text already names its point; the search's own errors get the x added
    // here.
    throw Error(failed_ ? kValueStatus : kUsageStatus,
                failed_ ? error : "at x = " + shortest(x_) + ": " + error);
  }
  bool failed() const { return failed_; }
  bool seen_value() const { return seen_value_; }

 private:
  // Held by reference, so both must outlive this object.
  const Case& c_;
  const Derived& d_;
  const double x_;
  bool failed_ = false;
  bool seen_value_ = false;
};

}  // namespace

void refuse_unshaped_curve(const Case& c) {
  const ColumnCase& k = c.column;
  if (k.inlet.empty() && !k.inlet_exponential && !k.initial && k.initial_profile.empty() &&
      !k.production &&
      !k.production_second) {
    return;
  }
  // The first condition that holds picks the option, so a case with several of them names one.
  usage_error(std::string("the times take a continuous or pulse inlet into a clean column; --") +
              (!k.inlet.empty()     ? (k.inlet_file.empty() ? "inlet" : "inlet-file")
               : k.inlet_exponential ? "inlet-exponential"
               : k.initial || !k.initial_profile.empty() ? "initial"
                                : "production") +
              " gives a curve of no such shape (use the table)");
}

std::vector<TimesRow> case_level_times(const Case& c, const Derived& derived,
                                       std::span<const double> x,
                                       std::span<const double> levels) {
  refuse_unshaped_curve(c);
  for (double level : levels) {
    // Negated so that a NaN, which fails both comparisons, is refused as well.
    if (!(level > 0.0 && level < 1.0)) {
      usage_error("--levels value " + shortest(level) + " is not between 0 and 1");
    }
  }
  std::vector<TimesRow> rows;
  rows.reserve(x.size() * levels.size());
  std::vector<LevelTimes> times;
  for (double xj : x) {
    CaseCurve curve(c, derived, xj);
    std::string error;
    // fail throws and never returns, so the loop below reads times after a successful search only.
    if (!level_times(curve.curve(), curve.shape(), levels, times, error)) curve.fail(error);
    for (std::size_t i = 0; i < levels.size(); ++i) {
      rows.push_back(TimesRow{xj, levels[i], times[i].rise, times[i].fall});
    }
  }
  return rows;
}

std::vector<PeakRow> case_peaks(const Case& c, const Derived& derived,
                                std::span<const double> x) {
  refuse_unshaped_curve(c);
  if (!c.pulse) usage_error("a peak needs a pulse: give --pulse T0");
  std::vector<PeakRow> rows;
  rows.reserve(x.size());
  for (double xj : x) {
    CaseCurve curve(c, derived, xj);
    std::optional<Peak> peak;
    std::string error;
    if (!pulse_peak(curve.curve(), curve.shape(), peak, error)) curve.fail(error);
    // A curve that is 0 at every time searched has no peak time, and its
    // largest value is 0, as the times subcommand prints it.
    rows.push_back(peak ? PeakRow{xj, peak->t, peak->c_rel} : PeakRow{xj, std::nullopt, 0.0});
  }
  return rows;
}

}  // namespace kit
