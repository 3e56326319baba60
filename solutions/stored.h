// Rounding an extended-format value to the double it is stored into.
#ifndef SOLUTIONS_STORED_H_
#define SOLUTIONS_STORED_H_

#include "solutions/first_fault.h"

namespace solutions {

// The conversion is an x87 store, whose overflow trap is only delivered at the
// next x87 instruction; the wait makes a value too large for a double end the
// run at the store itself, also for the last value a routine stores. The
// compiler does not order floating-point faults, so the wait is also a fence:
// the memory operand keeps the store before it, and the memory clobber keeps
// the arithmetic that follows (which reads the arguments anew) after it, so
// that the first faulting step in evaluation order is the one reported.
// With the traps masked, the same point is where a watched evaluation takes
// note of the flags raised so far.
inline double stored(long double value) {
  double rounded = static_cast<double>(value);
#if defined(__x86_64__) || defined(__i386__)
  asm volatile("fwait" : "+m"(rounded) : : "memory");
#else
  // No x87 unit (a build for another processor): the fence alone.
  asm volatile("" : "+m"(rounded) : : "memory");
#endif
  note_raised_flags();
  return rounded;
}

}  // namespace solutions

#endif  // SOLUTIONS_STORED_H_
