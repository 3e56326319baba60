// The value of one input field's text, after the field has been cut from its
// record and its blanks and tabs dropped. Each returns 0, or the run-time
// error code the text causes; the caller reports it.
#ifndef RECORDS_FIELD_PARSE_H_
#define RECORDS_FIELD_PARSE_H_

#include <cstdint>

namespace records {

// Iw: optional sign and decimal digits, or the radix form r#digits ("#" alone
// before the digits means radix 16). Empty text or a sign alone gives 0.
// Codes: 100 (character above '9' among decimal digits, value beyond 32 bits),
// 101 (any other bad character), 302 (second '#'), 303 (radix outside 2..36).
// A sign may stand before the radix form ("-8#17" is -15); a digit outside
// its radix is treated like a letter among decimal digits (100); no digits
// after the '#' give 0. *value is left unchanged when a code is returned.
int parse_integer_field(const char* text, int length, int32_t* value);

// Fw.d and Dw.d: optional sign, digits with at most one point, optional
// exponent (E or D in either case, then optional sign and digits; or a sign
// and digits with no letter). Without a point the number is divided by 10^d.
// The first 18 significant digits are used, converted to the nearest double.
// Codes: 102 (second point before any digit), 103 (characters left over,
// exponent letter without digits), 104 (too large for a double, or for a
// single value when `single` is set). *value is left unchanged when a code
// is returned. An exponent needs a digit before it ("E5" gives 103).
// A single target receives the double rounded to single precision, widened
// back, in *value.
int parse_real_field(const char* text, int length, int d, bool single, double* value);

}  // namespace records

#endif  // RECORDS_FIELD_PARSE_H_
