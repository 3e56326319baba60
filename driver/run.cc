#include "driver/run.h"

#include "driver/compute.h"
#include "driver/file_setup.h"
#include "driver/run_record.h"
#include "driver/title_block.h"
#include "records/deck.h"
#include "records/float_check.h"
#include "records/report.h"
#include "records/run_end.h"
#include "records/units.h"

namespace driver {

RunRecord run_record;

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
  refuse_counts_beyond_capacity(r, in);

  char* const labels[] = {r.CUNIT, r.VUNIT, r.DUNIT, r.KUNIT, r.XUNIT, r.TUNIT};
  records::read_unit_labels(in, labels);
  records::read_parameters(in, r.C0, r.VX, r.DX, r.DK, r.XSCLP);
  records::write_parameter_lines(out, r.C0, r.CUNIT, r.VX, r.VUNIT, r.DX, r.DUNIT, r.DK, r.KUNIT,
                                 r.XSCLP);
  records::read_real_list(in, r.X, r.NX);
  records::write_x_heading(out, r.XUNIT);
  records::write_value_list(out, r.X, r.NX);
  records::read_real_list(in, r.T, r.NT);
  records::write_time_heading(out, r.TUNIT);
  records::write_value_list(out, r.T, r.NT);

  compute_concentrations(r, true);

  records::write_concentration_tables(out, r.NX, r.NT, r.X, r.T, &r.CONC[0][0], kMaxX, r.CUNIT,
                                      r.XUNIT, r.TUNIT);
  records::close_unit(in);
  records::close_unit(out);
  records::stop_run();
}

}  // namespace driver
