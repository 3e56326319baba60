// The hyperbolic sine in plain double arithmetic, on the engine's exp, the
// same bits on every platform.
//
// Below 1 in magnitude its Taylor series to x^19 (truncation below 1e-19
// relative), where (e^x - e^-x)/2 would cancel; up to 22, (E - 1/E)/2 with
// E = exp(|x|); above, where 1/E is below E's last place, E/2, and from 709
// on (exp(|x|/2)/2) exp(|x|/2) so that it stays finite up to about 710.48.
// Measured error against mpmath: docs/numerics.md ("The plume's functions").
#ifndef ENGINE_SINH_H_
#define ENGINE_SINH_H_

namespace engine {

// sinh(x); +-inf beyond about +-710.48, NaN for NaN.
double sinh(double x);

}  // namespace engine

#endif  // ENGINE_SINH_H_
