// kit/number_text.h's functions that the kit's case checks call, for the
// WebAssembly module alone: kit/number_text.cc needs the floating-point
// <charconv> that Debian's emscripten lacks. web/real_text_test.cc holds
// the replacements to the kit's own.
#include <cmath>
#include <limits>
#include <string>
#include <string_view>

#include "kit/number_text.h"
#include "web/real_text.h"

namespace kit {

RealText read_real(std::string_view text, double& value) { return web::read_real(text, value); }

bool parse_real(std::string_view text, double& value) {
  return read_real(text, value) == RealText::kNumber;
}

std::string refusal(RealText what) {
  if (what == RealText::kUnderflows) {
    return "underflows: it is nearer 0 than the smallest double, 5e-324";
  }
  return "is not a finite number";
}

void append_shortest(std::string& out, double value) { out += web::shortest(value); }

std::string shortest(double value) { return web::shortest(value); }

// The module reads no log-spaced range text (the page's grids are even and
// its lists plain), so the exact decades are not needed: false sends a
// range that would use them through the doubles' logarithms.
bool decimal_log10(std::string_view, long double&) { return false; }

bool power_of_ten(long double e, double& value) {
  if (!(std::fabs(e) < 400.0L)) return false;
  if (e == std::floor(e)) {
    return web::read_real("1e" + std::to_string(static_cast<int>(e)), value) ==
           RealText::kNumber;
  }
  const long double v = std::pow(10.0L, e);
  if (!(v <= std::numeric_limits<double>::max())) return false;
  value = static_cast<double>(v);
  return true;
}

}  // namespace kit
