// A deck read and computed exactly as the calculator's run reads and
// computes it, with nothing written: the companion's source of every value.
#ifndef PLOT_DECK_RUN_H_
#define PLOT_DECK_RUN_H_

#include "driver/deck_sequence.h"
#include "driver/run_record.h"
#include "records/deck.h"

namespace plot {

using driver::kMaxTitleLines;

struct DeckRun {
  // The run record as the calculator holds it after its computation:
  // CONC(j, i) is the relative concentration times C0.
  driver::RunRecord record;
  // The relative concentrations as the solution routines delivered them,
  // laid out like CONC; they stay valid when C0 is zero.
  double relative[driver::kMaxT][driver::kMaxX];
  // The title lines before the end line, 60 characters each.
  char title[kMaxTitleLines][records::kTitleLength];
  int title_count;
};

// Reads the deck `name` as unit 15 and computes its concentrations. Every
// failure (open, read, capacity refusal, arithmetic) ends the process with
// the calculator's own report and exit status; nothing else is written.
void read_and_compute(const char* name, DeckRun& run);

}  // namespace plot

#endif  // PLOT_DECK_RUN_H_
