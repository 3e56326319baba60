// The fields of an observation file as spreadsheets and statistics tools
// write it, read by both the figures' observations and the fit: a UTF-8
// byte-order mark, fields split at a comma, a semicolon or a tab (the one
// the header line uses), a field in double quotes (a doubled quote inside
// is one quote; a quoted field may hold the delimiter or a line end), CR LF
// or LF line ends, and each unquoted field without the blanks around it.
#ifndef PLOT_CSV_FIELDS_H_
#define PLOT_CSV_FIELDS_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace plot {

// `s` without leading and trailing blanks and tabs.
std::string trim_blanks(const std::string& s);

// The fields of the one line `line` (no line end): one more than its
// delimiters outside quotes. Quotes are taken off; a quote left open runs
// to the end of the line.
std::vector<std::string> csv_fields(const std::string& line, char delimiter = ',');

// ASCII letters in lower case, for header names compared without case.
std::string lower_case(std::string s);

// `text` without a leading UTF-8 byte-order mark.
std::string_view without_byte_order_mark(std::string_view text);

// The delimiter a header line uses: of comma, semicolon and tab, the one
// that appears most often outside quotes (a comma when none does; on a tie
// the comma, then the semicolon).
char header_delimiter(std::string_view line);

// The records of a file's text, one at a time, with the line each began on.
class CsvRecords {
 public:
  CsvRecords(std::string_view text, char delimiter) : text_(text), delimiter_(delimiter) {}

  // The next record into `fields`; false at the end of the text, or with
  // `error` set for a quote that is never closed or text after a closing
  // quote (at the line error_line()).
  bool next(std::vector<std::string>& fields, std::string& error);
  // The line the last record began on, from 1.
  int line() const { return record_line_; }
  int error_line() const { return error_line_; }

 private:
  bool blank(char c) const { return c == ' ' || (c == '\t' && delimiter_ != '\t'); }

  std::string_view text_;
  char delimiter_;
  std::size_t position_ = 0;
  int next_line_ = 1;
  int record_line_ = 0;
  int error_line_ = 0;
};

}  // namespace plot

#endif  // PLOT_CSV_FIELDS_H_
