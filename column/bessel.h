// The modified Bessel function of the first kind and order one, in the form
// the exchange kernel of nonequilibrium transport needs it:
//   scaled_i1_ratio(x) = 2 exp(-x) I1(x) / x,  x >= 0,
// which is 1 at x = 0 and falls like sqrt(2 / pi) x^(-3/2) for large x, so
// neither the kernel's small nor its large arguments overflow or divide 0 by 0.
#ifndef COLUMN_BESSEL_H_
#define COLUMN_BESSEL_H_

namespace column {

// 2 exp(-x) I1(x) / x for x >= 0 (+inf gives 0); NaN for x < 0 or NaN.
double scaled_i1_ratio(double x);

}  // namespace column

#endif  // COLUMN_BESSEL_H_
