/*
 * Runs the page's number texts and the kit's side by side and demands the same answer, with the
 * kit's as the reference. The first test gathers doubles from edge cases, powers of two and ten,
 * and seeded random draws, then compares the texts written for them. The second reads a table of
 * valid, malformed and out-of-range texts and compares the outcome and, for numbers, the value.
 */
#include "web/real_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "kit/number_text.h"

namespace {

// The page's texts must be the kit's: both functions on the same inputs.
TEST(WebRealText, ShortestIsTheKitsOnEdgesAndSeededDoubles) {
  // Several of these sit where fixed and exponent form compete: 1e5 is shorter as 1e+05, while
  // 123456 stays fixed. 9007199254740993 is no double and rounds to the even neighbour ending in
  // 2.
  std::vector<double> values = {0.0, -0.0, 1.0, -1.0, 0.1, 0.5, 1e5, 123456.0, 1e-5, 1e-4,
                                1e15, 1e16, 1e17, 1e21, 1e22, 1e23, 9007199254740993.0,
                                123456789012345680000.0, 18446744073709551616.0,
                                std::numeric_limits<double>::max(),
                                std::numeric_limits<double>::min(),
                                std::numeric_limits<double>::denorm_min(),
                                std::numeric_limits<double>::epsilon(), 0.6681020012231706,
                                2.2250738585072014e-308, 5e-324, 0.3, 2.0 / 3.0};
  // Powers of two: the gap below is half the gap above, where the nearest
  // short text and the shortest one can differ.
  for (int e = -1074; e <= 1023; ++e) values.push_back(std::ldexp(1.0, e));
  // The neighbours of a power of ten need many digits where the power needs one: just below 1
  // comes 0.9999999999999999.
  for (double p = 1; p < 1e23; p *= 10) {
    values.push_back(p);
    values.push_back(std::nextafter(p, 0.0));
    values.push_back(std::nextafter(p, 2 * p));
  }
  // The fixed seed makes the generator's sequence the same on each run, so a mismatch can be
  // reproduced.
  std::mt19937_64 random(20270103);
  for (int i = 0; i < 200000; ++i) {
    // Random bits spread the draws evenly over the exponents, subnormals included; an exponent
    // field of all ones gives infinity or NaN, which is dropped.
    const double v = std::bit_cast<double>(random());
    if (std::isfinite(v)) values.push_back(v);
  }
  // Random bits seldom land at everyday sizes just below 1, so these are drawn separately.
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int i = 0; i < 100000; ++i) values.push_back(unit(random));
  int mismatches = 0;
  for (double v : values) {
    // The count goes up on each mismatch, but only the first ten are printed.
    if (web::shortest(v) != kit::shortest(v) && ++mismatches <= 10) {
      ADD_FAILURE() << "web " << web::shortest(v) << " kit " << kit::shortest(v);
    }
  }
  EXPECT_EQ(mismatches, 0);
}

TEST(WebRealText, ReadRealIsTheKitsOnATableOfTexts) {
  // 0e999 is a plain zero, as no mantissa digit is nonzero. 2e-324 lies below half the smallest
  // double and underflows, while 3e-324 rounds up to it.
  const char* texts[] = {"1",      "-1",     "+1",      "+-1",    "--1",     "1.",
                         ".5",     ".",      "",        " 1",     "1 ",      "1e5",
                         "1E-5",   "1e",     "1e+",     "1.5e+3", "0x10",    "inf",
                         "-Inf",   "nan",    "NaN(1)",  "1e309",  "-1e309",  "1e-400",
                         "0e999",  "0.0",    "-0",      "5e-324", "2e-324",  "3e-324",
                         "1e-320", "1,5",    "1..2",    "1e5.5",  "abc",     "1d",
                         "179769313486231580793728971405303415079934132710037826936173778980444"
                         "96800000000000000000000000000000000000000000000000000000000000000000"
                         "0000000000000000000000000000000000000000000000000000000000000000000"
                         "0000000000000000000000000000000000000000000000000000000000000000000"
                         "0000000000000000000000000000000000000000000000000000000000000000000",
                         "0.1000000000000000055511151231257827021181583404541015625",
                         "2.4703282292062327208828439643411068618252990130716238221279284125"
                         "0337753635104375932649918180817996189898282347722858865463328355177"
                         "9698e-324"};
  for (const char* text : texts) {
    double web_value = -7.0, kit_value = -7.0;
    const kit::RealText web_what = web::read_real(text, web_value);
    const kit::RealText kit_what = kit::read_real(text, kit_value);
    EXPECT_EQ(web_what, kit_what) << "'" << text << "'";
    if (kit_what == kit::RealText::kNumber) {
      // Comparing bits keeps -0 apart from 0, which == would treat as equal.
      EXPECT_EQ(std::bit_cast<std::uint64_t>(web_value), std::bit_cast<std::uint64_t>(kit_value))
          << "'" << text << "'";
    }
  }
}

}  // namespace
