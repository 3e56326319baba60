#include "records/float_check.h"

#include <signal.h>
#include <ucontext.h>

#include "records/run_end.h"
#include "solutions/checked_math.h"
#include "solutions/float_env.h"

namespace records {
namespace {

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

[[noreturn]] void report_math_failure(solutions::MathFunction function,
                                      solutions::MathFailure failure) {
  const int code = failure == solutions::MathFailure::kDomain        ? kMathDomain
                   : failure == solutions::MathFailure::kSingularity ? kMathSingularity
                                                                     : kMathFunctionOverflow;
  report_math_function_error(solutions::math_function_name(function), code);
}

}  // namespace

void install_fault_handlers() {
  solutions::set_math_failure_handler(report_math_failure);
  struct sigaction action = {};
  action.sa_sigaction = on_floating_point_trap;
  action.sa_flags = SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  sigaction(SIGFPE, &action, nullptr);
  solutions::float_env::clear_except(FE_ALL_EXCEPT);
  solutions::float_env::enable_except(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW);
}

}  // namespace records
