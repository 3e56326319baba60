// The distributions of uncertain parameters, each with its inverse
// distribution function (so that a stratified uniform of a Latin hypercube
// becomes a value directly) and its distribution function (for truncation
// and the Gaussian copula), optionally truncated to [lower, upper].
//
//   normal       mean, sd > 0
//   lognormal    median > 0 and gsd > 1, or log_mean and log_sd > 0 (of ln x)
//   uniform      low < high
//   log_uniform  0 < low < high (ln x uniform)
//   triangular   low <= mode <= high, low < high
//
// Every value is formed with portable_math and engine::exp alone, so a
// given uniform gives the same bits on every platform.
#ifndef UNCERTAINTY_DISTRIBUTION_H_
#define UNCERTAINTY_DISTRIBUTION_H_

#include <map>
#include <optional>
#include <string>

#include "uncertainty/status.h"

namespace uncertainty {

enum class Kind { kNormal, kLognormal, kUniform, kLogUniform, kTriangular };

// A distribution as a case file gives it: a name, named numbers, and
// optional truncation bounds.
struct DistributionInput {
  std::string kind;  // "normal", "lognormal", "uniform", "log_uniform", "triangular"
  std::map<std::string, double> values;
  std::optional<double> lower;
  std::optional<double> upper;
};

class Distribution {
 public:
  // The checked constructors; the message names what is wrong.
  static Result<Distribution> normal(double mean, double sd);
  static Result<Distribution> lognormal_median_gsd(double median, double gsd);
  static Result<Distribution> lognormal_log(double log_mean, double log_sd);
  static Result<Distribution> uniform(double low, double high);
  static Result<Distribution> log_uniform(double low, double high);
  static Result<Distribution> triangular(double low, double mode, double high);
  // From a case file's form; `name` (the parameter) begins each message.
  static Result<Distribution> from_input(const std::string& name, const DistributionInput& input);

  // This distribution restricted to [lower, upper] (either may be infinite);
  // refused when that interval holds no probability. The bounds apply to the
  // untruncated form: a second truncation replaces the first.
  Result<Distribution> truncated(double lower, double upper) const;

  Kind kind() const { return kind_; }
  bool is_truncated() const { return truncated_; }

  // The inverse distribution function at u in (0, 1).
  double quantile(double u) const;
  // The value whose standard normal score is z: quantile(Phi(z)), exact
  // in form for untruncated normal and lognormal (mean + sd z, exp of it).
  double from_normal_score(double z) const;
  // The distribution function (of the truncated form where truncated).
  double cdf(double x) const;

 private:
  Distribution(Kind kind, double a, double b, double c) : kind_(kind), a_(a), b_(b), c_(c) {}
  double base_quantile(double u) const;
  double base_cdf(double x) const;

  Kind kind_;
  // normal: mean, sd; lognormal: log mean, log sd; uniform, log_uniform:
  // low, high (log_uniform keeps ln low, ln high in d_, e_); triangular: low,
  // mode, high.
  double a_, b_, c_;
  double d_ = 0.0, e_ = 0.0;
  bool truncated_ = false;
  double lower_ = 0.0, upper_ = 0.0;  // the bounds where truncated
  // The base distribution's probabilities at the bounds; for a normal or
  // lognormal whose interval lies above the median, of the mirrored form
  // (so that a far upper tail keeps its precision).
  double p_lower_ = 0.0, p_upper_ = 1.0;
  bool mirrored_ = false;
};

}  // namespace uncertainty

#endif  // UNCERTAINTY_DISTRIBUTION_H_
