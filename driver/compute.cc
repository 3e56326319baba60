#include "driver/compute.h"

#include "driver/plot_notice.h"
#include "solutions/boundary_types.h"

namespace driver {
namespace {

// Relative concentrations of the current time column, for the plot
// hand-off: taking them from the solution directly, not as CONC / C0, keeps
// a zero boundary concentration from ending a valid run with 0 / 0.
double relative_column[kMaxX];

// What the solution routines form from an x-coordinate alone, once for each.
solutions::GridMemo::Slots place_values[kMaxX];

}  // namespace

void compute_concentrations(RunRecord& r, bool plot_hand_off) {
  // The table is one grid of the run's DK, DX and VX: what depends on the
  // time alone, the x-coordinate alone or on neither is formed once, at the
  // first point that needs it, with the same bits and in the same order of
  // faults as at every point (solutions/grid_memo.h).
  solutions::GridMemo memo(place_values, kMaxX);
  for (int32_t i = 1; i <= r.NT; ++i) {
    memo.start_time();
    for (int32_t j = 1; j <= r.NX; ++j) {
      memo.at_place(j - 1);
      // Each type's test is made for every pair; with any other code no
      // routine writes CREL, so every entry is CREL's initial zero times C0.
      for (const solutions::BoundaryType& type : solutions::boundary_types()) {
        if (r.IBC == type.code) {
          type.grid_solution(memo, r.DK, r.T[i - 1], r.X[j - 1], r.DX, r.VX, r.CREL);
        }
      }
      r.CONC[i - 1][j - 1] = r.CREL * r.C0;
      relative_column[j - 1] = r.CREL;
    }
    if (plot_hand_off && r.IPLOT >= 1) {
      for (int32_t j = 1; j <= r.NX; ++j) {
        r.XPLOT[j - 1] = static_cast<float>(r.X[j - 1]);
        r.CPLOT[j - 1] = static_cast<float>(relative_column[j - 1]);
      }
      r.TPLOT = static_cast<float>(r.T[i - 1]);
      plot_notice(r.XPLOT, r.CPLOT, r.NX, r.TPLOT, i, r.NT, r.TUNIT, r.XUNIT, r.XSCLP);
    }
  }
}

}  // namespace driver
