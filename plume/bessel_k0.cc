#include "plume/bessel_k0.h"

#include <cmath>
#include <limits>

#include "engine/exp.h"
#include "engine/sinh.h"

namespace plume {

double scaled_bessel_k0(double x) {
  if (std::isnan(x) || x < 0) return std::numeric_limits<double>::quiet_NaN();
  if (x == 0) return std::numeric_limits<double>::infinity();
  if (std::isinf(x)) return 0;
  if (x >= 25) {
    // The asymptotic series sqrt(pi / 2x) sum_k a_k, a_k = a_(k-1) (-(2k-1)^2) / (8 k x):
    // its smallest term, near k = 2x, is below e^(-2x).
    double term = 1, sum = 1;
    for (int k = 1; k < 60; ++k) {
      const double next = term * -((2.0 * k - 1) * (2.0 * k - 1)) / (8.0 * k * x);
      if (std::fabs(next) >= std::fabs(term)) break;
      term = next;
      sum += term;
      if (std::fabs(term) < 1e-17 * sum) break;
    }
    return std::sqrt(1.5707963267948966 / x) * sum;
  }
  // e^x K0(x) = int_0^inf exp(-2 x sinh^2(t/2)) dt: the integrand is even and
  // analytic in a strip about the real line, where the trapezoidal rule
  // converges geometrically in 1/h (error near exp(-2 pi d / h) e^(x (1 - cos d)),
  // d = 1/2: below 1e-17 for h = 0.075 and x < 25). Terms stop below e^(-45).
  constexpr double h = 0.075;
  double sum = 0.5;
  for (int k = 1; k < 2000; ++k) {
    const double s = engine::sinh(0.5 * h * k);
    const double exponent = -2 * x * s * s;
    if (exponent < -45) break;
    sum += engine::exp(exponent);
  }
  return h * sum;
}

}  // namespace plume
