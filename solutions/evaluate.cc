#include "solutions/evaluate.h"

#include <cfenv>

#include "solutions/checked_math.h"
#include "solutions/exp_erfc_product.h"
#include "solutions/first_fault.h"
#include "solutions/first_type_solution.h"
#include "solutions/third_type_solution.h"

namespace solutions {
namespace {

// fesetenv puts back the exception flags, masks, rounding and precision but
// keeps the x87 condition codes of the evaluation; loading the saved image
// itself gives the caller back every bit it had.
void restore_environment(const fenv_t& env) {
#if defined(__x86_64__) && defined(__GLIBC__)
  asm volatile("fldenv %0\n\tldmxcsr %1" : : "m"(env), "m"(env.__mxcsr) : "memory");
#else
  fesetenv(&env);
#endif
}

// The caller's environment, saved on construction and restored on
// destruction; in between the default one (all traps masked, no flags, round
// to nearest, extended x87 precision), so the values are the calculator's to
// the bit whatever rounding the caller chose. This thread's checked
// functions report to the evaluation's record meanwhile.
class WatchedEvaluation {
 public:
  WatchedEvaluation() : previous_(watched_fault) {
    fegetenv(&caller_);
    fesetenv(FE_DFL_ENV);
    watched_fault = &fault_;
  }
  ~WatchedEvaluation() {
    watched_fault = previous_;
    restore_environment(caller_);
  }
  WatchedEvaluation(const WatchedEvaluation&) = delete;
  WatchedEvaluation& operator=(const WatchedEvaluation&) = delete;

  // Evaluates one point and returns its status; a failing point leaves
  // nothing behind for the next one. Most points raise nothing and are
  // evaluated once; a point that faulted is evaluated again with the flags
  // read at every stored value, which finds the first fault in order.
  template <typename Point>
  Status point(const Point& evaluate) {
    fault_ = FirstFault{};
    evaluate();
    if (!fault_.seen() && fetestexcept(kFaultFlags) == 0) return Status::kOk;
    feclearexcept(kFaultFlags);
    fault_ = FirstFault{};
    fault_.ordered = true;
    evaluate();
    note_raised_flags();
    const Status status = status_of(fault_);
    fault_ = FirstFault{};
    feclearexcept(kFaultFlags);
    return status;
  }

 private:
  // Flags raised together by one expression: the division by zero or the
  // overflow makes the infinity that the invalid operation then meets.
  static Status status_of(const FirstFault& fault) {
    if (fault.flags & FE_DIVBYZERO) return Status::kDivideByZero;
    if (fault.flags & FE_OVERFLOW) return Status::kOverflow;
    if (fault.flags & FE_INVALID) return Status::kInvalid;
    if (!fault.math_failure) return Status::kOk;
    switch (fault.function) {
      case MathFunction::kSqrt:
        return Status::kSqrtDomain;
      case MathFunction::kExp:
        return Status::kExpOverflow;
      case MathFunction::kPow:
        return fault.failure == MathFailure::kDomain        ? Status::kPowDomain
               : fault.failure == MathFailure::kSingularity ? Status::kPowSingularity
                                                            : Status::kPowOverflow;
    }
    return Status::kInvalid;
  }

  FirstFault fault_;
  FirstFault* const previous_;
  fenv_t caller_;
};

using Solution = void (*)(const double&, const double&, const double&, const double&,
                          const double&, double&);

Solution solution_for(Boundary boundary) {
  if (boundary == Boundary::kFirstType) return first_type_solution;
  return third_type_solution;
}

Status evaluate_point(Solution solution, double DK, double t, double x, double DX, double VX,
                      double& result) {
  WatchedEvaluation evaluation;
  return evaluation.point([&] { solution(DK, t, x, DX, VX, result); });
}

}  // namespace

const char* status_text(Status status) {
  switch (status) {
    case Status::kOk:
      return "ok";
    case Status::kInvalid:
      return "floating-point error: invalid";
    case Status::kDivideByZero:
      return "floating-point error: divide by 0";
    case Status::kOverflow:
      return "floating-point error: overflow";
    case Status::kSqrtDomain:
      return "sqrt: DOMAIN error";
    case Status::kExpOverflow:
      return "exp: OVERFLOW error";
    case Status::kPowDomain:
      return "pow: DOMAIN error";
    case Status::kPowOverflow:
      return "pow: OVERFLOW error";
    case Status::kPowSingularity:
      return "pow: SING error";
  }
  return "unknown status";
}

Status first_type(double DK, double t, double x, double DX, double VX, double& result) {
  return evaluate_point(first_type_solution, DK, t, x, DX, VX, result);
}

Status third_type(double DK, double t, double x, double DX, double VX, double& result) {
  return evaluate_point(third_type_solution, DK, t, x, DX, VX, result);
}

Status exp_erfc(double A, double B, double& result) {
  WatchedEvaluation evaluation;
  // The product keeps an intermediate value in its result location, which
  // must not be one of its arguments; A and B are copies here.
  return evaluation.point([&] { exp_erfc_product(A, B, result); });
}

void evaluate_grid(Boundary boundary, const Parameters& parameters, const double* x,
                   std::size_t nx, const double* t, std::size_t nt, double* out,
                   Status* status) {
  const Solution solution = solution_for(boundary);
  // Copies: the routines take their arguments by reference, and each store
  // into out would otherwise make them read the parameters anew.
  const double DK = parameters.DK;
  const double DX = parameters.DX;
  const double VX = parameters.VX;
  WatchedEvaluation evaluation;
  for (std::size_t i = 0; i < nt; ++i) {
    const double time = t[i];
    for (std::size_t j = 0; j < nx; ++j) {
      const double xj = x[j];
      double result;
      status[i * nx + j] = evaluation.point([&] { solution(DK, time, xj, DX, VX, result); });
      out[i * nx + j] = result;
    }
  }
}

}  // namespace solutions
