#include "kit/fit_observations.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "kit/message_text.h"
#include "kit/number_text.h"
#include "plot/csv_fields.h"

namespace kit {

using plot::csv_fields;
using plot::lower_case;
using plot::trim_blanks;

bool parse_fit_observations(const std::string& text, const std::string& name,
                            Observations& out, std::string& error) {
  out = Observations{};
  auto fail = [&](int line, const std::string& why) {
    error = name + (line > 0 ? ", line " + std::to_string(line) : "") + ": " + why;
    out = Observations{};
    return false;
  };
  constexpr int kColumns = 4;
  static const char* const kNames[kColumns] = {"x", "t", "c", "weight"};
  int column[kColumns] = {-1, -1, -1, -1};
  size_t width = 0;
  bool header = false;
  std::istringstream in(text);
  std::string line;
  int line_number = 0;
  while (std::getline(in, line)) {
    ++line_number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (trim_blanks(line).empty()) continue;
    const std::vector<std::string> f = csv_fields(line);
    if (!header) {
      for (size_t k = 0; k < f.size(); ++k) {
        for (int n = 0; n < kColumns; ++n) {
          if (lower_case(f[k]) == kNames[n] && column[n] < 0) column[n] = static_cast<int>(k);
        }
      }
      for (int n = 0; n < 3; ++n) {
        if (column[n] < 0) {
          return fail(line_number, std::string("the header names no column '") + kNames[n] +
                                       "' (it must name x, t and c)");
        }
      }
      out.has_weight = column[3] >= 0;
      width = f.size();
      header = true;
      continue;
    }
    if (f.size() != width) {
      return fail(line_number, std::to_string(f.size()) + " fields where the header has " +
                                   std::to_string(width));
    }
    double v[kColumns] = {0.0, 0.0, 0.0, 1.0};
    for (int n = 0; n < kColumns; ++n) {
      if (column[n] < 0) continue;
      const std::string& field = f[static_cast<size_t>(column[n])];
      const RealText what = read_real(field, v[n]);
      if (what != RealText::kNumber) {
        return fail(line_number,
                    std::string(kNames[n]) + " " + quote(field) + " " + refusal(what));
      }
    }
    if (v[0] < 0) return fail(line_number, "x is below 0 (the domain is x >= 0)");
    if (v[1] < 0) return fail(line_number, "t is below 0 (observations start at t = 0)");
    if (v[3] < 0) return fail(line_number, "weight is below 0");
    out.points.push_back({v[0], v[1], v[2], v[3]});
  }
  if (!header) return fail(0, "no header row (it must name x, t and c)");
  return true;
}

bool read_fit_observations(const std::string& path, Observations& out, std::string& error) {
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
  return parse_fit_observations(text.str(), path, out, error);
}

}  // namespace kit
