/*
 * Walks a deck front to back in one pass, each reader starting at the record where the one before
 * it stopped. The record r fills up as it goes and is lent to the observer between reads. The
 * counts in the control record size both list reads, so they are checked before either list is
 * touched.
 */
#include "driver/deck_sequence.h"

#include <cstdio>

#include "records/run_end.h"
#include "records/units.h"

namespace driver {
namespace {

void read_title(int unit, DeckObserver& observer) {
  observer.title_begin();
  for (int n = 1; n <= kMaxTitleLines; ++n) {
    char line[records::kTitleLength];
    if (!records::read_title_line(unit, line)) {
      observer.title_end(TitleEnd::kEndOfFile);
      records::report_run_time_error(records::kEndOfFile, records::Statement::kRead, unit);
    }
    if (line[0] == '=') {
      observer.title_end(TitleEnd::kEndLine);
      return;
    }
    observer.title_line(line);
  }
  observer.title_end(TitleEnd::kSixtyLines);
}

void refuse_counts_beyond_capacity(const RunRecord& r, int unit) {
  if (r.NX <= kMaxX && r.NT <= kMaxT) return;
  // Room for the longest unit name and the widest counts: the refusal is
  // never cut.
  char context[sizeof ": READ()" + records::kMaxNameLength];
  // Sized by the longer of the two texts with the widest int, so the shorter NT message fits as
  // well.
  char message[sizeof "number of x-coordinates NX = -2147483648 exceeds the limit of 100"];
  std::snprintf(context, sizeof context, ": READ(%s)", records::unit_name(unit));
  // NX is tested first: with NX = 200 and NT = 30 only NX is reported.
  if (r.NX > kMaxX) {
    std::snprintf(message, sizeof message,
                  "number of x-coordinates NX = %d exceeds the limit of %d", r.NX, kMaxX);
  } else {
    std::snprintf(message, sizeof message, "number of time values NT = %d exceeds the limit of %d",
                  r.NT, kMaxT);
  }
  records::report_refusal(context, message);
}

}  // namespace

void read_deck(int unit, RunRecord& r, DeckObserver& observer) {
  read_title(unit, observer);

  records::read_control_record(unit, r.IBC, r.NX, r.NT, r.IPLOT);
  observer.control_read(r);
  refuse_counts_beyond_capacity(r, unit);

  // Array order is the order of labels on the record: the first goes to CUNIT, the last to TUNIT.
  char* const labels[] = {r.CUNIT, r.VUNIT, r.DUNIT, r.KUNIT, r.XUNIT, r.TUNIT};
  records::read_unit_labels(unit, labels);
  records::read_parameters(unit, r.C0, r.VX, r.DX, r.DK, r.XSCLP);
  observer.parameters_read(r);

  records::read_real_list(unit, r.X, r.NX);
  observer.x_list_read(r);

  records::read_real_list(unit, r.T, r.NT);
  observer.t_list_read(r);
}

}  // namespace driver
