/*
 * Feeds option texts to the shared case setter and to the plume's own setters, checks how each
 * refusal is worded, and checks which option is reported as the first one given.
 */
#include "kit/plume_case.h"

#include <gtest/gtest.h>

#include "kit/case_sources.h"

namespace kit {
namespace {

TEST(PlumeCase, OptionWordsAreChecked) {
  const struct {
    const char* name;
    const char* text;
    const char* error;
  } cases[] = {
      {"source", "area", "--source must be point, well, line or patch, not 'area'"},
      {"approximation", "ogata", "--approximation must be domenico, not 'ogata'"},
      {"water-table", "yes", "--water-table must be true or false, not 'yes'"},
      {"porosity", "0.3x", "--porosity must be a finite number, not '0.3x'"},
      {"y", "1,,2", "--y: "},
  };
  for (const auto& k : cases) {
    Case c;
    std::string error;
    EXPECT_FALSE(set_case_option(c, k.name, k.text, error));
    // Only as many characters as the expected text has are compared, so the y entry pins the
    // prefix "--y: " and leaves the rest free.
    EXPECT_EQ(error.substr(0, std::string(k.error).size()), k.error);
  }
}

// The first plume option given names a 1-D case's refusal; the flags count
// once given, false included.
TEST(PlumeCase, TheFirstOptionGivenIsNamed) {
  PlumeCase p;
  EXPECT_EQ(first_plume_option(p), "");
  std::string error;
  ASSERT_TRUE(set_plume_option(p, "compare", "false", error)) << error;
  EXPECT_EQ(first_plume_option(p), "compare");
  ASSERT_TRUE(set_plume_option(p, "z", "0:1:3", error)) << error;
  // The text reads as first:last:count, so 0:1:3 is three values at a step of 0.5.
  EXPECT_EQ(p.z, (std::vector<double>{0, 0.5, 1}));
  // z was set after compare, yet it is the one reported: the answer follows a fixed option order.
  EXPECT_EQ(first_plume_option(p), "z");
  ASSERT_TRUE(set_plume_option(p, "source-width", "2.5", error)) << error;
  EXPECT_EQ(first_plume_option(p), "source-width");
  EXPECT_FALSE(set_plume_number(p, "source", 1.0, error));
  EXPECT_EQ(error, "--source takes a word, not a number");
  EXPECT_FALSE(set_plume_number(p, "compare", 1.0, error));
  EXPECT_EQ(error, "--compare is a flag (true or false), not a number");
}

}  // namespace
}  // namespace kit
