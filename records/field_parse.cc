// The value of one integer or real field text. The text is scanned once, left
// to right, and the first fault met decides the code.
#include "records/field_parse.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>

#if defined(__x86_64__) && defined(__SSE2_MATH__)
#include <xmmintrin.h>
#endif

#include "records/float_check.h"

namespace records {

namespace {

// Codes returned to the caller, which reports them as F61nn / F63nn.
constexpr int kBadDigit = 100;       // character above '9', or beyond 32 bits
constexpr int kBadCharacter = 101;   // any other character in an integer
constexpr int kSecondPoint = 102;    // second point before any digit
constexpr int kLeftOver = 103;       // characters after the longest number
constexpr int kTooLarge = 104;       // beyond the target's range
constexpr int kSecondHash = 302;     // second '#'
constexpr int kBadRadix = 303;       // radix outside 2..36

// Digits that fit an unsigned 64-bit mantissa exactly (10^18 - 1 < 2^63).
constexpr int kSignificantDigits = 18;

// A written exponent stops growing here: far beyond any double, yet small
// enough that adding the digit counts of a field cannot overflow.
constexpr long long kExponentCap = 1000000000LL;

// Beyond these decimal orders the value is certainly infinite (above
// DBL_MAX ~ 1.8E308) or certainly below half the smallest subnormal
// (~ 2.5E-324), so the conversion is not needed.
constexpr long long kOrderOverflow = 310;
constexpr long long kOrderUnderflow = -330;
// Up to this order the value is below 1E308, short of DBL_MAX: the
// conversion cannot overflow.
constexpr long long kOrderInRange = 308;

// Value of a digit in any radix up to 36; 99 for anything else.
int digit_value(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  return 99;
}

bool is_decimal_digit(char c) { return c >= '0' && c <= '9'; }

// Writes "<mantissa>e<exponent>" into `out` (which must hold 48 bytes) as a
// plain, locale-independent string for strtod.
void decimal_text(unsigned long long mantissa, long long exponent, char* out) {
  char reversed[24];
  int n = 0;
  do {
    reversed[n++] = static_cast<char>('0' + mantissa % 10);
    mantissa /= 10;
  } while (mantissa != 0);
  int k = 0;
  while (n > 0) out[k++] = reversed[--n];
  out[k++] = 'e';
  if (exponent < 0) {
    out[k++] = '-';
    exponent = -exponent;
  }
  do {
    reversed[n++] = static_cast<char>('0' + exponent % 10);
    exponent /= 10;
  } while (exponent != 0);
  while (n > 0) out[k++] = reversed[--n];
  out[k] = '\0';
}

// Powers of ten a double holds exactly, and the mantissas it holds exactly:
// with both operands exact, one multiplication or division is rounded once,
// to the nearest double of the decimal value, as strtod's result is.
constexpr double kExactPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                   1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr long long kExactPower = 22;
constexpr unsigned long long kExactMantissa = 1ULL << 53;

double nearest_double(unsigned long long mantissa, long long exponent) {
  if (mantissa <= kExactMantissa && exponent >= -kExactPower && exponent <= kExactPower) {
    double m = static_cast<double>(mantissa);
    double power = kExactPowers[exponent < 0 ? -exponent : exponent];
#if defined(__x86_64__) && defined(__SSE2_MATH__)
    // The operation stays where it is written, between the caller's saving
    // and restoring of the flags.
    asm volatile("" : "+x"(m), "+x"(power));
#endif
    double result = exponent < 0 ? m / power : m * power;
#if defined(__x86_64__) && defined(__SSE2_MATH__)
    asm volatile("" : "+x"(result));
#endif
    return result;
  }
  char decimal[48];
  decimal_text(mantissa, exponent, decimal);
  return std::strtod(decimal, nullptr);
}

// The conversion of a value that cannot overflow raises at most inexact and
// underflow. Their traps are masked in the run's own environment, so it
// needs no masked one; only the flags it raises are taken back, leaving the
// caller's as they were. On x86-64 doubles are computed in the SSE unit
// (strtod's arithmetic included), whose flags are all in MXCSR: saving and
// restoring that one register costs a small part of holding and restoring
// the whole environment, x87 state included, around every field of a deck.
double convert_in_range(unsigned long long mantissa, long long exponent) {
#if defined(__x86_64__) && defined(__SSE2_MATH__)
  const unsigned int csr = _mm_getcsr();
  const double result = nearest_double(mantissa, exponent);
  _mm_setcsr(csr);
  return result;
#else
  MaskedFaults masked;
  return nearest_double(mantissa, exponent);
#endif
}

}  // namespace

// Choices where the plain rules leave room:
// - An optional sign may stand before the radix form and applies to its
//   value: "-8#17" is -15, "+#1F" is 31. A sign after the '#' is a sign after
//   the first position (101).
// - The decimal form is read as radix 10, so one rule serves both: a
//   character from '0' upward that is not a digit of the radix gives 100
//   ("8#19", "2#2", "16#G", "10#1A" like "1A"), one below '0' gives 101.
// - The digits before the '#' are first read as an ordinary decimal number,
//   so a radix spelled with more than 32 bits gives 100 before the '#' is met.
// - No digits after the '#' ("8#", "#") give 0, as an empty text does.
int parse_integer_field(const char* text, int length, int32_t* value) {
  int i = 0;
  bool negative = false;
  if (length > 0 && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    i = 1;
  }
  const int digits_start = i;
  // -2147483648 has no positive counterpart, so the bound depends on the sign.
  const long long limit = negative ? 2147483648LL : 2147483647LL;
  long long radix = 10;
  long long magnitude = 0;
  bool radix_form = false;
  for (; i < length; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '#') {
      if (radix_form) return kSecondHash;
      radix = i == digits_start ? 16 : magnitude;
      if (radix < 2 || radix > 36) return kBadRadix;
      radix_form = true;
      magnitude = 0;
      continue;
    }
    const int digit = digit_value(c);
    if (digit >= radix) return c < '0' ? kBadCharacter : kBadDigit;
    magnitude = magnitude * radix + digit;
    if (magnitude > limit) return kBadDigit;
  }
  *value = static_cast<int32_t>(negative ? -magnitude : magnitude);
  return 0;
}

