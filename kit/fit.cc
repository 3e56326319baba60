#include "kit/fit.h"

#include <gsl/gsl_cdf.h>
#include <gsl/gsl_errno.h>
#include <gsl/gsl_linalg.h>
#include <gsl/gsl_matrix.h>
#include <gsl/gsl_multifit_nlinear.h>
#include <gsl/gsl_vector.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <memory>

#include "engine/derivatives.h"
#include "kit/error.h"
#include "kit/fit_groups.h"
#include "kit/fit_model.h"
#include "kit/fit_threads.h"
#include "kit/number_text.h"
#include "kit/plume_case.h"
#include "kit/plume_model.h"
#include "kit/plume_points.h"
#include "kit/workers.h"

namespace kit {
namespace {

constexpr const char* kNames[] = {"velocity",
                                  "dispersion",
                                  "dispersivity",
                                  "diffusion",
                                  "retardation",
                                  "decay",
                                  "c0",
                                  "pulse",
                                  "dispersivity-transverse",
                                  "dispersivity-vertical",
                                  "source-decay",
                                  "beta",
                                  "omega",
                                  "alpha",
                                  "mobile-fraction",
                                  "decay-sorbed",
                                  "initial",
                                  "production",
                                  "production-second"};
constexpr FitParameter kLastParameter = FitParameter::kProductionSecond;
static_assert(std::size(kNames) == static_cast<std::size_t>(kLastParameter) + 1);

constexpr const char* kFittable =
    "velocity, dispersion or dispersivity, retardation, decay, c0, pulse; a plume's "
    "dispersivity-transverse, dispersivity-vertical, source-decay";

// A column parameter's place in the case.
template <typename CaseType>
auto column_slot(CaseType& c, FitParameter p) -> decltype(&c.column.beta) {
  switch (p) {
    case FitParameter::kBeta:
      return &c.column.beta;
    case FitParameter::kOmega:
      return &c.column.omega;
    case FitParameter::kAlpha:
      return &c.column.alpha;
    case FitParameter::kMobileFraction:
      return &c.column.mobile_fraction;
    case FitParameter::kDecaySorbed:
      return &c.column.decay_sorbed;
    case FitParameter::kInitial:
      return &c.column.initial;
    case FitParameter::kProduction:
      return &c.column.production;
    case FitParameter::kProductionSecond:
      return &c.column.production_second;
    default:
      break;
  }
  return nullptr;
}

// Step of the central differences, in the logarithm of a parameter: about
// the cube root of the double epsilon, where the truncation error (h^2)
// and the rounding of the model (its relative error over h) balance.
constexpr double kLogStep = 6e-6;
// J^T W J counts as singular below this ratio of its extreme singular
// values of J: far under any genuine correlation (|r| = 0.99999 is about
// 1e-3), far above what the differences leave of an exact degeneracy.
constexpr double kSingularRatio = 1e-8;
// A null direction involves the parameters with at least this share.
constexpr double kNullShare = 0.1;
constexpr double kCorrelationLimit = 0.99;
// An estimate this close to a bound (relative) sits at it.
constexpr double kAtBound = 1e-6;
// What a failed trial point gives each residual: far above any data, finite
// so that the solver's norms stay finite and it merely rejects the step.
constexpr double kPenalty = 1e10;
constexpr double kXtol = 1e-10;
// A start whose every Jacobian column is this small against its residuals
// is flat: no step of a sensible size changes the curve at the observations.
constexpr double kFlat = 1e-8;
// A start whose residuals are this close to orthogonal to every column of
// the Jacobian is stationary: the least squares already.
constexpr double kStationary = 1e-8;
// Residuals this small against the observations are those of the
// rounding of the model and of the observations' digits: the start fits.
constexpr double kRounding = 1e-12;
constexpr double kGtol = 1e-10;
// Fitted parameters up to which the steps come from the normal equations.
constexpr std::size_t kNormalEquationsAtMost = 6;
// A reduction of the sum of squares this small against it is its rounding
// (some tens of ulps over the model's values and the sum).
constexpr double kResolution = 1e-14;
// Observations per thread of the model's evaluations: below, waking a
// thread costs about what it saves (a point's value and derivatives take
// some tens of nanoseconds on the vector paths).
constexpr std::size_t kPerThread = 256;

// The case's value of a parameter, for reading (const Case) or setting.
template <typename CaseType>
auto& slot(CaseType& c, FitParameter p) {
  switch (p) {
    case FitParameter::kVelocity:
      return *c.velocity;
    case FitParameter::kDispersion:
      return *c.dispersion;
    case FitParameter::kDispersivity:
      return *c.dispersivity;
    case FitParameter::kDiffusion:
      return *c.diffusion;
    case FitParameter::kRetardation:
      return c.retardation;
    case FitParameter::kDecay:
      return c.decay;
    case FitParameter::kC0:
      return c.c0;
    case FitParameter::kDispersivityTransverse:
      return *c.plume.dispersivity_transverse;
    case FitParameter::kDispersivityVertical:
      return *c.plume.dispersivity_vertical;
    case FitParameter::kSourceDecay:
      return *c.plume.source_decay;
    case FitParameter::kPulse:
      return *c.pulse;
    default:
      break;
  }
  return **column_slot(c, p);
}

}  // namespace

double& fit_parameter_value(Case& c, FitParameter parameter) { return slot(c, parameter); }

namespace {

bool present(const Case& c, FitParameter p) {
  switch (p) {
    case FitParameter::kVelocity:
      return c.velocity.has_value();
    case FitParameter::kDispersion:
      return c.dispersion.has_value();
    case FitParameter::kDispersivity:
      return c.dispersivity.has_value();
    case FitParameter::kDiffusion:
      return c.diffusion.has_value();
    case FitParameter::kPulse:
      return c.pulse.has_value();
    case FitParameter::kDispersivityTransverse:
      return c.plume.dispersivity_transverse.has_value();
    case FitParameter::kDispersivityVertical:
      return c.plume.dispersivity_vertical.has_value();
    case FitParameter::kSourceDecay:
      return c.plume.source_decay.has_value();
    case FitParameter::kRetardation:
    case FitParameter::kDecay:
    case FitParameter::kC0:
      return true;
    default:
      break;
  }
  return column_slot(c, p)->has_value();
}

std::string name(FitParameter p) { return fit_parameter_name(p); }

// "a", "a and b", "a, b and c".
std::string listed(const std::vector<std::string>& names) {
  std::string out;
  for (std::size_t k = 0; k < names.size(); ++k) {
    if (k > 0) out += k + 1 == names.size() ? " and " : ", ";
    out += names[k];
  }
  return out;
}

// r to four digits, or as many more as keep it apart from +-1 (which would
// say that J^T W J is singular).
std::string correlation_text(double r) {
  // For r = 0.99996 four digits give 1, so a fifth is added and the text becomes 0.99996.
  // Seventeen digits tell any two doubles apart, so an r of exactly 1 ends the loop there and
  // stays 1.
  int digits = 4;
  std::string text = rounded(r, digits);
  while ((text == "1" || text == "-1") && digits < 17) text = rounded(r, ++digits);
  return text;
}

constexpr std::size_t kShared = kFitShared;

// How the solver's coordinate u of a fitted parameter gives the logarithm
// v of its magnitude: v = u, or within a bound [a, b] (logarithms)
// v = a + (b - a) (1 + sin u) / 2, which no step can leave.
struct Coordinate {
  FitParameter parameter;
  double sign = 1.0;
  // The group whose own value it is; kShared for a value all groups share.
  std::size_t group = kShared;
  bool bounded = false;
  double a = 0.0;
  double b = 0.0;

  double log_of(double u) const {
    if (!bounded) return u;
    return static_cast<double>(a + (static_cast<long double>(b) - a) *
                                       (1.0L + std::sin(static_cast<long double>(u))) / 2.0L);
  }
  double u_of(double v) const {
    if (!bounded) return v;
    // The inverse of log_of. Rounding can put s just past 1 for a start at a bound, where asin
    // would return NaN, hence the clamp. A start at the upper bound gives u = pi/2.
    const long double s = 2.0L * (v - static_cast<long double>(a)) / (b - a) - 1.0L;
    return static_cast<double>(std::asin(std::clamp(s, -1.0L, 1.0L)));
  }
  // dv/du.
  double slope(double u) const {
    // Falls to 0 at either bound, where the sine is flat: there a small change of u no longer
    // moves the parameter.
    if (!bounded) return 1.0;
    return static_cast<double>((static_cast<long double>(b) - a) / 2.0L *
                               std::cos(static_cast<long double>(u)));
  }
};

// J(i, k) in place: the Jacobian's n p cells are set each time it is
// formed, and gsl_matrix_set is a call into the library with its checks.
double& cell(gsl_matrix* J, std::size_t i, std::size_t k) { return J->data[i * J->tda + k]; }

// The weighted residuals of the model as a function of the logarithms of
// the fitted parameters. Each group of observations is a case of its own
// (the shared values in all of them, a group's own values in its case
// alone), evaluated over its own points; a fit without groups is one.
class Problem {
  // A group: its case and its points.
  struct Member {
    Member(const Case& start, std::vector<std::size_t> own, const std::vector<double>& x,
           const std::vector<double>& t)
        : c(start), index(std::move(own)), model(x, t) {
      // derive checks every coordinate of the lists, which fit() has done
      // once: each evaluation checks the first point alone.
      c.x.assign(1, x.empty() ? 0.0 : x[0]);
      c.t.assign(1, t.empty() ? 0.0 : t[0]);
    }
    Case c;
    Derived derived{};
    std::vector<std::size_t> index;  // into the observations, increasing
    PointModel model;
    std::vector<double> c_rel, last_c_rel;
    std::vector<engine::Gradient> gradient;
  };


