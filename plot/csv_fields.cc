/*
 * Splits delimited text into fields, either record by record through a cursor over a whole file or
 * for one line taken alone. The single-line function first runs the same record reader and falls
 * back to a lenient scan when that reader refuses the line. A reader needs its delimiter when it
 * is built, so the byte-order mark is taken off and the header line's delimiter is counted before
 * that.
 */
#include "plot/csv_fields.h"

namespace plot {

std::string trim_blanks(const std::string& s) {
  const size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

std::vector<std::string> csv_fields(const std::string& line, char delimiter) {
  // A quote never closed would make the reader report it; one line read
  // alone takes the rest of the line instead.
  std::string text = line;
  std::vector<std::string> fields;
  std::string error;
  CsvRecords records(text, delimiter);
  if (records.next(fields, error)) return fields;
  // The reader returns false without an error only at the end of the text, so this is the empty
  // line, which still counts as one empty field.
  if (error.empty()) return {""};
  // The refused attempt may have left its first fields here, so the scan starts over. With a
  // comma, a,"b,c gives a and b,c, and "1"a,2 gives 1a and 2.
  fields.clear();
  size_t b = 0;
  for (;;) {
    size_t e = b;
    bool quoted = false;
    while (e < text.size() && (quoted || text[e] != delimiter)) {
      if (text[e] == '"') quoted = !quoted;
      ++e;
    }
    std::string field;
    for (size_t k = b; k < e; ++k) {
      if (text[k] != '"') field += text[k];
    }
    fields.push_back(trim_blanks(field));
    if (e >= text.size()) return fields;
    b = e + 1;
  }
}

std::string lower_case(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

std::string_view without_byte_order_mark(std::string_view text) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  return text;
}

char header_delimiter(std::string_view line) {
  size_t commas = 0, semicolons = 0, tabs = 0;
  bool quoted = false;
  for (char c : line) {
    if (c == '"') quoted = !quoted;
    if (quoted) continue;
    commas += c == ',';
    semicolons += c == ';';
    tabs += c == '\t';
  }
  if (commas >= semicolons && commas >= tabs) return ',';
  return semicolons >= tabs ? ';' : '\t';
}

bool CsvRecords::next(std::vector<std::string>& fields, std::string& error) {
  fields.clear();
  error.clear();
  if (position_ >= text_.size()) return false;
  record_line_ = next_line_;
  const size_t n = text_.size();
  // A reference, so each step moves the cursor the next call starts from.
  size_t& p = position_;
  for (;;) {
    while (p < n && blank(text_[p])) ++p;
    std::string field;
    if (p < n && text_[p] == '"') {
      // Line ends inside the quotes advance next_line_, so the opening line is kept for the error.
      const int opened = next_line_;
      ++p;
      for (;;) {
        if (p >= n) {
          error_line_ = opened;
          error = "a quote opened here is not closed";
          return false;
        }
        const char c = text_[p++];
        if (c == '"') {
          if (p < n && text_[p] == '"') {
            field += '"';
            ++p;
            continue;
          }
          break;
        }
        if (c == '\n') ++next_line_;
        field += c;
      }
      while (p < n && blank(text_[p])) ++p;
      if (p < n && text_[p] == '\r' && (p + 1 >= n || text_[p + 1] == '\n')) ++p;
      if (p < n && text_[p] != delimiter_ && text_[p] != '\n') {
        error_line_ = next_line_;
        error = "text after the closing quote of field " + std::to_string(fields.size() + 1);
        return false;
      }
    } else {
      const size_t b = p;
      while (p < n && text_[p] != delimiter_ && text_[p] != '\n') ++p;
      size_t e = p;
      if (e > b && p < n && text_[p] == '\n' && text_[e - 1] == '\r') --e;
      if (e > b && p >= n && text_[e - 1] == '\r') --e;
      while (e > b && blank(text_[e - 1])) --e;
      field.assign(text_.substr(b, e - b));
    }
    fields.push_back(std::move(field));
    if (p >= n) return true;
    if (text_[p] == '\n') {
      ++p;
      ++next_line_;
      return true;
    }
    // A delimiter at the very end still loops once more and adds an empty field: "a," gives two.
    ++p;  // the delimiter
  }
}

}  // namespace plot
