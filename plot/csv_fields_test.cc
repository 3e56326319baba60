/*
 * Pins the edge cases of splitting, trimming and lower-casing on literal strings.
 */
#include "plot/csv_fields.h"

#include <gtest/gtest.h>

namespace plot {
namespace {

TEST(CsvFields, SplitsAtEveryCommaAndTrimsBlanksAndTabs) {
  using V = std::vector<std::string>;
  EXPECT_EQ(csv_fields(" x ,\tt, c\t"), (V{"x", "t", "c"}));
  // Three commas make four fields, the last one empty after the closing comma.
  EXPECT_EQ(csv_fields("1,,3,"), (V{"1", "", "3", ""}));
  EXPECT_EQ(csv_fields(""), (V{""}));
  EXPECT_EQ(csv_fields("  "), (V{""}));
  EXPECT_EQ(trim_blanks(" \t a b \t"), "a b");
  EXPECT_EQ(lower_case("Weight, C"), "weight, c");
}

}  // namespace
}  // namespace plot