 public:
  // of_group[i]: observation i's group, among `groups` of them.
  Problem(const Case& start, const Observations& obs, std::vector<Coordinate> coordinates,
          std::vector<double> root_weight, const std::vector<std::size_t>& of_group,
          std::size_t groups)
      : coordinates_(std::move(coordinates)), root_weight_(std::move(root_weight)),
        x_(column(obs, &ObservedPoint::x)), t_(column(obs, &ObservedPoint::t)),
        observed_(column(obs, &ObservedPoint::c)), plume_(start.plume.source.has_value()) {
    std::vector<std::vector<std::size_t>> index(std::max<std::size_t>(groups, 1));
    for (std::size_t i = 0; i < n(); ++i) index[of_group.empty() ? 0 : of_group[i]].push_back(i);
    for (std::vector<std::size_t>& own : index) {
      std::vector<double> x, t;
      for (std::size_t i : own) {
        x.push_back(x_[i]);
        t.push_back(t_[i]);
      }
      members_.push_back(std::make_unique<Member>(start, std::move(own), x, t));
    }
    // A plume is fitted as one record (fit() refuses groups for it).
    if (plume_) {
      Case& c = members_[0]->c;
      y_ = column(obs, &ObservedPoint::y);
      z_ = column(obs, &ObservedPoint::z);
      c.plume.y.assign(1, y_.empty() ? 0.0 : y_[0]);
      c.plume.z.clear();
      if (three_dimensional(*c.plume.source)) c.plume.z.assign(1, z_.empty() ? 0.0 : z_[0]);
    }
  }

  // Threads for a plume's evaluations (0: all the machine's cores).
  void plume_threads(unsigned threads) { plume_threads_ = threads; }

  // Asked before each evaluation of the model; once it says stop, no
  // evaluation succeeds any more and stopped() is true.
  void ask_before_evaluating(const std::function<bool()>& interrupted) {
    interrupted_ = &interrupted;
    // A trial point far off can cost many times a usual evaluation (a
    // pulse's quadrature at a huge dispersion): asked between its pieces too.
    if (interrupted) {
      for (auto& m : members_) {
        m->model.ask_between_pieces([this] {
          if (!stopped_) stopped_ = (*interrupted_)();
          return stopped_;
        });
      }
    }
  }
  bool stopped() const { return stopped_; }

  std::size_t n() const { return observed_.size(); }
  std::size_t p() const { return coordinates_.size(); }
  const std::vector<Coordinate>& coordinates() const { return coordinates_; }
  // The norm of the weighted observations, sqrt(sum w c^2).
  double observed_norm() const {
    long double sum = 0.0L;
    for (std::size_t i = 0; i < n(); ++i) {
      const long double wc = static_cast<long double>(root_weight_[i]) * observed_[i];
      sum += wc * wc;
    }
    return static_cast<double>(std::sqrt(sum));
  }

  // C at every point for the logarithms v; false when the case does not
  // derive or a value is not representable (`why` says which).
  bool concentrations(const double* v, std::vector<double>& C, std::string* why) {
    if (stopped_) return false;
    // The solver evaluates its start twice, and the optimum is evaluated
    // again for the report: the same v gives the same values.
    if (last_v_.size() == p() && std::equal(last_v_.begin(), last_v_.end(), v)) {
      std::string error;
      at(v);
      bool derived = true;
      if (plume_) {
        derived = derive_plume(members_[0]->c, plume_model_, error);
      } else {
        for (auto& m : members_) derived = derived && derive(m->c, m->derived, error);
      }
      if (derived) {
        C = last_C_;
        return true;
      }
    }
    if (interrupted_ && *interrupted_) stopped_ = (*interrupted_)();
    if (stopped_) return false;
    at(v);
    if (plume_) {
      if (!plume_concentrations(C, why)) return false;
      last_v_.assign(v, v + p());
      last_C_ = C;
      return true;
    }
    std::string error;
    for (auto& m : members_) {
      if (!derive(m->c, m->derived, error)) {
        if (why) *why = error;
        return false;
      }
    }
    C.resize(n());
    // Each point's failure is told in the points' order, whichever group
    // it is in: the first failing point of all.
    std::size_t first_failed = n();
    std::string first_why;
    for (auto& m : members_) {
      std::size_t failed = 0;
      solutions::Status status = solutions::Status::kOk;
      if (!m->model.relative(m->c, m->derived, m->c_rel, failed, status)) {
        if (stopped_) return false;
        if (failed < m->index.size() && m->index[failed] < first_failed) {
          first_failed = m->index[failed];
          first_why = solutions::status_text(status);
        }
        continue;
      }
      const bool engine = m->derived.arithmetic == Arithmetic::kEngine;
      for (std::size_t j = 0; j < m->index.size(); ++j) {
        const std::size_t i = m->index[j];
        // The engine's values are doubles to begin with: one rounding either way.
        C[i] = engine ? m->c_rel[j] * m->c.c0
                      : static_cast<double>(static_cast<long double>(m->c_rel[j]) * m->c.c0);
        if (!std::isfinite(C[i]) && i < first_failed) {
          first_failed = i;
          first_why = "C0 times C/C0 overflows";
        }
      }
    }
    if (first_failed < n()) {
      if (why) *why = point_text(first_failed, first_why);
      return false;
    }
    // The solver asks for the Jacobian where it evaluated last: kept.
    last_v_.assign(v, v + p());
    last_C_ = C;
    for (auto& m : members_) m->last_c_rel = m->c_rel;
    return true;
  }

  // The case at the logarithms v.
  void at(const double* v) {
    for (std::size_t k = 0; k < p(); ++k) {
      const double value = static_cast<double>(coordinates_[k].sign *
                                               std::exp(static_cast<long double>(v[k])));
      for (std::size_t g = 0; g < members_.size(); ++g) {
        if (applies(k, g)) slot(members_[g]->c, coordinates_[k].parameter) = value;
      }
    }
  }

  // Whether coordinate k is a value of group g's case.
  bool applies(std::size_t k, std::size_t g) const {
    return coordinates_[k].group == kShared || coordinates_[k].group == g;
  }

  // f_i = sqrt(w_i) (C_i - c_i).
  bool residuals(const double* v, double* f, std::string* why) {
    if (!concentrations(v, C_, why)) return false;
    if (plume_ || members_[0]->derived.arithmetic == Arithmetic::kEngine) {
      for (std::size_t i = 0; i < n(); ++i) f[i] = root_weight_[i] * (C_[i] - observed_[i]);
      return true;
    }
    for (std::size_t i = 0; i < n(); ++i) {
      f[i] = static_cast<double>(static_cast<long double>(root_weight_[i]) *
                                 (static_cast<long double>(C_[i]) - observed_[i]));
    }
    return true;
  }

  void share_with(FitThreads* threads) {
    for (auto& m : members_) m->model.share_with(threads);
  }
  // False: every column of J by differences.
  void use_derivatives(bool use) { derivatives_ = use; }

  // d f / d v, column k into J(:, k) scaled by scale[k]: from the engine's
  // derivatives where it has them, else by central differences; where one
  // side of a difference cannot be evaluated, a one-sided difference from v
  // itself, and a column with neither is 0.
  void jacobian(const double* v, const double* scale, gsl_matrix* J) {
    const std::vector<bool> done = derivatives(v, scale, J);
    std::vector<double> at(v, v + p());
    plus_.resize(n());
    minus_.resize(n());
    enum class Base { kUnknown, kOk, kFailed } base = Base::kUnknown;
    for (std::size_t k = 0; k < p(); ++k) {
      if (done[k]) continue;
      at[k] = v[k] + kLogStep;
      const bool up = residuals(at.data(), plus_.data(), nullptr);
      at[k] = v[k] - kLogStep;
      const bool down = residuals(at.data(), minus_.data(), nullptr);
      at[k] = v[k];
      double step = 2.0 * kLogStep;
      bool usable = up && down;
      if (up != down) {
        if (base == Base::kUnknown) {
          base_.resize(n());
          base = residuals(v, base_.data(), nullptr) ? Base::kOk : Base::kFailed;
        }
        usable = base == Base::kOk;
        (up ? minus_ : plus_) = base_;
        step = kLogStep;
      }
      for (std::size_t i = 0; i < n(); ++i) {
        const double d = usable ? static_cast<double>(
                                      (static_cast<long double>(plus_[i]) - minus_[i]) / step)
                                : 0.0;
        cell(J, i, k) = d * scale[k];
      }
    }
  }

