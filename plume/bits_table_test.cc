#include "plume/bits_table.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <limits>
#include <string>

namespace plume::bits {
namespace {

// Every row of the committed table (written on x86-64) comes out with the
// same status and the same bits here.
TEST(PlumeBits, EveryRowOfTheTableHasTheRecordedBits) {
  std::ifstream in(std::string(PLUME_SOURCE_DIR) + "/bits_table.txt");
  ASSERT_TRUE(in) << "plume/bits_table.txt";
  std::string line;
  int plume_rows = 0, function_rows = 0, mismatches = 0, line_number = 0;
  while (std::getline(in, line)) {
    ++line_number;
    if (line.empty() || line[0] == '#') continue;
    Row recorded;
    ASSERT_TRUE(parse_row(line, recorded)) << "line " << line_number << ": " << line;
    ++(recorded.plume ? plume_rows : function_rows);
    const Row here = evaluate(recorded);
    if (!same_row(here, recorded) && ++mismatches <= 10) {
      ADD_FAILURE() << "table: " << line << "\nhere:  " << format_row(here);
    }
  }
  EXPECT_EQ(mismatches, 0) << "on x86-64 after a deliberate change of the plume's arithmetic, "
                              "write the table anew: build/plume_bits_table > plume/bits_table.txt";
  // A truncated table must not pass.
  EXPECT_GE(plume_rows, 150);
  EXPECT_EQ(function_rows, 400);
  std::printf("plume bit table: %d values, %d function rows; %d differ\n", plume_rows,
              function_rows, mismatches);
}

// The text keeps the bits and refuses what is not a row.
TEST(PlumeBits, RowsKeepTheirBitsThroughTheText) {
  Row p;
  p.index = 1;
  p.in[0] = 1.0 / 3.0;
  p.in[3] = std::numeric_limits<double>::infinity();
  p.status = 2;
  p.value = 5e-324;
  p.error = -0.0;
  Row f;
  f.plume = false;
  f.index = 3;
  f.in[0] = -0x1.fffffffffffffp+9;
  f.value = std::numeric_limits<double>::quiet_NaN();
  for (const Row& r : {p, f}) {
    Row back;
    ASSERT_TRUE(parse_row(format_row(r), back)) << format_row(r);
    EXPECT_TRUE(same_row(back, r)) << format_row(r);
  }
  Row other = p;
  other.error = 0.0;
  EXPECT_FALSE(same_row(other, p));  // -0 and 0 differ
  for (const char* bad : {"", "# comment", "P 9 0x1p+0 0 0 0 0 0 0", "P 0 0x1p+0 0 0 0 0 0",
                          "F tan 0x1p+0 0x1p+0", "F sin 0x1p+0 0x1p+0 extra", "P 0 a 0 0 0 0 0 0"}) {
    Row r;
    EXPECT_FALSE(parse_row(bad, r)) << bad;
  }
}

}  // namespace
}  // namespace plume::bits
