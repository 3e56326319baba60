/*
 * Cuts a line at its commas and trims each piece; quotes get no special treatment, so a quoted
 * comma still splits.
 */
#include "plot/csv_fields.h"

namespace plot {

std::string trim_blanks(const std::string& s) {
  const size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

std::vector<std::string> csv_fields(const std::string& line) {
  std::vector<std::string> out;
  size_t b = 0;
  for (;;) {
    const size_t e = line.find(',', b);
    out.push_back(trim_blanks(line.substr(b, e == std::string::npos ? std::string::npos : e - b)));
    // The rest after the last comma is already pushed here, so "a," gives two fields.
    if (e == std::string::npos) return out;
    b = e + 1;
  }
}

std::string lower_case(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

}  // namespace plot
