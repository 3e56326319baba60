// The exponential in plain double arithmetic, with the same bits on every
// platform: the system's exp differs between C libraries in the last place,
// and the engine promises identical results everywhere.
//
// exp(x) = 2^k exp(r), k the integer nearest x / ln 2 and r = x - k ln 2
// (|r| <= ln 2 / 2) with ln 2 split in two parts so that k ln2_hi is exact;
// exp(r) by its Taylor polynomial of degree 13 (truncation below 5e-18
// relative), scaled by two exact powers of two so that results below the
// normal range round once. Straight-line arithmetic and selects only, so a
// vector version can give the same bits. Measured error against mpmath:
// docs/numerics.md ("The engine").
#ifndef ENGINE_EXP_H_
#define ENGINE_EXP_H_

namespace engine {

// exp(x); +inf above about 709.78, 0 below about -745.13, NaN for NaN.
double exp(double x);

}  // namespace engine

#endif  // ENGINE_EXP_H_
