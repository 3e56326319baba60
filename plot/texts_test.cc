/*
 * Checks, character for character, the strings the plot code puts on a figure. The number tests
 * compare three styles: a fixed-width or exponent field, a short legend number, and the shortest
 * text that reads back. The label tests cover blank-padded fields, units and boundary wording. The
 * last two cover the escaping of text for the plot library and the length limit, which applies to
 * the escaped text and not to the text as given.
 */
#include "plot/texts.h"

#include "gtest/gtest.h"

namespace {

TEST(PlotTexts, FixedAndExponentTextsAreTheReportFieldsUnpadded) {
  struct Case {
    double v;
    int w, d;
    const char* text;
  };
  // A magnitude below 1 has no zero before the point, so 0.0 with 4 decimals is .0000. 1.0e7 with
  // 5 decimals needs 14 characters, more than the width of 12, so the field is filled with 12
  // asterisks.
  for (const Case& c : {Case{250.0, 12, 5, "250.00000"}, Case{0.0, 12, 4, ".0000"},
                        Case{-0.026485, 12, 5, "-.02649"}, Case{1095.0, 12, 4, "1095.0000"},
                        Case{1.0e7, 12, 5, "************"}}) {
    EXPECT_EQ(plot::fixed_text(c.v, c.w, c.d), c.text) << c.v;
  }
  EXPECT_EQ(plot::exponent_text(250.0, false), "2.500000E+02");
  EXPECT_EQ(plot::exponent_text(-0.001, false), "-1.000000E-03");
  // A single-precision value shows its 7 digits, not the widened double's.
  EXPECT_EQ(plot::exponent_text(static_cast<double>(1.1f), true), "1.100000E+00");
}

TEST(PlotTexts, LegendNumbersAreShortWithoutLosingTheValue) {
  struct Case {
    double v;
    const char* text;
  };
  // Trailing zeros of the mantissa are dropped, so 1.5e-6 gives 1.5E-06. The last two values are
  // the largest finite double and the smallest subnormal.
  for (const Case& c :
       {Case{30.0, "30"}, Case{0.5, "0.5"}, Case{-2.25, "-2.25"}, Case{-0.75, "-0.75"},
        Case{1095.0, "1095"}, Case{0.0, "0"}, Case{12.34567, "12.3457"}, Case{1.0e-6, "1E-06"},
        Case{1.5e-6, "1.5E-06"}, Case{-4.0e-5, "-4E-05"}, Case{2.5e10, "2.5E+10"},
        // Three-digit exponents, which the report's field writes without E.
        Case{1.0e100, "1E+100"}, Case{-2.5e-300, "-2.5E-300"}, Case{1.7976931348623157e308,
        "1.797693E+308"}, Case{4.9406564584124654e-324, "4.940656E-324"}}) {
    EXPECT_EQ(plot::legend_number(c.v), c.text) << c.v;
  }
}

TEST(PlotTexts, PlainNumbersAreShortestAndFixedWhereThatReads) {
  struct Case {
    double v;
    const char* text;
  };
  // 0.0005 and 100000 stay fixed while 1e-5 and 1234567 take an exponent. 0.1 + 0.2 needs all 17
  // digits to read back as the same double, and -0.0 loses its sign.
  for (const Case& c : {Case{250.0, "250"}, Case{0.5, "0.5"}, Case{-0.001, "-0.001"},
                        Case{0.0005, "0.0005"}, Case{1e-5, "1e-05"}, Case{100000.0, "100000"},
                        Case{1234567.0, "1.234567e+06"}, Case{2.5e10, "2.5e+10"},
                        Case{0.1 + 0.2, "0.30000000000000004"}, Case{0.0, "0"}, Case{-0.0, "0"}}) {
    EXPECT_EQ(plot::plain_number(c.v), c.text) << c.v;
  }
  // The shortest digits must be sought in single precision: 1.1f widened to double is about
  // 1.1000000238, which would show the extra digits.
  EXPECT_EQ(plot::plain_number(1.1f), "1.1");
  EXPECT_EQ(plot::plain_number(2.0f), "2");
}

TEST(PlotTexts, LabelsAndSafeText) {
  // The 10 is the full length of the blank-padded field. Blanks go from both ends, and a unit that
  // is all blank leaves the label without parentheses.
  EXPECT_EQ(plot::trimmed("  M/DAY   ", 10), "M/DAY");
  EXPECT_EQ(plot::trimmed("          ", 10), "");
  EXPECT_EQ(plot::with_unit("x-coordinate", "M         ", 10), "x-coordinate (M)");
  EXPECT_EQ(plot::with_unit("x-coordinate", "  KM      ", 10), "x-coordinate (KM)");
  EXPECT_EQ(plot::with_unit("Time", "          ", 10), "Time");
  EXPECT_EQ(plot::boundary_text(1), "FIRST-TYPE BOUNDARY CONDITION AT X = 0.0");
  EXPECT_EQ(plot::boundary_text(3), "THIRD-TYPE BOUNDARY CONDITION AT X = 0.0");
  EXPECT_EQ(plot::boundary_text(-2),
            "BOUNDARY CODE IBC = -2 SELECTS NO SOLUTION: EVERY CONCENTRATION IS ZERO");
  // A # is doubled so that it is drawn as itself and does not start an escape such as #[0x00b1].
  EXPECT_EQ(plot::plot_safe("WELL #3 <A> & B"), "WELL ##3 <A> & B");
  EXPECT_EQ(plot::plot_safe("CAF\xc9\tX\x7f"), "CAF??X?");
  // The plus-minus sign, and only it, is taken for UTF-8; a lone byte of it
  // is not.
  EXPECT_EQ(plot::plot_safe("D = 2 \u00B1 0.1"), "D = 2 #[0x00b1] 0.1");
  EXPECT_EQ(plot::plot_safe("\xc2 \xb1"), "? ?");
}

TEST(PlotTexts, TextsForTheLibraryAreBoundedWithoutSplittingAnEscape) {
  using plot::kMaxDrawnText;
  std::string error;
  EXPECT_TRUE(plot::all_drawable({"", std::string(kMaxDrawnText, 'a')}, error));
  // The bound is inclusive and counts a # as two characters: half the maximum just fits, and one
  // more # makes the maximum plus 2, the length the message reports.
  EXPECT_TRUE(plot::all_drawable({std::string(kMaxDrawnText / 2, '#')}, error));
  EXPECT_FALSE(plot::all_drawable({"ok", std::string(kMaxDrawnText / 2 + 1, '#')}, error));
  EXPECT_EQ(error, "a text of the figure is too long to draw (" +
                       std::to_string(kMaxDrawnText + 2) + " characters, at most " +
                       std::to_string(kMaxDrawnText) + "): '" + std::string(80, '#') + "...'");

  struct Case {
    std::string text;
    std::size_t length;  // of the bounded text
  };
  const std::string a(kMaxDrawnText - 1, 'a');
  // The escaped sign #[0x00b1] has 9 characters, so after kMaxDrawnText - 4 letters it would end 5
  // past the bound.
  const std::vector<Case> cases = {
      {std::string(kMaxDrawnText, 'a'), kMaxDrawnText},
      {std::string(kMaxDrawnText + 500, 'a'), kMaxDrawnText},
      // An escape character doubled across the bound is dropped whole.
      {a + "#", kMaxDrawnText - 1},
      {std::string(kMaxDrawnText + 7, '#'), kMaxDrawnText},
      // So is an escaped sign that would be cut.
      {std::string(kMaxDrawnText - 4, 'a') + "\u00B1", kMaxDrawnText - 4},
  };
  for (const Case& c : cases) {
    const std::string bounded = plot::library_text(c.text);
    EXPECT_EQ(bounded.size(), c.length) << c.text.size();
    // Bounding may only shorten: what remains is a prefix of the fully escaped text.
    EXPECT_EQ(bounded, plot::plot_safe(c.text).substr(0, c.length));
  }
  EXPECT_EQ(plot::library_text("short #1"), "short ##1");
}

}  // namespace
