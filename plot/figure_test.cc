#include "plot/figure.h"

#include <cstring>
#include <string>

#include "gtest/gtest.h"

namespace {

plot::DeckRun run;

void set_text(char* target, int length, const char* text) {
  std::memset(target, ' ', static_cast<size_t>(length));
  std::memcpy(target, text, std::strlen(text));
}

TEST(PlotFigureTexts, TitleKeepsFourNonBlankLinesThenTheBoundary) {
  run = plot::DeckRun{};
  const char* lines[] = {"   FIRST", "", "SECOND  ", "THIRD", "FOURTH", "FIFTH"};
  for (const char* l : lines) set_text(run.title[run.title_count++], 60, l);
  run.record.IBC = 3;
  std::string out[5];
  ASSERT_EQ(plot::title_lines(run, out), 5);
  EXPECT_EQ(out[0], "FIRST");
  EXPECT_EQ(out[1], "SECOND");
  EXPECT_EQ(out[3], "FOURTH");
  EXPECT_EQ(out[4], "THIRD-TYPE BOUNDARY CONDITION AT X = 0.0");

  run.title_count = 0;
  ASSERT_EQ(plot::title_lines(run, out), 1);
  EXPECT_EQ(out[0], "THIRD-TYPE BOUNDARY CONDITION AT X = 0.0");
}

TEST(PlotFigureTexts, CaptionAndAxisTextsCarryTheDeckUnits) {
  run = plot::DeckRun{};
  driver::RunRecord& r = run.record;
  set_text(r.CUNIT, 10, "MG/L");
  set_text(r.VUNIT, 10, "M/DAY");
  set_text(r.DUNIT, 10, "");
  set_text(r.KUNIT, 10, "1/DAY");
  set_text(r.XUNIT, 10, "FT");
  set_text(r.TUNIT, 10, "YEARS");
  r.C0 = 250;
  r.VX = -0.5;
  r.DX = 2.5;
  r.DK = 0.001;
  r.XSCLP = 2.0f;
  std::string caption[2];
  plot::caption_lines(run, caption);
  EXPECT_EQ(caption[0],
            "C0 = 2.500000E+02 MG/L     VX = -5.000000E-01 M/DAY     DX = 2.500000E+00");
  EXPECT_EQ(caption[1], "DK = 1.000000E-03 1/DAY     Plot scaling factor XSCLP = 2.000000E+00");
  EXPECT_EQ(plot::profile_axis_label(run), "x-coordinate (FT)");
  EXPECT_EQ(plot::breakthrough_axis_label(run), "Time (YEARS)");
  EXPECT_EQ(plot::time_legend_entry(run, 2.5), "t = 2.5 YEARS");
  EXPECT_EQ(plot::x_legend_entry(run, 100), "x = 100 FT");
}

}  // namespace
