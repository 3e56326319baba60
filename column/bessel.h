// The modified Bessel functions of the first kind, in the forms the exchange
// kernels of nonequilibrium transport need:
//   scaled_i1_ratio(x) = 2 exp(-x) I1(x) / x,  x >= 0,
// which is 1 at x = 0 and falls like sqrt(2 / pi) x^(-3/2) for large x, so
// neither the kernel's small nor its large arguments overflow or divide 0 by 0.
#ifndef COLUMN_BESSEL_H_
#define COLUMN_BESSEL_H_

namespace column {

// 2 exp(-x) I1(x) / x for x >= 0 (+inf gives 0); NaN for x < 0 or NaN.
double scaled_i1_ratio(double x);

// exp(-x) I0(x) for x >= 0 (1 at 0, +inf gives 0); NaN for x < 0 or NaN.
double scaled_i0(double x);

}  // namespace column

#endif  // COLUMN_BESSEL_H_
