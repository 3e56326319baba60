#include "records/float_check.h"

#include <signal.h>
#include <ucontext.h>

#include <cmath>

#include "records/run_end.h"
#include "solutions/extended_exp.h"

namespace records {
namespace {

// The largest extended-format value not above the natural logarithm of the
// largest extended-format value: beyond it the exponential is infinite even
// in the extended format. (The decimal logarithm rounded to nearest lies
// above the true one, and its exponential overflows.)
constexpr long double kLogLargestExtended = 0xb.17217f7d1cf79abp+10L;

// x87 status and control word bits of the three trapped conditions.
constexpr unsigned kX87Invalid = 0x01;
constexpr unsigned kX87DivideByZero = 0x04;
constexpr unsigned kX87Overflow = 0x08;

// An x87 fault is delivered only at the next x87 instruction, so a double
// (SSE) fault that comes later in the program can trap first. A fault still
// pending in the x87 unit is then the earlier one, and it decides.
int pending_x87_fault(const void* context) {
#if defined(__x86_64__)
  const auto* uc = static_cast<const ucontext_t*>(context);
  if (!uc || !uc->uc_mcontext.fpregs) return 0;
  const unsigned pending = uc->uc_mcontext.fpregs->swd & ~uc->uc_mcontext.fpregs->cwd;
  if (pending & kX87Invalid) return kMathInvalid;
  if (pending & kX87DivideByZero) return kMathDivideByZero;
  if (pending & kX87Overflow) return kMathOverflow;
#else
  (void)context;
#endif
  return 0;
}

void on_floating_point_trap(int, siginfo_t* info, void* context) {
  if (int code = pending_x87_fault(context)) report_arithmetic_error(code);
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
  return solutions::extended_exp(a);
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
