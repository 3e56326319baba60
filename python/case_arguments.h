// The case as the Python functions take it: keyword arguments named as the
// kit's long options (dashes as underscores), with the kit's defaults, and
// the kit's messages reworded in those names.
#ifndef PYTHON_CASE_ARGUMENTS_H_
#define PYTHON_CASE_ARGUMENTS_H_

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "kit/case.h"

namespace soltran_python {

struct CaseArguments {
  std::optional<std::string> boundary;
  std::optional<double> velocity;
  std::optional<double> dispersion;
  std::optional<double> dispersivity;
  double diffusion = 0.0;
  double retardation = 1.0;
  double decay = 0.0;
  std::string decay_phase = "dissolved";
  std::optional<double> pulse;
  double c0 = 1.0;
  std::string arithmetic = kit::arithmetic_name(kit::kDefaultArithmetic);
  std::string concentration = kit::concentration_name(engine::Mode::kResident);
  // A column's (kit/column_case.h), absent by default.
  std::string model = "equilibrium";
  std::optional<double> beta, omega, column_length, alpha, mobile_fraction, decay_sorbed;
  std::optional<std::vector<kit::InletStep>> inlet;
  std::optional<double> initial, production, production_second;
  std::vector<kit::ProfileStep> initial_profile;  // in place of a uniform `initial`
  std::optional<kit::InletStep> inlet_exponential;  // {c, rate}
};

// The Python name of a kit name: dashes as underscores ("mobile-fraction"
// is mobile_fraction), and back.
std::string python_name(const std::string& kit_name);
std::string kit_name(const std::string& python_name);

// A kit message with every option named as the Python argument: "--decay-phase"
// becomes "decay_phase".
std::string python_message(const std::string& kit_message);

// The case with its x and t checked as the kit checks its --x and --t lists
// (finite, x >= 0; empty lists are no error here), and its parameters
// derived. Throws std::invalid_argument with the reworded message.
struct CheckedCase {
  kit::Case c;
  kit::Derived derived;
};
CheckedCase checked_case(const CaseArguments& arguments, std::span<const double> x,
                         std::span<const double> t);

}  // namespace soltran_python

#endif  // PYTHON_CASE_ARGUMENTS_H_
