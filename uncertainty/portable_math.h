// The logarithm, the standard normal distribution function and its inverse
// in plain double operations (+ - * /, sqrt and the engine's exp), so that
// the samples they decide have the same bits on every platform: the system
// library's log and erfc differ between C libraries in the last place.
#ifndef UNCERTAINTY_PORTABLE_MATH_H_
#define UNCERTAINTY_PORTABLE_MATH_H_

namespace uncertainty {

// ln x; -inf at 0, NaN below 0 or for NaN, +inf at +inf. x = 2^k m with
// m in [sqrt(1/2), sqrt(2)), ln m = 2 atanh(s), s = (m - 1) / (m + 1), by
// its series to s^23 (|s| <= 0.172: truncation below 1e-18 relative), plus
// k ln 2 with ln 2 in two parts.
double log(double x);

// Phi(z) = P(Z <= z) for the standard normal: erfc(-z / sqrt 2) / 2 as
// erfcx(w) exp(-w^2) with w^2 = z^2 / 2 in double-double, so the lower tail
// keeps its relative accuracy down to the underflow; above 0 as 1 - Phi(-z).
double normal_cdf(double z);

// Phi^-1(p) for p in (0, 1), by Wichura's algorithm AS 241 (PPND16,
// rational approximations, about 1e-16 relative), with this file's log.
// -inf at 0, +inf at 1, NaN outside [0, 1].
double normal_quantile(double p);

}  // namespace uncertainty

#endif  // UNCERTAINTY_PORTABLE_MATH_H_
