/*
 * Builds a kit::Case from the keyword arguments of the Python functions and rewords the kit's
 * complaints in Python's names. checked_case sets the words and numbers, sends the lists through
 * the kit's own parsers and ends with kit::derive, so that the rules stay the kit's; a refusal
 * leaves as std::invalid_argument after python_message has reworded it. The two name helpers swap
 * dashes and underscores and check nothing.
 */
#include "python/case_arguments.h"

#include <cctype>
#include <stdexcept>

#include "kit/case_sources.h"
#include "kit/number_text.h"

namespace soltran_python {

// Two dashes open an option only at the start of the text or after a space or "(", and only before
// a lower-case letter, so "a--b" and a trailing "--" stay as they are. "(--decay-phase)" gives
// "(decay_phase)".
std::string python_message(const std::string& kit_message) {
  std::string out;
  out.reserve(kit_message.size());
  for (std::size_t k = 0; k < kit_message.size();) {
    const bool option = kit_message.compare(k, 2, "--") == 0 && k + 2 < kit_message.size() &&
                        std::islower(static_cast<unsigned char>(kit_message[k + 2])) &&
                        (k == 0 || kit_message[k - 1] == ' ' || kit_message[k - 1] == '(');
    if (!option) {
      out += kit_message[k++];
      continue;
    }
    k += 2;
    while (k < kit_message.size() &&
           (std::isalnum(static_cast<unsigned char>(kit_message[k])) || kit_message[k] == '-')) {
      out += kit_message[k] == '-' ? '_' : kit_message[k];
      ++k;
    }
  }
  return out;
}

std::string python_name(const std::string& kit_name) {
  std::string out = kit_name;
  for (char& ch : out) {
    if (ch == '-') ch = '_';
  }
  return out;
}

std::string kit_name(const std::string& python_name) {
  std::string out = python_name;
  for (char& ch : out) {
    if (ch == '_') ch = '-';
  }
  return out;
}

CheckedCase checked_case(const CaseArguments& a, std::span<const double> x,
                         std::span<const double> t) {
  CheckedCase checked;
  kit::Case& c = checked.c;
  std::string error;
  const auto word = [&](const char* name, const std::optional<std::string>& text) {
    // An absent optional leaves the case's own default untouched.
    if (text && !kit::set_case_option(c, name, *text, error)) {
      throw std::invalid_argument(python_message(error));
    }
  };
  word("boundary", a.boundary);
  word("decay-phase", a.decay_phase);
  word("arithmetic", a.arithmetic);
  word("concentration", a.concentration);
  c.c0 = a.c0;
  c.velocity = a.velocity;
  c.dispersion = a.dispersion;
  c.dispersivity = a.dispersivity;
  // The default diffusion, 0, goes with a dispersion as well; another
  // value only with a dispersivity, as in the kit.
  if (a.dispersivity || a.diffusion != 0.0) c.diffusion = a.diffusion;
  c.retardation = a.retardation;
  c.decay = a.decay;
  c.pulse = a.pulse;
  word("model", a.model);
  kit::ColumnCase& k = c.column;
  k.beta = a.beta;
  k.omega = a.omega;
  k.column_length = a.column_length;
  k.alpha = a.alpha;
  k.mobile_fraction = a.mobile_fraction;
  k.decay_sorbed = a.decay_sorbed;
  k.initial = a.initial;
  k.inlet_exponential = a.inlet_exponential;
  if (!a.initial_profile.empty()) {
    // Checked as the kit checks --initial x1:c1,...
    std::string text;
    for (const kit::ProfileStep& step : a.initial_profile) {
      if (!text.empty()) text += ',';
      text += kit::shortest(step.x) + ":" + kit::shortest(step.value);
    }
    // The parse serves as the check; the caller's own steps are then stored in place of the parsed
    // ones.
    if (!kit::parse_profile(text, k.initial_profile, error)) {
      throw std::invalid_argument(python_message(error));
    }
    k.initial_profile = a.initial_profile;
  }
  k.production = a.production;
  k.production_second = a.production_second;
  if (a.inlet) {
    k.inlet = *a.inlet;
    // Checked as the kit checks --inlet.
    std::string text;
    for (const kit::InletStep& step : k.inlet) {
      if (!text.empty()) text += ',';
      text += kit::shortest(step.time) + ":" + kit::shortest(step.value);
    }
    // Receives the parsed steps and is dropped, since k.inlet holds the caller's already. A list
    // given but empty goes to the parser as empty text, so the kit decides on it.
    std::vector<kit::InletStep> again;
    if (!kit::parse_inlet(text.empty() ? std::string_view() : std::string_view(text), again,
                          error)) {
      throw std::invalid_argument(python_message(error));
    }
  }
  // The kit checks its lists with the parameters; an empty array is simply
  // no points.
  c.x = x.empty() ? std::vector<double>{0.0} : std::vector<double>(x.begin(), x.end());
  c.t = t.empty() ? std::vector<double>{1.0} : std::vector<double>(t.begin(), t.end());
  if (!kit::derive(c, checked.derived, error)) throw std::invalid_argument(python_message(error));
  // The points were there for the check alone: the returned case carries none, and callers go on
  // with their own x and t.
  c.x.clear();
  c.t.clear();
  return checked;
}

}  // namespace soltran_python
