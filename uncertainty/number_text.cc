#include "uncertainty/number_text.h"

#include <charconv>

namespace uncertainty {

std::string number_text(double x) {
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, x);
  return std::string(buffer, result.ptr);
}

}  // namespace uncertainty
