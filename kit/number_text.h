// Numbers as the kit reads and writes them: a real read from the whole of a
// text (no blanks, nothing left over), and a double written in the shortest
// form that reads back to the same value.
#ifndef KIT_NUMBER_TEXT_H_
#define KIT_NUMBER_TEXT_H_

#include <string>
#include <string_view>

namespace kit {

// What reading a text as a double found.
enum class RealText {
  kNumber,      // a finite double (subnormals included)
  kNotANumber,  // not a decimal number, or an infinity or a NaN
  kOverflows,   // a decimal number beyond the largest double
  kUnderflows,  // a decimal number other than 0 below the smallest double
};

// The double the whole of `text` names (decimal or exponent form, one
// optional sign); `value` is set only for kNumber.
RealText read_real(std::string_view text, double& value);

// read_real(...) == RealText::kNumber.
bool parse_real(std::string_view text, double& value);

// How a message goes on after the quoted text that read_real refused:
// "is not a finite number", or for kUnderflows that it underflows.
std::string refusal(RealText what);

// The base-10 logarithm of the decimal value `text` names (a positive
// number that read_real accepts), in extended precision: exact for a power
// of ten however it is written (1e-6, 0.001, 1000), where the log of the
// nearest double would not be. False where the text has more significant
// digits than an extended integer holds.
bool decimal_log10(std::string_view text, long double& log10_value);

// The double nearest to 10^e, rounded once from its decimal form: exact
// decades for whole e. False beyond the double range.
bool power_of_ten(long double e, double& value);

// The shortest text that reads back to `value` (std::to_chars): 1e+05, 0.5.
std::string shortest(double value);
// Appends it to `out`.
void append_shortest(std::string& out, double value);

// `value` with `digits` significant digits in general form, for terminals.
std::string rounded(double value, int digits);

}  // namespace kit

#endif  // KIT_NUMBER_TEXT_H_
