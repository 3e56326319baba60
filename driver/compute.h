// The concentration table of a run.
#ifndef DRIVER_COMPUTE_H_
#define DRIVER_COMPUTE_H_

#include "driver/run_record.h"

namespace driver {

// Fills CONC for every pair (time outer, x inner) with the solution IBC
// selects, times C0. With `plot_hand_off`, each finished time column goes to
// plot_notice when IPLOT is 1 or more.
void compute_concentrations(RunRecord& r, bool plot_hand_off);

}  // namespace driver

#endif  // DRIVER_COMPUTE_H_
