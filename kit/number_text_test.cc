/*
 * Pins down the reading and writing of numbers: text to double and back, the telling apart of
 * refusals, decimal logarithms and powers of ten. Several tests walk a table of cases and print
 * the text at hand on failure. Where a refusal must leave the caller's value alone, the variable
 * starts at 7.0 and is compared with 7.0 afterwards.
 */
#include "kit/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kit {
namespace {

TEST(NumberText, ShortestFormReadsBackToTheSameDouble) {
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {1e5, "1e+05"},   {100.0, "100"},  {0.5, "0.5"},     {0.1, "0.1"},
      {-2.5, "-2.5"},   {0.0, "0"},      {-0.0, "-0"},     {1.0 / 3.0, "0.3333333333333333"},
      {5e-324, "5e-324"}, {1.7976931348623157e308, "1.7976931348623157e+308"},
      {123456.0, "123456"}, {1234567.0, "1234567"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(shortest(c.value), c.text);
    double back = 0.0;
    ASSERT_TRUE(parse_real(c.text, back)) << c.text;
    // -0.0 == 0.0 holds, so the sign of a zero needs its own check.
    EXPECT_EQ(std::signbit(back), std::signbit(c.value));
    EXPECT_EQ(back, c.value);
  }
}

TEST(NumberText, ReadsTheWholeTextOrNothing) {
  double v = 7.0;
  EXPECT_TRUE(parse_real("+2.5e-3", v));
  EXPECT_EQ(v, 2.5e-3);
  // "0x10" is read as 0 up to the x and fails for what is left over; "inf" is matched whole and
  // fails as not finite.
  for (const char* bad : {"", "+", "++1", "1.5x", " 1", "1 ", "0x10", "inf", "-inf", "nan",
                          "1e999", "1,5", "--1"}) {
    v = 7.0;
    EXPECT_FALSE(parse_real(bad, v)) << bad;
    EXPECT_EQ(v, 7.0) << bad;
  }
}

// One sign only: from_chars, handed what follows a '+', would read "+-0.5"
// as -0.5.
TEST(NumberText, TakesOneSignOnly) {
  for (const char* bad : {"+-0.5", "-+0.5", "+-1e3", "+-inf", "+-0", "-+", "+-"}) {
    double v = 7.0;
    EXPECT_EQ(read_real(bad, v), RealText::kNotANumber) << bad;
    EXPECT_EQ(v, 7.0) << bad;
  }
  double v = 0.0;
  EXPECT_EQ(read_real("-0.5", v), RealText::kNumber);
  EXPECT_EQ(v, -0.5);
  EXPECT_EQ(read_real("+0.5", v), RealText::kNumber);
  EXPECT_EQ(v, 0.5);
}

// Out of range is told apart by the decimal exponent: a number too small
// for a double is not "not a finite number". A subnormal is a number, and
// so is a zero with any exponent.
TEST(NumberText, TellsAnUnderflowFromAnOverflow) {
  // 1000000e303 is 10^309 and so is 0.1e310: the place of the leading digit is added to the
  // written exponent. 2e-324 lies below half the smallest double; 4e-324 lies above that half and
  // so rounds to the smallest double.
  const struct {
    const char* text;
    RealText what;
  } cases[] = {
      {"1e-400", RealText::kUnderflows},   {"-1e-400", RealText::kUnderflows},
      {"+1E-400", RealText::kUnderflows},  {"2e-324", RealText::kUnderflows},
      {"0.0000001e-320", RealText::kUnderflows}, {"1e-999999999999999999999", RealText::kUnderflows},
      {"1e400", RealText::kOverflows},     {"-1e309", RealText::kOverflows},
      {"1000000e303", RealText::kOverflows}, {"0.1e310", RealText::kOverflows},
      {"4e-324", RealText::kNumber},       {"2.5e-310", RealText::kNumber},
      {"0e-400", RealText::kNumber},       {"0e400", RealText::kNumber},
      {"1.7976931348623157e308", RealText::kNumber},
      {"inf", RealText::kNotANumber},      {"nan", RealText::kNotANumber},
      {"1e-400x", RealText::kNotANumber},
  };
  for (const auto& c : cases) {
    double v = 7.0;
    EXPECT_EQ(read_real(c.text, v), c.what) << c.text;
    if (c.what != RealText::kNumber) {
      EXPECT_EQ(v, 7.0) << c.text;
    }
  }
  EXPECT_EQ(refusal(RealText::kNotANumber), "is not a finite number");
  EXPECT_EQ(refusal(RealText::kOverflows), "is not a finite number");
  EXPECT_NE(refusal(RealText::kUnderflows).find("underflows"), std::string::npos);
}

// However a power of ten is written, its logarithm is the whole number.
TEST(NumberText, DecimalLogarithmsOfPowersOfTenAreWhole) {
  // "+10e-7" becomes 1 times 10^-6, its trailing zero moved into the exponent, so the logarithm of
  // the digits is exactly 0.
  const struct {
    const char* text;
    long double log10_value;
  } cases[] = {
      {"1", 0.0L},      {"1000", 3.0L},   {"0.001", -3.0L}, {"1e-6", -6.0L},
      {"+10e-7", -6.0L}, {"00100.00", 2.0L}, {"0.01e5", 3.0L}, {"1E300", 300.0L},
      {"5e-324", -324.0L + 0.69897000433601880479L},
  };
  for (const auto& c : cases) {
    long double l = 99.0L;
    ASSERT_TRUE(decimal_log10(c.text, l)) << c.text;
    EXPECT_NEAR(static_cast<double>(l), static_cast<double>(c.log10_value), 1e-15) << c.text;
    if (c.log10_value == std::floor(c.log10_value)) {
      EXPECT_EQ(l, c.log10_value) << c.text;
    }
  }
  long double l = 0.0L;
  EXPECT_TRUE(decimal_log10("1234567890123456789", l));    // 19 digits
  EXPECT_FALSE(decimal_log10("12345678901234567891", l));  // 20
  // 25 digits but one significant: the zeros at the end go into the exponent and not into the
  // 19-digit integer.
  EXPECT_TRUE(decimal_log10("1000000000000000000000000", l));
  EXPECT_EQ(l, 24.0L);
}

TEST(NumberText, PowersOfTenAreTheNearestDoubles) {
  double v = 0.0;
  // The range reaches down into the subnormals and up to 308, the last decade below the largest
  // double.
  for (int k = -320; k <= 308; ++k) {
    ASSERT_TRUE(power_of_ten(k, v)) << k;
    const std::string text = "1e" + std::to_string(k);
    double nearest = 0.0;
    ASSERT_TRUE(parse_real(text, nearest)) << k;
    EXPECT_EQ(v, nearest) << k;
  }
  // A fractional exponent takes the std::pow path, hence a tolerance here.
  ASSERT_TRUE(power_of_ten(0.5L, v));
  EXPECT_NEAR(v, 3.1622776601683795, 4e-16);
  // 309 passes the bound on the exponent and is refused by from_chars; -400 fails the bound
  // itself, which is strict.
  EXPECT_FALSE(power_of_ten(309.0L, v));
  EXPECT_FALSE(power_of_ten(-400.0L, v));
}

TEST(NumberText, RoundedKeepsSignificantDigits) {
  EXPECT_EQ(rounded(0.123456789, 6), "0.123457");
  EXPECT_EQ(rounded(2.5e-9, 6), "2.5e-09");
  EXPECT_EQ(rounded(250.0, 6), "250");
}

}  // namespace
}  // namespace kit
