#include "solutions/checked_math.h"

#include <atomic>
#include <limits>

#include "solutions/extended_exp.h"
#include "solutions/first_fault.h"

namespace solutions {
namespace {

// The largest extended-format value not above the natural logarithm of the
// largest extended-format value: beyond it the exponential is infinite even
// in the extended format. (The decimal logarithm rounded to nearest lies
// above the true one, and its exponential overflows.) Its neighbours come
// from records/float_check_reference.py.
constexpr long double kLogLargestExtended = 0xb.17217f7d1cf79abp+10L;

std::atomic<MathFailureHandler> handler{nullptr};

// Constants, not computed: returning them raises no flag, so under armed
// traps a handler that returns is not followed by a trap of its own.
constexpr long double kInfinity = std::numeric_limits<long double>::infinity();
constexpr long double kNaN = std::numeric_limits<long double>::quiet_NaN();

}  // namespace

namespace checked_math_detail {

void fail(MathFunction function, MathFailure failure) {
  if (FirstFault* watched = watched_fault) {
    note_math_failure(*watched, function, failure);
    return;
  }
  if (MathFailureHandler h = handler.load(std::memory_order_acquire)) h(function, failure);
}

}  // namespace checked_math_detail

using checked_math_detail::fail;

const char* math_function_name(MathFunction function) {
  switch (function) {
    case MathFunction::kExp:
      return "exp";
    case MathFunction::kSqrt:
      return "sqrt";
    case MathFunction::kPow:
      return "pow";
  }
  return "?";
}

void set_math_failure_handler(MathFailureHandler h) { handler.store(h, std::memory_order_release); }

long double checked_exp(long double a) {
  if (a > kLogLargestExtended) {
    fail(MathFunction::kExp, MathFailure::kOverflow);
    return kInfinity;
  }
  return extended_exp(a);
}

long double checked_sqrt(long double a) {
  if (a < 0.0L) {
    fail(MathFunction::kSqrt, MathFailure::kDomain);
    return kNaN;
  }
  return extended_sqrt(a);
}

}  // namespace solutions
