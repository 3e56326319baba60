// Floating-point fault detection for the run's arithmetic.
//
// Invalid operations, divisions by zero and overflows are trapped, so the
// first faulting operation in evaluation order ends the run with its report;
// underflow and inexact results stay silent. The failures of the checked
// exponential, square root and power (solutions/checked_math.h) end the run
// with the math-function error report.
#ifndef RECORDS_FLOAT_CHECK_H_
#define RECORDS_FLOAT_CHECK_H_

#include <cfenv>

#include "solutions/float_env.h"

namespace records {

// Unmasks the invalid, divide-by-zero and overflow traps, installs the
// handler that turns a trap into the arithmetic error report, and sets the
// math-function failure handler that ends the run with its report ("exp",
// "sqrt", "pow"). Called once at program start (and by tests that check the
// reports in a child process).
void install_fault_handlers();

// Masks every trap and clears the flags for the lifetime of the object, so a
// library call (strtod and the like) can raise its own flags; the previous
// environment, traps included, is restored without raising anything.
class MaskedFaults {
 public:
  MaskedFaults() { solutions::float_env::hold_except(saved_); }
  ~MaskedFaults() { solutions::float_env::set_env(saved_); }
  MaskedFaults(const MaskedFaults&) = delete;
  MaskedFaults& operator=(const MaskedFaults&) = delete;
  // Whether the masked code raised any of `excepts`.
  bool raised(int excepts) const { return solutions::float_env::test_except(excepts) != 0; }

 private:
  fenv_t saved_;
};

}  // namespace records

#endif  // RECORDS_FLOAT_CHECK_H_
