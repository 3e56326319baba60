/*
 * Builds the header and then each row as one string and hands it to stdio, stopping at the first
 * failed write.
 */
#include "plot/csv_table.h"

#include "plot/texts.h"

namespace plot {

std::string csv_field(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

bool write_csv(const DeckRun& run, std::FILE* out) {
  const driver::RunRecord& r = run.record;
  const std::string concentration = with_unit("C", r.CUNIT, driver::kLabel);
  const std::string time_unit = trimmed(r.TUNIT, driver::kLabel);
  std::string line = csv_field(with_unit("X", r.XUNIT, driver::kLabel));
  for (int i = 0; i < r.NT; ++i) {
    std::string head = concentration + " AT T = " + fixed_text(r.T[i], 12, 4);
    if (!time_unit.empty()) head += " " + time_unit;
    // Quoted only once the head is whole, so a comma in either unit puts all of it in quotes.
    line += "," + csv_field(head);
  }
  line += "\r\n";
  if (std::fputs(line.c_str(), out) < 0) return false;
  for (int j = 0; j < r.NX; ++j) {
    line = fixed_text(r.X[j], 12, 4);
    for (int i = 0; i < r.NT; ++i) line += "," + fixed_text(r.CONC[i][j], 12, 5);
    line += "\r\n";
    if (std::fputs(line.c_str(), out) < 0) return false;
  }
  // Buffered rows may reach the file only here, so a full disk can first show at the flush.
  return std::fflush(out) == 0 && !std::ferror(out);
}

}  // namespace plot
