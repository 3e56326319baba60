#include "kit/value_list.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kit {
namespace {

std::vector<double> values_of(const char* text) {
  std::vector<double> values;
  std::string error;
  // A failure here is recorded but does not stop the test, so the caller still gets the vector,
  // and the parser's message is shown.
  EXPECT_TRUE(parse_value_list(text, values, error)) << text << ": " << error;
  return values;
}

TEST(ValueList, ListsTakeEveryValueAsWritten) {
  EXPECT_EQ(values_of("25"), (std::vector<double>{25.0}));
  // A leading plus is fine for a value, though the count of a range refuses one.
  EXPECT_EQ(values_of("0,1.5,-2,1e+05,+3"), (std::vector<double>{0.0, 1.5, -2.0, 1e5, 3.0}));
  EXPECT_EQ(values_of("0.1"), (std::vector<double>{0.1}));
}

TEST(ValueList, EvenRangesIncludeBothEndsExactly) {
  EXPECT_EQ(values_of("0:100:5"), (std::vector<double>{0, 25, 50, 75, 100}));
  EXPECT_EQ(values_of("1:0:3"), (std::vector<double>{1, 0.5, 0}));  // descending
  EXPECT_EQ(values_of("7:9:1"), (std::vector<double>{7}));          // n = 1: a alone
  // Each value from its index: the 1000th of 0.1..100.1 is 100.1 itself and
  // the inner ones are the nearest doubles to a + (b - a) k / (n - 1).
  const std::vector<double> v = values_of("0.1:100.1:1001");
  // Ends the test on a wrong size, before v[500] could read past the end.
  ASSERT_EQ(v.size(), 1001u);
  EXPECT_EQ(v.front(), 0.1);
  EXPECT_EQ(v.back(), 100.1);
  // 0.1 + 100 * 500 / 1000 = 50.1, compared to within 4 units in the last place.
  EXPECT_DOUBLE_EQ(v[500], 50.1);
}

TEST(ValueList, LogRangesAreEvenInTheLogarithm) {
  const std::vector<double> v = values_of("1:1e4:5log");
  ASSERT_EQ(v.size(), 5u);
  const double expected[] = {1, 10, 100, 1000, 1e4};
  // The tolerance scales with the value, as the inner ones come from exp; the ends are copied and
  // are compared exactly below.
  for (int k = 0; k < 5; ++k) EXPECT_NEAR(v[k], expected[k], expected[k] * 1e-15) << k;
  EXPECT_EQ(v.front(), 1.0);
  EXPECT_EQ(v.back(), 1e4);
  // Here the span is negative: the middle value lies halfway between log 100 and log 1, at 10.
  const std::vector<double> down = values_of("100:1:3log");
  EXPECT_EQ(down.front(), 100.0);
  EXPECT_NEAR(down[1], 10.0, 1e-14);
  EXPECT_EQ(down.back(), 1.0);
}

// Even in the decimal logarithm of the ends as written, so the inner decades
// are the doubles nearest to them: logarithms of the ends' doubles put 0.01,
// 0.1 and 1 of the first range a unit above in double precision, and 1e-5,
// 1e-4 and 0.1 of the second a unit below even in extended precision.
TEST(ValueList, LogRangesHitTheDecadesExactly) {
  EXPECT_EQ(values_of("0.001:1000:7log"),
            (std::vector<double>{0.001, 0.01, 0.1, 1, 10, 100, 1000}));
  EXPECT_EQ(values_of("1e-6:1e6:13log"),
            (std::vector<double>{1e-6, 1e-5, 1e-4, 1e-3, 0.01, 0.1, 1, 10, 100, 1e3, 1e4, 1e5,
                                 1e6}));
  EXPECT_EQ(values_of("1000:0.001:7log"),
            (std::vector<double>{1000, 100, 10, 1, 0.1, 0.01, 0.001}));
}

// A time list may name the steady state, +inf, as the item `inf` alone; a
// range's ends, -inf and other spellings stay refused.
TEST(ValueList, TimesMayNameTheSteadyState) {
  const double inf = std::numeric_limits<double>::infinity();
  std::vector<double> values;
  std::string error;
  ASSERT_TRUE(parse_value_list("inf", values, error, true)) << error;
  EXPECT_EQ(values, (std::vector<double>{inf}));
  ASSERT_TRUE(parse_value_list("5,inf,1e6", values, error, true)) << error;
  EXPECT_EQ(values, (std::vector<double>{5.0, inf, 1e6}));
  const struct {
    const char* text;
    const char* message_part;
  } refused[] = {
      {"-inf", "'-inf' is not a finite number"},
      {"+inf", "'+inf' is not a finite number"},
      {"infinity", "'infinity' is not a finite number"},
      {"1,inf,", "empty item"},
      {"1:inf:3", "range '1:inf:3': 'inf' is not a finite number"},
      {"nan", "'nan' is not a finite number"},
  };
  for (const auto& c : refused) {
    EXPECT_FALSE(parse_value_list(c.text, values, error, true)) << c.text;
    EXPECT_NE(error.find(c.message_part), std::string::npos) << c.text << ": " << error;
  }
}

TEST(ValueList, RefusesWhatIsNotAList) {
  const struct {
    const char* text;
    const char* message_part;
  } cases[] = {
      {"", "empty item"},
      {"1,,2", "empty item"},
      {"1,", "empty item"},
      {"1, 2", "' 2' is not a finite number"},
      {"abc", "'abc' is not a finite number"},
      {"inf", "not a finite number"},
      {"nan", "not a finite number"},
      {"1e400", "not a finite number"},
      {"1e-400", "'1e-400' underflows"},
      {"+-0.5", "'+-0.5' is not a finite number"},
      {"1,+-2", "'+-2' is not a finite number"},
      {"1e-400:1:3", "'1e-400' underflows"},
      {"0:+-1:3", "'+-1' is not a finite number"},
      {"0:1:0", "at least 1"},
      {"0:1:10000001", "the count is above the limit of 10000000"},
      {"1:2:18446744073709551615log", "above the limit"},
      {"0:1:-3", "not a whole number"},
      {"0:1:2.5", "not a whole number"},
      {"0:1:", "not a whole number"},
      {"0:1", "not a range"},
      {"0:1:2:3", "not a range"},
      {"0:1:log", "not a whole number"},
      {"0:10:3log", "a > 0 and b > 0"},
      {"1:-10:3log", "a > 0 and b > 0"},
      {"x:1:3", "'x' is not a finite number"},
      {"0:inf:3", "'inf' is not a finite number"},
      {"1,2:3:4", "mixes"},
  };
  for (const auto& c : cases) {
    std::vector<double> values{42.0};
    std::string error;
    EXPECT_FALSE(parse_value_list(c.text, values, error)) << c.text;
    EXPECT_NE(error.find(c.message_part), std::string::npos) << c.text << ": " << error;
  }
}

}  // namespace
}  // namespace kit
