/*
 * Checks the number text on its own, then whole documents against exact strings, and finally by
 * parsing the text again. The exact strings pin separators, escaping and key order, while the
 * parse shows that no digits were lost.
 */
#include "kit/json_text.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace kit {
namespace {

TEST(Shortest, ReadsBackToTheSameDouble) {
  EXPECT_EQ(shortest(1e5), "1e+05");
  EXPECT_EQ(shortest(0.1), "0.1");
  EXPECT_EQ(shortest(25.0), "25");
  // Negative zero keeps its sign, so the text still reads back to the same bits.
  EXPECT_EQ(shortest(-0.0), "-0");
  EXPECT_EQ(shortest(45.51070972114672), "45.51070972114672");
  EXPECT_EQ(shortest(std::numeric_limits<double>::denorm_min()), "5e-324");
}

TEST(JsonText, NumbersInTheShortestFormKeysInOrder) {
  const Json document{{"z", 1e5},
                      {"a", Json::array({0.5, nullptr, 3, -2})},
                      {"name", "a \"quoted\"\tname"},
                      {"flag", true},
                      {"none", NAN},
                      {"inf", INFINITY}};
  EXPECT_EQ(json_text(document),
            "{\"z\":1e+05,\"a\":[0.5,null,3,-2],\"name\":\"a \\\"quoted\\\"\\tname\","
            "\"flag\":true,\"none\":null,\"inf\":null}");
  EXPECT_EQ(json_text(Json::object()), "{}");
  EXPECT_EQ(json_text(Json::array()), "[]");
}

// What the text holds reads back to the same values.
TEST(JsonText, ReadsBack) {
  // 0.1 + 0.2 is not the double nearest 0.3, so it needs all 17 digits, 0.30000000000000004, to
  // survive.
  const Json document{{"t", Json::array({1e-300, 0.1 + 0.2, 123456789012.0})}};
  const Json back = Json::parse(json_text(document));
  EXPECT_EQ(back["t"][0].get<double>(), 1e-300);
  EXPECT_EQ(back["t"][1].get<double>(), 0.1 + 0.2);
  EXPECT_EQ(back["t"][2].get<double>(), 123456789012.0);
}

}  // namespace
}  // namespace kit