  // The columns of J the engine's derivatives give, filled in; the rest
  // are left to the differences (all of them under the calculator's
  // arithmetic, or where a derivative is not representable).
  std::vector<bool> derivatives(const double* v, const double* scale, gsl_matrix* J) {
    std::vector<bool> done(p(), false);
    // The engine's derivatives are the resident concentration's: the other
    // modes take differences, and so do a plume and a column's models.
    const Case& case_ = members_[0]->c;
    if (plume_ || !derivatives_ || case_.arithmetic != Arithmetic::kEngine ||
        members_[0]->derived.mode != engine::Mode::kResident || members_[0]->derived.column) {
      return done;
    }
    // C at v (the solver's last evaluation, as a rule) for the column of
    // C0, and the case at v.
    if (!concentrations(v, C_, nullptr)) return done;
    // The groups differ in values only: one model decides what the
    // derivatives give.
    const engine::Model& model = members_[0]->derived.model;
    // The third type's dC/dV and dC/dD without decay come from its C/C0 and
    // the first type's, which the derivatives form.
    const bool flux = engine::third_type_transport_applies(model);
    const bool transport = engine::transport_derivatives(model.boundary) || flux;
    const bool decay = engine::transport_derivatives(model.boundary);
    // mu = L R where the sorbed phase decays as well.
    const bool both = case_.decay_phase == DecayPhase::kBoth && model.decay != 0.0;
    for (std::size_t k = 0; k < p(); ++k) {
      switch (coordinates_[k].parameter) {
        case FitParameter::kVelocity:
        case FitParameter::kDispersion:
        case FitParameter::kDispersivity:
          done[k] = transport;
          break;
        case FitParameter::kDecay:
          done[k] = decay;
          break;
        case FitParameter::kRetardation:
          done[k] = decay || !both;
          break;
        case FitParameter::kC0:
        case FitParameter::kPulse:
          done[k] = true;
          break;
        case FitParameter::kDiffusion:
        case FitParameter::kDispersivityTransverse:
        case FitParameter::kDispersivityVertical:
        case FitParameter::kSourceDecay:
        default:  // a column's: differences
          break;
      }
    }
    const std::vector<bool> none(p(), false);
    // Only the derivatives the columns take.
    engine::GradientParts parts{false, false, false};
    for (std::size_t k = 0; k < p(); ++k) {
      if (!done[k]) continue;
      switch (coordinates_[k].parameter) {
        case FitParameter::kVelocity:
        case FitParameter::kDispersion:
        case FitParameter::kDispersivity:
          parts.transport = true;
          parts.time = parts.time || flux;  // the flux relation takes dC/dR
          break;
        case FitParameter::kDecay:
          parts.decay = true;
          break;
        case FitParameter::kRetardation:
          parts.time = true;
          parts.decay = parts.decay || both;
          break;
        case FitParameter::kPulse:
          parts.time = true;
          break;
        case FitParameter::kC0:
        case FitParameter::kDiffusion:
        case FitParameter::kDispersivityTransverse:
        case FitParameter::kDispersivityVertical:
        case FitParameter::kSourceDecay:
        default:  // a column's: differences
          break;
      }
    }
    for (auto& member : members_) {
      if (!member->model.gradients(member->derived, member->gradient, parts,
                                   flux ? member->last_c_rel.data() : nullptr)) {
        return none;
      }
    }
    for (std::size_t group = 0; group < members_.size(); ++group) {
      const Member& member = *members_[group];
      const engine::Model& m = member.derived.model;
      const double c0 = member.c.c0;
      // d D / d log|V| for a dispersivity: A |V|.
      const double spread =
          member.c.dispersivity ? *member.c.dispersivity * std::fabs(m.velocity) : 0.0;
      fill_columns(member, group, done, m, c0, spread, scale, J);
    }
    return done;
  }

  // Group `group`'s rows of the columns `done` of J from its gradients.
  void fill_columns(const Member& member, std::size_t group, const std::vector<bool>& done,
                    const engine::Model& m, double c0, double spread, const double* scale,
                    gsl_matrix* J) {
    const bool both = member.c.decay_phase == DecayPhase::kBoth && m.decay != 0.0;
    for (std::size_t k = 0; k < p(); ++k) {
      if (!done[k]) continue;
      const FitParameter parameter = coordinates_[k].parameter;
      for (std::size_t j = 0; j < member.index.size(); ++j) {
        const std::size_t i = member.index[j];
        if (!applies(k, group)) {
          cell(J, i, k) = 0.0;
          continue;
        }
        const engine::Gradient& g = member.gradient[j];
        double d = 0.0;  // d C / d log|parameter|
        switch (parameter) {
          case FitParameter::kVelocity:
            d = c0 * (m.velocity * g.velocity + spread * g.dispersion);
            break;
          case FitParameter::kDispersion:
            d = c0 * (m.dispersion * g.dispersion);
            break;
          case FitParameter::kDispersivity:
            d = c0 * (spread * g.dispersion);
            break;
          case FitParameter::kRetardation:
            // mu = L R where the sorbed phase decays too.
            d = c0 * (m.retardation * g.retardation + (both ? m.decay * g.decay : 0.0));
            break;
          case FitParameter::kDecay:
            d = c0 * (m.decay * g.decay);
            break;
          case FitParameter::kC0:
            d = C_[i];
            break;
          case FitParameter::kPulse:
            d = c0 * (m.pulse * g.pulse);
            break;
          case FitParameter::kDiffusion:
          case FitParameter::kDispersivityTransverse:
          case FitParameter::kDispersivityVertical:
          case FitParameter::kSourceDecay:
          default:  // a column's: differences
            break;
        }
        cell(J, i, k) = root_weight_[i] * d * scale[k];
      }
    }
  }

  std::size_t groups() const { return members_.size(); }
  const Case& fitted_case(std::size_t group = 0) const { return members_[group]->c; }
  const Derived& fitted_derived(std::size_t group = 0) const { return members_[group]->derived; }

  std::string point_text(std::size_t i, const std::string& what) const {
    return "the value at " + where(i) + " is not representable as a double (" + what + ")";
  }

 private:
  std::string where(std::size_t i) const {
    std::string out = "x = " + shortest(x_[i]);
    if (plume_) {
      out += ", y = " + shortest(y_[i]);
      if (three_dimensional(*members_[0]->c.plume.source)) out += ", z = " + shortest(z_[i]);
    }
    return out + ", t = " + shortest(t_[i]);
  }

  // A plume's C at every observation, for the case as at() left it: each
  // value held to kPlumeFitTolerance, and one that does not get there is
  // a failed evaluation (the solver then rejects the step).
  bool plume_concentrations(std::vector<double>& C, std::string* why) {
    std::string error;
    if (!derive_plume(members_[0]->c, plume_model_, error)) {
      if (why) *why = error;
      return false;
    }
    plume_model_.tolerance = std::min(plume_model_.tolerance, kPlumeFitTolerance);
    plume_model_.approximation = false;
    const PlumePoints points(plume_model_);
    if (const std::string problem = points.problem(); !problem.empty()) {
      if (why) *why = problem;
      return false;
    }
    const std::size_t count = n();
    c_rel_.resize(count);
    plume_error_.resize(count);
    plume_status_.resize(count);
    points.exact_on_threads(x_.data(), y_.data(), z_.data(), t_.data(), count, c_rel_.data(),
                            plume_error_.data(), plume_status_.data(), plume_threads_);
    C.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
      if (plume_status_[i] == PlumePointStatus::kInvalid) {
        if (why) {
          *why = "the point " + where(i) + " is outside the model (" +
                 points.point_problem(x_[i], y_[i], z_[i], t_[i]) + ")";
        }
        return false;
      }
      if (plume_status_[i] == PlumePointStatus::kNotConverged) {
        if (why) {
          *why = "the value at " + where(i) + " did not reach a relative error estimate of " +
                 shortest(plume_model_.tolerance) + " (its estimate is " +
                 shortest(plume_error_[i]) + ")";
        }
        return false;
      }
      C[i] = c_rel_[i] * points.scale();
      if (!std::isfinite(C[i])) {
        if (why) *why = point_text(i, "the source's strength times the value overflows");
        return false;
      }
    }
    return true;
  }

  static std::vector<double> column(const Observations& obs, double ObservedPoint::*field) {
    std::vector<double> out;
    out.reserve(obs.points.size());
    for (const ObservedPoint& o : obs.points) out.push_back(o.*field);
    return out;
  }

  std::vector<Coordinate> coordinates_;
  std::vector<double> root_weight_;
  std::vector<double> x_, t_, observed_;
  std::vector<std::unique_ptr<Member>> members_;
  std::vector<double> C_, plus_, minus_, base_;
  std::vector<double> last_v_, last_C_;
  const std::function<bool()>* interrupted_ = nullptr;
  bool stopped_ = false;
  bool derivatives_ = true;
  // A plume case's: its wells' y and z, the checked model and its values.
  bool plume_ = false;
  unsigned plume_threads_ = 0;
  std::vector<double> y_, z_, c_rel_, plume_error_;
  std::vector<PlumePointStatus> plume_status_;
  PlumeModel plume_model_;
};

// The solver's callbacks, in its coordinates u.
struct Solver {
  // Not owned: the Problem must outlive the solver run. The two vectors are buffers for one
  // evaluation, refilled by logs_of() at the start of each callback.
  Problem* problem;
  std::vector<double> v, scale;

