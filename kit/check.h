// The deck checker: reads a deck as the calculator reads it (the same
// records, columns, field rules and order) and explains it line by line,
// with warnings at likely mistakes and the outcome the calculator's run
// would have. It never ends the process: the deck's bytes are cut into
// fields here and converted by the calculator's own field functions, and
// the computation goes through the library path, which returns statuses.
#ifndef KIT_CHECK_H_
#define KIT_CHECK_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kit/deck_cursor.h"

namespace kit {

// How the calculator's run would end.
enum class DeckEnding {
  kCompletes,   // a normal stop, exit status 0
  kFieldError,  // a field it cannot read (F61nn, F63nn)
  kEndOfDeck,   // the deck ends before a record the run needs (F6501)
  kCapacity,    // NX above 100 or NT above 20, refused after the control record
  kArithmetic,  // the computation faults (M61nn, M62nn)
};

// The steps of the calculator's reading, in order.
enum class DeckStage { kNone, kControl, kParameters, kXList, kTList };

// What was read, as the calculator stores it; valid up to `reached`.
struct DeckValues {
  DeckStage reached = DeckStage::kNone;
  int title_lines = 0;
  int32_t IBC = 0, NX = 0, NT = 0, IPLOT = 0;
  std::string labels[6];  // CUNIT, VUNIT, DUNIT, KUNIT, XUNIT, TUNIT, 10 characters each
  double C0 = 0, VX = 0, DX = 0, DK = 0;
  float XSCLP = 0;
  std::vector<double> X, T;
};

struct DeckCheck {
  std::string explanation;  // lines ended by LF
  DeckEnding ending = DeckEnding::kCompletes;
  std::string code;      // "F6103", "F6501", "M6103"; empty when complete or refused
  int exit_status = 0;   // the calculator's
  FieldColumns field;    // the field that could not be read (kFieldError)
  DeckValues values;

  int status() const { return ending == DeckEnding::kCompletes ? 0 : 1; }
};

DeckCheck check_deck_bytes(std::string_view deck);

// Checks the deck file at `path` and puts the explanation into `out`.
// Returns 0 when the calculator would complete the run, 1 when it would
// not, and 2 when the file cannot be read, is not a regular file or holds
// more than plot::kMaxInputBytes (then `out` holds "PATH: reason", one line
// without a line end).
int check_deck(const std::string& path, std::string& out);

}  // namespace kit

#endif  // KIT_CHECK_H_
