#include "plot/observations.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>

#include "plot/csv_fields.h"

namespace plot {
namespace {

// Null for a finite number, else what the message says of the field.
const char* number(const std::string& field, double& value) {
  constexpr const char* kNotANumber = "is not a finite number";
  // from_chars takes no leading '+'; a written "+1" is still a number, but
  // "+-1" is not, though from_chars would read what follows the '+'.
  const char* begin = field.data();
  const char* end = begin + field.size();
  if (begin != end && *begin == '+') {
    ++begin;
    if (begin != end && (*begin == '+' || *begin == '-')) return kNotANumber;
  }
  const std::from_chars_result r = std::from_chars(begin, end, value);
  if (r.ptr != end) return kNotANumber;
  if (r.ec == std::errc::result_out_of_range) {
    // Nearer 0 than the smallest double, or beyond the largest: the wider
    // exponent range of an extended value tells which.
    long double wide = 0.0L;
    const std::from_chars_result w = std::from_chars(begin, end, wide);
    const bool small = w.ec == std::errc() ? std::fabs(wide) < 1.0L : false;
    return small ? "underflows: it is nearer 0 than the smallest double, 5e-324" : kNotANumber;
  }
  return r.ec == std::errc() && std::isfinite(value) ? nullptr : kNotANumber;
}

}  // namespace

bool parse_observations(const std::string& text, const std::string& name, double c0,
                        std::vector<Observation>& out, std::string& error) {
  out.clear();
  auto fail = [&](int line, const std::string& why) {
    error = name + (line > 0 ? ", line " + std::to_string(line) : "") + ": " + why;
    out.clear();
    return false;
  };
  if (c0 == 0) return fail(0, "C0 is 0, so observed concentrations have no C/C0");
  std::istringstream in(text);
  std::string line;
  int number_of_line = 0;
  int column[3] = {-1, -1, -1};  // x, t, c
  size_t columns = 0;
  bool header = false;
  while (std::getline(in, line)) {
    ++number_of_line;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (trim_blanks(line).empty()) continue;
    const std::vector<std::string> f = csv_fields(line);
    if (!header) {
      static const char* const kNames[3] = {"x", "t", "c"};
      for (size_t k = 0; k < f.size(); ++k) {
        for (int n = 0; n < 3; ++n) {
          if (lower_case(f[k]) == kNames[n] && column[n] < 0) column[n] = static_cast<int>(k);
        }
      }
      for (int n = 0; n < 3; ++n) {
        if (column[n] < 0) {
          return fail(number_of_line,
                      std::string("the header names no column '") + kNames[n] +
                          "' (it must name x, t and c)");
        }
      }
      columns = f.size();
      header = true;
      continue;
    }
    if (f.size() != columns) {
      return fail(number_of_line, std::to_string(f.size()) + " fields where the header has " +
                                      std::to_string(columns));
    }
    double v[3];
    static const char* const kWhat[3] = {"x", "t", "c"};
    for (int n = 0; n < 3; ++n) {
      const std::string& field = f[static_cast<size_t>(column[n])];
      if (const char* refused = number(field, v[n])) {
        return fail(number_of_line, std::string(kWhat[n]) + " '" + field + "' " + refused);
      }
    }
    if (v[0] < 0) return fail(number_of_line, "x is below 0 (the domain is x >= 0)");
    out.push_back({v[0], v[1], v[2] / c0});
  }
  if (!header) return fail(0, "no header row (it must name x, t and c)");
  return true;
}

bool read_observations(const std::string& path, double c0, std::vector<Observation>& out,
                       std::string& error) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    error = "cannot read observations '" + path + "': " + std::strerror(errno);
    return false;
  }
  std::ostringstream text;
  text << file.rdbuf();
  if (file.bad()) {
    error = "cannot read observations '" + path + "': " + std::strerror(errno);
    return false;
  }
  return parse_observations(text.str(), path, c0, out, error);
}

}  // namespace plot
