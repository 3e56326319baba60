// An observation file as a table: a header row naming the columns (in any
// order, letter case ignored, other columns skipped), then one row of
// numbers per measurement. The fields are csv_fields' (quotes, a
// byte-order mark, the delimiter of the header line); rows whose fields
// are all empty (a spreadsheet's unused rows) are skipped. In a file
// delimited by semicolons a number may have a decimal comma, as the
// spreadsheets of many countries write it, but one file uses one mark.
#ifndef PLOT_CSV_TABLE_H_
#define PLOT_CSV_TABLE_H_

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace plot {

struct CsvColumn {
  const char* name;  // lower case
  bool required;
};

// Called for each row with the numbers of the table's columns, in the order
// of `columns` (0 where the header names none); returns "" to go on, or why
// the row is refused.
using CsvRow = std::function<std::string(const std::vector<double>& values)>;

// Reads `text` (named `name` in messages). `present` tells which columns the
// header names. False, with `error` as "NAME, line N: ..." or "NAME: ...",
// for a missing required column, a name two columns match, a row with
// another number of fields than the header, a field that is not a finite
// number (read as std::from_chars reads it, the whole field, a leading '+'
// allowed), a quote never closed, UTF-16 text, no header at all, or a row
// `row` refuses.
bool read_csv_table(std::string_view text, const std::string& name,
                    const std::vector<CsvColumn>& columns, std::vector<bool>& present,
                    const CsvRow& row, std::string& error);

}  // namespace plot

#endif  // PLOT_CSV_TABLE_H_
