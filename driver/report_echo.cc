/*
 * Passes each stage of deck reading straight to the report writers. The only state is the report
 * unit, so the report's order is simply the order in which the callbacks arrive.
 */
#include "driver/report_echo.h"

#include "driver/title_block.h"
#include "records/report.h"
#include "solutions/boundary_types.h"

namespace driver {

void ReportEcho::title_begin() { records::write_box_top(out_); }

void ReportEcho::title_line(const char line[records::kTitleLength]) {
  char centred[records::kTitleLength];
  centre_title(line, centred);
  records::write_title_line(out_, centred);
}

void ReportEcho::title_end(TitleEnd how) {
  records::write_box_close(out_);
  // A deck that ends inside the title block gets its box closed but no banner.
  if (how != TitleEnd::kEndOfFile) records::write_banner(out_);
}

void ReportEcho::control_read(const RunRecord& r) {
  // A code that selects no solution has no line.
  if (const solutions::BoundaryType* type = solutions::find_boundary_type(r.IBC)) {
    records::write_boundary_line(out_, type->report_line);
  }
  // Written for every code, so with an unknown IBC the counts directly follow the banner.
  records::write_count_lines(out_, r.NX, r.NT);
}

void ReportEcho::parameters_read(const RunRecord& r) {
  records::write_parameter_lines(out_, r.C0, r.CUNIT, r.VX, r.VUNIT, r.DX, r.DUNIT, r.DK, r.KUNIT,
                                 r.XSCLP);
}

void ReportEcho::x_list_read(const RunRecord& r) {
  records::write_x_heading(out_, r.XUNIT);
  records::write_value_list(out_, r.X, r.NX);
}

void ReportEcho::t_list_read(const RunRecord& r) {
  records::write_time_heading(out_, r.TUNIT);
  records::write_value_list(out_, r.T, r.NT);
}

}  // namespace driver
