#include "records/write.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "records/layout.h"
#include "records/units.h"
#include "testing/child.h"

namespace records {
namespace {

using testing_support::make_temp_dir;
using testing_support::read_file;

constexpr int kUnit = 30;

class WriteTest : public ::testing::Test {
 protected:
  void SetUp() override { path_ = make_temp_dir() + "/records.txt"; }
  void TearDown() override {
    std::remove(path_.c_str());
    rmdir(path_.substr(0, path_.rfind('/')).c_str());
  }

  // The bytes a file unit holds after one write of `values`, handed over one
  // after another.
  std::string written(const char* notation, const std::vector<Value>& values) {
    RuntimeLayout layout(notation);
    open_unit(kUnit, path_.c_str(), static_cast<int>(path_.size()), OpenStatus::kUnknown);
    Writer writer(kUnit, layout);
    for (const Value& v : values) writer.put(v);
    writer.end();
    close_unit(kUnit);
    return read_file(path_);
  }

  std::string path_;
};

std::vector<Value> counting(int n) {
  std::vector<Value> values;
  for (int k = 1; k <= n; ++k) values.emplace_back(static_cast<double>(k));
  return values;
}

std::vector<Value> integers(int n) {
  std::vector<Value> values;
  for (int k = 1; k <= n; ++k) values.emplace_back(static_cast<int32_t>(k));
  return values;
}

struct WalkCase {
  const char* what;
  const char* notation;
  std::vector<Value> values;
  std::string records;
};

TEST_F(WriteTest, WalksTheLayoutOverTheValues) {
  const std::string b5(5, ' ');
  const std::string b16(16, ' ');
  const WalkCase cases[] = {
      {"three of eight repeats", R"(" ", 5X, 8F12.4)", counting(3),
       " " + b5 + "      1.0000      2.0000      3.0000\r\n"},
      {"nine values revert to the first item", R"(" ", 5X, 8F12.4)", counting(9),
       " " + b5 +
           "      1.0000      2.0000      3.0000      4.0000      5.0000      6.0000"
           "      7.0000      8.0000\r\n" +
           " " + b5 + "      9.0000\r\n"},
      {"no values: up to the first value field", R"(" ", 5X, 8F12.4)", {}, " \r\n"},
      {"box rule", R"(" ", 16X, 68("*"))", {}, " " + b16 + std::string(68, '*') + "\r\n"},
      {"leading slash writes an empty record", R"(/, " ", 3X, "A")", {}, "\r\n    A\r\n"},
      {"two slashes in a row", R"("A", /, /, "B")", {}, "A\r\n\r\nB\r\n"},
      {"trailing skip writes no blanks", R"(" ", "AB", 5X)", {}, " AB\r\n"},
      {"skip after the last field", R"(" ", 3X, I2, 4X)", integers(1), "     1\r\n"},
      {"pending blanks dropped at a slash", R"("A", 5X, /, "B")", {}, "A\r\nB\r\n"},
      {"skips add up before a character", R"("A", 2X, 3X, "B")", {}, "A     B\r\n"},
      {"stop at the next value field", R"("A", I2, "B", /, "C", I2, "D")", integers(1),
       "A 1B\r\nC\r\n"},
      {"stop at once inside a repeated field", R"("A", 3I2, "B")", integers(2), "A 1 2\r\n"},
      {"repeats used up: the walk goes on", R"("A", 3I2, "B", /, "C", I2)", integers(3),
       "A 1 2 3B\r\nC\r\n"},
      {"values fill the layout exactly", R"("A", 2I2, "B", 2X)", integers(2), "A 1 2B\r\n"},
      {"reversion to the first item", R"("R", I2)", integers(3), "R 1\r\nR 2\r\nR 3\r\n"},
      // The group's count starts again at the reversion, and its literals
      // before the next value field are written.
      {"reversion to the last outer group", R"("H", I2, 2("[", I2, "]"))", integers(6),
       "H 1[ 2][ 3]\r\n[ 4][ 5]\r\n[ 6][\r\n"},
      {"reversion skips earlier groups", R"(2("a", I1), "M", 2("-", I1))", integers(6),
       "a1a2M-3-4\r\n-5-6\r\n"},
      {"reversion to the outer, not the nested group", R"("H", 2(I1, 2("-", I1)), "T")",
       integers(8), "H1-2-34-5-6T\r\n7-8-\r\n"},
      {"text values", R"(" ", 2X, A3, "|", 4A1)",
       {Value("abc", 3), Value("w", 1), Value("x", 1), Value("y", 1), Value("z", 1)},
       "   abc|wxyz\r\n"},
      // A value that does not fit does not stop the walk.
      {"asterisks and go on", R"(" ", I2, "|", I2)", {Value(int32_t{123}), Value(int32_t{4})},
       " **| 4\r\n"},
      // A record holds Writer::kMaxRecord characters: a field across that end
      // keeps its first part, and nothing after it is written.
      {"a field cut at the record's end", R"(" ", 500X, 2F12.4, "T")", counting(2),
       " " + std::string(500, ' ') + "      1.000\r\n"},
      {"blanks cut at the record's end", R"(" ", 505X, "AB", 9X, "C")", {},
       " " + std::string(505, ' ') + "AB" + std::string(4, ' ') + "\r\n"},
  };
  for (const WalkCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(written(c.notation, c.values), c.records);
  }
}

TEST_F(WriteTest, RecordLengthsOfTheListLayout) {
  EXPECT_EQ(written(R"(" ", 5X, 8F12.4)", counting(3)).size(), 42u + 2u);
  const std::string two = written(R"(" ", 5X, 8F12.4)", counting(9));
  ASSERT_EQ(two.size(), 102u + 2u + 18u + 2u);
  EXPECT_EQ(two.substr(104), "      " "      9.0000\r\n");
  EXPECT_EQ(written(R"(" ", 16X, 68("*"))", {}).size(), 85u + 2u);
}

// 1P lasts for the rest of its write, through a slash and a re-application
// of the layout, and the next write starts again without it.
TEST_F(WriteTest, ScaleFactorLastsForOneWrite) {
  EXPECT_EQ(written(R"(" ", 1P, E13.6, /, " ", E13.6)", {Value(1.0), Value(-0.001)}),
            "  1.000000E+00\r\n -1.000000E-03\r\n");
  EXPECT_EQ(written(R"(" ", 1P, 1("|", E13.6))", {Value(1.0), Value(123.456)}),
            " | 1.000000E+00\r\n| 1.234560E+02\r\n");
  // Without 1P the exponent form starts with a zero digit.
  const std::string plain = written(R"(" ", E13.6)", {Value(1.0)});
  EXPECT_EQ(plain.find("1.000000E+00"), std::string::npos) << plain;

  constexpr Layout scaled = compiled_layout<R"(" ", 1P, E13.6)">;
  constexpr Layout unscaled = compiled_layout<R"(" ", E13.6)">;
  open_unit(kUnit, path_.c_str(), static_cast<int>(path_.size()), OpenStatus::kUnknown);
  write_formatted(kUnit, scaled, {1.0});
  write_formatted(kUnit, unscaled, {1.0});
  close_unit(kUnit);
  EXPECT_EQ(read_file(path_), "  1.000000E+00\r\n" + plain);
}

// The report's table row hands over the x-coordinate and then each
// concentration; the records equal those of one write with all values.
TEST_F(WriteTest, ValuesHandedOneByOneGiveTheSameRecords) {
  constexpr Layout row = compiled_layout<R"(" ", 5X, F12.4, 2X, "! ", 9F12.5)">;
  open_unit(kUnit, path_.c_str(), static_cast<int>(path_.size()), OpenStatus::kUnknown);
  write_formatted(kUnit, row, {0.5, 1.0, 0.25, -0.125});
  write_formatted(kUnit, row, {2.0});
  const double values[] = {0.5, 1.0, 0.25, -0.125};
  Writer writer(kUnit, row);
  for (double v : values) writer.put(v);
  writer.end();
  Writer single(kUnit, row);
  single.put(2.0);
  single.end();
  close_unit(kUnit);
  const std::string once = std::string(13, ' ') + ".5000" + "  ! " + "     1.00000" +
                           "      .25000" + "     -.12500\r\n" + std::string(12, ' ') +
                           "2.0000" + "  ! \r\n";
  EXPECT_EQ(read_file(path_), once + once);
}

// A single-precision value is shown with 7 significant digits.
TEST_F(WriteTest, SinglePrecisionValuesUseSevenDigits) {
  EXPECT_EQ(written(R"(" ", 1P, E13.6, 1X, E13.6)", {Value(0.1f), Value(0.1)}),
            "  1.000000E-01  1.000000E-01\r\n");
  EXPECT_EQ(written(R"(" ", F12.10)", {Value(0.1f)}), "  .1000000000\r\n");
}

}  // namespace
}  // namespace records
