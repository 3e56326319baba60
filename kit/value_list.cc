#include "kit/value_list.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

#include "kit/message_text.h"
#include "kit/number_text.h"

namespace kit {
namespace {

// The empty test must come first, since front() needs a character. Comparing end with the end of
// the text refuses leftovers: "2.5" stops at the point. A count too large for 64 bits comes back
// as an error in ec.
bool parse_count(std::string_view text, std::uint64_t& n) {
  if (text.empty() || text.front() == '+' || text.front() == '-') return false;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  return ec == std::errc() && end == text.data() + text.size();
}

// Each value from its own index, not by repeated steps, so no rounding
// accumulates along the list; the ends are a and b exactly.
void evenly_spaced(double a, double b, std::uint64_t n, std::vector<double>& values) {
  // Needs n >= 1, which parse_range checks, because values[0] is written at once.
  values.resize(n);
  values[0] = a;
  const long double span = static_cast<long double>(b) - a;
  // Runs over the inner values only, so n = 1 never divides by n - 1 = 0. For 0:100:5, i = 1 gives
  // 0 + 100 * 1 / 4 = 25.
  for (std::uint64_t i = 1; i + 1 < n; ++i) {
    values[i] = static_cast<double>(a + span * i / (n - 1));
  }
  if (n > 1) values[n - 1] = b;
}

// Even in the decimal logarithm of a and b as written, each value rounded
// once: the decades of 0.001:1000:7log are the doubles nearest to 0.01, 0.1,
// 1 and 10 (the logarithms of the doubles 0.001 and 1000 put some a unit
// off). Ends with more digits than an extended integer holds go through
// the doubles' natural logarithms.
void log_spaced(std::string_view a_text, std::string_view b_text, double a, double b,
                std::uint64_t n, std::vector<double>& values) {
  values.resize(n);
  values[0] = a;
  long double log_a = 0.0L;
  long double log_b = 0.0L;
  const bool decimal = decimal_log10(a_text, log_a) && decimal_log10(b_text, log_b);
  if (!decimal) {
    log_a = std::log(static_cast<long double>(a));
    log_b = std::log(static_cast<long double>(b));
  }
  const long double span = log_b - log_a;
  for (std::uint64_t i = 1; i + 1 < n; ++i) {
    const long double e = log_a + span * i / (n - 1);
    if (!decimal || !power_of_ten(e, values[i])) {
      values[i] = static_cast<double>(decimal ? std::pow(10.0L, e) : std::exp(e));
    }
  }
  if (n > 1) values[n - 1] = b;
}

// "range 'a:b:n': 'a' is not a finite number", or that it underflows.
bool read_end(std::string_view range, std::string_view text, double& value,
              std::string& error) {
  const RealText what = read_real(text, value);
  if (what == RealText::kNumber) return true;
  error = "range " + quote(range) + ": " + quote(text) + " " + refusal(what);
  return false;
}

bool parse_range(std::string_view text, std::vector<double>& values, std::string& error) {
  const size_t first = text.find(':');
  const size_t second = text.find(':', first + 1);
  if (second == std::string_view::npos || text.find(':', second + 1) != std::string_view::npos) {
    error = quote(text) + " is not a range a:b:n or a:b:nlog";
    return false;
  }
  const std::string_view a_text = text.substr(0, first);
  const std::string_view b_text = text.substr(first + 1, second - first - 1);
  std::string_view n_text = text.substr(second + 1);
  const bool logarithmic = n_text.size() > 3 && n_text.substr(n_text.size() - 3) == "log";
  if (logarithmic) n_text.remove_suffix(3);
  double a = 0.0, b = 0.0;
  if (!read_end(text, a_text, a, error) || !read_end(text, b_text, b, error)) return false;
  std::uint64_t n = 0;
  if (!parse_count(n_text, n)) {
    error = "range " + quote(text) + ": the count " + quote(n_text) +
            " is not a whole number (n or nlog)";
    return false;
  }
  if (n < 1) {
    error = "range " + quote(text) + ": the count must be at least 1";
    return false;
  }
  // A count beyond any table is a slip of the keyboard; it would otherwise
  // be taken as a request for gigabytes.
  if (n > kMaxRangeCount) {
    error = "range " + quote(text) + ": the count is above the limit of " +
            std::to_string(kMaxRangeCount);
    return false;
  }
  if (logarithmic && (a <= 0.0 || b <= 0.0)) {
    error = "range " + quote(text) + ": a log-spaced range needs a > 0 and b > 0";
    return false;
  }
  if (logarithmic) {
    log_spaced(a_text, b_text, a, b, n, values);
  } else {
    evenly_spaced(a, b, n, values);
  }
  return true;
}

}  // namespace

bool parse_value_list(std::string_view text, std::vector<double>& values, std::string& error,
                      bool allow_infinity) {
  values.clear();
  if (text.find(':') != std::string_view::npos) {
    if (text.find(',') != std::string_view::npos) {
      error = quote(text) + " mixes a list and a range";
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
    const RealText what = allow_infinity && item == "inf" ? RealText::kNumber
                                                           : read_real(item, value);
    if (allow_infinity && item == "inf") value = std::numeric_limits<double>::infinity();
    if (what != RealText::kNumber) {
      error = item.empty() ? "list " + quote(text) + " has an empty item"
                           : "list " + quote(text) + ": " + quote(item) + " " + refusal(what);
      values.clear();
      return false;
    }
    values.push_back(value);
    if (comma == std::string_view::npos) return true;
    start = comma + 1;
  }
}

}  // namespace kit
