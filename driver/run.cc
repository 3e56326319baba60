/*
 * Takes one run from start to process end through the shared run_record. The echo writes during
 * read_deck, so the input data precedes the tables in the report.
 */
#include "driver/run.h"

#include "driver/compute.h"
#include "driver/deck_sequence.h"
#include "driver/file_setup.h"
#include "driver/report_echo.h"
#include "driver/run_record.h"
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
  ReportEcho echo(out);
  read_deck(in, r, echo);

  compute_concentrations(r, true);

  // kMaxX is the row length of CONC whatever NX is: with NX 46, the second time still starts at
  // element 100.
  records::write_concentration_tables(out, r.NX, r.NT, r.X, r.T, &r.CONC[0][0], kMaxX, r.CUNIT,
                                      r.XUNIT, r.TUNIT);
  records::close_unit(in);
  records::close_unit(out);
  records::stop_run();
}

}  // namespace driver
