/*
 * Pins the exact text of written numbers and which texts are accepted when reading, with a round
 * trip between the two for the shortest form.
 */
#include "kit/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kit {
namespace {

TEST(NumberText, ShortestFormReadsBackToTheSameDouble) {
  // The shorter of fixed and exponent form wins: 1e+05 has five characters against six for 100000,
  // while 1234567 beats 1.234567e+06.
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
    // Needed because -0.0 == 0.0, so the comparison below would miss a lost sign.
    EXPECT_EQ(std::signbit(back), std::signbit(c.value));
    EXPECT_EQ(back, c.value);
  }
}

TEST(NumberText, ReadsTheWholeTextOrNothing) {
  double v = 7.0;
  EXPECT_TRUE(parse_real("+2.5e-3", v));
  EXPECT_EQ(v, 2.5e-3);
  for (const char* bad : {"", "+", "++1", "1.5x", " 1", "1 ", "0x10", "inf", "-inf", "nan",
                          "1e999", "1,5", "--1"}) {
    // Reset before each text, so the last check shows that a refused text leaves the variable
    // untouched.
    v = 7.0;
    EXPECT_FALSE(parse_real(bad, v)) << bad;
    EXPECT_EQ(v, 7.0) << bad;
  }
}

TEST(NumberText, RoundedKeepsSignificantDigits) {
  EXPECT_EQ(rounded(0.123456789, 6), "0.123457");
  EXPECT_EQ(rounded(2.5e-9, 6), "2.5e-09");
  EXPECT_EQ(rounded(250.0, 6), "250");
}

}  // namespace
}  // namespace kit
