#include "web/real_text.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace web {
namespace {

bool is_digit(char ch) { return ch >= '0' && ch <= '9'; }

// [-]digits[.digits][(e|E)[+|-]digits] with a digit in the mantissa: what
// from_chars reads in its general format, hexadecimal excluded. `nonzero`
// tells whether a mantissa digit is other than 0.
bool decimal_form(std::string_view text, bool& nonzero) {
  std::size_t i = 0;
  if (i < text.size() && text[i] == '-') ++i;
  std::size_t digits = 0;
  nonzero = false;
  for (; i < text.size() && is_digit(text[i]); ++i, ++digits) nonzero |= text[i] != '0';
  if (i < text.size() && text[i] == '.') {
    for (++i; i < text.size() && is_digit(text[i]); ++i, ++digits) nonzero |= text[i] != '0';
  }
  if (digits == 0) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    std::size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
    std::size_t exponent_digits = 0;
    for (; j < text.size() && is_digit(text[j]); ++j) ++exponent_digits;
    // from_chars leaves an exponent without digits unread: then the text is
    // not whole.
    if (exponent_digits == 0) return false;
    i = j;
  }
  return i == text.size();
}

// The digits of M 10^E as text, read back as a double.
double read_back(std::uint64_t m, int e) {
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "%llue%d", static_cast<unsigned long long>(m), e);
  return std::strtod(buffer, nullptr);
}

// The significant digits (no trailing zeros) and the decimal exponent of
// the first of them, of the fewest digits that read back to `value`; of
// several such, the nearest. The nearest text of a length may miss where
// its neighbour reads back (the interval of a double is not centred on its
// nearest short decimal), so both neighbours are tried as well.
void shortest_digits(double value, std::string& digits, int& exponent) {
  const double magnitude = std::fabs(value);
  char buffer[48];
  for (int precision = 0; precision < 17; ++precision) {
    std::snprintf(buffer, sizeof buffer, "%.*e", precision, magnitude);
    const char* e = std::strchr(buffer, 'e');
    const int point_exponent = std::atoi(e + 1);
    std::uint64_t m = 0;
    for (const char* p = buffer; p < e; ++p) {
      if (*p != '.') m = m * 10 + static_cast<std::uint64_t>(*p - '0');
    }
    const int scale = point_exponent - precision;  // value ~ m 10^scale
    std::uint64_t found = 0;
    if (read_back(m, scale) == magnitude) {
      found = m;
    } else {
      const bool below = read_back(m - 1, scale) == magnitude;
      const bool above = read_back(m + 1, scale) == magnitude;
      if (!below && !above) continue;
      found = below ? m - 1 : m + 1;
    }
    digits = std::to_string(found);
    // m - 1 may lose a digit (10...0 - 1) or m + 1 gain one (9...9 + 1).
    exponent = scale + static_cast<int>(digits.size()) - 1;
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    return;
  }
  std::snprintf(buffer, sizeof buffer, "%.16e", magnitude);
  const char* e = std::strchr(buffer, 'e');
  digits.clear();
  for (const char* p = buffer; p < e; ++p) {
    if (*p != '.') digits += *p;
  }
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  exponent = std::atoi(e + 1);
}

}  // namespace

kit::RealText read_real(std::string_view text, double& value) {
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
      return kit::RealText::kNotANumber;
    }
  }
  bool nonzero = false;
  if (!decimal_form(text, nonzero)) return kit::RealText::kNotANumber;
  const std::string whole(text);
  const double parsed = std::strtod(whole.c_str(), nullptr);
  if (std::isinf(parsed)) return kit::RealText::kOverflows;
  if (parsed == 0.0 && nonzero) return kit::RealText::kUnderflows;
  value = parsed;
  return kit::RealText::kNumber;
}

std::string shortest(double value) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  const std::string sign = std::signbit(value) ? "-" : "";
  if (value == 0.0) return sign + "0";
  std::string digits;
  int exponent = 0;
  shortest_digits(value, digits, exponent);
  const int n = static_cast<int>(digits.size());

  std::string scientific = sign + digits.substr(0, 1);
  if (n > 1) scientific += "." + digits.substr(1);
  const int power = exponent < 0 ? -exponent : exponent;  // at most 324
  scientific += exponent < 0 ? "e-" : "e+";
  if (power < 10) scientific += '0';
  scientific += std::to_string(power);

  std::string fixed = sign;
  if (exponent < 0) {
    fixed += "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
  } else if (n <= exponent + 1) {
    // A whole number in fixed form is written with its exact digits, as
    // printf's %f does, not the short digits padded with zeros.
    char whole[400];
    std::snprintf(whole, sizeof whole, "%.0f", std::fabs(value));
    fixed += whole;
  } else {
    fixed += digits.substr(0, static_cast<std::size_t>(exponent + 1)) + "." +
             digits.substr(static_cast<std::size_t>(exponent + 1));
  }
  return fixed.size() <= scientific.size() ? fixed : scientific;
}

}  // namespace web
