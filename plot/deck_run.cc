#include "plot/deck_run.h"

#include <cstring>

#include "driver/compute.h"
#include "records/run_end.h"
#include "records/units.h"

namespace plot {
namespace {

constexpr int kDeckUnit = 15;

// The second pass of the computation, with C0 = 1, gives each CREL exactly
// (CREL x 1 is exact) without dividing CONC by a C0 that may be zero.
driver::RunRecord unit_boundary;

void read_title(DeckRun& run) {
  run.title_count = 0;
  for (int n = 1; n <= kMaxTitleLines; ++n) {
    char line[records::kTitleLength];
    if (!records::read_title_line(kDeckUnit, line)) {
      records::report_run_time_error(records::kEndOfFile, records::Statement::kRead, kDeckUnit);
    }
    if (line[0] == '=') break;
    std::memcpy(run.title[run.title_count++], line, sizeof line);
  }
}

}  // namespace

void read_and_compute(const char* name, DeckRun& run) {
  driver::RunRecord& r = run.record;
  r = driver::RunRecord{};
  records::open_unit(kDeckUnit, name, static_cast<int>(std::strlen(name)),
                     records::OpenStatus::kOld);
  read_title(run);
  records::read_control_record(kDeckUnit, r.IBC, r.NX, r.NT, r.IPLOT);
  driver::refuse_counts_beyond_capacity(r, kDeckUnit);

  char* const labels[] = {r.CUNIT, r.VUNIT, r.DUNIT, r.KUNIT, r.XUNIT, r.TUNIT};
  records::read_unit_labels(kDeckUnit, labels);
  records::read_parameters(kDeckUnit, r.C0, r.VX, r.DX, r.DK, r.XSCLP);
  records::read_real_list(kDeckUnit, r.X, r.NX);
  records::read_real_list(kDeckUnit, r.T, r.NT);
  records::close_unit(kDeckUnit);

  unit_boundary = r;
  unit_boundary.C0 = 1.0;
  driver::compute_concentrations(r, /*plot_hand_off=*/false);
  driver::compute_concentrations(unit_boundary, /*plot_hand_off=*/false);
  std::memcpy(run.relative, unit_boundary.CONC, sizeof run.relative);
}

}  // namespace plot
