// Floating-point fault detection for the run's arithmetic, and the checked
// exponential, square root and power.
//
// Invalid operations, divisions by zero and overflows are trapped, so the
// first faulting operation in evaluation order ends the run with its report;
// underflow and inexact results stay silent.
#ifndef RECORDS_FLOAT_CHECK_H_
#define RECORDS_FLOAT_CHECK_H_

#include <cfenv>
#include <cfloat>

static_assert(LDBL_MANT_DIG == 64 && LDBL_MAX_EXP == 16384,
              "intermediates need the 80-bit extended format");

namespace records {

// Unmasks the invalid, divide-by-zero and overflow traps and installs the
// handlers that turn a trap into the arithmetic error report. Called once at
// program start (and by tests that check the reports in a child process).
void install_fault_handlers();

// exp, sqrt and pow in the extended format. Arguments outside a function's
// domain, or results beyond the extended range, end the run with the
// math-function error report ("exp", "sqrt", "pow").
long double checked_exp(long double a);
long double checked_sqrt(long double a);
long double checked_pow(long double base, long double exponent);

// Masks every trap and clears the flags for the lifetime of the object, so a
// library call (strtod and the like) can raise its own flags; the previous
// environment, traps included, is restored without raising anything.
class MaskedFaults {
 public:
  MaskedFaults() { feholdexcept(&saved_); }
  ~MaskedFaults() { fesetenv(&saved_); }
  MaskedFaults(const MaskedFaults&) = delete;
  MaskedFaults& operator=(const MaskedFaults&) = delete;
  // Whether the masked code raised any of `excepts`.
  bool raised(int excepts) const { return fetestexcept(excepts) != 0; }

 private:
  fenv_t saved_;
};

}  // namespace records

#endif  // RECORDS_FLOAT_CHECK_H_