  void logs_of(const gsl_vector* u) {
    const std::size_t p = problem->p();
    v.resize(p);
    scale.resize(p);
    for (std::size_t k = 0; k < p; ++k) {
      const double uk = gsl_vector_get(u, k);
      v[k] = problem->coordinates()[k].log_of(uk);
      scale[k] = problem->coordinates()[k].slope(uk);
    }
  }
};

int solver_f(const gsl_vector* u, void* data, gsl_vector* f) {
  Solver& s = *static_cast<Solver*>(data);
  s.logs_of(u);
  if (!s.problem->residuals(s.v.data(), f->data, nullptr)) {
    if (s.problem->stopped()) return GSL_EBADFUNC;
    // f->stride is 1: the workspace allocates it.
    gsl_vector_set_all(f, kPenalty);
  }
  return GSL_SUCCESS;
}

int solver_df(const gsl_vector* u, void* data, gsl_matrix* J) {
  Solver& s = *static_cast<Solver*>(data);
  s.logs_of(u);
  s.problem->jacobian(s.v.data(), s.scale.data(), J);
  return s.problem->stopped() ? GSL_EBADFUNC : GSL_SUCCESS;
}

// Whether the Gauss-Newton step from the solver's position would lower the
// sum of squares by less than its rounding: f'J (J'J)^-1 J'f <= kResolution
// f'f. Every trial step from there is rejected (GSL tries fifteen, each an
// evaluation of the model, before it reports the step it has as the
// optimum), so the position is that optimum already.
bool below_resolution(gsl_multifit_nlinear_workspace* w) {
  const gsl_matrix* J = gsl_multifit_nlinear_jac(w);
  const gsl_vector* f = gsl_multifit_nlinear_residual(w);
  const std::size_t n = J->size1, p = J->size2;
  if (p > kNormalEquationsAtMost) return false;
  double a[kNormalEquationsAtMost * kNormalEquationsAtMost] = {};
  double g[kNormalEquationsAtMost] = {};
  double phi = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    const double* row = J->data + i * J->tda;
    const double fi = f->data[i * f->stride];
    phi += fi * fi;
    for (std::size_t k = 0; k < p; ++k) {
      g[k] += row[k] * fi;
      for (std::size_t l = 0; l <= k; ++l) a[k * p + l] += row[k] * row[l];
    }
  }
  if (!(phi > 0.0) || !std::isfinite(phi)) return false;
  // The Cholesky factor of J'J in its lower triangle; a singular or
  // indefinite one says nothing here.
  for (std::size_t k = 0; k < p; ++k) {
    for (std::size_t l = 0; l <= k; ++l) {
      double sum = a[k * p + l];
      for (std::size_t m = 0; m < l; ++m) sum -= a[k * p + m] * a[l * p + m];
      if (l == k) {
        if (!(sum > 0.0)) return false;
        a[k * p + k] = std::sqrt(sum);
      } else {
        a[k * p + l] = sum / a[l * p + l];
      }
    }
  }
  // g'(J'J)^-1 g = |L^-1 g|^2.
  double predicted = 0.0;
  for (std::size_t k = 0; k < p; ++k) {
    double sum = g[k];
    for (std::size_t m = 0; m < k; ++m) sum -= a[k * p + m] * g[m];
    g[k] = sum / a[k * p + k];
    predicted += g[k] * g[k];
  }
  return std::isfinite(predicted) && predicted <= kResolution * phi;
}

// GSL's driver loop (gsl_multifit_nlinear_driver, the same statuses), but
// leaving at once when the fit is interrupted: GSL's own loop discards a
// failed evaluation's status and would go on to its iteration limit, each
// iteration's linear algebra over every observation still done.
// `stop_at_rounding`: also where below_resolution says the optimum is
// reached (the plain run under the engine's arithmetic; the accelerated
// run, the plume's quadratures and the calculator's arithmetic keep GSL's
// own tests, whose stopping points their checks were made with).
int drive(std::size_t max_iterations, const Problem& problem, bool stop_at_rounding, int& info,
          gsl_multifit_nlinear_workspace* w) {
  std::size_t iterations = 0;
  int status = GSL_SUCCESS;
  do {
    status = gsl_multifit_nlinear_iterate(w);
    if (problem.stopped()) return status;
    // No step at all from the start: more iterations will not find one.
    if (status == GSL_ENOPROG && iterations == 0) {
      info = status;
      return GSL_EMAXITER;
    }
    ++iterations;
    status = gsl_multifit_nlinear_test(kXtol, kGtol, 0.0, &info, w);
    if (status == GSL_CONTINUE && stop_at_rounding && iterations < max_iterations &&
        below_resolution(w)) {
      info = 1;  // the step left is smaller than the sum of squares can tell
      status = GSL_SUCCESS;
    }
  } while (status == GSL_CONTINUE && iterations < max_iterations);
  // Converged to within the arithmetic's reach.
  if (status == GSL_ETOLF || status == GSL_ETOLX || status == GSL_ETOLG) {
    info = status;
    status = GSL_SUCCESS;
  }
  if (iterations >= max_iterations && status != GSL_SUCCESS) status = GSL_EMAXITER;
  return status;
}

// GSL's default handler aborts the process; its statuses are read here.
class GslErrorsReturned {
 public:
  // The handler is global to the process. The old one comes back when the scope ends, also when an
  // exception leaves it; a copy would restore it a second time, hence the deleted copies.
  GslErrorsReturned() : previous_(gsl_set_error_handler_off()) {}
  ~GslErrorsReturned() { gsl_set_error_handler(previous_); }
  GslErrorsReturned(const GslErrorsReturned&) = delete;
  GslErrorsReturned& operator=(const GslErrorsReturned&) = delete;

 private:
  gsl_error_handler_t* previous_;
};

struct WorkspaceFree {
  void operator()(gsl_multifit_nlinear_workspace* w) const { gsl_multifit_nlinear_free(w); }
};
struct MatrixFree {
  void operator()(gsl_matrix* m) const { gsl_matrix_free(m); }
};
struct VectorFree {
  void operator()(gsl_vector* v) const { gsl_vector_free(v); }
};
using MatrixPtr = std::unique_ptr<gsl_matrix, MatrixFree>;
using VectorPtr = std::unique_ptr<gsl_vector, VectorFree>;

// This and vector() return zeroed storage and turn a null result into bad_alloc. They count on
// GslErrorsReturned being in force, because GSL's default handler would abort before null could be
// returned.
MatrixPtr matrix(std::size_t rows, std::size_t columns) {
  MatrixPtr m(gsl_matrix_calloc(rows, columns));
  if (!m) throw std::bad_alloc();
  return m;
}
VectorPtr vector(std::size_t size) {
  VectorPtr v(gsl_vector_calloc(size));
  if (!v) throw std::bad_alloc();
  return v;
}

