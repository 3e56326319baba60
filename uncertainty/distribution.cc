/*
 * Builds probability distributions from checked parameters and evaluates their quantiles and
 * cumulative probabilities, with optional truncation to an interval. Named input is matched
 * against a table of forms and passed to the same factories that code calls directly. The base
 * functions ignore truncation; truncated stores the bounds with their probabilities, and quantile
 * and cdf rescale between those. Bad parameters come back as a failed Result carrying a message.
 */
#include "uncertainty/distribution.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <vector>

#include "engine/exp.h"
#include "uncertainty/number_text.h"
#include "uncertainty/portable_math.h"

namespace uncertainty {

namespace {

using R = Result<Distribution>;

R refuse(const std::string& text) { return R::failure(text); }

bool finite(double x) { return std::isfinite(x); }

std::string not_finite(const char* what, double x) {
  return std::string(what) + " must be finite, not " + number_text(x);
}

// The keys each form takes, in the order a message lists them.
struct Form {
  const char* kind;
  // More than one set means the kind can be given in different ways; from_input takes the first
  // set that is complete.
  std::vector<std::vector<std::string>> key_sets;  // alternatives
};

// The order of the rows matters: from_input switches on a row's position here, so a row added or
// moved needs its case changed as well. The table is built once, which keeps pointers into it
// valid.
const std::vector<Form>& forms() {
  static const std::vector<Form> table = {
      {"normal", {{"mean", "sd"}}},
      {"lognormal", {{"median", "gsd"}, {"log_mean", "log_sd"}}},
      {"uniform", {{"low", "high"}}},
      {"log_uniform", {{"low", "high"}}},
      {"triangular", {{"low", "mode", "high"}}},
  };
  return table;
}

std::string join(const std::vector<std::string>& words, const char* separator) {
  std::string out;
  for (const std::string& w : words) {
    if (!out.empty()) out += separator;
    out += w;
  }
  return out;
}

}  // namespace

R Distribution::normal(double mean, double sd) {
  if (!finite(mean)) return refuse(not_finite("mean", mean));
  // The negated comparison refuses NaN together with zero and negative values; a zero sd would be
  // a divisor in base_cdf.
  if (!(sd > 0.0) || !finite(sd))
    return refuse("sd must be positive and finite, not " + number_text(sd));
  return Distribution(Kind::kNormal, mean, sd, 0.0);
}

R Distribution::lognormal_log(double log_mean, double log_sd) {
  if (!finite(log_mean)) return refuse(not_finite("log_mean", log_mean));
  if (!(log_sd > 0.0) || !finite(log_sd))
    return refuse("log_sd must be positive and finite, not " + number_text(log_sd));
  return Distribution(Kind::kLognormal, log_mean, log_sd, 0.0);
}

R Distribution::lognormal_median_gsd(double median, double gsd) {
  if (!(median > 0.0) || !finite(median))
    return refuse("median must be positive and finite, not " + number_text(median));
  // A gsd of 1 would give a log sd of 0, which lognormal_log refuses; testing here lets the
  // message name the value the caller gave.
  if (!(gsd > 1.0) || !finite(gsd))
    return refuse("gsd must be above 1 and finite, not " + number_text(gsd));
  return lognormal_log(log(median), log(gsd));
}

R Distribution::uniform(double low, double high) {
  if (!finite(low)) return refuse(not_finite("low", low));
  if (!finite(high)) return refuse(not_finite("high", high));
  if (!(low < high))
    return refuse("low (" + number_text(low) + ") must be below high (" + number_text(high) + ")");
  return Distribution(Kind::kUniform, low, high, 0.0);
}

R Distribution::log_uniform(double low, double high) {
  // Built only for its checks on the bounds; the value itself is dropped.
  R base = uniform(low, high);
  if (!base) return base;
  if (!(low > 0.0)) return refuse("log_uniform needs low > 0, not " + number_text(low));
  Distribution d(Kind::kLogUniform, low, high, 0.0);
  // The logarithms of the ends are kept so that base_quantile and base_cdf interpolate between the
  // same two numbers.
  d.d_ = log(low);
  d.e_ = log(high);
  return d;
}

R Distribution::triangular(double low, double mode, double high) {
  R base = uniform(low, high);
  if (!base) return base;
  if (!finite(mode)) return refuse(not_finite("mode", mode));
  // The mode may sit on either end, giving a right-angled triangle.
  if (mode < low || mode > high)
    return refuse("mode (" + number_text(mode) + ") must lie within [low, high] = [" +
                  number_text(low) + ", " + number_text(high) + "]");
  return Distribution(Kind::kTriangular, low, mode, high);
}

R Distribution::from_input(const std::string& name, const DistributionInput& input) {
  const std::string prefix = name + ": ";
  const Form* form = nullptr;
  std::vector<std::string> kinds;
  for (const Form& f : forms()) {
    kinds.push_back(f.kind);
    // No early exit, because the message for an unknown kind lists the whole table.
    if (input.kind == f.kind) form = &f;
  }
  if (form == nullptr)
    return refuse(prefix + "unknown distribution '" + input.kind + "' (one of " +
                  join(kinds, ", ") + ")");
  // The first alternative all of whose keys are given, and nothing else.
  const std::vector<std::string>* keys = nullptr;
  // A lognormal given all four keys settles on median and gsd, and log_mean is then refused as not
  // belonging.
  for (const auto& set : form->key_sets) {
    const bool all = std::all_of(set.begin(), set.end(),
                                 [&](const std::string& k) { return input.values.count(k) > 0; });
    if (all) {
      keys = &set;
      break;
    }
  }
  std::vector<std::string> alternatives;
  for (const auto& set : form->key_sets) alternatives.push_back(join(set, " and "));
  const std::string needs = std::string(form->kind) + " takes " + join(alternatives, ", or ");
  for (const auto& entry : input.values) {
    const std::string& key = entry.first;  // (a structured binding: not capturable in clang 14)
    // With a complete set, only its own keys are accepted. Without one, a key from any alternative
    // passes, so median with log_mean alone is reported as missing values, not as a stray key.
    const bool known = keys != nullptr
                           ? std::find(keys->begin(), keys->end(), key) != keys->end()
                           : std::any_of(form->key_sets.begin(), form->key_sets.end(),
                                         [&](const auto& set) {
                                           return std::find(set.begin(), set.end(), key) !=
                                                  set.end();
                                         });
    if (!known) return refuse(prefix + "'" + key + "' does not belong here: " + needs);
  }
  if (keys == nullptr) return refuse(prefix + "missing values: " + needs);

  // at() finds its key, because a complete set was established above.
  auto v = [&](const char* key) { return input.values.at(key); };
  // A placeholder to give the variable a value; each branch of the switch replaces it.
  R made = refuse("");
  switch (form - forms().data()) {
    case 0: made = normal(v("mean"), v("sd")); break;
    case 1:
      made = keys->front() == "median" ? lognormal_median_gsd(v("median"), v("gsd"))
                                       : lognormal_log(v("log_mean"), v("log_sd"));
      break;
    case 2: made = uniform(v("low"), v("high")); break;
    case 3: made = log_uniform(v("low"), v("high")); break;
    default: made = triangular(v("low"), v("mode"), v("high")); break;
  }
  if (!made) return refuse(prefix + made.message());
  if (!input.lower && !input.upper) return made;
  constexpr double inf = std::numeric_limits<double>::infinity();
  // An absent bound becomes an infinity, which truncated accepts, so one-sided truncation needs no
  // path of its own.
  R cut = made->truncated(input.lower.value_or(-inf), input.upper.value_or(inf));
  if (!cut) return refuse(prefix + cut.message());
  return cut;
}

double Distribution::base_quantile(double u) const {
  switch (kind_) {
    case Kind::kNormal: return a_ + b_ * normal_quantile(u);
    case Kind::kLognormal: return engine::exp(a_ + b_ * normal_quantile(u));
    // Rounding can carry the interpolation just past an end, hence the clamp; the log-uniform and
    // triangular cases clamp for the same reason.
    case Kind::kUniform: return std::clamp(a_ + u * (b_ - a_), a_, b_);
    case Kind::kLogUniform: return std::clamp(engine::exp(d_ + u * (e_ - d_)), a_, b_);
    case Kind::kTriangular: {
      const double width = c_ - a_;
      // The probability below the mode is (b_ - a_) / width; multiplying through avoids the
      // division. For (0, 1, 4), u = 0.0625 gives 0.25 < 1 and x = sqrt(0.25) = 0.5, while u =
      // 0.25 takes the other side and gives 4 - 3 = 1, the mode.
      const double x = u * width < b_ - a_ ? a_ + std::sqrt(u * width * (b_ - a_))
                                           : c_ - std::sqrt((1.0 - u) * width * (c_ - b_));
      return std::clamp(x, a_, c_);
    }
  }
  return std::numeric_limits<double>::quiet_NaN();
}

double Distribution::base_cdf(double x) const {
  if (std::isnan(x)) return x;
  switch (kind_) {
    case Kind::kNormal: return normal_cdf((x - a_) / b_);
    case Kind::kLognormal: return x <= 0.0 ? 0.0 : normal_cdf((log(x) - a_) / b_);
    case Kind::kUniform: return std::clamp((x - a_) / (b_ - a_), 0.0, 1.0);
    case Kind::kLogUniform:
      // The ends are settled first, so the logarithm is taken only of values above a_, which is
      // positive.
      if (x <= a_) return 0.0;
      if (x >= b_) return 1.0;
      return std::clamp((log(x) - d_) / (e_ - d_), 0.0, 1.0);
    case Kind::kTriangular:
      // These two tests also cover a mode on an end: the division by b_ - a_ or by c_ - b_ is then
      // never reached when that width is zero.
      if (x <= a_) return 0.0;
      if (x >= c_) return 1.0;
      if (x <= b_) return (x - a_) * (x - a_) / ((c_ - a_) * (b_ - a_));
      return 1.0 - (c_ - x) * (c_ - x) / ((c_ - a_) * (c_ - b_));
  }
  return std::numeric_limits<double>::quiet_NaN();
}

// Works on a copy and measures the bounds against the base distribution, so truncating an already
// truncated one replaces its interval.
R Distribution::truncated(double lower, double upper) const {
  if (std::isnan(lower) || std::isnan(upper) || !(lower < upper))
    return refuse("truncation lower bound (" + number_text(lower) + ") must be below the upper (" +
                  number_text(upper) + ")");
  Distribution d = *this;
  d.truncated_ = true;
  d.lower_ = lower;
  d.upper_ = upper;
  // Normal scores of the bounds for the two unbounded kinds, so that an
  // interval far in the upper tail is worked in the mirrored lower tail.
  if (kind_ == Kind::kNormal || kind_ == Kind::kLognormal) {
    auto score = [&](double x) {
      if (kind_ == Kind::kLognormal)
        return x <= 0.0 ? -std::numeric_limits<double>::infinity() : (log(x) - a_) / b_;
      return (x - a_) / b_;
    };
    const double zl = score(lower);
    const double zu = score(upper);
    // Above the mean the cumulative probability crowds towards 1: at scores of 10 and 11 both
    // round to 1 and their difference vanishes, while the mirrored values at -10 and -11 stay
    // distinct. When mirrored, p_lower_ and p_upper_ hold probabilities above the bounds, so
    // p_lower_ is the larger.
    d.mirrored_ = zl > 0.0;
    d.p_lower_ = d.mirrored_ ? normal_cdf(-zl) : normal_cdf(zl);
    d.p_upper_ = d.mirrored_ ? normal_cdf(-zu) : normal_cdf(zu);
  } else {
    d.p_lower_ = base_cdf(lower);
    d.p_upper_ = base_cdf(upper);
  }
  const double mass = d.mirrored_ ? d.p_lower_ - d.p_upper_ : d.p_upper_ - d.p_lower_;
  // For uniform(0, 1) cut to [2, 3] both probabilities are 1 and the mass is 0. Refusing that
  // keeps the divisors in cdf positive.
  if (!(mass > 0.0))
    return refuse("truncation to [" + number_text(lower) + ", " + number_text(upper) +
                  "] leaves no probability");
  return d;
}

double Distribution::quantile(double u) const {
  if (!truncated_) return base_quantile(u);
  double x;
  if (mirrored_) {
    // Survival probability s in (p_upper, p_lower); x = F^-1(1 - s).
    const double s = p_lower_ - u * (p_lower_ - p_upper_);
    // The sign undoes the mirroring: a small s gives a very negative quantile, and so a large
    // score.
    const double z = -normal_quantile(s);
    x = kind_ == Kind::kNormal ? a_ + b_ * z : engine::exp(a_ + b_ * z);
  } else {
    // Maps u onto the kept share of probability: uniform(0, 10) cut to [2, 4] keeps 0.2 to 0.4, so
    // u = 0.5 becomes 0.3 and x is 3.
    x = base_quantile(p_lower_ + u * (p_upper_ - p_lower_));
  }
  // The trip through probabilities and back can round to just outside the bounds.
  return std::clamp(x, lower_, upper_);
}

double Distribution::from_normal_score(double z) const {
  if (!truncated_) {
    // Applying the score directly avoids going through normal_cdf, which would lose precision for
    // large z as the probability nears 1.
    if (kind_ == Kind::kNormal) return a_ + b_ * z;
    if (kind_ == Kind::kLognormal) return engine::exp(a_ + b_ * z);
  }
  return quantile(normal_cdf(z));
}

double Distribution::cdf(double x) const {
  if (!truncated_) return base_cdf(x);
  if (std::isnan(x)) return x;
  if (x <= lower_) return 0.0;
  if (x >= upper_) return 1.0;
  if (mirrored_) {
    // Mirroring requires a positive score at the lower bound, so for a lognormal x is already
    // above a positive number and its logarithm exists.
    const double z = kind_ == Kind::kNormal ? (x - a_) / b_ : (log(x) - a_) / b_;
    return std::clamp((p_lower_ - normal_cdf(-z)) / (p_lower_ - p_upper_), 0.0, 1.0);
  }
  // The inverse of the rescaling in quantile: with the kept range 0.2 to 0.4, a base probability
  // of 0.3 gives 0.1 / 0.2 = 0.5.
  return std::clamp((base_cdf(x) - p_lower_) / (p_upper_ - p_lower_), 0.0, 1.0);
}

}  // namespace uncertainty
