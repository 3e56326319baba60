// The concentration table of a run, and the refusal of decks beyond the
// fixed capacities.
#ifndef DRIVER_COMPUTE_H_
#define DRIVER_COMPUTE_H_

#include "driver/run_record.h"

namespace driver {

// Ends the run with a refusal report when NX or NT exceeds its capacity, so
// no value beyond the capacities is ever stored. `deck_unit` names the deck
// in the report.
void refuse_counts_beyond_capacity(const RunRecord& r, int deck_unit);

// Fills CONC for every pair (time outer, x inner) with the solution IBC
// selects, times C0. With `plot_hand_off`, each finished time column goes to
// plot_notice when IPLOT is 1 or more.
void compute_concentrations(RunRecord& r, bool plot_hand_off);

}  // namespace driver

#endif  // DRIVER_COMPUTE_H_
