// The input deck read record by record in the run's own order. Whatever a
// reader makes of the deck (the calculator's echo into its report, the
// toolkit's copy of the title) happens in an observer called right after
// each step, so a deck that ends early or is refused leaves behind exactly
// what the steps before it produced.
#ifndef DRIVER_DECK_SEQUENCE_H_
#define DRIVER_DECK_SEQUENCE_H_

#include "driver/run_record.h"
#include "records/deck.h"

namespace driver {

constexpr int kMaxTitleLines = 60;

enum class TitleEnd {
  kEndLine,     // a line with "=" in column 1, consumed
  kSixtyLines,  // the 60th title line; the next line is the control record
  kEndOfFile,   // the deck ended inside the title block
};

class DeckObserver {
 public:
  // Before the first title line is read.
  virtual void title_begin() {}
  // Each title line before the end line, as read.
  virtual void title_line(const char /*line*/[records::kTitleLength]) {}
  // The title block is over. At kEndOfFile the end-of-file report for the
  // deck follows as soon as this returns.
  virtual void title_end(TitleEnd /*how*/) {}
  // IBC, NX, NT and IPLOT are read; a deck beyond the capacities is refused
  // after this returns.
  virtual void control_read(const RunRecord& /*r*/) {}
  // The unit labels and C0, VX, DX, DK, XSCLP are read.
  virtual void parameters_read(const RunRecord& /*r*/) {}
  // X(1..NX) is read.
  virtual void x_list_read(const RunRecord& /*r*/) {}
  // T(1..NT) is read: the deck is complete.
  virtual void t_list_read(const RunRecord& /*r*/) {}

 protected:
  // An observer is lent to read_deck, never owned or deleted through this
  // base: without a virtual destructor the calculator needs no deleting
  // destructor, and with it no operator delete from the C++ runtime.
  ~DeckObserver() = default;
};

// Reads the deck from `unit` (open, at its first line) into `r`, telling
// `observer` after each step. Every failure ends the process with its
// report: the end of the file, a bad field, or NX above 100 or NT above 20,
// refused before any value beyond the capacities is stored. The unit is
// left open after the last time record.
void read_deck(int unit, RunRecord& r, DeckObserver& observer);

}  // namespace driver

#endif  // DRIVER_DECK_SEQUENCE_H_
