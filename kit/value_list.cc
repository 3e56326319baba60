#include "kit/value_list.h"

#include <charconv>
#include <cmath>
#include <cstdint>

#include "kit/number_text.h"

namespace kit {
namespace {

std::string quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

bool parse_count(std::string_view text, std::uint64_t& n) {
  if (text.empty() || text.front() == '+' || text.front() == '-') return false;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  return ec == std::errc() && end == text.data() + text.size();
}

// Each value from its own index, not by repeated steps, so no rounding
// accumulates along the list; the ends are a and b exactly.
void evenly_spaced(double a, double b, std::uint64_t n, std::vector<double>& values) {
  values.resize(n);
  values[0] = a;
  const long double span = static_cast<long double>(b) - a;
  for (std::uint64_t i = 1; i + 1 < n; ++i) {
    values[i] = static_cast<double>(a + span * i / (n - 1));
  }
  if (n > 1) values[n - 1] = b;
}

void log_spaced(double a, double b, std::uint64_t n, std::vector<double>& values) {
  values.resize(n);
  values[0] = a;
  const long double log_a = std::log(static_cast<long double>(a));
  const long double span = std::log(static_cast<long double>(b)) - log_a;
  for (std::uint64_t i = 1; i + 1 < n; ++i) {
    values[i] = static_cast<double>(std::exp(log_a + span * i / (n - 1)));
  }
  if (n > 1) values[n - 1] = b;
}

bool parse_range(std::string_view text, std::vector<double>& values, std::string& error) {
  const size_t first = text.find(':');
  const size_t second = text.find(':', first + 1);
  if (second == std::string_view::npos || text.find(':', second + 1) != std::string_view::npos) {
    error = quoted(text) + " is not a range a:b:n or a:b:nlog";
    return false;
  }
  const std::string_view a_text = text.substr(0, first);
  const std::string_view b_text = text.substr(first + 1, second - first - 1);
  std::string_view n_text = text.substr(second + 1);
  const bool logarithmic = n_text.size() > 3 && n_text.substr(n_text.size() - 3) == "log";
  if (logarithmic) n_text.remove_suffix(3);
  double a = 0.0, b = 0.0;
  if (!parse_real(a_text, a)) {
    error = "range " + quoted(text) + ": " + quoted(a_text) + " is not a finite number";
    return false;
  }
  if (!parse_real(b_text, b)) {
    error = "range " + quoted(text) + ": " + quoted(b_text) + " is not a finite number";
    return false;
  }
  std::uint64_t n = 0;
  if (!parse_count(n_text, n)) {
    error = "range " + quoted(text) + ": the count " + quoted(n_text) +
            " is not a whole number (n or nlog)";
    return false;
  }
  if (n < 1) {
    error = "range " + quoted(text) + ": the count must be at least 1";
    return false;
  }
  // A count beyond any table is a slip of the keyboard; it would otherwise
  // be taken as a request for gigabytes.
  if (n > kMaxRangeCount) {
    error = "range " + quoted(text) + ": the count is above the limit of " +
            std::to_string(kMaxRangeCount);
    return false;
  }
  if (logarithmic && (a <= 0.0 || b <= 0.0)) {
    error = "range " + quoted(text) + ": a log-spaced range needs a > 0 and b > 0";
    return false;
  }
  if (logarithmic) {
    log_spaced(a, b, n, values);
  } else {
    evenly_spaced(a, b, n, values);
  }
  return true;
}

}  // namespace

bool parse_value_list(std::string_view text, std::vector<double>& values, std::string& error) {
  values.clear();
  if (text.find(':') != std::string_view::npos) {
    if (text.find(',') != std::string_view::npos) {
      error = quoted(text) + " mixes a list and a range";
      return false;
    }
    return parse_range(text, values, error);
  }
  size_t start = 0;
  while (true) {
    const size_t comma = text.find(',', start);
    const size_t length = comma == std::string_view::npos ? std::string_view::npos : comma - start;
    const std::string_view item = text.substr(start, length);
    double value = 0.0;
    if (!parse_real(item, value)) {
      error = item.empty() ? "list " + quoted(text) + " has an empty item"
                           : "list " + quoted(text) + ": " + quoted(item) +
                                 " is not a finite number";
      values.clear();
      return false;
    }
    values.push_back(value);
    if (comma == std::string_view::npos) return true;
    start = comma + 1;
  }
}

}  // namespace kit
