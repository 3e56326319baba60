// kit/number_text.h's functions that the kit's case checks call, for the
// WebAssembly module alone: kit/number_text.cc needs the floating-point
// <charconv> that Debian's emscripten lacks. web/real_text_test.cc holds
// the replacements to the kit's own.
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

}  // namespace kit
