/*
 * Turns CSV text or a file into observations relative to C0; on failure the output is left empty,
 * never partly filled.
 */
#include "plot/observations.h"

#include "plot/csv_table.h"
#include "plot/input_file.h"

namespace plot {

bool parse_observations(const std::string& text, const std::string& name, double c0,
                        std::vector<Observation>& out, std::string& error) {
  out.clear();
  if (c0 == 0) {
    error = name + ": C0 is 0, so observed concentrations have no C/C0";
    return false;
  }
  // This order fixes the meaning of v[0], v[1] and v[2] below, whatever the order in the file.
  static const std::vector<CsvColumn> kColumns = {{"x", true}, {"t", true}, {"c", true}};
  std::vector<bool> present;
  const bool read = read_csv_table(
      text, name, kColumns, present,
      [&](const std::vector<double>& v) -> std::string {
        // A non-empty return refuses the row, and an empty one accepts it.
        if (v[0] < 0) return "x is below 0 (the domain is x >= 0)";
        out.push_back({v[0], v[1], v[2] / c0});
        return "";
      },
      error);
  // Rows before the refused one are already in `out`.
  if (!read) out.clear();
  return read;
}

bool read_observations(const std::string& path, double c0, std::vector<Observation>& out,
                       std::string& error) {
  std::string text, reason;
  if (!read_input_file(path, text, reason)) {
    out.clear();
    error = "cannot read observations '" + path + "': " + reason;
    return false;
  }
  return parse_observations(text, path, c0, out, error);
}

}  // namespace plot
