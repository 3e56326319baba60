#include "driver/compute.h"

#include <cstdio>

#include "driver/plot_notice.h"
#include "records/run_end.h"
#include "records/units.h"
#include "solutions/first_type_solution.h"
#include "solutions/third_type_solution.h"

namespace driver {
namespace {

// Relative concentrations of the current time column, for the plot
// hand-off: taking them from the solution directly, not as CONC / C0, keeps
// a zero boundary concentration from ending a valid run with 0 / 0.
double relative_column[kMaxX];

}  // namespace

void refuse_counts_beyond_capacity(const RunRecord& r, int deck_unit) {
  if (r.NX <= kMaxX && r.NT <= kMaxT) return;
  // Room for the longest unit name and the widest counts: the refusal is
  // never cut.
  char context[sizeof ": READ()" + records::kMaxNameLength];
  char message[sizeof "number of x-coordinates NX = -2147483648 exceeds the limit of 100"];
  std::snprintf(context, sizeof context, ": READ(%s)", records::unit_name(deck_unit));
  if (r.NX > kMaxX) {
    std::snprintf(message, sizeof message,
                  "number of x-coordinates NX = %d exceeds the limit of %d", r.NX, kMaxX);
  } else {
    std::snprintf(message, sizeof message, "number of time values NT = %d exceeds the limit of %d",
                  r.NT, kMaxT);
  }
  records::report_refusal(context, message);
}

void compute_concentrations(RunRecord& r, bool plot_hand_off) {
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