void check_request(const Case& start, const Observations& obs, const FitOptions& options) {
  if (options.fit.empty()) usage_error("--fit names no parameter (" + std::string(kFittable) + ")");
  for (std::size_t k = 0; k < options.fit.size(); ++k) {
    const FitParameter p = options.fit[k];
    const std::string n = name(p);
    if (std::find(options.fit.begin(), options.fit.begin() + static_cast<long>(k), p) !=
        options.fit.begin() + static_cast<long>(k)) {
      usage_error("--fit names " + n + " twice");
    }
    if (p == FitParameter::kDiffusion) {
      usage_error("--fit diffusion: the molecular diffusion is not fitted (fit the "
                  "dispersivity, or the dispersion; the parameters are " +
                  std::string(kFittable) + ")");
    }
    if (p == FitParameter::kDispersion && start.dispersivity) {
      usage_error("--fit dispersion: the model has a dispersivity (D = A |V| + DM), not a "
                  "dispersion; fit dispersivity, or give --dispersion");
    }
    if (p == FitParameter::kDispersivity && !start.dispersivity) {
      usage_error("--fit dispersivity: the model has a dispersion, not a dispersivity; fit "
                  "dispersion, or give --dispersivity");
    }
    if (p == FitParameter::kPulse && !start.pulse) {
      usage_error("--fit pulse: the model has no pulse (give its start with --pulse T0)");
    }
    const bool plume_parameter = p == FitParameter::kDispersivityTransverse ||
                                 p == FitParameter::kDispersivityVertical ||
                                 p == FitParameter::kSourceDecay;
    if (plume_parameter && !start.plume.source) {
      usage_error("--fit " + n + ": a plume's parameter; the 1-D model has none (give "
                  "--source for a plume)");
    }
    if (plume_parameter && !present(start, p)) {
      usage_error("--fit " + n + ": a fitted parameter needs its start: give --" + n);
    }
    if (p == FitParameter::kC0 && start.plume.source && mass_rate_source(*start.plume.source)) {
      usage_error(std::string("--fit c0: a ") + plume_source_name(*start.plume.source) +
                  " source releases --mass-rate, it has no c0");
    }
    if (column_slot(start, p) && !present(start, p)) {
      usage_error("--fit " + n + ": the model has no " + n + " (give its start with --" + n +
                  ")");
    }
    if (present(start, p) && slot(start, p) == 0.0) {
      usage_error("--fit " + n + ": a fitted parameter must start non-zero (it is fitted in "
                  "log space); give its start with --" + n);
    }
  }
  if (start.plume.source && !options.per_group.empty()) {
    usage_error("--per-group: a plume is fitted to its wells as one record (cut one out with "
                "--where or --group)");
  }
  for (std::size_t k = 0; k < options.per_group.size(); ++k) {
    const FitParameter p = options.per_group[k];
    const std::string n = name(p);
    if (std::find(options.fit.begin(), options.fit.end(), p) == options.fit.end()) {
      usage_error("--per-group " + n + ": " + n + " is not fitted (--fit); only a fitted "
                  "parameter can have a value of its own in each group");
    }
    if (std::find(options.per_group.begin(), options.per_group.begin() + static_cast<long>(k),
                  p) != options.per_group.begin() + static_cast<long>(k)) {
      usage_error("--per-group names " + n + " twice");
    }
  }
  for (const FitBound& b : options.bounds) {
    const std::string n = name(b.parameter);
    if (std::find(options.fit.begin(), options.fit.end(), b.parameter) == options.fit.end()) {
      usage_error("--bound " + n + ": " + n + " is not fitted (--fit)");
    }
    if (!(std::isfinite(b.low) && std::isfinite(b.high) && b.low > 0.0 && b.low < b.high)) {
      usage_error("--bound " + n + "=" + shortest(b.low) + ":" + shortest(b.high) +
                  ": a bound must have 0 < LO < HI");
    }
    for (const FitBound& other : options.bounds) {
      if (&other != &b && other.parameter == b.parameter) {
        usage_error("--bound names " + n + " twice");
      }
    }
  }
  // Which coordinates the records have: a plume's wells lie off the
  // centre line (and a 3-D source's at a depth), the 1-D column's on x.
  if (start.plume.source) {
    const PlumeSource source = *start.plume.source;
    const std::string what = std::string("--source ") + plume_source_name(source);
    if (!obs.has_y) {
      usage_error("the observations have no y column: " + what + " is fitted to records of "
                  "x, y" + (three_dimensional(source) ? ", z" : "") + ", t and c");
    }
    if (three_dimensional(source) && !obs.has_z) {
      usage_error("the observations have no z column: " + what + " is 3-D (records of x, y, "
                  "z, t and c)");
    }
    if (!three_dimensional(source) && obs.has_z) {
      usage_error("the observations have a z column: " + what + " is 2-D (records of x, y, "
                  "t and c)");
    }
  } else if (obs.has_y || obs.has_z) {
    usage_error(std::string("the observations have a ") + (obs.has_y ? "y" : "z") +
                " column: the 1-D model takes x, t and c (a plume's records go with --source)");
  }
  const std::size_t n = obs.points.size();
  const std::size_t p = options.fit.size();
  if (n <= p) {
    usage_error(std::to_string(n) + " observations for " + std::to_string(p) +
                " fitted parameters: there must be more observations than fitted parameters "
                "(n - p at least 1)");
  }
  if (options.weighting == Weighting::kColumn && !obs.has_weight) {
    usage_error("--weights column: the observations have no weight column");
  }
  if (options.weighting == Weighting::kRelative) {
    for (const ObservedPoint& o : obs.points) {
      if (o.c == 0.0) {
        usage_error("--weights 1/c: the observation at x = " + shortest(o.x) +
                    ", t = " + shortest(o.t) + " is 0, so its residual cannot be divided by it");
      }
    }
  }
}

FitStop stop_of(int status, int info) {
  if (status == GSL_SUCCESS) return info == 2 ? FitStop::kSmallGradient : FitStop::kSmallStep;
  if (status == GSL_EMAXITER) return FitStop::kIterationLimit;
  if (status == GSL_ENOPROG) return FitStop::kNoProgress;
  return FitStop::kSolverFailure;
}

std::string stop_reason(FitStop stop, int status, std::size_t max_iterations) {
  switch (stop) {
    case FitStop::kSmallStep:
      return "small step";
    case FitStop::kSmallGradient:
      return "small gradient";
    case FitStop::kStartFits:
      return "the start is the optimum: no step reduces its residuals";
    case FitStop::kIterationLimit:
      return "iteration limit (" + std::to_string(max_iterations) + ") reached";
    case FitStop::kNoProgress:
      return "no step could reduce the residuals";
    case FitStop::kStartTooFar:
      return "the start is too far from the data";
    case FitStop::kSolverFailure:
      break;
  }
  return std::string("solver failure: ") + gsl_strerror(status);
}

// True where J^T W J at v is singular as the report judges it (or J is
// not available there); J at v (in the logarithms) into `J`.
bool singular_at(Problem& problem, const std::vector<double>& v, MatrixPtr& J) {
  const std::size_t n = problem.n();
  const std::size_t p = problem.p();
  const std::vector<double> ones(p, 1.0);
  J = matrix(n, p);
  problem.jacobian(v.data(), ones.data(), J.get());
  if (problem.stopped()) throw FitInterrupted();
  MatrixPtr decomposed = matrix(n, p);
  gsl_matrix_memcpy(decomposed.get(), J.get());
  MatrixPtr right = matrix(p, p);
  VectorPtr singular = vector(p);
  VectorPtr work = vector(p);
  if (gsl_linalg_SV_decomp(decomposed.get(), right.get(), singular.get(), work.get()) !=
      GSL_SUCCESS) {
    return true;
  }
  const double largest = gsl_vector_get(singular.get(), 0);
  return !(largest > 0.0) || !(gsl_vector_get(singular.get(), p - 1) > kSingularRatio * largest);
}

// When the solver's first iteration found no step at all, the start is one
// of three things: a curve that does not change at the observations (it has
// not reached them, or has long passed them), so the solver sees no slope;
// the optimum itself (an exact fit, or a start at the least squares); or a
// point the solver merely could not leave.
FitStop first_step_failed(Problem& problem, const std::vector<double>& v) {
  const std::size_t n = problem.n();
  const std::size_t p = problem.p();
  std::vector<double> f(n), ones(p, 1.0);
  if (!problem.residuals(v.data(), f.data(), nullptr)) return FitStop::kNoProgress;
  MatrixPtr J = matrix(n, p);
  problem.jacobian(v.data(), ones.data(), J.get());
  long double f2 = 0.0L;
  for (double fi : f) f2 += static_cast<long double>(fi) * fi;
  const long double f_norm = std::sqrt(f2);
  if (f_norm <= kRounding * problem.observed_norm()) return FitStop::kStartFits;
  bool flat = true;
  bool stationary = true;
  for (std::size_t k = 0; k < p; ++k) {
    long double j2 = 0.0L, jf = 0.0L;
    for (std::size_t i = 0; i < n; ++i) {
      const long double jik = gsl_matrix_get(J.get(), i, k);
      j2 += jik * jik;
      jf += jik * f[i];
    }
    const long double j_norm = std::sqrt(j2);
    if (j_norm > kFlat * f_norm) flat = false;
    if (std::fabs(jf) > kStationary * j_norm * f_norm) stationary = false;
  }
  if (flat) return FitStop::kStartTooFar;
  return stationary ? FitStop::kStartFits : FitStop::kNoProgress;
}

// The median of values (not empty).
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t m = values.size() / 2;
  return values.size() % 2 == 1 ? values[m] : (values[m - 1] + values[m]) / 2.0;
}

// The time at which an x's record, in time order, first rises through
// C/C0 = level (linear between the points either side); false when it
// never does from below.
bool crossing(const std::vector<std::pair<double, double>>& record, double level, double& t) {
  for (std::size_t i = 1; i < record.size(); ++i) {
    const auto& [t0, c0] = record[i - 1];
    const auto& [t1, c1] = record[i];
    if (c0 < level && c1 >= level) {
      t = t0 + (t1 - t0) * (level - c0) / (c1 - c0);
      return true;
    }
  }
  return false;
}

