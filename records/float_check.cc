#include "records/float_check.h"

#include <signal.h>

#include <cmath>

#include "records/run_end.h"

namespace records {
namespace {

// The natural logarithm of the largest extended-format value: beyond it the
// exponential is infinite even in the extended format.
constexpr long double kLogLargestExtended = 11356.523406294143949491931078L;

void on_floating_point_trap(int, siginfo_t* info, void*) {
  switch (info->si_code) {
    case FPE_FLTINV:
      report_arithmetic_error(kMathInvalid);
    case FPE_FLTDIV:
      report_arithmetic_error(kMathDivideByZero);
    case FPE_FLTOVF:
      report_arithmetic_error(kMathOverflow);
    case FPE_INTDIV:
    case FPE_INTOVF:
      report_start_up_error(6003);
    default:
      report_arithmetic_error(kMathInvalid);
  }
}

}  // namespace

void install_fault_handlers() {
  struct sigaction action = {};
  action.sa_sigaction = on_floating_point_trap;
  action.sa_flags = SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  sigaction(SIGFPE, &action, nullptr);
  feclearexcept(FE_ALL_EXCEPT);
  feenableexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW);
}

long double checked_exp(long double a) {
  if (a > kLogLargestExtended) report_math_function_error("exp", kMathFunctionOverflow);
  return expl(a);
}

long double checked_sqrt(long double a) {
  if (a < 0.0L) report_math_function_error("sqrt", kMathDomain);
  return sqrtl(a);
}

long double checked_pow(long double base, long double exponent) {
  if (base < 0.0L && exponent != truncl(exponent)) report_math_function_error("pow", kMathDomain);
  long double result;
  {
    MaskedFaults masked;
    result = powl(base, exponent);
    if (masked.raised(FE_OVERFLOW)) {
      report_math_function_error("pow", kMathFunctionOverflow);
    }
    if (masked.raised(FE_DIVBYZERO)) report_math_function_error("pow", 6202);
  }
  return result;
}

}  // namespace records
