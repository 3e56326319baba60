#include "plot/csv_table.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "plot/csv_fields.h"

namespace plot {
namespace {

// Null for a finite number, else what the message says of the field.
const char* plain_number(std::string_view field, double& value) {
  constexpr const char* kNotANumber = "is not a finite number";
  // from_chars takes no leading '+'; a written "+1" is still a number, but
  // "+-1" is not, though from_chars would read what follows the '+'.
  if (!field.empty() && field.front() == '+') {
    field.remove_prefix(1);
    if (!field.empty() && (field.front() == '+' || field.front() == '-')) return kNotANumber;
  }
  if (field.empty()) return kNotANumber;
  double v = 0;
  const char* end = field.data() + field.size();
  const std::from_chars_result r = std::from_chars(field.data(), end, v);
  if (r.ptr != end) return kNotANumber;
  if (r.ec == std::errc::result_out_of_range) {
    // Nearer 0 than the smallest double, or beyond the largest: the wider
    // exponent range of an extended value tells which.
    long double wide = 0.0L;
    const std::from_chars_result w = std::from_chars(field.data(), end, wide);
    const bool small = w.ec == std::errc() && std::fabs(wide) < 1.0L;
    return small ? "underflows: it is nearer 0 than the smallest double, 5e-324" : kNotANumber;
  }
  if (r.ec != std::errc() || !std::isfinite(v)) return kNotANumber;
  value = v;
  return nullptr;
}

// The decimal mark a semicolon-delimited file has used so far: a file that
// writes 0,5 may write 1.234 for a thousand, so a file mixing them is
// refused rather than read as one of them.
struct DecimalMark {
  char mark = 0;  // '.' or ','; 0 before the first number with one
  int line = 0;
};

std::string mark_name(char mark) { return mark == ',' ? "a decimal comma" : "a decimal point"; }

// "" with `value` set, or why `field` is not a number.
std::string read_number(const std::string& field, char delimiter, int line, DecimalMark& seen,
                        double& value) {
  const std::string quoted = "'" + field + "'";
  const auto commas = std::count(field.begin(), field.end(), ',');
  const bool point = field.find('.') != std::string::npos;
  char mark = point ? '.' : 0;
  if (commas == 0) {
    if (const char* refused = plain_number(field, value)) return quoted + " " + refused;
  } else {
    std::string dotted = field;
    std::replace(dotted.begin(), dotted.end(), ',', '.');
    if (commas != 1 || point) return quoted + " is not a finite number";
    if (const char* refused = plain_number(dotted, value)) return quoted + " " + refused;
    if (delimiter != ';') {
      return quoted +
             " is not a finite number (a decimal comma is read only in a file whose fields are "
             "delimited by semicolons)";
    }
    mark = ',';
  }
  if (delimiter != ';' || mark == 0) return "";
  if (seen.mark == 0) {
    seen = {mark, line};
  } else if (seen.mark != mark) {
    return quoted + " has " + mark_name(mark) + " where line " + std::to_string(seen.line) +
           " has " + mark_name(seen.mark);
  }
  return "";
}

// The names of the required columns as a message lists them: "x, t and c".
std::string required_names(const std::vector<CsvColumn>& columns) {
  std::vector<std::string> names;
  for (const CsvColumn& c : columns) {
    if (c.required) names.push_back(c.name);
  }
  std::string out;
  for (size_t k = 0; k < names.size(); ++k) {
    if (k > 0) out += k + 1 == names.size() ? " and " : ", ";
    out += names[k];
  }
  return out;
}

bool all_empty(const std::vector<std::string>& fields) {
  return std::all_of(fields.begin(), fields.end(),
                     [](const std::string& f) { return f.empty(); });
}

// The first line that holds more than blanks and delimiters: the header's.
std::string_view first_line_with_text(std::string_view text) {
  size_t b = 0;
  while (b < text.size()) {
    size_t e = text.find('\n', b);
    if (e == std::string_view::npos) e = text.size();
    const std::string_view line = text.substr(b, e - b);
    if (line.find_first_not_of(" \t\r,;") != std::string_view::npos) return line;
    b = e + 1;
  }
  return {};
}

}  // namespace

bool read_csv_table(std::string_view text, const std::string& name,
                    const std::vector<CsvColumn>& columns, std::vector<bool>& present,
                    const CsvRow& row, std::string& error) {
  present.assign(columns.size(), false);
  auto fail = [&](int line, const std::string& why) {
    error = name + (line > 0 ? ", line " + std::to_string(line) : "") + ": " + why;
    return false;
  };
  const std::string must = " (it must name " + required_names(columns) + ")";
  if (text.substr(0, 2) == "\xFF\xFE" || text.substr(0, 2) == "\xFE\xFF") {
    return fail(0, "the file is UTF-16 text; save it as UTF-8 (or plain CSV)");
  }
  text = without_byte_order_mark(text);
  const char delimiter = header_delimiter(first_line_with_text(text));
  CsvRecords records(text, delimiter);
  std::vector<std::string> fields;
  std::vector<int> column(columns.size(), -1);
  size_t width = 0;
  bool header = false;
  DecimalMark seen;
  std::vector<double> values(columns.size(), 0.0);
  std::string why;
  for (;;) {
    if (!records.next(fields, why)) {
      if (!why.empty()) return fail(records.error_line(), why);
      break;
    }
    if (all_empty(fields)) continue;
    const int line = records.line();
    if (!header) {
      for (size_t n = 0; n < columns.size(); ++n) {
        for (size_t k = 0; k < fields.size(); ++k) {
          if (lower_case(fields[k]) != columns[n].name) continue;
          if (column[n] >= 0) {
            const size_t first = static_cast<size_t>(column[n]);
            return fail(line, std::string("the header names column '") + columns[n].name +
                                  "' twice: field " + std::to_string(first + 1) + " '" +
                                  fields[first] + "' and field " + std::to_string(k + 1) +
                                  " '" + fields[k] + "'");
          }
          column[n] = static_cast<int>(k);
        }
        if (column[n] < 0 && columns[n].required) {
          return fail(line,
                      std::string("the header names no column '") + columns[n].name + "'" + must);
        }
        present[n] = column[n] >= 0;
      }
      width = fields.size();
      header = true;
      continue;
    }
    if (fields.size() != width) {
      return fail(line, std::to_string(fields.size()) + " fields where the header has " +
                            std::to_string(width));
    }
    for (size_t n = 0; n < columns.size(); ++n) {
      values[n] = 0.0;
      if (column[n] < 0) continue;
      why = read_number(fields[static_cast<size_t>(column[n])], delimiter, line, seen, values[n]);
      if (!why.empty()) return fail(line, std::string(columns[n].name) + " " + why);
    }
    why = row(values);
    if (!why.empty()) return fail(line, why);
  }
  if (!header) return fail(0, "no header row" + must);
  return true;
}

}  // namespace plot
