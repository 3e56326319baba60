/*
 * Holds the engine's results to a table of recorded ones, and checks the text format that the
 * table rests on. The first test reads the rows, evaluates their inputs again and compares status
 * and value; the others send rows through format_row and parse_row, and give parse_row malformed
 * lines. A fault in the text form would show up in the first test as a difference in arithmetic.
 */
#include "engine/bits_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace engine::bits {
namespace {

// Every row of the committed table (written on x86-64) evaluates to the same
// status and the same bits on this platform.
TEST(EngineBits, EveryRowOfTheTableHasTheRecordedBits) {
  std::vector<Row> rows;
  std::string error;
  ASSERT_TRUE(read_table(std::string(ENGINE_REFERENCE_DIR) + "/bits_table.txt", rows, error))
      << error;
  // A kind with no rows reads as 0 through operator[], so it fails its floor below.
  std::map<Kind, int> count;
  int mismatches = 0;
  for (const Row& recorded : rows) {
    ++count[recorded.kind];
    const Row here = evaluate(recorded);
    // The increment runs only for a row that differs: an eleventh mismatch is still counted, but
    // no longer printed.
    if (!same_row(here, recorded) && ++mismatches <= 10) {
      ADD_FAILURE() << "table: " << format_row(recorded) << "\nhere:  " << format_row(here);
    }
  }
  EXPECT_EQ(mismatches, 0) << "on x86-64 after a deliberate change of the engine's arithmetic, "
                              "write the table anew: build/engine_bits_table > "
                              "engine/bits_table.txt";
  // A truncated or emptied table must not pass.
  EXPECT_GE(count[Kind::kConcentration], 3000);
  EXPECT_GE(count[Kind::kExp], 800);
  // Four orders of 200 drawn points make 800; the tool's four edge points per order come on top.
  EXPECT_GE(count[Kind::kScaledErfc], 800);
  EXPECT_GE(count[Kind::kErfcx], 400);
  std::printf("bit table: %d C, %d exp, %d J_n, %d erfcx rows; %d differ\n",
              count[Kind::kConcentration], count[Kind::kExp], count[Kind::kScaledErfc],
              count[Kind::kErfcx], mismatches);
}

// The text keeps every double exactly, the edges of the format included; the
// comparison tells -0 from 0 and neighbours apart but not one NaN from another.
TEST(EngineBits, RowsKeepTheirBitsThroughTheText) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (double v : {0.0, -0.0, 5e-324, -0x1.fffffffffffffp-1023, 0x1p-1022,
                   std::numeric_limits<double>::max(), 1.0 / 3.0, -inf, inf, nan}) {
    Row c;
    c.kind = Kind::kConcentration;
    c.order = 3;
    c.in = {v, 1.0 / 3.0, -v, 2.0, 1.5, v, 0.0};
    // Not zero, so that a status lost in the text is noticed.
    c.status = 2;
    c.value = v;
    Row j;
    j.kind = Kind::kScaledErfc;
    j.order = 2;
    j.in[0] = v;
    j.value = -v;
    for (const Row& row : {c, j}) {
      Row back;
      ASSERT_TRUE(parse_row(format_row(row), back)) << format_row(row);
      EXPECT_TRUE(same_row(back, row)) << format_row(row) << " | " << format_row(back);
    }
  }
  EXPECT_TRUE(same_bits(nan, -nan));
  EXPECT_FALSE(same_bits(0.0, -0.0));
  EXPECT_FALSE(same_bits(1.0, std::nextafter(1.0, 2.0)));
  EXPECT_FALSE(same_bits(nan, inf));
}

TEST(EngineBits, LinesThatAreNotRowsAreRefused) {
  Row row;
  // The first C line stops one field short, after the status; the second has one too many.
  for (const char* line : {"", "# comment", "Q 0x1p+0 0x1p+0", "E 0x1p+0", "E 0x1p+0 0x1p+0 junk",
                           "E 0x1p+0 1.0x", "J 0x1p+0 0x1p+0", "J 1.5 0x1p+0 0x1p+0",
                           "C 1 0x1p+0 0x1p+0 0x1p+0 0x1p+0 0x1p+0 0x0p+0 0x0p+0 0x0p+0",
                           "C 1 0x1p+0 0x1p+0 0x1p+0 0x1p+0 0x1p+0 0x0p+0 0x0p+0 0 0x1p-1 7"}) {
    EXPECT_FALSE(parse_row(line, row)) << line;
  }
  ASSERT_TRUE(parse_row("  X  -0x1.8p+1   0x1.2p+3", row));
  EXPECT_EQ(row.kind, Kind::kErfcx);
  // Hexadecimal floats: -1.5 * 2 = -3, and 1.125 * 8 = 9 below.
  EXPECT_EQ(row.in[0], -3.0);
  EXPECT_EQ(row.value, 9.0);
}

}  // namespace
}  // namespace engine::bits
