#include "driver/title_block.h"

#include "driver/run_record.h"
#include "records/deck.h"
#include "records/report.h"
#include "records/run_end.h"

namespace driver {

constexpr int kMaxTitleLines = 60;

void centre_title(const char line[60], char out[60]) {
  int L = 60;
  while (L > 1 && line[L - 1] == ' ') --L;
  const int NB = (60 - L) / 2;
  for (int p = 0; p < 60; ++p) out[p] = ' ';
  for (int p = 0; p < L; ++p) out[NB + p] = line[p];
}

void read_title_block() {
  records::write_box_top(run_units.report);
  for (int n = 1; n <= kMaxTitleLines; ++n) {
    char line[records::kTitleLength];
    if (!records::read_title_line(run_units.input, line)) {
      records::write_box_close(run_units.report);
      records::report_run_time_error(records::kEndOfFile, records::Statement::kRead,
                                     run_units.input);
    }
    if (line[0] == '=') break;
    char out[records::kTitleLength];
    centre_title(line, out);
    records::write_title_line(run_units.report, out);
  }
  records::write_box_close(run_units.report);
}

}  // namespace driver
