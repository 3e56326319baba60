// The natural logarithm in plain double arithmetic, the same bits on every
// platform (the system's log rounds the last place differently from one C
// library to another).
//
// x = 2^k m with m in [sqrt(1/2), sqrt(2)), f = m - 1 (exact) and
// s = f / (2 + f): log(m) = 2 atanh(s) = 2s + 2s^3/3 + ..., |s| <= 0.172,
// summed to s^25 (truncation below 1e-20 relative). The leading part is
// arranged as f - (f^2/2 - s (f^2/2 + R)) so that the exact f carries the
// rounding, and k ln 2 is added in two parts. Measured error against mpmath:
// docs/numerics.md ("The plume's functions").
#ifndef ENGINE_LOG_H_
#define ENGINE_LOG_H_

namespace engine {

// log(x); -inf for +-0, NaN below 0 and for NaN, +inf for +inf.
double log(double x);

}  // namespace engine

#endif  // ENGINE_LOG_H_
