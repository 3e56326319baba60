#include <cfenv>
#include <cmath>
#include <limits>

#include "solutions/checked_math.h"

namespace solutions {

namespace {

using checked_math_detail::fail;

// A constant, not computed: returning it raises no flag.
constexpr long double kNaN = std::numeric_limits<long double>::quiet_NaN();

}  // namespace

long double checked_pow(long double base, long double exponent) {
  if (base < 0.0L && exponent != truncl(exponent)) {
    fail(MathFunction::kPow, MathFailure::kDomain);
    return kNaN;
  }
  // powl's own flags decide its failure and are then forgotten: the
  // caller's environment comes back as it was.
  fenv_t saved;
  feholdexcept(&saved);
  const long double result = powl(base, exponent);
  const int raised = fetestexcept(FE_OVERFLOW | FE_DIVBYZERO);
  fesetenv(&saved);
  if (raised & FE_OVERFLOW) {
    fail(MathFunction::kPow, MathFailure::kOverflow);
  } else if (raised & FE_DIVBYZERO) {
    fail(MathFunction::kPow, MathFailure::kSingularity);
  }
  return result;
}

}  // namespace solutions
