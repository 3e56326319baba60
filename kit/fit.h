// The inverse problem: the transport parameters that explain observed
// concentrations, with their uncertainty. Nonlinear weighted least squares
// (GSL's trust-region solver: Levenberg-Marquardt on the engine's
// derivatives, or with geodesic acceleration over central differences where
// they are not available or end short of a clean optimum) over the
// logarithms of the fitted parameters, so that none
// can change sign (a dispersion never steps below zero; a velocity keeps
// the sign of its start). The statistics are those the classic
// parameter-fitting programs report, so that their users can compare:
// covariance s^2 (J^T W J)^-1 at the optimum, standard errors by the delta
// method, intervals estimate +- t SE with Student's t on n - p degrees of
// freedom.
//
// No input or output and no process end: errors are thrown as kit::Error.
#ifndef KIT_FIT_H_
#define KIT_FIT_H_

#include <cstddef>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "kit/case.h"
#include "kit/fit_observations.h"

namespace kit {

// The model's parameters, in the order the report lists them. The
// diffusion is never fitted; it is listed when the case has one.
enum class FitParameter {
  kVelocity,
  kDispersion,
  kDispersivity,
  kDiffusion,
  kRetardation,
  kDecay,
  kC0,
  kPulse,
  // A plume's (kit/plume_case.h): only with --source.
  kDispersivityTransverse,
  kDispersivityVertical,
  kSourceDecay,
  // A column's (kit/column_case.h): listed when the case has them.
  kBeta,
  kOmega,
  kAlpha,
  kMobileFraction,
  kDecaySorbed,
  kInitial,
  kProduction,
  kProductionSecond,
};

// "velocity", "dispersion", ...: the case option's name.
const char* fit_parameter_name(FitParameter parameter);
// The parameter a name of --fit or --bound means (diffusion included, so
// that refusing it can say why). False for an unknown name.
bool fit_parameter_of(std::string_view name, FitParameter& parameter);

enum class Weighting {
  kNone,      // every residual counts alike
  kRelative,  // each residual divided by its observed concentration (1/c)
  kColumn,    // the weight column multiplies each squared residual
};

// Why the solver stopped; the first three are a converged fit.
enum class FitStop {
  kSmallStep,       // the step fell below its tolerance
  kSmallGradient,   // the gradient fell below its tolerance
  kStartFits,       // nothing reduces the residuals of the start: it is the optimum
  kIterationLimit,  // the iteration limit spent
  kNoProgress,      // no step could reduce the residuals, away from an optimum
  kStartTooFar,     // the starting curve does not change at the observations
  kSolverFailure,   // the solver's own error
};

// "small_step", "start_too_far", ...: the stop's name in the JSON report.
const char* fit_stop_name(FitStop stop);

struct FitBound {
  FitParameter parameter;
  double low;   // 0 < low < high; on |V| for the velocity
  double high;
};

// The most threads a fit takes by itself: beyond them the solver's own
// work between evaluations outweighs what more would save.
constexpr unsigned kFitThreads = 8;

// The relative tolerance of a plume's values in a fit (a tighter --tolerance
// is kept): the differences of the Jacobian step the logarithms by 6e-6, so
// an error of 1e-12 |C| changes a column by under 1e-6 of itself.
constexpr double kPlumeFitTolerance = 1e-12;

struct FitOptions {
  std::vector<FitParameter> fit;
  // Those of `fit` that each group of observations (observation_groups:
  // the group column, or each x) has a value of its own of, from the same
  // start; the rest are shared by all. Empty: one value of each for all
  // the observations.
  std::vector<FitParameter> per_group;
  Weighting weighting = Weighting::kNone;
  std::vector<FitBound> bounds;
  std::size_t max_iterations = 200;
  // Threads for the model's evaluations under the engine's arithmetic, the
  // calling one included, started for this fit; 0: as many as help (one for
  // each 256 observations, at most kFitThreads), the process's own kept
  // between fits. A plume's values are evaluated on this many threads of
  // their own (0: all the machine's cores). No result depends on it.
  unsigned threads = 0;
  // Asked before each evaluation of the model (and, under the engine's
  // arithmetic, between the pieces of one of some hundreds of
  // observations), on the calling thread; once it returns true the fit
  // stops there and throws FitInterrupted. Empty: the fit runs to its end.
  std::function<bool()> interrupted;
};

// What fit throws when its `interrupted` said so.
class FitInterrupted : public std::runtime_error {
 public:
  FitInterrupted() : std::runtime_error("the fit was interrupted") {}
};

// The group of a fitted value that every group shares.
constexpr std::size_t kFitShared = static_cast<std::size_t>(-1);

struct ParameterResult {
  FitParameter parameter;
  double estimate;
  bool fixed;
  // Empty for a fixed parameter, and for every parameter when J^T W J is
  // singular.
  std::optional<double> standard_error;
  std::optional<double> t_value;
  std::optional<double> ci_low;
  std::optional<double> ci_high;
  // The group whose own value this is (an index into FitResult::groups),
  // or kFitShared.
  std::size_t group = kFitShared;
};

struct FittedPoint {
  double x;
  double t;
  double observed;
  double fitted;
  double residual;  // observed - fitted
  std::size_t group = 0;  // its index into FitResult::groups, if there are groups
  double y = 0.0;   // a plume's (z: a 3-D one's)
  double z = 0.0;
};

struct FitResult {
  // The model's, fitted and fixed; a per-group parameter once for each
  // group, in the groups' order.
  std::vector<ParameterResult> parameters;
  // In the report's order, a per-group parameter once for each group.
  std::vector<FitParameter> fitted;
  // With per-group parameters, the groups in the order of their first
  // observation (empty otherwise); the group of each of `fitted` (an
  // index into them, or kFitShared); and each group's case with its
  // estimates, derived.
  std::vector<std::string> groups;
  std::vector<std::size_t> fitted_group;
  std::vector<Case> group_cases;
  std::vector<Derived> group_derived;
  // Between the fitted parameters, in the user's units; empty entries when
  // J^T W J is singular.
  std::vector<std::vector<std::optional<double>>> correlation;
  // Both conventions of R^2 and of the RMSE, as different programs print
  // them. NaN where the observations (or the fitted values) do not vary.
  double r2 = 0.0;              // 1 - rss / tss
  double r2_correlation = 0.0;  // the squared (weighted) correlation of observed and fitted
  double rss = 0.0;             // the weighted residual sum of squares
  double rmse = 0.0;            // sqrt(rss / n)
  double rmse_dof = 0.0;        // sqrt(rss / (n - p)), the s of the covariance
  std::size_t n = 0;
  std::size_t p = 0;
  std::size_t iterations = 0;
  bool converged = false;
  FitStop stop = FitStop::kSolverFailure;
  std::string reason;                 // why the solver stopped, as text
  std::vector<std::string> warnings;  // each without its "warning: "
  std::vector<FittedPoint> observations;  // in the file's order
  Case fitted_case;  // the start with the estimates in it (the first group's, with groups)
  Derived fitted_derived;
  // s^2 (J^T W J)^-1 over the logarithms of |fitted parameters|, in the
  // order of `fitted`; empty when there are no statistics (J^T W J
  // singular, or a start too far). What the bands are formed from.
  std::vector<std::vector<double>> log_covariance;
  Weighting weighting = Weighting::kNone;
};

// The case's value of a parameter (present in it), for setting.
double& fit_parameter_value(Case& c, FitParameter parameter);

// The name of fitted value k: "dispersivity", or a group's own value
// "dispersivity[A]".
std::string fitted_label(const FitResult& result, std::size_t k);
// Group g's fitted case (the fitted case without groups), derived.
const Case& fitted_case_of(const FitResult& result, std::size_t group);
const Derived& fitted_derived_of(const FitResult& result, std::size_t group);
// Whether fitted value k is one of group g's case.
bool fitted_applies(const FitResult& result, std::size_t k, std::size_t group);

// Fits `options.fit` of `start` to `observations`. The case's own x and t
// lists play no part. A plume case (a source given) is fitted to the
// observations' x, y (and for a 3-D source z) and t, each value of the
// model evaluated to a relative error estimate of at most
// kPlumeFitTolerance, far below what the Jacobian's differences resolve. Throws kit::Error with status 2 for an input error
// (an unknown or absent parameter, a start of 0, a bad bound, no more
// observations than parameters, weights that cannot be formed, a case that
// does not derive, every weight 0, observations whose squares overflow)
// a per-group parameter that is not fitted, a group with no more
// observations than its own parameters) and status 1 when a value at the
// start or at the optimum is not
// representable. A start too far from the data is a result (stop
// kStartTooFar, with a suggested start among the warnings), not an error.
FitResult fit(const Case& start, const Observations& observations, const FitOptions& options);

}  // namespace kit

#endif  // KIT_FIT_H_
