/*
 * Checks the caption texts: numbers with and without a unit, and the row packing at, just under
 * and far under the needed width.
 */
#include "plot/figure_data.h"

#include "gtest/gtest.h"

namespace {

TEST(PlotFigureData, CaptionItemsArePlainNumbersWithUnits) {
  EXPECT_EQ(plot::caption_item("C0", 250, "mg/L"), "C0 = 250 mg/L");
  EXPECT_EQ(plot::caption_item("R", 2, ""), "R = 2");
  EXPECT_EQ(plot::caption_item("L", 1.5e-7, "1/d"), "L = 1.5e-07 1/d");
}

TEST(PlotFigureData, CaptionRowsFillLinesUpToTheWidth) {
  // "C0 = 1" + 5 + "V = 0.5 m/d" is 22 characters.
  EXPECT_EQ(plot::caption_rows({"C0 = 1", "V = 0.5 m/d", "D = 2"}, 22),
            (std::vector<std::string>{"C0 = 1     V = 0.5 m/d", "D = 2"}));
  // One character less moves the second item down, where it takes the third along: 11 + 5 + 5 =
  // 21.
  EXPECT_EQ(plot::caption_rows({"C0 = 1", "V = 0.5 m/d", "D = 2"}, 21),
            (std::vector<std::string>{"C0 = 1", "V = 0.5 m/d     D = 2"}));
  EXPECT_EQ(plot::caption_rows({"a very long item", "b"}, 4),
            (std::vector<std::string>{"a very long item", "b"}));
  EXPECT_TRUE(plot::caption_rows({}, 80).empty());
}

}  // namespace
