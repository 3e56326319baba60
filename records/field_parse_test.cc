#include "records/field_parse.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfenv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

namespace records {
namespace {

// The run reads with the invalid, divide-by-zero and overflow traps
// unmasked; a conversion that lets one of them escape kills the test.
class FieldParse : public ::testing::Test {
 protected:
  void SetUp() override {
    fegetenv(&saved_);
    feclearexcept(FE_ALL_EXCEPT);
    feenableexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW);
  }
  void TearDown() override { fesetenv(&saved_); }

  static int integer(const std::string& text, int32_t* value) {
    return parse_integer_field(text.data(), static_cast<int>(text.size()), value);
  }
  static int real(const std::string& text, int d, bool single, double* value) {
    return parse_real_field(text.data(), static_cast<int>(text.size()), d, single, value);
  }

 private:
  fenv_t saved_;
};

constexpr int32_t kIntegerSentinel = 424242;
constexpr double kRealSentinel = -7.25;

struct IntegerCase {
  const char* text;
  int code;
  int32_t value;  // when code is 0
};

TEST_F(FieldParse, IntegerTexts) {
  const IntegerCase cases[] = {
      // decimal form, with and without sign
      {"12", 0, 12}, {"+12", 0, 12}, {"-12", 0, -12}, {"0007", 0, 7},
      {"", 0, 0}, {"+", 0, 0}, {"-", 0, 0}, {"-0", 0, 0},
      {"2147483647", 0, 2147483647}, {"-2147483648", 0, INT32_MIN},
      {"00000000002147483647", 0, 2147483647},
      // radix form
      {"8#17", 0, 15}, {"#1F", 0, 31}, {"#1f", 0, 31}, {"16#fF", 0, 255},
      {"2#1011", 0, 11}, {"36#Zz", 0, 1295}, {"016#F", 0, 15},
      {"-8#17", 0, -15}, {"+#1F", 0, 31}, {"-#10", 0, -16},
      {"8#", 0, 0}, {"#", 0, 0},
      {"16#7FFFFFFF", 0, 2147483647}, {"-16#80000000", 0, INT32_MIN},
      // 100: character above '9', digit outside its radix, beyond 32 bits
      {"1A", 100, 0}, {"A", 100, 0}, {"1:", 100, 0}, {"1=", 100, 0},
      {"?", 100, 0}, {"-1e5", 100, 0}, {"\xe9", 100, 0},
      {"2147483648", 100, 0}, {"-2147483649", 100, 0},
      {"99999999999999999999999", 100, 0},
      {"8#19", 100, 0}, {"2#2", 100, 0}, {"16#G", 100, 0}, {"10#1A", 100, 0},
      {"16#80000000", 100, 0}, {"16#100000000", 100, 0},
      // 101: any other character
      {"1.5", 101, 0}, {".", 101, 0}, {"1/2", 101, 0}, {"1+", 101, 0},
      {"1-2", 101, 0}, {"+-1", 101, 0}, {"--", 101, 0}, {"8#-7", 101, 0},
      {"8#1.5", 101, 0}, {"1,2", 101, 0}, {"1\t2", 101, 0},
      // 302 and 303: the radix form itself
      {"8#1#7", 302, 0}, {"##", 302, 0}, {"#1#", 302, 0},
      {"1#5", 303, 0}, {"0#5", 303, 0}, {"37#5", 303, 0}, {"-99#1", 303, 0},
      // the first fault met decides
      {"1.A", 101, 0}, {"1A.", 100, 0}, {"0#5#", 303, 0}, {"8#1#9", 302, 0},
  };
  for (const IntegerCase& c : cases) {
    int32_t value = kIntegerSentinel;
    EXPECT_EQ(integer(c.text, &value), c.code) << '"' << c.text << '"';
    EXPECT_EQ(value, c.code == 0 ? c.value : kIntegerSentinel) << '"' << c.text << '"';
  }
}

TEST_F(FieldParse, IntegerReadsOnlyItsLength) {
  int32_t value = 0;
  EXPECT_EQ(parse_integer_field("12X", 2, &value), 0);
  EXPECT_EQ(value, 12);
  EXPECT_EQ(parse_integer_field(nullptr, 0, &value), 0);
  EXPECT_EQ(value, 0);
}

struct RealReference {
  const char* text;
  int d;
  bool single;
  int code;
  uint64_t bits;  // of the expected double, when code is 0
};

// Values from exact decimal arithmetic, independent of the reader.
constexpr RealReference kReference[] = {
#include "records/field_parse_reference.inc"
};

TEST_F(FieldParse, RealValuesMatchExactDecimalConversion) {
  for (const RealReference& c : kReference) {
    double value = kRealSentinel;
    EXPECT_EQ(real(c.text, c.d, c.single, &value), c.code)
        << '"' << c.text << "\" d=" << c.d << " single=" << c.single;
    if (c.code == 0) {
      EXPECT_EQ(std::bit_cast<uint64_t>(value), c.bits)
          << '"' << c.text << "\" d=" << c.d << " single=" << c.single << " got " << value;
    } else {
      EXPECT_EQ(value, kRealSentinel) << '"' << c.text << '"';
    }
  }
}

// Short decimals are converted by one exactly rounded operation when their
// digits and power of ten allow it, by the C library otherwise; the two must
// never differ. Random digit strings of 1 to 18 digits with a point
// anywhere and an exponent from -40 to 40 cover both sides of that line
// (mantissas to 2^53, powers to 1E22), checked against strtod of the text.
TEST_F(FieldParse, RealValuesMatchTheLibraryConversion) {
  std::mt19937_64 rng(20240611);
  for (int k = 0; k < 200000; ++k) {
    const int digits = 1 + static_cast<int>(rng() % 18);
    std::string text = (rng() & 1) ? "-" : "";
    const int point = static_cast<int>(rng() % (digits + 1));
    const bool short_digits = rng() & 1;
    for (int i = 0; i < digits; ++i) {
      if (i == point) text += '.';
      // Half the cases draw digits that make a small mantissa likelier.
      text += static_cast<char>('0' + rng() % (short_digits ? 3 : 10));
    }
    const int exponent = static_cast<int>(rng() % 81) - 40;
    text += "E" + std::to_string(exponent);
    double value = kRealSentinel;
    ASSERT_EQ(real(text, 0, false, &value), 0) << text;
    double expected = std::strtod(text.c_str(), nullptr);
    ASSERT_EQ(std::bit_cast<uint64_t>(value), std::bit_cast<uint64_t>(expected)) << text;
  }
}

TEST_F(FieldParse, RealTextsWithoutDigitsGiveUnsignedZero) {
  for (const char* text : {"", "+", "-", ".", "-.", "+."}) {
    double value = kRealSentinel;
    EXPECT_EQ(real(text, 0, false, &value), 0) << '"' << text << '"';
    EXPECT_EQ(std::bit_cast<uint64_t>(value), 0u) << '"' << text << '"';
  }
}

TEST_F(FieldParse, RealErrors) {
  struct Case {
    const char* text;
    int code;
  };
  const Case cases[] = {
      // second point before any digit
      {"..5", 102}, {"-..5", 102}, {"..", 102}, {"+..E1", 102},
      // characters left over after the longest number
      {"1.2.3", 103}, {"1..", 103}, {".5.", 103}, {"1.5X", 103}, {"X", 103},
      {"1,5", 103}, {"--1", 103}, {"+-1", 103}, {"1.5E3X", 103},
      {"1.5E3.0", 103}, {"1E5E5", 103}, {"1.5+3-", 103}, {"1.5E+-3", 103},
      {"1.5\xe9", 103},
      // exponent letter or sign without digits
      {"1.5E", 103}, {"1.5E+", 103}, {"1.5d-", 103}, {"1.5+", 103},
      {"1-", 103}, {"E", 103}, {".e", 103},
      // an exponent needs a number with a digit before it
      {"E5", 103}, {"-E5", 103}, {".E5", 103}, {"-.D-2", 103}, {"+5+", 103},
      // too large
      {"1.8E308", 104}, {"-1E400", 104}, {"1E2147483648", 104},
  };
  for (const Case& c : cases) {
    for (bool single : {false, true}) {
      double value = kRealSentinel;
      EXPECT_EQ(real(c.text, 0, single, &value), c.code) << '"' << c.text << "\" single=" << single;
      EXPECT_EQ(value, kRealSentinel) << '"' << c.text << '"';
    }
  }
}

TEST_F(FieldParse, RealReadsOnlyItsLength) {
  double value = 0.0;
  EXPECT_EQ(parse_real_field("1.5E3", 3, 0, false, &value), 0);
  EXPECT_EQ(value, 1.5);
  EXPECT_EQ(parse_real_field(nullptr, 0, 0, false, &value), 0);
  EXPECT_EQ(value, 0.0);
}

// The conversion's own overflow, underflow and inexact flags stay inside it,
// flags raised before it survive, and the traps stay armed: whether the value
// is far from the double's limits, subnormal, or near DBL_MAX, where the
// conversion itself tells whether it overflows.
TEST_F(FieldParse, RealLeavesCallersFlagsAndTrapsAlone) {
  const char* texts[] = {
      "0.1",   "1.5E3",  "9.99999999999999999E307",  "1E308",  "1.7976931348623157E308",
      "1E400", "1E-310", "2.47032822920623273E-324", "1E-400", "3.5E38"};
  const int traps = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW;
  for (const char* text : texts) {
    for (bool single : {false, true}) {
      SCOPED_TRACE(std::string(text) + (single ? " single" : ""));
      double value = 0.0;
      feclearexcept(FE_ALL_EXCEPT);
      real(text, 0, single, &value);
      EXPECT_EQ(fetestexcept(FE_ALL_EXCEPT & ~(single ? FE_INEXACT | FE_UNDERFLOW : 0)), 0);
      feraiseexcept(FE_UNDERFLOW);
      real(text, 0, single, &value);
      EXPECT_EQ(fetestexcept(FE_ALL_EXCEPT & ~(single ? FE_INEXACT : 0)), FE_UNDERFLOW);
      EXPECT_EQ(fegetexcept(), traps);
    }
  }
}

}  // namespace
}  // namespace records
