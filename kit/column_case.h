// The column experiment's part of a case: the transport model (equilibrium,
// or the two-site and two-region nonequilibrium models with their
// partitioning beta and mass transfer, dimensionless omega over a column
// length or the dimensional rate alpha), the sorbed phase's decay, an inlet
// history, a uniform or stepwise initial concentration and a zero-order
// production.
// Empty in a case of today's equilibrium model with a continuous or pulse
// inlet; the kit's options and TOML keys fill it as they fill the rest.
#ifndef KIT_COLUMN_CASE_H_
#define KIT_COLUMN_CASE_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kit {

enum class ColumnModel { kEquilibrium, kTwoSite, kTwoRegion };

struct InletStep {
  double time;   // from this time on...
  double value;  // ...the inlet carries value * C0
};

struct ProfileStep {
  double x;      // from this distance on...
  double value;  // ...the column starts at value (a concentration, as --c0)
};

struct ColumnCase {
  ColumnModel model = ColumnModel::kEquilibrium;
  std::optional<double> beta;             // equilibrium fraction of the retardation
  std::optional<double> omega;            // dimensionless mass transfer, over column_length
  std::optional<double> column_length;    // L of T = V t / L, Z = x / L, P = V L / D
  std::optional<double> alpha;            // mass-transfer rate per unit time
  std::optional<double> mobile_fraction;  // theta_m / theta (two-region)
  std::optional<double> decay_sorbed;     // the sorbed phase's rate (decay-phase independent)
  std::vector<InletStep> inlet;           // empty: continuous, or --pulse
  std::string inlet_file;                 // where `inlet` was read from, if a file
  // c * C0 * exp(-rate t) from t = 0 on, in place of the steps: {c, rate}.
  std::optional<InletStep> inlet_exponential;
  std::optional<double> initial;          // CI, uniform in both parts at t = 0
  std::vector<ProfileStep> initial_profile;  // or stepwise in x (then `initial` is unset)
  std::optional<double> production;         // zero-order source of the first part
  std::optional<double> production_second;  // of the second part
};

extern const char* const kColumnOptionNames[];
extern const int kColumnOptionCount;

bool is_column_option(std::string_view name);

// Sets column option `name` from its text; false with `error` naming it.
bool set_column_option(ColumnCase& k, std::string_view name, std::string_view text,
                       std::string& error);
// Sets a number-valued column option; false for one that takes a word or a list.
bool set_column_number(ColumnCase& k, std::string_view name, double value, std::string& error);

// Parses t1:c1,t2:c2,...: times ascending, finite, >= 0.
bool parse_inlet(std::string_view text, std::vector<InletStep>& steps, std::string& error);
// Parses x1:c1,x2:c2,...: distances ascending, finite, >= 0.
bool parse_profile(std::string_view text, std::vector<ProfileStep>& steps, std::string& error);
// Reads a CSV of t,c rows (a header line of words allowed, # comments and
// blank lines skipped) into `steps`, checked as parse_inlet checks.
bool read_inlet_file(const std::string& path, std::vector<InletStep>& steps, std::string& error);

// True when the case needs the column solution rather than today's closed
// forms: a nonequilibrium model, an inlet history, an initial concentration
// or a production.
bool uses_column_solution(const ColumnCase& k);

const char* column_model_name(ColumnModel model);  // "equilibrium", "two-site", "two-region"

}  // namespace kit

#endif  // KIT_COLUMN_CASE_H_
