#include "uncertainty/number_text.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace uncertainty {

// By the fewest significant digits that read back (std::to_chars would do,
// but not every C++ library has it for doubles), in fixed notation unless
// the exponent is far out.
std::string number_text(double x) {
  if (std::isnan(x)) return "nan";
  if (std::isinf(x)) return x < 0 ? "-inf" : "inf";
  char buffer[64];
  int digits = 1;
  for (; digits < 17; ++digits) {
    std::snprintf(buffer, sizeof buffer, "%.*e", digits - 1, x);
    if (std::strtod(buffer, nullptr) == x) break;
  }
  std::snprintf(buffer, sizeof buffer, "%.*e", digits - 1, x);
  const int exponent = std::atoi(std::strchr(buffer, 'e') + 1);
  if (exponent >= -5 && exponent < 17) {
    const int decimals = digits - 1 - exponent;
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals > 0 ? decimals : 0, x);
  }
  return buffer;
}

}  // namespace uncertainty
