/*
 * Sorts observations into records and cuts out those that meet the user's conditions.
 * select_observations parses its texts into Conditions, has test_of turn them into Tests, and
 * keeps the points that pass them all; when nothing is left, the same Tests explain why. Its
 * errors go through usage_error, which throws, so code after such a call may rely on the check.
 * read_per_group_key stands apart: it reads one key of a case file and reports failure by its
 * return value and a message.
 */
#include "kit/fit_groups.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <toml++/toml.h>

#include "kit/error.h"
#include "kit/number_text.h"
#include "plot/input_file.h"

namespace kit {
namespace {

// Distinct values named in a message: beyond this many the list ends "...".
constexpr std::size_t kListed = 8;

// Ten values give the first eight and then ", ..."; exactly eight are listed without the dots.
std::string some_of(const std::vector<std::string>& values) {
  std::string out;
  for (std::size_t k = 0; k < values.size() && k < kListed; ++k) {
    out += (k > 0 ? ", " : "") + values[k];
  }
  if (values.size() > kListed) out += ", ...";
  return out;
}

// The distinct texts of `text_of` over the observations, in file order.
std::vector<std::string> distinct(const Observations& obs,
                                  const std::function<std::string(const ObservedPoint&)>& text_of) {
  std::vector<std::string> out;
  for (const ObservedPoint& o : obs.points) {
    const std::string t = text_of(o);
    // The linear search keeps the order of first appearance, which a sorted set would lose. Values
    // count as equal when their texts are.
    if (std::find(out.begin(), out.end(), t) == out.end()) out.push_back(t);
  }
  return out;
}

// For --where, the column is trimmed and in lower case and the value is trimmed and not empty. For
// --group, the value is taken as given.
struct Condition {
  std::string column;
  std::string value;
  std::string option;  // as the user gave it, for messages
};

double number_of(const Condition& c) {
  double v = 0.0;
  if (!parse_real(c.value, v)) {
    usage_error(c.option + ": " + c.column + " is compared as a number, and '" + c.value +
                "' is not one");
  }
  return v;
}

// Whether observation o meets c, and the column's text of any observation.
struct Test {
  std::function<bool(const ObservedPoint&)> holds;
  std::function<std::string(const ObservedPoint&)> text;
};

// The returned functions hold copies of the value and the member pointer, never references to c,
// because the caller may pass a temporary Condition, as select_observations does for --group.
Test test_of(const Observations& obs, const Condition& c) {
  const auto numeric = [&](double ObservedPoint::*field) {
    // Parsed once, before any observation is looked at, so a bad number is reported even if no
    // point would have been compared.
    const double v = number_of(c);
    // The comparison is exact: "25" and "25.0" both meet an x of 25, but a value rounded for
    // display does not meet the longer number in the file.
    return Test{[v, field](const ObservedPoint& o) { return o.*field == v; },
                [field](const ObservedPoint& o) { return shortest(o.*field); }};
  };
  if (c.column == "x") return numeric(&ObservedPoint::x);
  if (c.column == "t") return numeric(&ObservedPoint::t);
  if (c.column == "y" || c.column == "z") {
    // The flags tell whether the column was there at all; without this check, a condition on a
    // missing column would compare a field that the observations do not supply.
    if (!(c.column == "y" ? obs.has_y : obs.has_z)) {
      usage_error(c.option + ": the observations have no " + c.column + " column");
    }
    return numeric(c.column == "y" ? &ObservedPoint::y : &ObservedPoint::z);
  }
  if (c.column == "group") {
    if (!obs.has_group) {
      usage_error(c.option + ": the observations have no group column (without one each x is a "
                  "group: select it with x=VALUE)");
    }
    // Groups are compared as text with case kept, so "1" does not meet a group written "1.0".
    const std::string v = c.value;
    return Test{[v](const ObservedPoint& o) { return o.group == v; },
                [](const ObservedPoint& o) { return o.group; }};
  }
  usage_error(c.option + ": no column '" + c.column + "' to select by (x, t, group, y or z)");
}

}  // namespace

std::string observation_group(const Observations& obs, const ObservedPoint& o) {
  return obs.has_group ? o.group : shortest(o.x);
}

std::vector<std::string> observation_groups(const Observations& obs,
                                            std::vector<std::size_t>& of_point) {
  std::vector<std::string> groups;
  of_point.assign(obs.points.size(), 0);
  for (std::size_t i = 0; i < obs.points.size(); ++i) {
    const std::string g = observation_group(obs, obs.points[i]);
    auto at = std::find(groups.begin(), groups.end(), g);
    // insert may move the strings, so the iterator is taken anew from its result. Observations at
    // x = 25, 25, 40, 25 give the groups "25" and "40" and the indices 0, 0, 1, 0.
    if (at == groups.end()) at = groups.insert(groups.end(), g);
    of_point[i] = static_cast<std::size_t>(at - groups.begin());
  }
  return groups;
}

Observations select_observations(const Observations& obs, const std::vector<std::string>& where,
                                 const std::string& group) {
  std::vector<Condition> conditions;
  for (const std::string& text : where) {
    // The first '=' divides the text, so a value may contain more of them: "group=A=1" asks for
    // the group "A=1".
    const std::size_t equals = text.find('=');
    std::string column = equals == std::string::npos ? "" : text.substr(0, equals);
    const std::size_t first = column.find_first_not_of(" \t");
    // The length runs from the first to the last character that is not blank; the all-blank case
    // is handled apart because the search then finds no position.
    column = first == std::string::npos
                 ? ""
                 : column.substr(first, column.find_last_not_of(" \t") + 1 - first);
    if (equals == std::string::npos || column.empty() || equals + 1 == text.size()) {
      usage_error("--where " + text + ": expected COLUMN=VALUE (x, t, group, y or z)");
    }
    // The cast to unsigned char is needed because std::tolower is undefined for negative values
    // other than EOF.
    for (char& ch : column) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    std::string value = text.substr(equals + 1);
    const std::size_t from = value.find_first_not_of(" \t");
    value = from == std::string::npos
                ? ""
                : value.substr(from, value.find_last_not_of(" \t") + 1 - from);
    // Catches a value made only of blanks, which the check for a text ending in '=' lets through.
    if (value.empty()) {
      usage_error("--where " + text + ": expected COLUMN=VALUE (x, t, group, y or z)");
    }
    conditions.push_back({column, value, "--where " + text});
  }
  std::vector<Test> tests;
  // tests[k] belongs to conditions[k]. The --group test is added after them, so that the search
  // for an unmet condition below can use the same index.
  for (const Condition& c : conditions) tests.push_back(test_of(obs, c));
  if (!group.empty()) {
    const std::vector<std::string> groups =
        distinct(obs, [&](const ObservedPoint& o) { return observation_group(obs, o); });
    Test t;
    if (obs.has_group) {
      t = test_of(obs, {"group", group, "--group " + group});
    } else {
      // Without a group column the name is read as a number. One that does not parse matches
      // nothing and so ends in the "no such group" message, which lists the groups. The text
      // function stays empty, as only the tests of --where conditions have theirs called.
      double x = 0.0;
      const bool number = parse_real(group, x);
      t.holds = [number, x](const ObservedPoint& o) { return number && o.x == x; };
    }
    // Checked against all observations, not only those that the --where conditions leave, so an
    // unknown group is told apart from a combination nobody meets.
    if (std::none_of(obs.points.begin(), obs.points.end(), t.holds)) {
      usage_error("--group " + group + ": no such group (the groups are " + some_of(groups) +
                  (obs.has_group ? "" : ": without a group column each x is a group") + ")");
    }
    tests.push_back(t);
  }
  // Copying the whole object carries over the column flags; only the points are chosen anew. With
  // no conditions and no group, every point passes.
  Observations out = obs;
  out.points.clear();
  for (const ObservedPoint& o : obs.points) {
    if (std::all_of(tests.begin(), tests.end(), [&](const Test& t) { return t.holds(o); })) {
      out.points.push_back(o);
    }
  }
  if (out.points.empty()) {
    // Name the values the first condition that no observation meets could have had.
    for (std::size_t k = 0; k < conditions.size(); ++k) {
      if (std::none_of(obs.points.begin(), obs.points.end(), tests[k].holds)) {
        usage_error(conditions[k].option + ": no observation has " + conditions[k].column +
                    " = " + conditions[k].value + " (its values are " +
                    some_of(distinct(obs, tests[k].text)) + ")");
      }
    }
    // Reached when each condition is met by some observation but none meets them together: with
    // points (x 25, t 50) and (x 40, t 90), asking for x=25 and t=90 ends here.
    std::string all;
    for (const Condition& c : conditions) all += (all.empty() ? "" : ", ") + c.option;
    if (!group.empty()) all += (all.empty() ? "" : ", ") + std::string("--group ") + group;
    usage_error(all + ": no observation meets them all");
  }
  return out;
}

bool read_per_group_key(const std::string& path, std::vector<std::string>& names,
                        std::string& error) {
  // Cleared first, so the early successful returns leave an empty list rather than an earlier
  // call's names.
  names.clear();
  std::string tail = path.size() >= 5 ? path.substr(path.size() - 5) : "";
  for (char& ch : tail) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  // The ending is compared in lower case, so ".TOML" counts as well. Any other file succeeds
  // without being opened.
  if (tail != ".toml") return true;
  std::string text, reason;
  if (!plot::read_input_file(path, text, reason)) {
    error = "cannot open case '" + path + "': " + reason;
    return false;
  }
  toml::table table;
  try {
    table = toml::parse(text, path);
  } catch (const toml::parse_error& e) {
    error = path + ":" + std::to_string(e.source().begin.line) + ": " +
            std::string(e.description());
    return false;
  }
  const toml::node* node = table.get("per_group");
  if (node == nullptr) return true;
  const std::string place = path + ":" + std::to_string(node->source().begin.line) + ": ";
  const auto split = [&](const std::string& list) {
    std::size_t b = 0;
    // Using <= lets an empty last piece through, and setting b past the end stops the loop. Pieces
    // are kept as written, blanks included: "a,,b" gives "a", an empty name and "b".
    while (b <= list.size()) {
      std::size_t e = list.find(',', b);
      if (e == std::string::npos) e = list.size();
      names.push_back(list.substr(b, e - b));
      b = e + 1;
    }
  };
  if (const auto* one = node->as_string()) {
    split(one->get());
    return true;
  }
  const toml::array* many = node->as_array();
  // False from the start when the key is neither a string nor an array. An empty array passes and
  // yields no names.
  bool strings = many != nullptr;
  if (many != nullptr) {
    for (const toml::node& item : *many) {
      const auto* name = item.as_string();
      if (name == nullptr) {
        strings = false;
        break;
      }
      names.push_back(name->get());
    }
  }
  if (!strings) {
    // Drops the names read before the first entry that was not a string, so a failure never hands
    // back part of a list.
    names.clear();
    error = place + "per_group must be an array of parameter names (or one string of them)";
    return false;
  }
  return true;
}

}  // namespace kit
