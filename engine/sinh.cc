/*
 * Computes sinh on |x|, by a series or one of three exp forms chosen by size, then restores the
 * sign.
 */
#include "engine/sinh.h"

#include "engine/exp.h"

namespace engine {

double sinh(double x) {
  if (x != x) return x;
  // -0.0 is not below 0, so it keeps its sign here and through the series.
  const double a = x < 0 ? -x : x;
  double y;
  if (a < 1) {
    // sinh x = x + x^3 P(x^2), P = 1/3! + z/5! + ... + z^8/19!.
    const double z = a * a;
    double p = 1.0 / 121645100408832000.0;
    p = 1.0 / 355687428096000.0 + z * p;
    p = 1.0 / 1307674368000.0 + z * p;
    p = 1.0 / 6227020800.0 + z * p;
    p = 1.0 / 39916800.0 + z * p;
    p = 1.0 / 362880.0 + z * p;
    p = 1.0 / 5040.0 + z * p;
    p = 1.0 / 120.0 + z * p;
    p = 1.0 / 6.0 + z * p;
    y = a + a * z * p;
  } else if (a <= 22) {
    const double e = exp(a);
    y = 0.5 * (e - 1.0 / e);
  } else if (a < 709) {
    y = 0.5 * exp(a);
  } else {
    const double h = exp(0.5 * a);
    // Halving comes first: at a = 710, h * h would overflow although half of it fits.
    y = (0.5 * h) * h;
  }
  return x < 0 ? -y : y;
}

}  // namespace engine
