// The kit's number texts (kit/number_text.h: read_real, shortest) without
// the floating-point <charconv> that Debian's emscripten lacks: the same
// grammar and the same shortest round-trip texts through strtod and printf.
// Built natively too, so a test holds it to the kit's own functions.
#ifndef WEB_REAL_TEXT_H_
#define WEB_REAL_TEXT_H_

#include <string>
#include <string_view>

#include "kit/number_text.h"

namespace web {

// As kit::read_real: the whole text one decimal number with at most one
// sign, finite within the doubles (subnormals included).
kit::RealText read_real(std::string_view text, double& value);

// As kit::shortest: the fewest significant digits that read back to
// `value`, in fixed or exponent form, whichever is shorter (fixed on a tie).
std::string shortest(double value);

}  // namespace web

#endif  // WEB_REAL_TEXT_H_
