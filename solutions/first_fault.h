// The first fault of an evaluation that runs with the traps masked, in
// evaluation order: a raised flag is seen at the next stored value, a failure
// of exp, sqrt or pow when the function meets it.
//
// With armed traps (the calculator) the first fault ends the run where it
// happens and no record is watched; this is what a library caller gets in
// its place. Reading the flags at every stored value would double the cost
// of an evaluation, so an evaluation first runs without the ordered watch
// and only one that faulted runs again with it.
#ifndef SOLUTIONS_FIRST_FAULT_H_
#define SOLUTIONS_FIRST_FAULT_H_

#include <cfenv>

#include "solutions/checked_math.h"
#include "solutions/float_env.h"

namespace solutions {

// Underflow and inexact results are no faults.
inline constexpr int kFaultFlags = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW;

struct FirstFault {
  // Whether the flags are read at every stored value; otherwise only a
  // failing function takes note, and the caller reads the flags at the end.
  bool ordered = false;
  // The fault flags raised when the first fault was seen, or 0. Several can
  // come from one expression (1/0 - 1/0).
  int flags = 0;
  bool math_failure = false;
  MathFunction function = MathFunction::kExp;
  MathFailure failure = MathFailure::kDomain;

  bool seen() const { return flags != 0 || math_failure; }
};

// The record of the evaluation watched on this thread, or nullptr. It is read
// at every stored value: initial-exec, so that position-independent code (the
// Python module's) reads it from the thread pointer rather than through a
// call; a module loaded later takes its eight bytes from the static TLS
// space the C library keeps for that.
extern constinit thread_local FirstFault* watched_fault __attribute__((tls_model("initial-exec")));

// Called after every stored value: the flags of the expression just stored
// (and of anything unstored before it) count from here on.
inline void note_raised_flags() {
  FirstFault* watched = watched_fault;
  if (watched == nullptr || !watched->ordered || watched->seen()) return;
  watched->flags = float_env::test_except(kFaultFlags);
}

// A flag raised before the failing function was called, in the same
// expression, is the earlier fault.
inline void note_math_failure(FirstFault& record, MathFunction function, MathFailure failure) {
  if (record.seen()) return;
  record.flags = float_env::test_except(kFaultFlags);
  if (record.flags != 0) return;
  record.math_failure = true;
  record.function = function;
  record.failure = failure;
}

}  // namespace solutions

#endif  // SOLUTIONS_FIRST_FAULT_H_
