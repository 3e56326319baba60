// Sine and cosine in plain double arithmetic, the same bits on every
// platform (the system's sin and cos differ between C libraries in the last
// place).
//
// x = k pi/2 + r with |r| <= pi/4 (about), pi/2 in three parts so that the
// first two products with k are exact and r comes out as a pair hi + lo;
// then the Taylor polynomials of sin and cos on r (to r^19 and r^18,
// truncation below 1e-19 relative), the quadrant choosing which and its sign.
// The reduction is exact enough for |x| < 2^20 (about 1.05e6); beyond that
// both return NaN rather than an unreliable value. Measured error against
// mpmath: docs/numerics.md ("The plume's functions").
#ifndef ENGINE_SIN_COS_H_
#define ENGINE_SIN_COS_H_

namespace engine {

// The largest |x| sin and cos accept (NaN beyond, and for infinities).
inline constexpr double kSinCosLimit = 0x1p20;

double sin(double x);
double cos(double x);

}  // namespace engine

#endif  // ENGINE_SIN_COS_H_
