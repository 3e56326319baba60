// The exponential, square root and power in the extended format, with their
// domain and overflow failures handed to whoever uses the routines.
//
// A program sets one handler for the whole process (the calculator's ends the
// run with its report and does not return). A handler that returns, or no
// handler at all, lets the function return a value that carries the failure
// on through the arithmetic: infinity for an overflow, a NaN for a domain
// error. Inside an evaluation watched on this thread (first_fault.h) the
// failure goes to that evaluation's record instead of the handler.
#ifndef SOLUTIONS_CHECKED_MATH_H_
#define SOLUTIONS_CHECKED_MATH_H_

#include <cfloat>

// On x86 the format is the x87's unless a flag changed it. Other processors
// build the routines with their own long double (aarch64: IEEE quad) but have
// not the calculator's arithmetic: callers ask at run time (the kit refuses
// its calculator arithmetic there).
#if defined(__x86_64__) || defined(__i386__)
static_assert(LDBL_MANT_DIG == 64 && LDBL_MAX_EXP == 16384,
              "intermediates need the 80-bit extended format");
#endif

namespace solutions {

enum class MathFunction { kExp, kSqrt, kPow };

enum class MathFailure {
  kDomain,       // sqrt of a negative number, pow of a negative base to a fraction
  kSingularity,  // pow of zero to a negative power
  kOverflow,     // a result beyond the extended range
};

// "exp", "sqrt" or "pow".
const char* math_function_name(MathFunction function);

using MathFailureHandler = void (*)(MathFunction function, MathFailure failure);

// Sets the process-wide handler (nullptr for none). Meant to be called once,
// before any routine runs; reading it is safe from any thread.
void set_math_failure_handler(MathFailureHandler handler);

long double checked_exp(long double a);
long double checked_sqrt(long double a);
// Apart from the other two (checked_pow.cc): it alone needs the math
// library, which a program that takes no power then does not load.
long double checked_pow(long double base, long double exponent);

// The square root of a >= 0 (or of a NaN), correctly rounded to the
// extended format. In place: the library's sqrtl, which GCC calls for the
// errno of a negative argument, would be the program's only reason to load
// the math library.
inline long double extended_sqrt(long double a) {
#if defined(__x86_64__)
  asm("fsqrt" : "+t"(a));
  return a;
#else
  return __builtin_sqrtl(a);
#endif
}

namespace checked_math_detail {
// Hands a failure to the evaluation watched on this thread, or else to the
// handler.
void fail(MathFunction function, MathFailure failure);
}  // namespace checked_math_detail

}  // namespace solutions

#endif  // SOLUTIONS_CHECKED_MATH_H_
