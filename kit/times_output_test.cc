/*
 * Compares each writer's output with the complete expected string, so a changed digit, separator,
 * space or line end fails a test. The same two tables of rows feed all three formats, which shows
 * one number both in its shortest form and rounded to seven digits.
 */
#include "kit/times_output.h"

#include <vector>

#include <gtest/gtest.h>

namespace kit {
namespace {

// Two x-coordinates, a level reached with a fall, one never reached, one
// reached without a fall (continuous injection), and a time of 1e5.
const std::vector<TimesRow> kRows{
    {25.0, 0.1, 26.793177505557438, 70.4115009180751},
    {25.0, 0.5, std::nullopt, std::nullopt},
    {1e3, 0.5, 1e5, std::nullopt},
};
// One ordinary peak, one at x = 0, and one without a time, whose value of 0 is still written.
const std::vector<PeakRow> kPeaks{
    {25.0, 42.56764061623332, 0.21961929494396834},
    {0.0, 10.0, 1.0},
    {1e3, std::nullopt, 0.0},
};

TEST(TimesOutput, Csv) {
  EXPECT_EQ(times_csv(kRows),
            "x,level,t_rise,t_fall\n"
            "25,0.1,26.793177505557438,70.4115009180751\n"
            "25,0.5,,\n"
            "1000,0.5,1e+05,\n");
  // The header stands even without rows.
  EXPECT_EQ(times_csv({}), "x,level,t_rise,t_fall\n");
  EXPECT_EQ(peaks_csv(kPeaks),
            "x,t_peak,c_rel_peak\n"
            "25,42.56764061623332,0.21961929494396834\n"
            "0,10,1\n"
            "1000,,0\n");
}

TEST(TimesOutput, Json) {
  EXPECT_EQ(times_json(kRows),
            "{\"times\":["
            "{\"x\":25,\"level\":0.1,\"t_rise\":26.793177505557438,\"t_fall\":70.4115009180751},"
            "{\"x\":25,\"level\":0.5,\"t_rise\":null,\"t_fall\":null},"
            "{\"x\":1000,\"level\":0.5,\"t_rise\":1e+05,\"t_fall\":null}]}\n");
  EXPECT_EQ(times_json({}), "{\"times\":[]}\n");
  EXPECT_EQ(peaks_json(kPeaks),
            "{\"peaks\":["
            "{\"x\":25,\"t_peak\":42.56764061623332,\"c_rel_peak\":0.21961929494396834},"
            "{\"x\":0,\"t_peak\":10,\"c_rel_peak\":1},"
            "{\"x\":1000,\"t_peak\":null,\"c_rel_peak\":0}]}\n");
}

TEST(TimesOutput, TextAlignsColumnsRight) {
  // "t_rise (d)" is 10 wide and 26.79318 is 8, so 2 spaces of padding join the 2 between columns.
  // 1e5 reads 100000 here but 1e+05 in CSV, where the shorter form is taken.
  EXPECT_EQ(times_text(kRows, {"m", "d"}),
            "x (m)  level  t_rise (d)  t_fall (d)\n"
            "   25    0.1    26.79318     70.4115\n"
            "   25    0.5           -           -\n"
            " 1000    0.5      100000           -\n");
  // Empty units drop the brackets, and data now sets two widths: 1000 makes x 4 wide, 42.56764
  // makes t_peak 8.
  EXPECT_EQ(peaks_text(kPeaks, {"", ""}),
            "   x    t_peak  c_rel_peak\n"
            "  25  42.56764   0.2196193\n"
            "   0        10           1\n"
            "1000         -           0\n");
}

}  // namespace
}  // namespace kit
