// Numbers as the kit reads and writes them: a real read from the whole of a
// text (no blanks, nothing left over), and a double written in the shortest
// form that reads back to the same value.
#ifndef KIT_NUMBER_TEXT_H_
#define KIT_NUMBER_TEXT_H_

#include <string>
#include <string_view>

namespace kit {

// The double the whole of `text` names (decimal or exponent form, an
// optional sign). False for anything else, and for an infinity or a NaN.
bool parse_real(std::string_view text, double& value);

// The shortest text that reads back to `value` (std::to_chars): 1e+05, 0.5.
std::string shortest(double value);
// Appends it to `out`.
void append_shortest(std::string& out, double value);

// `value` with `digits` significant digits in general form, for terminals.
std::string rounded(double value, int digits);

}  // namespace kit

#endif  // KIT_NUMBER_TEXT_H_
