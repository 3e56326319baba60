/*
 * Turns the [uncertain] and [correlation] tables of a TOML case into named distributions with a
 * correlation matrix, and writes single values back into a Case. read_uncertain_case parses the
 * text, passes each parameter's table through read_fields to add_uncertain_parameter, sorts the
 * result and only then reads the correlation. The matrix, names() and distributions() all follow
 * the order of the sorted parameters, so one position means the same parameter in each. Failures
 * come back as false with a message, which gets the path and line in front where a TOML node is at
 * hand. The plume and column tests at the end lean on the numeric order of UncertainKey.
 */
#include "kit/uncertainty_case.h"

#include <toml++/toml.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <utility>

#include "kit/column_case.h"
#include "kit/message_text.h"
#include "plot/input_file.h"

namespace kit {
namespace {

// Ties a key to its spelling, which serves both for matching names in the case and for listing the
// accepted ones in messages.
struct KeyName {
  UncertainKey key;
  const char* name;
};

// The size must match the entries: with 21 and one entry too few, the last name would be a null
// pointer, which key_list() and the name comparisons would then read. A new key also needs its
// case in set_uncertain_value.
constexpr std::array<KeyName, 21> kKeys{{{UncertainKey::kVelocity, "velocity"},
                                        {UncertainKey::kDispersion, "dispersion"},
                                        {UncertainKey::kDispersivity, "dispersivity"},
                                        {UncertainKey::kDiffusion, "diffusion"},
                                        {UncertainKey::kRetardation, "retardation"},
                                        {UncertainKey::kDecay, "decay"},
                                        {UncertainKey::kC0, "c0"},
                                        {UncertainKey::kPulse, "pulse"},
                                        {UncertainKey::kDispersivityTransverse,
                                         "dispersivity-transverse"},
                                        {UncertainKey::kDispersivityVertical,
                                         "dispersivity-vertical"},
                                        {UncertainKey::kSourceDecay, "source-decay"},
                                        {UncertainKey::kMassRate, "mass-rate"},
                                        {UncertainKey::kPorosity, "porosity"},
                                        {UncertainKey::kBeta, "beta"},
                                        {UncertainKey::kOmega, "omega"},
                                        {UncertainKey::kAlpha, "alpha"},
                                        {UncertainKey::kMobileFraction, "mobile-fraction"},
                                        {UncertainKey::kDecaySorbed, "decay-sorbed"},
                                        {UncertainKey::kInitial, "initial"},
                                        {UncertainKey::kProduction, "production"},
                                        {UncertainKey::kProductionSecond,
                                         "production-second"}}};

// The separator goes in front of every name but the first, so the text reads "velocity,
// dispersion, ..." without a trailing comma.
std::string key_list() {
  std::string list;
  for (const KeyName& k : kKeys) list += (list.empty() ? "" : ", ") + std::string(k.name);
  return list;
}

// TOML keeps integers and floats apart, so both are tried: mean = 1 counts as 1.0. A string, a
// boolean or a table gives nullopt, and the caller words the message.
std::optional<double> number(const toml::node& node) {
  if (const auto* v = node.as_floating_point()) return v->get();
  if (const auto* v = node.as_integer()) return static_cast<double>(v->get());
  return std::nullopt;
}

std::string line_of(const std::string& path, const toml::node& node) {
  return path + ":" + std::to_string(node.source().begin.line) + ": ";
}

// One parameter's inline table as its dist and number fields.
bool read_fields(const std::string& name, const toml::table& table, std::string& kind,
                 std::vector<std::pair<std::string, double>>& fields, std::string& error) {
  // A missing dist, or one that is not a string, leaves kind as it came in. read_uncertain_case
  // passes it in empty, and add_uncertain_parameter then answers with the list of kinds.
  const toml::node* dist = table.get("dist");
  if (dist != nullptr && dist->is_string()) kind = dist->as_string()->get();
  for (const auto& [key, node] : table) {
    const std::string k(key.str());
    if (k == "dist") continue;
    const std::optional<double> value = number(node);
    if (!value) {
      error = name + ": " + quote(k) + " must be a number";
      return false;
    }
    fields.emplace_back(k, *value);
  }
  return true;
}

// Expects out.parameters to be complete and in its final order, since the matrix is laid out by
// positions in it. The names listed may be a subset in any order.
bool read_correlation(const std::string& path, const toml::table& table, UncertainCase& out,
                      std::string& error) {
  const toml::array* names = table["parameters"].as_array();
  const toml::array* matrix = table["matrix"].as_array();
  const std::string place = line_of(path, table);
  if (names == nullptr || matrix == nullptr) {
    error = place + "[correlation] needs parameters = [names] and matrix = [[rows]]";
    return false;
  }
  for (const auto& [key, node] : table) {
    if (key.str() != "parameters" && key.str() != "matrix") {
      error = line_of(path, node) + "[correlation]: unknown key " + quote(key.str());
      return false;
    }
  }
  // index[i] is the position in out.parameters of the i-th name listed; it carries the file's
  // order over to the sorted one.
  const std::size_t m = names->size();
  std::vector<std::size_t> index;
  for (const toml::node& node : *names) {
    const auto* text = node.as_string();
    // The size of out.parameters stands for "not found". An entry that is not a string skips the
    // loop below and so ends in the same error.
    std::size_t found = out.parameters.size();
    for (std::size_t i = 0; text != nullptr && i < out.parameters.size(); ++i) {
      if (out.parameters[i].name == text->get()) found = i;
    }
    if (found == out.parameters.size()) {
      error = place + "[correlation]: " +
              (text ? quote(text->get()) : std::string("a name")) +
              " is not a parameter of [uncertain]";
      return false;
    }
    for (std::size_t i : index) {
      if (i == found) {
        error = place + "[correlation]: " + quote(text->get()) + " is listed twice";
        return false;
      }
    }
    index.push_back(found);
  }
  // The full n by n matrix, row by row, starts as the identity: a parameter that [correlation]
  // does not list stays uncorrelated with the others.
  const std::size_t n = out.parameters.size();
  std::vector<double> r(n * n, 0.0);
  for (std::size_t i = 0; i < n; ++i) r[i * n + i] = 1.0;
  // Checked before the loop below, which reads exactly m rows.
  if (matrix->size() != m) {
    error = place + "[correlation]: the matrix has " + std::to_string(matrix->size()) +
            " rows for " + std::to_string(m) + " parameters";
    return false;
  }
  for (std::size_t i = 0; i < m; ++i) {
    const toml::array* row = (*matrix)[i].as_array();
    if (row == nullptr || row->size() != m) {
      error = place + "[correlation]: row " + std::to_string(i + 1) + " of the matrix needs " +
              std::to_string(m) + " numbers";
      return false;
    }
    for (std::size_t j = 0; j < m; ++j) {
      const std::optional<double> value = number((*row)[j]);
      if (!value) {
        error = place + "[correlation]: row " + std::to_string(i + 1) + " of the matrix needs " +
                std::to_string(m) + " numbers";
        return false;
      }
      // With n = 3 and index = {2, 0}, the file's row 0, column 1 goes to r[2 * 3 + 0] = r[6], and
      // its row 1, column 0 to the mirrored r[0 * 3 + 2] = r[2]. Diagonal entries from the file
      // replace the ones set above.
      r[index[i] * n + index[j]] = *value;
    }
  }
  // The entries were copied as given, each half of the matrix on its own; whether they form a
  // correlation matrix is left to from_matrix, whose message is passed on.
  auto correlation = uncertainty::Correlation::from_matrix(n, r);
  if (!correlation) {
    error = place + "[correlation]: " + correlation.message();
    return false;
  }
  out.correlation = std::move(correlation).value();
  return true;
}

}  // namespace

// In the order of parameters, so names()[i] belongs to distributions()[i].
std::vector<std::string> UncertainCase::names() const {
  std::vector<std::string> names;
  for (const UncertainParameter& p : parameters) names.push_back(p.name);
  return names;
}

std::vector<uncertainty::Distribution> UncertainCase::distributions() const {
  std::vector<uncertainty::Distribution> d;
  for (const UncertainParameter& p : parameters) d.push_back(p.distribution);
  return d;
}

// Clears out first, so nothing survives from an earlier read. On failure out may hold the
// parameters added before the error, so it is of use only after true.
bool read_uncertain_case(const std::string& path, UncertainCase& out, std::string& error) {
  out = UncertainCase{};
  std::string text, reason;
  if (!plot::read_input_file(path, text, reason)) {
    error = "cannot open case " + quote(path) + ": " + reason;
    return false;
  }
  toml::table file;
  try {
    file = toml::parse(text, path);
  } catch (const toml::parse_error& e) {
    error = path + ":" + std::to_string(e.source().begin.line) + ": " +
            std::string(e.description());
    return false;
  }
  const toml::table* uncertain = file["uncertain"].as_table();
  // A case without uncertain parameters is valid: out stays empty, and [correlation] is not looked
  // at.
  if (uncertain == nullptr) return true;
  for (const auto& [key, node] : *uncertain) {
    const std::string name(key.str());
    const std::string place = line_of(path, node);
    const toml::table* table = node.as_table();
    if (table == nullptr) {
      // For an entry such as velocity = 1, a known name gets a hint at the table form, an unknown
      // one the list of names. An unknown name that does have a table is refused in
      // add_uncertain_parameter.
      bool known = false;
      for (const KeyName& k : kKeys) known = known || name == k.name;
      error = place + (known ? name + ": needs a table, as {dist = \"normal\", mean = 1, sd = 0.1}"
                             : "[uncertain]: " + quote(name) + " is not a case parameter (one of " +
                                   key_list() + ")");
      return false;
    }
    std::string kind;
    std::vector<std::pair<std::string, double>> fields;
    if (!read_fields(name, *table, kind, fields, error) ||
        !add_uncertain_parameter(name, kind, fields, out.parameters, error)) {
      error = place + error;
      return false;
    }
  }
  // In a fixed order, so a sample's columns do not hang on the file's.
  order_parameters(out.parameters);
  // Has to follow the sort: read_correlation stores positions in out.parameters, and sorting
  // afterwards would tie the coefficients to the wrong parameters.
  if (const toml::table* correlation = file["correlation"].as_table()) {
    if (!read_correlation(path, *correlation, out, error)) return false;
  }
  return true;
}

// Needs no file, so its messages carry no path or line; read_uncertain_case puts them in front. It
// appends at the end, and the fixed order comes from calling order_parameters once all are added.
bool add_uncertain_parameter(const std::string& name, std::string kind,
                              const std::vector<std::pair<std::string, double>>& fields,
                              std::vector<UncertainParameter>& out, std::string& error) {
  const KeyName* found = nullptr;
  for (const KeyName& k : kKeys) {
    if (name == k.name) found = &k;
  }
  if (found == nullptr) {
    error = "[uncertain]: " + quote(name) + " is not a case parameter (one of " + key_list() + ")";
    return false;
  }
  if (kind.empty()) {
    error = name + ": needs dist = \"normal\", \"lognormal\", \"uniform\", \"log-uniform\" or "
                   "\"triangular\"";
    return false;
  }
  uncertainty::DistributionInput input;
  // Both spellings become the one with an underscore. Any other kind passes unchanged, for
  // from_input to judge.
  input.kind = kind == "log-uniform" || kind == "loguniform" ? "log_uniform" : kind;
  // Only the unbounded forms have room for bounds: for the others low and
  // high are the range itself.
  const bool bounds = input.kind == "normal" || input.kind == "lognormal";
  // For a normal, low = 0 becomes the bound input.lower; for a uniform, the same field becomes
  // values["low"], a parameter of the distribution. If a key comes twice in fields, the later
  // value wins.
  for (const auto& [key, value] : fields) {
    if (bounds && key == "low") {
      input.lower = value;
    } else if (bounds && key == "high") {
      input.upper = value;
    } else {
      input.values[key] = value;
    }
  }
  auto distribution = uncertainty::Distribution::from_input(name, input);
  if (!distribution) {
    error = distribution.message();
    return false;
  }
  out.push_back({found->key, found->name, std::move(distribution).value()});
  return true;
}

// Sorts by the number of the key, so reordering UncertainKey reorders the parameters. Entries with
// equal keys keep their relative order.
void order_parameters(std::vector<UncertainParameter>& parameters) {
  std::stable_sort(parameters.begin(), parameters.end(),
                   [](const UncertainParameter& a, const UncertainParameter& b) {
                     return static_cast<int>(a.key) < static_cast<int>(b.key);
                   });
}

// Stores the value without checking it or whether the case's model uses the field;
// uncertain_key_problem answers the latter. There is no default, so a key without a case here
// would leave c unchanged.
void set_uncertain_value(Case& c, UncertainKey key, double value) {
  switch (key) {
    case UncertainKey::kVelocity: c.velocity = value; break;
    case UncertainKey::kDispersion: c.dispersion = value; break;
    case UncertainKey::kDispersivity: c.dispersivity = value; break;
    case UncertainKey::kDiffusion: c.diffusion = value; break;
    case UncertainKey::kRetardation: c.retardation = value; break;
    case UncertainKey::kDecay: c.decay = value; break;
    case UncertainKey::kC0: c.c0 = value; break;
    case UncertainKey::kPulse: c.pulse = value; break;
    case UncertainKey::kDispersivityTransverse: c.plume.dispersivity_transverse = value; break;
    case UncertainKey::kDispersivityVertical: c.plume.dispersivity_vertical = value; break;
    case UncertainKey::kSourceDecay: c.plume.source_decay = value; break;
    case UncertainKey::kMassRate: c.plume.mass_rate = value; break;
    case UncertainKey::kPorosity: c.plume.porosity = value; break;
    case UncertainKey::kBeta: c.column.beta = value; break;
    case UncertainKey::kOmega: c.column.omega = value; break;
    case UncertainKey::kAlpha: c.column.alpha = value; break;
    case UncertainKey::kMobileFraction: c.column.mobile_fraction = value; break;
    case UncertainKey::kDecaySorbed: c.column.decay_sorbed = value; break;
    case UncertainKey::kInitial: c.column.initial = value; break;
    case UncertainKey::kProduction: c.column.production = value; break;
    case UncertainKey::kProductionSecond: c.column.production_second = value; break;
  }
}

// Plume keys are the range from kDispersivityTransverse up to, but not including, kBeta. A new
// enumerator's place in UncertainKey therefore decides which group it falls in.
bool is_plume_key(UncertainKey key) {
  return static_cast<int>(key) >= static_cast<int>(UncertainKey::kDispersivityTransverse) &&
         !is_column_key(key);
}

// Has no upper end: whatever is numbered from kBeta on counts as a column key.
bool is_column_key(UncertainKey key) {
  return static_cast<int>(key) >= static_cast<int>(UncertainKey::kBeta);
}

// Tells whether the parameter fits the model of this case. The result is the message itself, and
// an empty string means there is no problem.
std::string uncertain_key_problem(const Case& c, const UncertainParameter& p) {
  if (!c.plume.source && is_plume_key(p.key))
    return "[uncertain]: " + p.name + " is a plume's parameter, and the case has no source "
           "(the 1-D model)";
  // Setting one of these on a case of the closed forms would change its
  // model, not draw one of its parameters.
  if (is_column_key(p.key) && !uses_column_solution(c.column))
    return "[uncertain]: " + p.name + " is a column model's parameter, and the case has none "
           "(give model = \"two-site\" or \"two-region\", an inlet history, initial or "
           "production)";
  // A single drawn number cannot stand in for a profile that has a value for each step, so the two
  // are not combined.
  if (p.key == UncertainKey::kInitial && !c.column.initial_profile.empty())
    return "[uncertain]: initial is drawn as a uniform value, and the case gives a stepwise "
           "initial profile";
  return {};
}

}  // namespace kit
