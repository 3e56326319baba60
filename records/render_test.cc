#include "records/render.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfenv>
#include <cfloat>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

namespace records {
namespace {

struct DigitsCase {
  double value;
  const char* digits;
  int q;
  bool negative;
};

struct FieldCase {
  double value;
  bool single;
  char kind;  // 'F', 'E' or 'D'
  int w;
  int d;
  int scale;
  const char* text;
};

#include "records/render_cases.inc"

// The run writes with the invalid, divide-by-zero and overflow traps
// unmasked; rendering must not raise any of them, whatever the value.
class TrapsUnmasked {
 public:
  TrapsUnmasked() {
    std::feclearexcept(FE_ALL_EXCEPT);
    feenableexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW);
  }
  ~TrapsUnmasked() { fedisableexcept(FE_ALL_EXCEPT); }
};

std::string digits_text(const DecimalDigits& d) { return std::string(d.digits, d.count); }

// D without the trailing zeros it may keep.
std::string significant(const DecimalDigits& d) {
  std::string s = digits_text(d);
  while (s.size() > 1 && s.back() == '0') s.pop_back();
  return s;
}

// Renders into a guarded buffer so that a write past w characters shows.
std::string field(char kind, double v, int w, int d, int scale = 0, bool single = false) {
  char buf[400];
  std::memset(buf, '#', sizeof buf);
  int r = 0;
  if (kind == 'F') {
    r = render_fixed(buf, v, w, d, scale, single);
  } else {
    r = render_exponent(buf, v, w, d, scale, kind, single);
  }
  EXPECT_EQ(r, w);
  EXPECT_EQ(buf[w], '#') << "wrote past the field";
  return std::string(buf, w);
}

std::string F(double v, int w, int d) { return field('F', v, w, d); }
std::string E1P(double v, int w, int d) { return field('E', v, w, d, 1); }

std::string I(int32_t v, int w) {
  char buf[40];
  std::memset(buf, '#', sizeof buf);
  EXPECT_EQ(render_integer(buf, v, w), w);
  EXPECT_EQ(buf[w], '#');
  return std::string(buf, w);
}

std::string A(const char* text, int w) {
  char buf[40];
  std::memset(buf, '#', sizeof buf);
  EXPECT_EQ(render_text(buf, text, static_cast<int>(std::strlen(text)), w), w);
  EXPECT_EQ(buf[w], '#');
  return std::string(buf, w);
}

DecimalDigits make_digits(const char* digits, int q) {
  DecimalDigits d{};
  std::strcpy(d.digits, digits);
  d.count = static_cast<int>(std::strlen(digits));
  d.q = q;
  d.negative = false;
  return d;
}

TEST(RenderDigits, ZeroHasNoSign) {
  for (double z : {0.0, -0.0}) {
    const DecimalDigits d = decimal_digits(z);
    EXPECT_EQ(digits_text(d), "0");
    EXPECT_EQ(d.q, 0);
    EXPECT_FALSE(d.negative);
  }
}

TEST(RenderDigits, RoundsTheExactValueHalfUpAtTheSixteenthDigit) {
  // 2^-24 = 5.9604644775390625e-8 exactly: a tie, which half-even would
  // leave at ...062.
  DecimalDigits d = decimal_digits(0x1p-24);
  EXPECT_EQ(digits_text(d), "5960464477539063");
  EXPECT_EQ(d.q, -7);
  // 10^15 + 0.5 is exact; half-even would round it down to 10^15.
  d = decimal_digits(1e15 + 0.5);
  EXPECT_EQ(digits_text(d), "1000000000000001");
  EXPECT_EQ(d.q, 16);
  // The double nearest 1e-6 is 9.99999999999999954748...e-7: sixteen nines
  // and a carry that raises q.
  d = decimal_digits(1e-6);
  EXPECT_EQ(digits_text(d), "1");
  EXPECT_EQ(d.q, -5);
  // 1 - 2^-53 = 0.99999999999999988897...: no carry.
  d = decimal_digits(0x1.fffffffffffffp-1);
  EXPECT_EQ(digits_text(d), "9999999999999999");
  EXPECT_EQ(d.q, 0);
  // 0.00145 lies just below: 0.001449999999999999966...
  d = decimal_digits(0.00145);
  EXPECT_EQ(digits_text(d), "145");
  EXPECT_EQ(d.q, -2);
}

TEST(RenderDigits, MatchesTheExactDecimalTable) {
  TrapsUnmasked traps;
  for (const DigitsCase& c : kDigitsCases) {
    const DecimalDigits d = decimal_digits(c.value);
    SCOPED_TRACE(testing::Message() << std::hexfloat << c.value);
    EXPECT_EQ(digits_text(d), c.digits);
    EXPECT_EQ(d.q, c.q);
    EXPECT_EQ(d.negative, c.negative);
    EXPECT_EQ(d.digits[d.count], '\0');
  }
}

// glibc prints the exact decimal value of a double when asked for enough
// digits (767 significant digits suffice for any double); rounding that text
// half up at the 16th digit is an independent oracle for a wide sweep.
std::string oracle_digits(double v, int* q) {
  static char buf[900];
  std::snprintf(buf, sizeof buf, "%.800e", v < 0 ? -v : v);
  std::string all;
  all += buf[0];
  const char* p = buf + 2;
  while (*p != 'e') all += *p++;
  const int e10 = std::atoi(p + 1);
  std::string d = all.substr(0, 16);
  *q = e10 + 1;
  if (all[16] >= '5') {
    int i = 15;
    while (i >= 0 && d[i] == '9') d[i--] = '0';
    if (i < 0) {
      d = "1";
      ++*q;
    } else {
      ++d[i];
    }
  }
  while (d.size() > 1 && d.back() == '0') d.pop_back();
  return d;
}

TEST(RenderDigits, RandomSweepAgreesWithExactPrinting) {
  std::mt19937_64 rng(7);
  std::uniform_int_distribution<int> exp_common(1023 - 24, 1023 + 24);
  for (int i = 0; i < 20000; ++i) {
    uint64_t bits = rng();
    if (i % 2 == 0) {
      // Magnitudes around 1e-7 .. 1e7, where the tables live.
      bits = (bits & 0x800fffffffffffffULL) | (static_cast<uint64_t>(exp_common(rng)) << 52);
    } else if (i % 10 == 1) {
      bits &= 0x800fffffffffffffULL;  // subnormals
    }
    const double v = std::bit_cast<double>(bits);
    if (v != v || v - v != 0) continue;  // NaN or infinity
    int q = 0;
    const std::string want = oracle_digits(v, &q);
    const DecimalDigits d = decimal_digits(v);
    ASSERT_EQ(digits_text(d), want) << std::hexfloat << v;
    ASSERT_EQ(d.q, v == 0 ? 0 : q) << std::hexfloat << v;
  }
}

TEST(RenderDigits, RoundDigitsCutsOrCarries) {
  DecimalDigits d = make_digits("12345", 3);
  round_digits(d, 3, 16);  // digit 4 below 5: cut
  EXPECT_EQ(significant(d), "123");
  EXPECT_EQ(d.q, 3);

  d = make_digits("12351", 3);
  round_digits(d, 3, 16);  // 5 or more: add one
  EXPECT_EQ(significant(d), "124");

  d = make_digits("199951", 0);
  round_digits(d, 4, 16);  // carry through the nines, but not out of D
  EXPECT_EQ(significant(d), "2");
  EXPECT_EQ(d.q, 0);

  d = make_digits("99996", -2);
  round_digits(d, 4, 16);  // carry out of the first digit raises q
  EXPECT_EQ(significant(d), "1");
  EXPECT_EQ(d.q, -1);

  d = make_digits("5", -4);
  round_digits(d, 0, 16);  // n = 0: first digit 5 or more gives 1
  EXPECT_EQ(significant(d), "1");
  EXPECT_EQ(d.q, -3);

  d = make_digits("4999", -4);
  round_digits(d, 0, 16);  // n = 0 otherwise: empty
  EXPECT_EQ(d.count, 0);
  EXPECT_EQ(d.q, -4);

  d = make_digits("25", 1);
  round_digits(d, 5, 16);  // fewer digits than n: unchanged
  EXPECT_EQ(significant(d), "25");

  d = make_digits("1000000014901161", 0);  // 0.1 in single precision
  round_digits(d, 12, 7);
  EXPECT_EQ(significant(d), "1");
  d = make_digits("3333333432674408", 0);  // 1/3 in single precision
  round_digits(d, 12, 7);
  EXPECT_EQ(significant(d), "3333333");
  d = make_digits("6666666865348816", 0);  // 2/3 in single precision
  round_digits(d, 12, 7);
  EXPECT_EQ(significant(d), "6666667");
}

TEST(RenderFixed, FieldRuleExamples) {
  EXPECT_EQ(F(0.5, 12, 4), "       .5000");
  EXPECT_EQ(F(-0.25, 12, 5), "     -.25000");
  EXPECT_EQ(F(0.0, 12, 4), "       .0000");
  EXPECT_EQ(F(-0.0, 12, 4), "       .0000");
  EXPECT_EQ(F(-0.00004, 12, 4), "      -.0000");  // q = -4 >= -d: sign kept
  EXPECT_EQ(F(-0.000004, 12, 4), "       .0000");  // q = -5 < -d: no sign
  EXPECT_EQ(F(-0.00005, 12, 4), "      -.0001");
  EXPECT_EQ(F(0.00145, 12, 4), "       .0015");  // rounded twice
  EXPECT_EQ(F(9.99996, 12, 4), "     10.0000");
  EXPECT_EQ(F(0.05, 12, 4), "       .0500");
  EXPECT_EQ(F(1.0, 12, 4), "      1.0000");
  EXPECT_EQ(F(12345678.0, 12, 4), "************");
  EXPECT_EQ(F(-1234567.0, 12, 4), "************");
  EXPECT_EQ(F(999999.99995, 12, 4), "1000000.0000");
  EXPECT_EQ(F(-999999.99995, 12, 4), "************");
  EXPECT_EQ(F(123.456, 7, 3), "123.456");  // exactly w
  EXPECT_EQ(F(1e22, 30, 2), "    10000000000000000000000.00");
  EXPECT_EQ(F(0x1.fffffffffffffp+1023, 12, 4), "************");
}

TEST(RenderFixed, SingleValueUsesSevenDigits) {
  EXPECT_EQ(field('F', static_cast<double>(0.1f), 14, 10, 0, true), "   .1000000000");
  EXPECT_EQ(field('F', static_cast<double>(0.1f), 14, 10, 0, false), "   .1000000015");
  EXPECT_EQ(field('F', static_cast<double>(16777217.0f), 12, 2, 0, true), " 16777220.00");
}

TEST(RenderFixed, ScaleFactorMultipliesByPowerOfTen) {
  EXPECT_EQ(field('F', 1.5, 10, 2, 2), "    150.00");
  EXPECT_EQ(field('F', 1.5, 10, 2, -1), "       .15");
  EXPECT_EQ(field('F', 0.004, 10, 2, -1), "       .00");
}

TEST(RenderExponent, FieldRuleExamples) {
  EXPECT_EQ(E1P(1.0, 13, 6), " 1.000000E+00");
  EXPECT_EQ(E1P(123.456, 13, 6), " 1.234560E+02");
  EXPECT_EQ(E1P(-0.001, 13, 6), "-1.000000E-03");
  EXPECT_EQ(E1P(0.0, 13, 6), " 0.000000E+00");
  EXPECT_EQ(E1P(-0.0, 13, 6), " 0.000000E+00");
  EXPECT_EQ(E1P(1.0e100, 13, 6), " 1.000000+100");
  EXPECT_EQ(E1P(1.0e-100, 13, 6), " 1.000000-100");
  EXPECT_EQ(E1P(1.0e99, 13, 6), " 1.000000E+99");
  EXPECT_EQ(E1P(1.0e-99, 13, 6), " 1.000000E-99");
  EXPECT_EQ(E1P(-1.0e-310, 13, 6), "-1.000000-310");
  EXPECT_EQ(E1P(9.9999996, 13, 6), " 1.000000E+01");
  EXPECT_EQ(E1P(-123.456, 12, 6), "************");
  EXPECT_EQ(field('E', static_cast<double>(0.1f), 13, 6, 1, true), " 1.000000E-01");
  EXPECT_EQ(field('D', 0.1, 25, 17, 1), "  1.00000000000000000D-01");
}

TEST(RenderExponent, OtherScaleFactors) {
  EXPECT_EQ(field('E', 123.456, 13, 6, 0), " 0.123456E+03");
  EXPECT_EQ(field('E', -123.456, 13, 6, 0), "-0.123456E+03");
  EXPECT_EQ(field('E', -123.456, 12, 6, 0), "-.123456E+03");  // zero dropped
  EXPECT_EQ(field('E', 123.456, 13, 6, 3), " 123.4560E+00");
  EXPECT_EQ(field('E', 123.456, 13, 6, -2), " 0.001235E+05");
  EXPECT_EQ(field('E', 123.456, 13, 6, -6), "*************");  // no digit left
  EXPECT_EQ(field('E', 123.456, 13, 6, 8), "*************");
}

TEST(RenderFields, MatchTheExactDecimalTable) {
  TrapsUnmasked traps;
  for (const FieldCase& c : kFieldCases) {
    SCOPED_TRACE(testing::Message() << c.kind << c.w << '.' << c.d << " scale " << c.scale
                                    << (c.single ? " single " : " ") << std::hexfloat
                                    << c.value);
    EXPECT_EQ(field(c.kind, c.value, c.w, c.d, c.scale, c.single), c.text);
  }
}

TEST(RenderInteger, WidthsAndSigns) {
  EXPECT_EQ(I(12345, 4), "****");
  EXPECT_EQ(I(-3, 4), "  -3");
  EXPECT_EQ(I(0, 4), "   0");
  EXPECT_EQ(I(-999, 4), "-999");
  EXPECT_EQ(I(-1000, 4), "****");
  EXPECT_EQ(I(INT32_MIN, 11), "-2147483648");
  EXPECT_EQ(I(INT32_MAX, 12), "  2147483647");
}

TEST(RenderText, WiderNarrowerAndEqual) {
  EXPECT_EQ(A("ABC  ", 5), "ABC  ");  // trailing blanks kept
  EXPECT_EQ(A("ABC", 6), "   ABC");
  EXPECT_EQ(A("ABCDEF", 2), "AB");
  EXPECT_EQ(A("*", 1), "*");
}

}  // namespace
}  // namespace records
