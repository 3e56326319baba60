/*
 * Converts between doubles and text with from_chars and to_chars, which ignore the locale, so the
 * decimal separator is a point in any environment.
 */
#include "kit/number_text.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace kit {

bool parse_real(std::string_view text, double& value) {
  // from_chars refuses a leading '+'; it is an ordinary way to write a number.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty() || text.front() == '+') return false;
  double parsed = 0.0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), parsed);
  if (ec != std::errc() || end != text.data() + text.size()) return false;
  // from_chars itself accepts "inf" and "nan", so they are refused here.
  if (!std::isfinite(parsed)) return false;
  // Written only after the last check, so a failed call leaves the caller's value alone.
  value = parsed;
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
