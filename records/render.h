// The text of one output field: the decimal digits of a real value and the
// characters written by the Iw, Fw.d, Ew.d (Dw.d) and Aw descriptors.
// Pure functions: no state, no allocation, no floating-point arithmetic that
// could fault.
#ifndef RECORDS_RENDER_H_
#define RECORDS_RENDER_H_

#include <cstdint>

namespace records {

// A non-zero value v is 0.D x 10^q. `digits` holds D (no leading zero, at
// most 16 digits, trailing zeros may be dropped); zero (also -0.0) is D = "0",
// q = 0 and not negative.
struct DecimalDigits {
  char digits[17];
  int count;
  int q;
  bool negative;
};

// D is the first 16 significant digits of the exact value of v, rounded half
// up at the 16th digit.
DecimalDigits decimal_digits(double v);

// Rounds D to n digits, half up, carrying into q (see the field rules);
// n is first limited to `limit` (16 for a double, 7 for a single value).
void round_digits(DecimalDigits& d, int n, int limit);

// Each writes exactly w characters into out (right-justified; w asterisks
// when the text does not fit) and returns w. `single` marks a value that was
// single precision before it was widened, so only 7 digits are used.
// `scale` is the kP factor: for F the value shown is v x 10^k; for E and D,
// k = 1 gives d.ddd, k = 0 gives 0.ddd (the 0 only when there is room), and
// any k outside -d < k < d + 2 gives asterisks.
int render_integer(char* out, int32_t value, int w);
int render_fixed(char* out, double value, int w, int d, int scale, bool single);
int render_exponent(char* out, double value, int w, int d, int scale, char letter,
                    bool single);
// Aw of a text of length len.
int render_text(char* out, const char* text, int len, int w);

}  // namespace records

#endif  // RECORDS_RENDER_H_
