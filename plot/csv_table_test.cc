/*
 * Checks the table reader on small texts held in memory, with no files involved. One table of
 * cases lists texts that must be read and the rows they give, another lists texts that must be
 * refused and the full message for each. Both go through a helper that collects x, t and c. The
 * remaining tests call the table reader with an optional column and a row callback that refuses,
 * and call the delimiter and byte-order mark functions directly.
 */
#include "plot/csv_table.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "plot/csv_fields.h"

namespace plot {
namespace {

using Rows = std::vector<std::array<double, 3>>;

// This order fixes the order of the numbers in each row and of the names in the "it must name x, t
// and c" message, whatever order a header uses.
const std::vector<CsvColumn> kXtc = {{"x", true}, {"t", true}, {"c", true}};

// The callback accepts each row, so a false result comes from the reader's own checks. Rows
// delivered before a refusal stay in `rows`.
bool read(const std::string& text, Rows& rows, std::string& error) {
  rows.clear();
  std::vector<bool> present;
  return read_csv_table(
      text, "o.csv", kXtc, present,
      [&](const std::vector<double>& v) {
        rows.push_back({v[0], v[1], v[2]});
        return std::string();
      },
      error);
}

// In the decimal comma case, "2;+3;-4,5" becomes 2, 3 and -4.5: the plus sign is dropped and the
// comma is read as a point. Whole numbers such as 10 carry no mark, so they fit a file of either
// kind.
TEST(CsvTable, FilesAsSpreadsheetsAndStatisticsToolsWriteThem) {
  const struct {
    const char* what;
    std::string text;
    Rows rows;
  } cases[] = {
      {"UTF-8 mark, CR LF, quoted names and a row-name column (write.csv)",
       "\xEF\xBB\xBF\"\",\"X\",\"t\",\"c\"\r\n\"1\",25,10,0.5\r\n\"2\",\"30\",10,0.25\r\n",
       {{25, 10, 0.5}, {30, 10, 0.25}}},
      {"semicolons with decimal commas",
       "x;t;c\r\n0,5;10;1,25E-03\r\n2;+3;-4,5\r\n", {{0.5, 10, 1.25e-3}, {2, 3, -4.5}}},
      {"semicolons with decimal points", "x;t;c\n1.5;2;3\n", {{1.5, 2, 3}}},
      {"tabs, an empty field elsewhere", "x\twell\tt\tc\n1\t\t2\t3\n4\t MW 1 \t5\t6\n",
       {{1, 2, 3}, {4, 5, 6}}},
      {"quoted fields holding a delimiter, a line end and a quote",
       "well,x,t,c\n\"MW-1, east\",1,2,3\n\"two\nlines\",4,5,6\n\"say \"\"hi\"\"\" , 7,8,9\n",
       {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}},
      {"a spreadsheet's empty rows, before and after", "\n;;\nx;t;c\n;;\n1;2;3\n;;\r\n",
       {{1, 2, 3}}},
      {"no line end at the end, CR before the end", "x,t,c\n1,2,3\r", {{1, 2, 3}}},
  };
  for (const auto& k : cases) {
    Rows rows;
    std::string error;
    EXPECT_TRUE(read(k.text, rows, error)) << k.what << ": " << error;
    EXPECT_EQ(rows, k.rows) << k.what;
  }
}

TEST(CsvTable, RefusalsNameTheLineAndWhatIsWrong) {
  const struct {
    // A std::string because the UTF-16 case holds zero bytes: it is built with its length, 6,
    // where a plain C string would end at the first zero.
    std::string text;
    const char* error;
  } cases[] = {
      {"x,t,c,C\n1,2,3,4\n",
       "o.csv, line 1: the header names column 'c' twice: field 3 'c' and field 4 'C'"},
      {"\"x\";\"X\";t;c\n", "o.csv, line 1: the header names column 'x' twice: field 1 'x' and "
                          "field 2 'X'"},
      {"x\tt\tc\n1\t2\t0,5\n",
       "o.csv, line 2: c '0,5' is not a finite number (a decimal comma is read only in a file "
       "whose fields are delimited by semicolons)"},
      {"x,t,c\n1,2,\"0,5\"\n",
       "o.csv, line 2: c '0,5' is not a finite number (a decimal comma is read only in a file "
       "whose fields are delimited by semicolons)"},
      {"x;t;c\n0,5;1;2\n1.234;1;2\n",
       "o.csv, line 3: x '1.234' has a decimal point where line 2 has a decimal comma"},
      {"x;t;c\n1.5;1;2\n1;1;2,5\n",
       "o.csv, line 3: c '2,5' has a decimal comma where line 2 has a decimal point"},
      {"x;t;c\n1.234,5;1;2\n", "o.csv, line 2: x '1.234,5' is not a finite number"},
      {"x;t;c\n1,2,3;1;2\n", "o.csv, line 2: x '1,2,3' is not a finite number"},
      {"x,t,c\n1,2,\"3\n", "o.csv, line 2: a quote opened here is not closed"},
      {"x,t,c\n\"1\"a,2,3\n", "o.csv, line 2: text after the closing quote of field 1"},
      {"w,x,t,c\n\"a\nb\",1,2,3\n,1,2\n", "o.csv, line 4: 3 fields where the header has 4"},
      {std::string("\xFF\xFEx\0,\0", 6),
       "o.csv: the file is UTF-16 text; save it as UTF-8 (or plain CSV)"},
      {"\xEF\xBB\xBF", "o.csv: no header row (it must name x, t and c)"},
      {",,\n , ,\r\n", "o.csv: no header row (it must name x, t and c)"},
      {"x;t\n", "o.csv, line 1: the header names no column 'c' (it must name x, t and c)"},
  };
  for (const auto& k : cases) {
    Rows rows;
    std::string error;
    EXPECT_FALSE(read(k.text, rows, error)) << k.text;
    EXPECT_EQ(error, k.error);
  }
}

TEST(CsvTable, OptionalColumnsAndARowTheCallerRefuses) {
  const std::vector<CsvColumn> columns = {{"x", true}, {"weight", false}};
  std::vector<bool> present;
  std::vector<double> weights;
  std::string error;
  // The weight is stored before x is tested, so a refused row leaves its weight in the list too.
  auto keep = [&](const std::vector<double>& v) {
    weights.push_back(v[1]);
    return v[0] > 5 ? std::string("x is above 5") : std::string();
  };
  ASSERT_TRUE(read_csv_table("x\n1\n", "o.csv", columns, present, keep, error)) << error;
  EXPECT_EQ(present, (std::vector<bool>{true, false}));
  // The header names no weight, so the callback gets 0 in its place.
  EXPECT_EQ(weights, std::vector<double>{0});
  EXPECT_FALSE(read_csv_table("Weight;x\n0,5;1\n2;6\n", "o.csv", columns, present, keep, error));
  // The header has already been handled when the row is refused, so `present` is filled in
  // although the read fails.
  EXPECT_EQ(present, (std::vector<bool>{true, true}));
  EXPECT_EQ(error, "o.csv, line 3: x is above 5");
  // The list is not cleared between the two reads: the leading 0 comes from the first.
  EXPECT_EQ(weights, (std::vector<double>{0, 0.5, 2}));
}

TEST(CsvFields, DelimiterOfTheHeaderLine) {
  EXPECT_EQ(header_delimiter("x,t,c"), ',');
  EXPECT_EQ(header_delimiter("x;t;c"), ';');
  EXPECT_EQ(header_delimiter("x\tt\tc"), '\t');
  EXPECT_EQ(header_delimiter("\"a;b\",\"c;d\",x"), ',');  // quoted ones do not count
  EXPECT_EQ(header_delimiter("x"), ',');
  EXPECT_EQ(header_delimiter("x;t,c"), ',');  // a tie goes to the comma
  EXPECT_EQ(without_byte_order_mark("\xEF\xBB\xBFx"), "x");
  // The same three bytes are kept anywhere but at the start.
  EXPECT_EQ(without_byte_order_mark("x\xEF\xBB\xBF"), "x\xEF\xBB\xBF");
}

}  // namespace
}  // namespace plot
