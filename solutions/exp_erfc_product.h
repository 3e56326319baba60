// The product exp(A) * erfc(B), delivered wherever the product itself is a
// double, also where exp(A) alone is not.
//
// The boundary solutions are sums of such products whose exponent A grows
// with the Peclet number (far beyond the double range of exp, about 709)
// while erfc(B) falls below the double range at the same time; the product
// is an ordinary number between 0 and 2. erfc comes from Cody's rational
// approximations in three ranges of X = |B|; in the two outer ones the
// approximation has the form exp(-X^2) R(X), and the routine takes a single
// exponential of A - X^2 instead of exp(A) and exp(-X^2) apart:
//
//   B = 0                exp(A)
//   X <= 0.46875         exp(A) (1 - erf(B)), erf(X) = X p1(X^2) / q1(X^2)
//   0.46875 < X <= 4     exp(A - X^2) p2(X) / q2(X)
//   X > 4                exp(A - X^2) / X (1/sqrt(pi) + p3(1/X^2) / (X^2 q3(1/X^2)))
//
// and for B < 0 in the outer ranges erfc(B) = 2 - erfc(X): the result is
// 2 exp(A) minus the product at X. The range bounds belong to the lower
// range. Intermediates are extended (80-bit); the power sums, erf, erfc and R
// are rounded to double where stored. Nothing is clamped: a stored value
// beyond the double range ends the run with the overflow report, an
// exponent beyond the extended range with the exp function's report, and a
// product below the double range becomes subnormal or 0 without a message.
// Accuracy per range: docs/numerics.md.
#ifndef SOLUTIONS_EXP_ERFC_PRODUCT_H_
#define SOLUTIONS_EXP_ERFC_PRODUCT_H_

namespace solutions {

// `result` must be a location other than A and B: for |B| > 4 it holds an
// intermediate value before the final one.
void exp_erfc_product(const double& A, const double& B, double& result);

}  // namespace solutions

#endif  // SOLUTIONS_EXP_ERFC_PRODUCT_H_
