// Rounding an extended-format value to the double it is stored into.
#ifndef SOLUTIONS_STORED_H_
#define SOLUTIONS_STORED_H_

namespace solutions {

// The conversion is an x87 store, whose overflow trap is only delivered at the
// next x87 instruction; the wait makes a value too large for a double end the
// run at the store itself, also for the last value a routine stores.
inline double stored(long double value) {
  double rounded = static_cast<double>(value);
  // The memory operand puts the store itself before the wait.
  asm volatile("fwait" : "+m"(rounded));
  return rounded;
}

}  // namespace solutions

#endif  // SOLUTIONS_STORED_H_
