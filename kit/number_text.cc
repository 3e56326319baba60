#include "kit/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <system_error>

namespace kit {
namespace {

bool is_digit(char ch) { return ch >= '0' && ch <= '9'; }

// The parts of a decimal text that from_chars matched: [-]digits[.digits]
// [e[+-]digits]. The exponent saturates far beyond the double range.
struct Decimal {
  std::string_view mantissa;  // digits and the point
  long long exponent = 0;
};

Decimal split_decimal(std::string_view text) {
  Decimal d;
  if (!text.empty() && text.front() == '-') text.remove_prefix(1);
  std::size_t i = 0;
  while (i < text.size() && (is_digit(text[i]) || text[i] == '.')) ++i;
  d.mantissa = text.substr(0, i);
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    for (; i < text.size() && is_digit(text[i]); ++i) {
      if (d.exponent < 1000000000) d.exponent = d.exponent * 10 + (text[i] - '0');
    }
    if (negative) d.exponent = -d.exponent;
  }
  return d;
}

// The power of ten of the leading nonzero digit; 0 for a zero mantissa.
long long leading_power(const Decimal& d) {
  long long digits = 0;
  long long point = -1;
  long long first = -1;
  for (char ch : d.mantissa) {
    if (ch == '.') {
      point = digits;
      continue;
    }
    if (ch != '0' && first < 0) first = digits;
    ++digits;
  }
  if (first < 0) return 0;
  if (point < 0) point = digits;
  return point - first - 1 + d.exponent;
}

}  // namespace

RealText read_real(std::string_view text, double& value) {
  // from_chars refuses a leading '+'; it is an ordinary way to write a
  // number. One sign only: "+-0.5" is no number, though from_chars would
  // read what follows the '+'.
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
      return RealText::kNotANumber;
    }
  }
  if (text.empty()) return RealText::kNotANumber;
  double parsed = 0.0;
  const char* const end = text.data() + text.size();
  const auto [stop, ec] = std::from_chars(text.data(), end, parsed);
  if (stop != end) return RealText::kNotANumber;
  if (ec == std::errc::result_out_of_range) {
    // Beyond the range one way or the other: the decimal exponent tells.
    return leading_power(split_decimal(text)) < 0 ? RealText::kUnderflows
                                                  : RealText::kOverflows;
  }
  if (ec != std::errc() || !std::isfinite(parsed)) return RealText::kNotANumber;
  value = parsed;
  return RealText::kNumber;
}

bool parse_real(std::string_view text, double& value) {
  return read_real(text, value) == RealText::kNumber;
}

std::string refusal(RealText what) {
  if (what == RealText::kUnderflows) {
    return "underflows: it is nearer 0 than the smallest double, 5e-324";
  }
  return "is not a finite number";
}

bool decimal_log10(std::string_view text, long double& log10_value) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  const Decimal d = split_decimal(text);
  // The significant digits as an integer M, trailing zeros taken into the
  // exponent: the value is M 10^E, and log10 M is 0 for M = 1.
  std::uint64_t m = 0;
  int significant = 0;
  long long zeros = 0;  // zeros after the last nonzero digit, not yet in m
  long long digits = 0;
  long long point = -1;
  long long last = -1;  // index of the last nonzero digit
  for (char ch : d.mantissa) {
    if (ch == '.') {
      point = digits;
      continue;
    }
    const int digit = ch - '0';
    if (digit == 0) {
      if (significant > 0) ++zeros;
    } else {
      significant += static_cast<int>(zeros) + 1;
      if (significant > 19) return false;
      for (; zeros > 0; --zeros) m *= 10;
      m = m * 10 + static_cast<std::uint64_t>(digit);
      last = digits;
    }
    ++digits;
  }
  if (m == 0) return false;
  if (point < 0) point = digits;
  const long long e = point - 1 - last + d.exponent;
  log10_value = (m == 1 ? 0.0L : std::log10(static_cast<long double>(m))) +
                static_cast<long double>(e);
  return true;
}

bool power_of_ten(long double e, double& value) {
  if (!(std::fabs(e) < 400.0L)) return false;
  if (e == std::floor(e)) {
    // A decade from its decimal text: rounded once, to the nearest double.
    char text[16] = {'1', 'e'};
    const auto r = std::to_chars(text + 2, text + sizeof text, static_cast<int>(e));
    const auto [stop, ec] = std::from_chars(text, r.ptr, value);
    return ec == std::errc() && stop == r.ptr;
  }
  const long double v = std::pow(10.0L, e);
  if (!(v <= std::numeric_limits<double>::max())) return false;
  value = static_cast<double>(v);
  return true;
}

void append_shortest(std::string& out, double value) {
  // The longest shortest form, such as -1.7976931348623157e+308, has 24 characters.
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr);
}

std::string shortest(double value) {
  std::string out;
  append_shortest(out, value);
  return out;
}

std::string rounded(double value, int digits) {
  char buffer[48];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, digits);
  return std::string(buffer, result.ptr);
}

}  // namespace kit