// Choices where the plain rules leave room:
// - A second point after a digit ends the number, and the rest is left over:
//   "1.2.3" and ".5." give 103.
// - An exponent belongs to a number with at least one digit: in "E5", ".E5"
//   or "+-1" the number ends before the exponent, which is left over (103).
// - A text without any digit gives +0.0; one with digits keeps its sign, so
//   "-0" and "-0.0E3" give -0.0.
// - Significant digits start at the first nonzero digit; digits after the
//   eighteenth are dropped (truncated, not rounded), those before the point
//   still counting as powers of ten.
int parse_real_field(const char* text, int length, int d, bool single, double* value) {
  int i = 0;
  bool negative = false;
  if (length > 0 && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    i = 1;
  }

  unsigned long long mantissa = 0;
  int significant = 0;
  long long exponent = 0;  // value = mantissa * 10^exponent
  bool any_digit = false;
  bool point = false;
  for (; i < length; ++i) {
    const char c = text[i];
    if (is_decimal_digit(c)) {
      any_digit = true;
      if (significant == 0 && c == '0') {
        if (point) --exponent;
      } else if (significant < kSignificantDigits) {
        mantissa = mantissa * 10 + static_cast<unsigned>(c - '0');
        ++significant;
        if (point) --exponent;
      } else if (!point) {
        ++exponent;
      }
      continue;
    }
    if (c == '.') {
      if (!point) {
        point = true;
        continue;
      }
      if (!any_digit) return kSecondPoint;
    }
    break;
  }

  if (i < length && any_digit) {
    const char c = text[i];
    const bool letter = c == 'E' || c == 'e' || c == 'D' || c == 'd';
    if (letter || c == '+' || c == '-') {
      if (letter) ++i;
      bool exponent_negative = false;
      if (i < length && (text[i] == '+' || text[i] == '-')) {
        exponent_negative = text[i] == '-';
        ++i;
      }
      const int exponent_start = i;
      long long written = 0;
      for (; i < length && is_decimal_digit(text[i]); ++i) {
        if (written < kExponentCap) written = written * 10 + (text[i] - '0');
      }
      if (i == exponent_start) return kLeftOver;
      exponent += exponent_negative ? -written : written;
    }
  }
  if (i < length) return kLeftOver;

  if (!point) exponent -= d;

  double result = 0.0;
  if (significant > 0) {
    const long long order = exponent + significant;  // value < 10^order
    if (order > kOrderOverflow) return kTooLarge;
    if (order >= kOrderUnderflow) {
      if (order <= kOrderInRange) {
        result = convert_in_range(mantissa, exponent);
      } else {
        // Near DBL_MAX only the conversion itself can tell; it raises
        // overflow there, so it runs with every trap masked.
        char decimal[48];
        decimal_text(mantissa, exponent, decimal);
        MaskedFaults masked;
        result = std::strtod(decimal, nullptr);
        if (std::isinf(result)) return kTooLarge;
      }
    }
  }
  if (single) {
    if (std::fabs(result) > static_cast<double>(FLT_MAX)) return kTooLarge;
    result = static_cast<double>(static_cast<float>(result));
  }
  if (any_digit && negative) result = -result;
  *value = result;
  return 0;
}

}  // namespace records
