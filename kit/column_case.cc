/*
 * Turns option text and numbers into the fields of a ColumnCase, and decides from those fields
 * whether the column solution is needed. set_column_option dispatches on the option name: lists go
 * through parse_pairs, an inlet file through read_inlet_file, and plain numbers through
 * set_column_number, which can also be called directly. Inlet histories from text or file end in
 * the same check_steps, so both obey one ordering rule. Failures are reported by returning false
 * with `error` filled in, and the output may then be partly written. Rules that span several
 * options are not checked here.
 */
#include "kit/column_case.h"

#include <cmath>
#include <iterator>

#include "kit/message_text.h"
#include "kit/number_text.h"
#include "plot/input_file.h"

namespace kit {

// Names stand without the leading dashes, which the error messages add. A new number-valued option
// needs both an entry here and a branch in set_column_number.
const char* const kColumnOptionNames[] = {
    "model",        "beta",    "omega",      "column-length", "alpha",
    "mobile-fraction", "decay-sorbed", "inlet", "inlet-file", "initial",
    "production",   "production-second", "inlet-exponential"};
// The header declares the array without a size, so other files need this count to walk it.
const int kColumnOptionCount = static_cast<int>(std::size(kColumnOptionNames));

namespace {

// Strips '\r' as well as blanks, so rows of a file with CRLF line ends read like those with plain
// newlines. Text of nothing but blanks gives "".
std::string trim(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return "";
  const size_t last = text.find_last_not_of(" \t\r");
  return std::string(text.substr(first, last - first + 1));
}

// Expects finite times, which read_number has ensured. An empty list is refused because an empty
// `inlet` in a ColumnCase means that no history was given.
bool check_steps(const std::vector<InletStep>& steps, const std::string& what,
                 std::string& error) {
  if (steps.empty()) {
    error = what + " holds no time:concentration pair";
    return false;
  }
  for (std::size_t i = 0; i < steps.size(); ++i) {
    if (steps[i].time < 0.0) {
      error = what + ": time " + shortest(steps[i].time) + " is below 0";
      return false;
    }
    // Written as "not greater" so that a repeated time is refused too: 0:1,1:0,1:2 fails at the
    // third step, since 1 does not exceed 1.
    if (i > 0 && !(steps[i].time > steps[i - 1].time)) {
      error = what + ": times must ascend, but " + shortest(steps[i].time) + " follows " +
              shortest(steps[i - 1].time);
      return false;
    }
  }
  return true;
}

// Trims before reading, so " 4 " is the number 4, and quotes the trimmed text in the error after
// `what`, which is an option name or a path:line.
bool read_number(std::string_view text, const std::string& what, double& value,
                 std::string& error) {
  const std::string t = trim(text);
  const RealText r = read_real(t, value);
  if (r == RealText::kNumber) return true;
  error = what + ": " + quote(t) + " " + refusal(r);
  return false;
}

}  // namespace

bool is_column_option(std::string_view name) {
  for (const char* known : kColumnOptionNames) {
    if (name == known) return true;
  }
  return false;
}

const char* column_model_name(ColumnModel model) {
  switch (model) {
    case ColumnModel::kTwoSite:
      return "two-site";
    case ColumnModel::kTwoRegion:
      return "two-region";
    case ColumnModel::kEquilibrium:
      // Leaves the switch for the final return, so a value outside the enumeration is named
      // "equilibrium" as well.
      break;
  }
  return "equilibrium";
}

// The optionals are tested for being set, not for their value: an initial concentration of 0 still
// selects the column solution. A beta or omega alone does not.
bool uses_column_solution(const ColumnCase& k) {
  return k.model != ColumnModel::kEquilibrium || !k.inlet.empty() || k.initial ||
         !k.initial_profile.empty() || k.inlet_exponential ||
         k.production || k.production_second;
}

namespace {

// Pairs a:b,... as read numbers; false with `error` naming `what`.
bool parse_pairs(std::string_view text, const std::string& what, const char* shape,
                 std::vector<InletStep>& steps, std::string& error) {
  steps.clear();
  std::size_t at = 0;
  // The bound is <= so that an empty text, or the empty piece after a trailing comma, is still
  // visited and refused: in "0:1," the comma at 3 sets `at` to 4, the size, and the pair is "".
  // After a last pair without a comma, `at` is size + 1 and the loop ends.
  while (at <= text.size()) {
    std::size_t comma = text.find(',', at);
    if (comma == std::string_view::npos) comma = text.size();
    const std::string_view pair = text.substr(at, comma - at);
    const std::size_t colon = pair.find(':');
    if (colon == std::string_view::npos) {
      error = what + ": " + quote(pair) + " is not a " + shape + " pair";
      return false;
    }
    InletStep s{};
    // The number before the colon lands in `time` and the one after it in `value`, whatever
    // `shape` calls them; callers with other meanings map the two fields themselves.
    if (!read_number(pair.substr(0, colon), what, s.time, error) ||
        !read_number(pair.substr(colon + 1), what, s.value, error)) {
      return false;
    }
    steps.push_back(s);
    at = comma + 1;
  }
  return true;
}

}  // namespace

// The order check runs only on pairs that all parsed. On false, `steps` may still hold pairs, so
// use it only after true.
bool parse_inlet(std::string_view text, std::vector<InletStep>& steps, std::string& error) {
  const std::string what = "--inlet";
  return parse_pairs(text, what, "time:concentration", steps, error) &&
         check_steps(steps, what, error);
}

bool parse_profile(std::string_view text, std::vector<ProfileStep>& steps, std::string& error) {
  const std::string what = "--initial";
  // Borrows InletStep to hold the pairs, so `time` is a distance here. The checks mirror
  // check_steps with messages about distances; no test for an empty list is needed, because
  // parse_pairs refuses an empty text.
  std::vector<InletStep> pairs;
  if (!parse_pairs(text, what, "distance:concentration", pairs, error)) return false;
  steps.clear();
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    if (pairs[i].time < 0.0) {
      error = what + ": distance " + shortest(pairs[i].time) + " is below 0";
      return false;
    }
    if (i > 0 && !(pairs[i].time > pairs[i - 1].time)) {
      error = what + ": distances must ascend, but " + shortest(pairs[i].time) + " follows " +
              shortest(pairs[i - 1].time);
      return false;
    }
    steps.push_back(ProfileStep{pairs[i].time, pairs[i].value});
  }
  return true;
}