// A start read off the record, for a start too far from it: where C/C0
// reaches 0.5 at x the front has travelled x in t, so V/R is about x / t;
// on a step record the time between C/C0 = 0.16 and 0.84 is about two
// standard deviations of the front, sqrt(2 D t / R) R / V each. Each x
// gives its own value and the median of them is suggested. "" when the
// record shows no arrival or no fitted parameter is read off it.
std::string suggested_start(const Case& start, const Observations& obs,
                            const std::vector<FitParameter>& fitted) {
  std::vector<std::pair<double, std::vector<std::pair<double, double>>>> records;
  for (const ObservedPoint& o : obs.points) {
    if (o.weight == 0.0 || !(o.x > 0.0)) continue;
    auto at = std::find_if(records.begin(), records.end(),
                           [&](const auto& r) { return r.first == o.x; });
    if (at == records.end()) {
      records.push_back({o.x, {}});
      at = records.end() - 1;
    }
    at->second.push_back({o.t, o.c / start.c0});
  }
  const auto has = [&](FitParameter p) {
    return std::find(fitted.begin(), fitted.end(), p) != fitted.end();
  };
  std::vector<double> ratio, dispersion;  // x / t50 (= V/R), and D / R
  for (auto& [x, record] : records) {
    std::stable_sort(record.begin(), record.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    double t50 = 0.0;
    if (!crossing(record, 0.5, t50) || !(t50 > 0.0)) continue;
    ratio.push_back(x / t50);
    double t16 = 0.0, t84 = 0.0;
    if (!start.pulse && crossing(record, 0.16, t16) && crossing(record, 0.84, t84) &&
        t84 > t16) {
      const double sigma = (t84 - t16) / 2.0;
      const double v_over_r = x / t50;
      dispersion.push_back(v_over_r * v_over_r * sigma * sigma / (2.0 * t50));
    }
  }
  if (ratio.empty()) return "";
  const double v_over_r = median(ratio);
  const double velocity = has(FitParameter::kVelocity)
                              ? (*start.velocity < 0.0 ? -1.0 : 1.0) * v_over_r * start.retardation
                              : *start.velocity;
  const double retardation = !has(FitParameter::kVelocity) && has(FitParameter::kRetardation)
                                 ? std::fabs(velocity) / v_over_r
                                 : start.retardation;
  std::string out;
  const auto add = [&](FitParameter p, double value) {
    if (!std::isfinite(value) || value == 0.0) return;
    out += (out.empty() ? "--" : " --") + name(p) + " " + rounded(value, 2);
  };
  if (has(FitParameter::kVelocity)) {
    add(FitParameter::kVelocity, velocity);
  } else if (has(FitParameter::kRetardation)) {
    add(FitParameter::kRetardation, retardation);
  }
  if (!dispersion.empty()) {
    const double D = median(dispersion) * retardation;
    if (has(FitParameter::kDispersion)) add(FitParameter::kDispersion, D);
    if (has(FitParameter::kDispersivity)) add(FitParameter::kDispersivity, D / std::fabs(velocity));
  }
  return out;
}

}  // namespace

std::string fitted_label(const FitResult& result, std::size_t k) {
  const std::string base = name(result.fitted[k]);
  if (k >= result.fitted_group.size() || result.fitted_group[k] == kFitShared) return base;
  return base + "[" + result.groups[result.fitted_group[k]] + "]";
}

const Case& fitted_case_of(const FitResult& result, std::size_t group) {
  return result.group_cases.empty() ? result.fitted_case : result.group_cases.at(group);
}

const Derived& fitted_derived_of(const FitResult& result, std::size_t group) {
  return result.group_derived.empty() ? result.fitted_derived : result.group_derived.at(group);
}

bool fitted_applies(const FitResult& result, std::size_t k, std::size_t group) {
  return k >= result.fitted_group.size() || result.fitted_group[k] == kFitShared ||
         result.fitted_group[k] == group;
}

const char* fit_stop_name(FitStop stop) {
  switch (stop) {
    case FitStop::kSmallStep:
      return "small_step";
    case FitStop::kSmallGradient:
      return "small_gradient";
    case FitStop::kStartFits:
      return "start_fits";
    case FitStop::kIterationLimit:
      return "iteration_limit";
    case FitStop::kNoProgress:
      return "no_progress";
    case FitStop::kStartTooFar:
      return "start_too_far";
    case FitStop::kSolverFailure:
      break;
  }
  return "solver_failure";
}

const char* fit_parameter_name(FitParameter parameter) {
  return kNames[static_cast<std::size_t>(parameter)];
}

// Needs the exact name, without abbreviations or a change of case. On false, parameter keeps its
// old value.
bool fit_parameter_of(std::string_view text, FitParameter& parameter) {
  for (std::size_t k = 0; k < std::size(kNames); ++k) {
    if (text == kNames[k]) {
      parameter = static_cast<FitParameter>(k);
      return true;
    }
  }
  return false;
}

