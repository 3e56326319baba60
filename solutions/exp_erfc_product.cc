#include "solutions/exp_erfc_product.h"

#include "solutions/checked_math.h"
#include "solutions/extended_exp.h"
#include "solutions/stored.h"

namespace solutions {
namespace {

// Cody's rational Chebyshev approximations (1969), with the range bounds of
// CALERF. The numerator of the asymptotic range has its signs reversed: its
// ratio is added to 1/sqrt(pi).
//
// Each table's error below is the largest relative error of its rational
// form, with the coefficients exactly as stored and 40-digit arithmetic, against
// mpmath, measured by docs/accuracy.py. All three lie below half a unit in
// the last place of a double (1.1e-16): the evaluation's own roundings (a
// few ulps, docs/numerics.md) decide the accuracy of a call, not the
// approximations.
constexpr double kLowerBound = 0.46875;
constexpr double kUpperBound = 4.0;
constexpr double kInverseSqrtPi = 0.5641895835477563;

// Range 1, 0 < X <= 0.46875: erf(X) = X * p1(X^2) / q1(X^2), degree 4 in X^2.
// Largest relative error 1.0e-16. It hardly varies over the range (1.01e-16
// near 0, 0.97e-16 at the bound): the rounding of the coefficients to double
// sets it, not the approximation. erfc = 1 - erf is then at least 0.51, so
// its relative error is no larger. Beyond the bound erfc is approximated
// itself: 1 - erf would lose digits to cancellation as erf nears 1.
constexpr double kP1[5] = {3209.3775891384694, 377.485237685302, 113.86415415105016,
                           3.1611237438705655, 0.18577770618460315};
constexpr double kQ1[5] = {2844.236833439171, 1282.6165260773723, 244.02463793444417,
                           23.601290952344122, 1.0};

// Range 2, 0.46875 < X <= 4: erfc(X) = exp(-X^2) * p2(X) / q2(X), degree 8.
// Largest relative error 3.2e-17.
constexpr double kP2[9] = {1230.3393547979972, 2051.0783778260716, 1712.0476126340707,
                           881.952221241769,   298.6351381974001,  66.11919063714163,
                           8.883149794388377,  0.5641884969886701, 2.1531153547440383e-08};
constexpr double kQ2[9] = {1230.3393548037495, 3439.3676741437216, 4362.619090143247,
                           3290.7992357334597, 1621.3895745666903, 537.1811018620099,
                           117.6939508913125,  15.744926110709835, 1.0};

// Range 3, X > 4: erfc(X) = exp(-X^2) / X * (1/sqrt(pi) + p3(1/X^2) / (X^2 q3(1/X^2))),
// degree 5 in 1/X^2, the asymptotic series' leading term plus a correction
// that vanishes as X grows. Largest relative error 1.4e-17, nearly all of it
// from the constant: the double nearest to 1/sqrt(pi) lies 1.36e-17 (relative)
// below it, and the form's error tends to that as X grows.
constexpr double kP3[6] = {-0.0006587491615298378, -0.016083785148742275,
                           -0.12578172611122926,   -0.36034489994980445,
                           -0.30532663496123236,   -0.016315387137302097};
constexpr double kQ3[6] = {0.0023352049762686918, 0.06051834131244132, 0.5279051029514285,
                           1.8729528499234604,    2.568520192289822,   1.0};

// The power sums take one term per power, ascending, with both sums rounded
// to double after every term; `step` is the factor from one power to the next.
// No term can fault (the powers and sums stay far inside the range), so the
// sums are rounded without the fence of `stored`: it would only lengthen the
// chain of dependent roundings that bounds the cost of a call. The first
// term is the constant itself (0 + p[0] * 1 is exact, and so is its
// rounding), and the first power is the step.
template <int N>
void power_sums(const double (&p)[N], const double (&q)[N], long double step, double& num,
                double& den) {
  num = p[0];
  den = q[0];
  long double power = step;
  for (int k = 1; k < N; ++k) {
    if (k > 1) power *= step;
    num = static_cast<double>(num + p[k] * power);
    den = static_cast<double>(den + q[k] * power);
  }
}

// checked_exp, with the exponential inline below the overflow threshold
// (about 11356.5), where the two are the same function: an out-of-line call
// takes its extended argument through memory, an 80-bit store and reload.
// A NaN fails the comparison and takes the checked path.
constexpr double kFarBelowOverflow = 11356.0;
inline long double exp_of(long double a) {
  if (a < kFarBelowOverflow) return extended_exp(a);
  return checked_exp(a);
}

}  // namespace

void exp_erfc_product(const double& A, const double& B, double& result) {
  if (B == 0.0) {
    result = stored(exp_of(A));
    return;
  }
  const double X = B < 0.0 ? -B : B;
  double num;
  double den;
  if (X <= kLowerBound) {
    power_sums(kP1, kQ1, static_cast<long double>(X) * X, num, den);
    double erfX = stored((static_cast<long double>(X) * num) / den);
    if (B < 0.0) erfX = -erfX;
    const double erfcB = stored(1.0L - erfX);
    result = stored(exp_of(A) * erfcB);
    return;
  }
  if (X <= kUpperBound) {
    power_sums(kP2, kQ2, X, num, den);
    // One exponential of A - X^2: exp(A) and exp(-X^2) may each lie outside
    // the double range while the product does not.
    const long double X2 = static_cast<long double>(X) * X;
    result = stored((exp_of(A - X2) * num) / den);
  } else {
    const long double X2 = static_cast<long double>(X) * X;
    power_sums(kP3, kQ3, 1.0L / X2, num, den);
    result = stored(num / (den * X2) + kInverseSqrtPi);
    result = stored((exp_of(A - X2) * result) / X);
  }
  if (B < 0.0) {
    // erfc(-X) = 2 - erfc(X).
    result = stored(2.0L * exp_of(A) - result);
  }
}

}  // namespace solutions