bool read_inlet_file(const std::string& path, std::vector<InletStep>& steps, std::string& error) {
  steps.clear();
  std::string text, reason;
  if (!plot::read_input_file(path, text, reason)) {
    error = "cannot open inlet file '" + path + "': " + reason;
    return false;
  }
  std::size_t line_number = 0, at = 0;
  bool header_allowed = true;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string line = trim(std::string_view(text).substr(at, end - at));
    // Advances before any `continue` below, so skipped lines cannot stall the loop.
    at = end + 1;
    // Counts blank and comment lines as well, so that path:line in an error matches what an editor
    // shows.
    ++line_number;
    if (line.empty() || line[0] == '#') continue;
    const std::string place = path + ":" + std::to_string(line_number);
    const std::size_t comma = line.find(',');
    if (comma == std::string::npos || line.find(',', comma + 1) != std::string::npos) {
      error = place + ": a row is t,c (two columns)";
      return false;
    }
    InletStep s{};
    double ignored = 0.0;
    // Both cells must fail to read as numbers for a row to count as a header; with one numeric
    // cell it is a faulty data row and is reported.
    const bool words =
        read_real(trim(line.substr(0, comma)), ignored) == RealText::kNotANumber &&
        read_real(trim(line.substr(comma + 1)), ignored) == RealText::kNotANumber;
    if (header_allowed && words) {
      header_allowed = false;  // the header line
      continue;
    }
    // Only the first row that is neither blank nor a comment may be a header. A second "t,c"
    // further down is refused as not a number.
    header_allowed = false;
    if (!read_number(line.substr(0, comma), place, s.time, error) ||
        !read_number(line.substr(comma + 1), place, s.value, error)) {
      return false;
    }
    steps.push_back(s);
  }
  return check_steps(steps, "inlet file '" + path + "'", error);
}

bool set_column_number(ColumnCase& k, std::string_view name, double value, std::string& error) {
  // Needed for callers that pass a number directly; text has already been through read_real by the
  // time it gets here.
  if (!std::isfinite(value)) {
    error = "--" + std::string(name) + " must be a finite number";
    return false;
  }
  // Points at the field to set, or is null for the options that take a word or a list.
  std::optional<double>* field = name == "beta"                ? &k.beta
                                 : name == "omega"             ? &k.omega
                                 : name == "column-length"     ? &k.column_length
                                 : name == "alpha"             ? &k.alpha
                                 : name == "mobile-fraction"   ? &k.mobile_fraction
                                 : name == "decay-sorbed"      ? &k.decay_sorbed
                                 : name == "initial"           ? &k.initial
                                 : name == "production"        ? &k.production
                                 : name == "production-second" ? &k.production_second
                                                               : nullptr;
  if (field) {
    // Keeps `initial` and `initial_profile` from both being set; the branch for a profile in
    // set_column_option does the reverse.
    if (field == &k.initial) k.initial_profile.clear();
    *field = value;
    return true;
  }
  error = "--" + std::string(name) + " takes a word, not a number";
  return false;
}

bool set_column_option(ColumnCase& k, std::string_view name, std::string_view text,
                       std::string& error) {
  const std::string option = "--" + std::string(name);
  if (name == "model") {
    if (text == "equilibrium") {
      k.model = ColumnModel::kEquilibrium;
    } else if (text == "two-site") {
      k.model = ColumnModel::kTwoSite;
    } else if (text == "two-region") {
      k.model = ColumnModel::kTwoRegion;
    } else {
      error = option + " must be equilibrium, two-site or two-region, not " + quote(text);
      return false;
    }
    return true;
  }
  if (name == "inlet") {
    // The steps no longer come from a file, so the path of an earlier --inlet-file must not stay
    // beside them.
    k.inlet_file.clear();
    return parse_inlet(text, k.inlet, error);
  }
  if (name == "inlet-exponential") {
    std::vector<InletStep> pair;
    if (!parse_pairs(text, option, "concentration:rate", pair, error)) return false;
    if (pair.size() != 1) {
      error = option + " takes one concentration:rate pair, C:LAMBDA";
      return false;
    }
    // Here `time` carries the concentration and `value` the rate: "1:0.5" is stored as {1, 0.5}.
    // The signs of the two are not checked.
    k.inlet_exponential = InletStep{pair[0].time, pair[0].value};
    return true;
  }
  if (name == "inlet-file") {
    k.inlet_file = std::string(text);
    return read_inlet_file(k.inlet_file, k.inlet, error);
  }
  // A colon marks a profile, as in "0:0,10:1"; without one the text falls through to the plain
  // number below, as in "5".
  if (name == "initial" && text.find(':') != std::string_view::npos) {
    k.initial.reset();
    return parse_profile(text, k.initial_profile, error);
  }
  double value = 0.0;
  const RealText what = read_real(text, value);
  if (what != RealText::kNumber) {
    error = option + " " + quote(text) + " " + refusal(what);
    return false;
  }
  return set_column_number(k, name, value, error);
}

}  // namespace kit
