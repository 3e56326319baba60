#include "kit/fit_observations.h"

#include <cstddef>

#include "plot/csv_fields.h"
#include "plot/csv_table.h"
#include "plot/input_file.h"

namespace kit {
namespace {

// The group column's text, if the header names one, of each row that
// read_csv_table has read (the same rows: those not all empty after the
// header), into out.points.
bool read_groups(const std::string& text, const std::string& name, Observations& out,
                 std::string& error) {
  std::string_view body = plot::without_byte_order_mark(text);
  std::size_t b = 0;
  std::string_view first;
  while (b < body.size()) {
    std::size_t e = body.find('\n', b);
    if (e == std::string_view::npos) e = body.size();
    const std::string_view line = body.substr(b, e - b);
    if (line.find_first_not_of(" \t\r,;") != std::string_view::npos) {
      first = line;
      break;
    }
    b = e + 1;
  }
  plot::CsvRecords records(body, plot::header_delimiter(first));
  std::vector<std::string> fields;
  std::string why;
  int column = -1;
  bool header = false;
  std::size_t row = 0;
  while (records.next(fields, why)) {
    bool empty = true;
    for (const std::string& f : fields) empty = empty && f.empty();
    if (empty) continue;
    if (!header) {
      header = true;
      for (std::size_t k = 0; k < fields.size(); ++k) {
        if (plot::lower_case(fields[k]) != "group") continue;
        if (column >= 0) {
          error = name + ", line " + std::to_string(records.line()) +
                  ": the header names column 'group' twice";
          return false;
        }
        column = static_cast<int>(k);
      }
      if (column < 0) return true;
      out.has_group = true;
      continue;
    }
    const std::string& group = fields[static_cast<std::size_t>(column)];
    if (group.empty()) {
      error = name + ", line " + std::to_string(records.line()) + ": group is empty";
      return false;
    }
    out.points[row++].group = group;
  }
  return true;
}

}  // namespace

bool parse_fit_observations(const std::string& text, const std::string& name,
                            Observations& out, std::string& error) {
  out = Observations{};
  static const std::vector<plot::CsvColumn> kColumns = {
      {"x", true}, {"t", true}, {"c", true}, {"weight", false}, {"y", false}, {"z", false}};
  std::vector<bool> present;
  const bool read = plot::read_csv_table(
      text, name, kColumns, present,
      [&](const std::vector<double>& v) -> std::string {
        // A plume's records (a y column) may lie upstream of a point or well
        // source; the fit refuses them behind a line's or a patch's plane.
        if (v[0] < 0 && !present[4]) return "x is below 0 (the domain is x >= 0)";
        if (v[1] < 0) return "t is below 0 (observations start at t = 0)";
        if (v[3] < 0) return "weight is below 0";
        ObservedPoint o{v[0], v[1], v[2], present[3] ? v[3] : 1.0};
        o.y = v[4];
        o.z = v[5];
        out.points.push_back(o);
        return "";
      },
      error);
  if (!read) {
    out = Observations{};
    return false;
  }
  out.has_weight = present[3];
  out.has_y = present[4];
  out.has_z = present[5];
  // The group is text, which the table of numbers skips: read apart.
  if (!read_groups(text, name, out, error)) {
    out = Observations{};
    return false;
  }
  return true;
}

bool read_fit_observations(const std::string& path, Observations& out, std::string& error) {
  std::string text, reason;
  if (!plot::read_input_file(path, text, reason)) {
    out = Observations{};
    error = "cannot read observations '" + path + "': " + reason;
    return false;
  }
  return parse_fit_observations(text, path, out, error);
}

}  // namespace kit
