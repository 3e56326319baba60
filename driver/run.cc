#include "driver/run.h"

#include <cstdio>

#include "driver/file_setup.h"
#include "driver/plot_notice.h"
#include "driver/run_record.h"
#include "driver/title_block.h"
#include "records/deck.h"
#include "records/float_check.h"
#include "records/report.h"
#include "records/run_end.h"
#include "records/units.h"
#include "solutions/first_type_solution.h"
#include "solutions/third_type_solution.h"

namespace driver {

RunRecord run_record;
RunUnits run_units;

namespace {

// Relative concentrations of the current time column, for the plot
// hand-off: taking them from the solution directly, not as CONC / C0, keeps
// a zero boundary concentration from ending a valid run with 0 / 0.
double relative_column[kMaxX];

// A deck whose counts exceed the fixed capacities is refused before any
// value beyond them could be stored.
void refuse_counts_beyond_capacity(const RunRecord& r) {
  const char* name = records::unit_name(run_units.input);
  char context[128];
  char message[128];
  std::snprintf(context, sizeof context, ": READ(%s)", name);
  if (r.NX > kMaxX) {
    std::snprintf(message, sizeof message,
                  "number of x-coordinates NX = %d exceeds the limit of %d", r.NX, kMaxX);
    records::report_refusal(context, message);
  }
  if (r.NT > kMaxT) {
    std::snprintf(message, sizeof message, "number of time values NT = %d exceeds the limit of %d",
                  r.NT, kMaxT);
    records::report_refusal(context, message);
  }
}

void compute(RunRecord& r) {
  for (int32_t i = 1; i <= r.NT; ++i) {
    for (int32_t j = 1; j <= r.NX; ++j) {
      if (r.IBC == 1) {
        solutions::first_type_solution(r.DK, r.T[i - 1], r.X[j - 1], r.DX, r.VX, r.CREL);
      }
      if (r.IBC == 3) {
        solutions::third_type_solution(r.DK, r.T[i - 1], r.X[j - 1], r.DX, r.VX, r.CREL);
      }
      r.CONC[i - 1][j - 1] = r.CREL * r.C0;
      relative_column[j - 1] = r.CREL;
    }
    if (r.IPLOT >= 1) {
      for (int32_t j = 1; j <= r.NX; ++j) {
        r.XPLOT[j - 1] = static_cast<float>(r.X[j - 1]);
        r.CPLOT[j - 1] = static_cast<float>(relative_column[j - 1]);
      }
      r.TPLOT = static_cast<float>(r.T[i - 1]);
      plot_notice(r.XPLOT, r.CPLOT, r.NX, r.TPLOT, i, r.NT, r.TUNIT, r.XUNIT, r.XSCLP);
    }
  }
}

}  // namespace

void run(int argc, char** argv) {
  records::install_fault_handlers();
  records::set_command_line(argc, argv);
  RunRecord& r = run_record;

  open_run_files();
  const int in = run_units.input;
  const int out = run_units.report;
  read_title_block();
  records::write_banner(out);
  records::read_control_record(in, r.IBC, r.NX, r.NT, r.IPLOT);
  records::write_boundary_line(out, r.IBC);
  records::write_count_lines(out, r.NX, r.NT);
  refuse_counts_beyond_capacity(r);

  char labels[records::kLabelCount][records::kLabelLength];
  records::read_unit_labels(in, labels);
  char* const targets[] = {r.CUNIT, r.VUNIT, r.DUNIT, r.KUNIT, r.XUNIT, r.TUNIT};
  for (int k = 0; k < records::kLabelCount; ++k) {
    for (int c = 0; c < kLabel; ++c) targets[k][c] = labels[k][c];
  }
  records::read_parameters(in, r.C0, r.VX, r.DX, r.DK, r.XSCLP);
  records::write_parameter_lines(out, r.C0, r.CUNIT, r.VX, r.VUNIT, r.DX, r.DUNIT, r.DK, r.KUNIT,
                                 r.XSCLP);
  records::read_real_list(in, r.X, r.NX);
  records::write_x_heading(out, r.XUNIT);
  records::write_value_list(out, r.X, r.NX);
  records::read_real_list(in, r.T, r.NT);
  records::write_time_heading(out, r.TUNIT);
  records::write_value_list(out, r.T, r.NT);

  compute(r);

  records::write_concentration_tables(out, r.NX, r.NT, r.X, r.T, &r.CONC[0][0], kMaxX, r.CUNIT,
                                      r.XUNIT, r.TUNIT);
  records::close_unit(in);
  records::close_unit(out);
  records::stop_run();
}

}  // namespace driver
