#include "kit/fit_observations.h"

#include "plot/csv_table.h"
#include "plot/input_file.h"

namespace kit {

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
        out.points.push_back({v[0], v[1], v[2], present[3] ? v[3] : 1.0, v[4], v[5]});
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