FitResult fit(const Case& start_case, const Observations& obs, const FitOptions& options) {
  check_request(start_case, obs, options);
  const std::size_t n = obs.points.size();

  // The case's lists are replaced by the observed coordinates, which are
  // all the fit evaluates (and which derive checks).
  Case start = start_case;
  start.x.clear();
  start.t.clear();
  const bool plume = start.plume.source.has_value();
  if (plume) {
    start.plume.y.clear();
    start.plume.z.clear();
  }
  for (const ObservedPoint& o : obs.points) {
    start.x.push_back(o.x);
    start.t.push_back(o.t);
    if (plume) start.plume.y.push_back(o.y);
    if (plume && three_dimensional(*start.plume.source)) start.plume.z.push_back(o.z);
  }
  if (!plume) {
    Derived unused;
    std::string error;
    if (!derive(start, unused, error)) usage_error(error);
  }
  if (plume) {
    // The points the model does not cover (behind a line's or a patch's
    // plane, the point source itself, a depth outside the aquifer) before
    // any evaluation.
    PlumeModel checked;
    std::string error;
    // The case alone: each observation is checked as a record below.
    Case first = start;
    first.x.assign(1, 0.0);
    first.t.assign(1, 0.0);
    first.plume.y.assign(1, 0.0);
    if (!first.plume.z.empty()) first.plume.z.assign(1, 0.0);
    if (!derive_plume(first, checked, error)) usage_error(error);
    const PlumePoints points(checked);
    if (std::string problem = points.problem(); !problem.empty()) usage_error(problem);
    const PlumeSource source = *start.plume.source;
    for (const ObservedPoint& o : obs.points) {
      const std::string where =
          "the observation at x = " + shortest(o.x) + ", y = " + shortest(o.y) +
          (three_dimensional(source) ? ", z = " + shortest(o.z) : "") + ", t = " + shortest(o.t);
      if (o.x < 0.0 && !mass_rate_source(source)) {
        usage_error(where + " is behind the source plane of a " + plume_source_name(source) +
                    " source (x >= 0 there; point and well sources take x < 0)");
      }
      const std::string problem = points.point_problem(o.x, o.y, o.z, o.t);
      if (!problem.empty()) usage_error(where + ": " + problem);
    }
  }

  // The groups, where some parameters are a group's own.
  std::vector<std::string> groups;
  std::vector<std::size_t> of_group;
  if (!options.per_group.empty()) groups = observation_groups(obs, of_group);
  const auto own = [&](FitParameter p) {
    return std::find(options.per_group.begin(), options.per_group.end(), p) !=
           options.per_group.end();
  };

  // The fitted parameters in the report's order, a group's own once for
  // each group.
  std::vector<FitParameter> sorted = options.fit;
  std::sort(sorted.begin(), sorted.end());
  std::vector<FitParameter> fitted;
  std::vector<std::size_t> fitted_group;
  for (FitParameter p : sorted) {
    for (std::size_t g = 0; g < (own(p) ? groups.size() : 1); ++g) {
      fitted.push_back(p);
      fitted_group.push_back(own(p) ? g : kShared);
    }
  }
  std::vector<Coordinate> coordinates;
  std::vector<double> v0;
  for (std::size_t k = 0; k < fitted.size(); ++k) {
    const FitParameter p = fitted[k];
    const double value = slot(start, p);
    Coordinate c{p, value < 0.0 ? -1.0 : 1.0, fitted_group[k]};
    const double v = static_cast<double>(std::log(std::fabs(static_cast<long double>(value))));
    for (const FitBound& b : options.bounds) {
      if (b.parameter != p) continue;
      if (std::fabs(value) < b.low || std::fabs(value) > b.high) {
        usage_error("--bound " + name(p) + "=" + shortest(b.low) + ":" + shortest(b.high) +
                    ": the start " + shortest(value) + " is outside it" +
                    (p == FitParameter::kVelocity ? " (the bound is on |V|)" : ""));
      }
      c.bounded = true;
      c.a = static_cast<double>(std::log(static_cast<long double>(b.low)));
      c.b = static_cast<double>(std::log(static_cast<long double>(b.high)));
    }
    coordinates.push_back(c);
    v0.push_back(v);
  }
  const std::size_t p = coordinates.size();

  std::vector<double> weight(n, 1.0);
  for (std::size_t i = 0; i < n; ++i) {
    if (options.weighting == Weighting::kRelative) {
      weight[i] = static_cast<double>(1.0L / (static_cast<long double>(obs.points[i].c) *
                                              obs.points[i].c));
    } else if (options.weighting == Weighting::kColumn) {
      weight[i] = obs.points[i].weight;
    }
    if (!std::isfinite(weight[i])) {
      usage_error("the weight of the observation at x = " + shortest(obs.points[i].x) +
                  ", t = " + shortest(obs.points[i].t) + " is not a finite number");
    }
  }
  // What cannot be fitted is said before the solver starts: with no
  // weight the residuals are all zero (any start "fits"), and where the
  // observations' squares overflow so would every sum of squares. The
  // overflow is told after the start is evaluated, so that a start beyond
  // the doubles keeps its own status.
  bool overflow = false;
  std::size_t overflowing = 0;
  {
    std::size_t weighted = 0;
    long double sum_square = 0.0L, largest = -1.0L;
    std::size_t at = 0;
    for (std::size_t i = 0; i < n; ++i) {
      if (weight[i] != 0.0) ++weighted;
      const long double square = static_cast<long double>(weight[i]) * obs.points[i].c *
                                 obs.points[i].c;
      sum_square += square;
      if (square > largest) {
        largest = square;
        at = i;
      }
    }
    if (weighted == 0) {
      usage_error("every observation has weight 0: there is nothing to fit");
    }
    if (weighted <= p) {
      usage_error(std::to_string(weighted) + " observations with a weight other than 0 for " +
                  std::to_string(p) +
                  " fitted parameters: there must be more of them than fitted parameters");
    }
    overflow = !(sum_square <= std::numeric_limits<double>::max());
    overflowing = at;
  }
  if (!groups.empty()) {
    std::vector<std::size_t> count(groups.size(), 0);
    for (std::size_t i = 0; i < n; ++i) {
      if (weight[i] != 0.0) ++count[of_group[i]];
    }
    std::vector<std::string> own_names;
    for (FitParameter q : sorted) {
      if (own(q)) own_names.push_back(name(q));
    }
    for (std::size_t g = 0; g < groups.size(); ++g) {
      if (count[g] > own_names.size()) continue;
      usage_error("group " + groups[g] + " has " + std::to_string(count[g]) +
                  " observations with a weight other than 0 for its own " + listed(own_names) +
                  ": a group must have more observations than the parameters it has of its own");
    }
  }
  std::vector<double> root_weight(n);
  for (std::size_t i = 0; i < n; ++i) root_weight[i] = std::sqrt(weight[i]);

  Problem problem(start, obs, coordinates, root_weight, of_group, groups.size());
  problem.ask_before_evaluating(options.interrupted);
  unsigned threads = options.threads;
  if (threads == 0) {
    // A column's points each cost a quadrature: a thread pays for itself
    // on a few of them.
    const bool column = uses_column_solution(start.column) ||
                        start.decay_phase == DecayPhase::kSorbed ||
                        start.decay_phase == DecayPhase::kIndependent;
    threads = start.arithmetic == Arithmetic::kEngine
                  ? std::max(1u, std::min({available_threads(), kFitThreads,
                                           static_cast<unsigned>(column ? n / 4 : n / kPerThread)}))
                  : 1;
  }
  // The process's threads for a count of the fit's own choosing.
  // A plume's values take their own threads (plume::concentrations).
  FitThreadsLease fit_threads(start.arithmetic == Arithmetic::kEngine && !plume ? threads : 1,
                              options.threads == 0
                                  ? std::max(threads, std::min(available_threads(), kFitThreads))
                                  : 0);
  problem.share_with(fit_threads.get());
  problem.plume_threads(options.threads);
  // Residuals at the start that are those of rounding: the start fits, and
  // the solver is not asked (plain Levenberg-Marquardt would take steps of
  // that size; a rejected first step says the same, below).
  bool start_fits = false;
  {
    std::vector<double> f(n);
    std::string why;
    if (!problem.residuals(v0.data(), f.data(), &why)) {
      if (problem.stopped()) throw FitInterrupted();
      throw Error(kValueStatus, "at the start of the fit, " + why);
    }
    long double f2 = 0.0L;
    for (double fi : f) f2 += static_cast<long double>(fi) * fi;
    start_fits = std::sqrt(f2) <= kRounding * problem.observed_norm();
  }
  if (overflow) {
    const ObservedPoint& o = obs.points[overflowing];
    usage_error("the observation at x = " + shortest(o.x) + ", t = " + shortest(o.t) + " is " +
                shortest(o.c) +
                ": the sum of the squared observations overflows the doubles, so no sum of "
                "squares can be formed (give the concentrations in a smaller unit)");
  }

  GslErrorsReturned errors_returned;
  Solver solver{&problem, {}, {}};
  gsl_multifit_nlinear_fdf fdf{};
  fdf.f = solver_f;
  fdf.df = solver_df;
  fdf.fvv = nullptr;  // the solver's own differences for the acceleration
  fdf.n = n;
  fdf.p = p;
  fdf.params = &solver;
  VectorPtr u0 = vector(p);
  for (std::size_t k = 0; k < p; ++k) gsl_vector_set(u0.get(), k, coordinates[k].u_of(v0[k]));
  struct Run {
    int status = GSL_SUCCESS;
    int info = 0;
    std::size_t iterations = 0;
    std::vector<double> v;
  };
  const auto solve = [&](const gsl_multifit_nlinear_trs* trs, bool normal_equations) {
    gsl_multifit_nlinear_parameters parameters = gsl_multifit_nlinear_default_parameters();
    parameters.trs = trs;
    if (normal_equations) {
      parameters.solver = gsl_multifit_nlinear_solver_cholesky;
    }
    std::unique_ptr<gsl_multifit_nlinear_workspace, WorkspaceFree> workspace(
        gsl_multifit_nlinear_alloc(gsl_multifit_nlinear_trust, &parameters, n, p));
    if (!workspace) throw std::bad_alloc();
    Run run;
    run.status = gsl_multifit_nlinear_init(u0.get(), &fdf, workspace.get());
    if (run.status == GSL_SUCCESS) {
      run.status =
          drive(options.max_iterations, problem, normal_equations, run.info, workspace.get());
    }
    if (problem.stopped()) throw FitInterrupted();
    run.iterations = gsl_multifit_nlinear_niter(workspace.get());
    const gsl_vector* u = gsl_multifit_nlinear_position(workspace.get());
    run.v.resize(p);
    for (std::size_t k = 0; k < p; ++k) run.v[k] = coordinates[k].log_of(gsl_vector_get(u, k));
    return run;
  };
  Run run;
  run.v = v0;
  MatrixPtr kept_J;
  if (!start_fits) {
    // Plain Levenberg-Marquardt on the engine's derivatives: the geodesic
    // acceleration saves no iteration there and costs a further evaluation
    // of the model in each. Exact slopes let a start far off reach a flat
    // region (a dispersion stepped to nothing) and stop there as if
    // converged, though, where differences of the model wander on. Only a
    // clean optimum is kept; otherwise, and under the calculator's
    // arithmetic, the accelerated steps over differences decide.
    bool accelerate = start.arithmetic != Arithmetic::kEngine || plume;
    MatrixPtr optimum_J;  // J at the clean optimum, for its statistics
    if (!accelerate) {
      // A few parameters: the steps from the normal equations' Cholesky
      // factor, J'J formed once per Jacobian, rather than a QR factorization
      // over every observation (GSL's reference BLAS makes each of its
      // Householder norms a loop of divisions). The log coordinates keep J'J
      // well conditioned; a singular one leaves for the accelerated run below.
      run = solve(gsl_multifit_nlinear_trs_lm, p <= kNormalEquationsAtMost);
      accelerate = run.status != GSL_SUCCESS || singular_at(problem, run.v, optimum_J);
    }
    if (accelerate) {
      problem.use_derivatives(false);
      optimum_J.reset();
      run = solve(gsl_multifit_nlinear_trs_lmaccel, false);
    }
    kept_J = std::move(optimum_J);
  }
  const int status = run.status;
  const int info = run.info;

  FitResult result;
  result.n = n;
  result.p = p;
  result.fitted = fitted;
  result.fitted_group = fitted_group;
  result.groups = groups;
  result.iterations = run.iterations;
  result.stop = start_fits ? FitStop::kStartFits : stop_of(status, info);

  std::vector<double> v = run.v, ones(p, 1.0);
  // The driver reports a first iteration without any step as its
  // iteration limit, with the info "no progress".
  if (status == GSL_EMAXITER && info == GSL_ENOPROG && result.iterations <= 1) {
    result.stop = first_step_failed(problem, v);
  }
  result.converged = result.stop == FitStop::kSmallStep ||
                     result.stop == FitStop::kSmallGradient ||
                     result.stop == FitStop::kStartFits;
  result.reason = stop_reason(result.stop, status, options.max_iterations);
  const bool too_far = result.stop == FitStop::kStartTooFar;

  // The optimum: residuals, and the Jacobian in the logarithms.
  std::vector<double> C;
  std::string why;
  if (!problem.concentrations(v.data(), C, &why)) {
    if (problem.stopped()) throw FitInterrupted();
    throw Error(kValueStatus, "at the end of the fit, " + why);
  }
  result.fitted_case = problem.fitted_case();
  if (!groups.empty()) {
    for (std::size_t g = 0; g < problem.groups(); ++g) {
      result.group_cases.push_back(problem.fitted_case(g));
      result.group_cases.back().x = start_case.x;
      result.group_cases.back().t = start_case.t;
      result.group_derived.push_back(problem.fitted_derived(g));
    }
  }
  result.fitted_case.x = start.x;
  result.fitted_case.t = start.t;
  result.fitted_case.plume.y = start.plume.y;
  result.fitted_case.plume.z = start.plume.z;
  result.fitted_derived = problem.fitted_derived();
  long double rss = 0.0L, sum_w = 0.0L, sum_wc = 0.0L;
  for (std::size_t i = 0; i < n; ++i) {
    const ObservedPoint& o = obs.points[i];
    const double residual = static_cast<double>(static_cast<long double>(o.c) - C[i]);
    result.observations.push_back(
        {o.x, o.t, o.c, C[i], residual, of_group.empty() ? 0 : of_group[i], o.y, o.z});
    rss += static_cast<long double>(weight[i]) * residual * residual;
    sum_w += weight[i];
    sum_wc += static_cast<long double>(weight[i]) * o.c;
  }
  long double tss = 0.0L;
  if (sum_w > 0.0L) {
    const long double mean = sum_wc / sum_w;
    for (std::size_t i = 0; i < n; ++i) {
      const long double d = obs.points[i].c - mean;
      tss += weight[i] * d * d;
    }
  }
  // The squared correlation of observed and fitted, with the same weights.
  long double fitted_mean = 0.0L, sxy = 0.0L, syy = 0.0L;
  if (sum_w > 0.0L) {
    const long double mean = sum_wc / sum_w;
    for (std::size_t i = 0; i < n; ++i) fitted_mean += weight[i] * static_cast<long double>(C[i]);
    fitted_mean /= sum_w;
    for (std::size_t i = 0; i < n; ++i) {
      const long double dx = obs.points[i].c - mean;
      const long double dy = C[i] - fitted_mean;
      sxy += weight[i] * dx * dy;
      syy += weight[i] * dy * dy;
    }
  }
  const double nan = std::numeric_limits<double>::quiet_NaN();
  result.rss = static_cast<double>(rss);
  result.r2 = tss > 0.0L ? static_cast<double>(1.0L - rss / tss) : nan;
  result.r2_correlation =
      tss > 0.0L && syy > 0.0L ? static_cast<double>(sxy / tss * (sxy / syy)) : nan;
  result.rmse = static_cast<double>(std::sqrt(rss / n));
  const long double s2 = rss / static_cast<long double>(n - p);
  result.rmse_dof = static_cast<double>(std::sqrt(s2));

  MatrixPtr J = std::move(kept_J);
  if (!J) {
    J = matrix(n, p);
    problem.jacobian(v.data(), ones.data(), J.get());
  }
  // The problem evaluated around the optimum; the estimates back in place.
  problem.concentrations(v.data(), C, nullptr);
  if (problem.stopped()) throw FitInterrupted();

  // J = U S V^T: (J^T W J)^-1 = V S^-2 V^T (W is inside J).
  MatrixPtr right = matrix(p, p);
  VectorPtr singular = vector(p);
  VectorPtr work = vector(p);
  gsl_linalg_SV_decomp(J.get(), right.get(), singular.get(), work.get());
  const double largest = gsl_vector_get(singular.get(), 0);
  std::vector<bool> degenerate(p, false);
  bool is_singular = false;
  for (std::size_t j = 0; j < p && !too_far; ++j) {
    if (largest > 0.0 && gsl_vector_get(singular.get(), j) > kSingularRatio * largest) continue;
    is_singular = true;
    for (std::size_t k = 0; k < p; ++k) {
      if (std::fabs(gsl_matrix_get(right.get(), k, j)) >= kNullShare) degenerate[k] = true;
    }
  }
  // (J^T W J)^-1; the covariance is s^2 times it, the correlation is
  // formed from it directly (so that it exists for a perfect fit too).
  std::vector<std::vector<long double>> inverse(p, std::vector<long double>(p, 0.0L));
  std::vector<std::vector<long double>> covariance = inverse;
  // A flat start has no statistics: the slopes they are made of are nil.
  const bool no_statistics = is_singular || too_far;
  if (!no_statistics) {
    for (std::size_t a = 0; a < p; ++a) {
      for (std::size_t b = 0; b < p; ++b) {
        long double sum = 0.0L;
        for (std::size_t j = 0; j < p; ++j) {
          const long double s = gsl_vector_get(singular.get(), j);
          sum += static_cast<long double>(gsl_matrix_get(right.get(), a, j)) *
                 gsl_matrix_get(right.get(), b, j) / (s * s);
        }
        inverse[a][b] = sum;
        covariance[a][b] = s2 * sum;
      }
    }
  }

  if (!no_statistics) {
    result.log_covariance.assign(p, std::vector<double>(p));
    for (std::size_t a = 0; a < p; ++a) {
      for (std::size_t b = 0; b < p; ++b) {
        result.log_covariance[a][b] = static_cast<double>(covariance[a][b]);
      }
    }
  }
  result.weighting = options.weighting;

  const double t_quantile = gsl_cdf_tdist_Pinv(0.975, static_cast<double>(n - p));
  std::vector<std::string> interval_warnings;
  std::vector<std::string> bound_warnings;
  for (int k = 0; k <= static_cast<int>(kLastParameter); ++k) {
    const FitParameter parameter = static_cast<FitParameter>(k);
    if (!present(start, parameter)) continue;
    for (std::size_t g = 0; g < (own(parameter) ? groups.size() : 1); ++g) {
      const std::size_t group = own(parameter) ? g : kShared;
      const Case& own_case = group == kShared ? result.fitted_case : result.group_cases[group];
      ParameterResult r{parameter, slot(own_case, parameter), true, {}, {}, {}, {}, group};
      std::size_t at = 0;
      while (at < p && !(fitted[at] == parameter && fitted_group[at] == group)) ++at;
      const std::string label = at < p ? fitted_label(result, at) : name(parameter);
      if (at < p) {
        const std::size_t j = at;
        r.fixed = false;
        if (!no_statistics) {
          const long double se_log = std::sqrt(covariance[j][j]);
          const double se =
              static_cast<double>(std::fabs(static_cast<long double>(r.estimate)) * se_log);
          r.standard_error = se;
          r.t_value = static_cast<double>(static_cast<long double>(r.estimate) / se);
          const long double half = static_cast<long double>(t_quantile) * se;
          r.ci_low = static_cast<double>(r.estimate - half);
          r.ci_high = static_cast<double>(r.estimate + half);
          if (2.0L * half > std::fabs(static_cast<long double>(r.estimate))) {
            interval_warnings.push_back("the 95% interval of " + label + ", [" +
                                        rounded(*r.ci_low, 4) + ", " + rounded(*r.ci_high, 4) +
                                        "], is wider than its estimate " + rounded(r.estimate, 6) +
                                        ": these data hardly determine it");
          }
        }
        const Coordinate& c = coordinates[j];
        if (c.bounded) {
          for (const FitBound& b : options.bounds) {
            if (b.parameter != parameter) continue;
            const bool low = std::fabs(v[j] - c.a) <= kAtBound;
            const bool high = std::fabs(v[j] - c.b) <= kAtBound;
            if (low || high) {
              bound_warnings.push_back(
                  label + " is at its " + (low ? "lower" : "upper") + " bound " +
                  shortest(low ? b.low : b.high) + " (--bound " + name(parameter) + "=" +
                  shortest(b.low) + ":" + shortest(b.high) +
                  "): the data ask for a value beyond it, and its standard error and interval "
                  "do not account for the bound");
            }
          }
        }
      }
      result.parameters.push_back(r);
    }
  }

  result.correlation.assign(p, std::vector<std::optional<double>>(p));
  std::vector<std::string> pair_warnings;
  if (!no_statistics) {
    for (std::size_t a = 0; a < p; ++a) {
      for (std::size_t b = 0; b < p; ++b) {
        const long double r = inverse[a][b] / std::sqrt(inverse[a][a] * inverse[b][b]);
        result.correlation[a][b] =
            a == b ? 1.0 : static_cast<double>(coordinates[a].sign * coordinates[b].sign * r);
      }
    }
    for (std::size_t a = 0; a < p; ++a) {
      for (std::size_t b = a + 1; b < p; ++b) {
        const double r = *result.correlation[a][b];
        if (!(std::fabs(r) > kCorrelationLimit)) continue;
        pair_warnings.push_back(
            fitted_label(result, a) + " and " + fitted_label(result, b) + " are correlated (r = " +
            correlation_text(r) + "): they cannot be told apart from these data, only a "
            "combination of them is identifiable (velocity, dispersion and retardation "
            "together from one curve is the classic case: only their ratios are)");
      }
    }
  }

  if (too_far) {
    // The 1-D breakthrough's rules of thumb do not carry over to a plume.
    const std::string start_text = plume ? "" : suggested_start(start, obs, fitted);
    result.warnings.push_back(
        "the start is too far from the data: at the observations the starting curve does "
        "not change with the fitted parameters (it has not reached them, or has long passed "
        "them), so the solver found no step; start nearer" +
        (start_text.empty() ? std::string(": ") : ", e.g. " + start_text + " (") +
        "V/R is about x / t where C/C0 reaches 0.5" +
        (start_text.find("--dispersi") != std::string::npos
             ? ", and D follows from the time the front takes from 0.16 to 0.84"
             : "") +
        (start_text.empty() ? "" : ")"));
    return result;
  }
  if (!result.converged) {
    result.warnings.push_back("the fit did not converge (" + result.reason +
                              "): the estimates are where the solver stopped");
  }
  if (is_singular) {
    std::vector<std::string> names;
    for (std::size_t k = 0; k < p; ++k) {
      if (degenerate[k]) names.push_back(fitted_label(result, k));
    }
    const bool one = names.size() == 1;
    result.warnings.push_back(
        listed(names) + (one ? " cannot be determined from these data"
                             : " cannot be told apart from these data") +
        " (J^T W J is singular): " +
        (one ? "the observations do not depend on it"
             : "only a combination of them is identifiable (velocity, dispersion and "
               "retardation together from one curve is the classic case: only their ratios "
               "are)") +
        "; no standard errors, intervals or correlations are given");
  }
  for (auto* group : {&pair_warnings, &bound_warnings, &interval_warnings}) {
    result.warnings.insert(result.warnings.end(), group->begin(), group->end());
  }
  return result;
}

}  // namespace kit
