// The uncertain parameters of a TOML case file: its [uncertain] table gives
// a distribution for any of the case's parameters,
//   velocity = {dist = "lognormal", median = 0.5, gsd = 1.3}
//   decay = {dist = "normal", mean = 0.01, sd = 0.004, low = 0}
// (normal and lognormal take `low` and `high` as truncation bounds; the
// uniform, log-uniform and triangular forms take them as their range), and
// its [correlation] table the correlation of their normal scores:
//   parameters = ["velocity", "retardation"]
//   matrix = [[1, 0.6], [0.6, 1]]
// Parameters not listed there are independent of the others.
#ifndef KIT_UNCERTAINTY_CASE_H_
#define KIT_UNCERTAINTY_CASE_H_

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kit/case.h"
#include "uncertainty/correlation.h"
#include "uncertainty/distribution.h"

namespace kit {

// The case parameters a distribution may be given for: the 1-D model's,
// then those only a plume has, then those only a column model has.
enum class UncertainKey { kVelocity, kDispersion, kDispersivity, kDiffusion, kRetardation,
                          kDecay, kC0, kPulse, kDispersivityTransverse, kDispersivityVertical,
                          kSourceDecay, kMassRate, kPorosity, kBeta, kOmega, kAlpha, kMobileFraction,
                          kDecaySorbed, kInitial, kProduction, kProductionSecond };

struct UncertainParameter {
  UncertainKey key;
  std::string name;  // as the case file writes it
  uncertainty::Distribution distribution;
};

struct UncertainCase {
  // In the fixed order velocity, dispersion, dispersivity, diffusion,
  // retardation, decay, c0, pulse, dispersivity-transverse,
  // dispersivity-vertical, source-decay, mass-rate, porosity, beta, omega,
  // alpha, mobile-fraction, decay-sorbed, initial, production,
  // production-second, whatever the file's.
  std::vector<UncertainParameter> parameters;
  std::optional<uncertainty::Correlation> correlation;
  std::vector<std::string> names() const;
  std::vector<uncertainty::Distribution> distributions() const;
};

// Reads the tables of the case file `path` (a .toml file); false with
// `error` (the file and line first) when either is malformed. A file
// without an [uncertain] table gives no parameters and no error.
bool read_uncertain_case(const std::string& path, UncertainCase& out, std::string& error);

// One parameter's distribution, appended to `out`, from the fields of its table (the case
// file's inline table, or a Python dict): `kind` is the dist field, the
// others numbers; `low` and `high` bound a normal or lognormal and are the
// range of the others. False with `error` when the name is not a case
// parameter or the distribution is malformed.
bool add_uncertain_parameter(const std::string& name, std::string kind,
                              const std::vector<std::pair<std::string, double>>& fields,
                              std::vector<UncertainParameter>& out, std::string& error);

// The parameters into the fixed order of UncertainCase.
void order_parameters(std::vector<UncertainParameter>& parameters);

// The parameter `key` of `c` set to `value`.
void set_uncertain_value(Case& c, UncertainKey key, double value);

// A parameter of a plume's source or transverse spreading, which a case of
// the 1-D model does not have.
bool is_plume_key(UncertainKey key);

// A parameter of the column solution (kit/column_case.h).
bool is_column_key(UncertainKey key);

// Why the parameter of `p` cannot be uncertain in case `c`, or empty: a
// plume's parameter in a case without a source, or a column model's in a
// case that does not use the column solution. Whether the rest fits (beta
// with the equilibrium model, say) is the case's own check.
std::string uncertain_key_problem(const Case& c, const UncertainParameter& p);

}  // namespace kit

#endif  // KIT_UNCERTAINTY_CASE_H_
