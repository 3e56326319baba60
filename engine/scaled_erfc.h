// The scaled repeated integrals of the complementary error function,
//   J_n(z) = exp(z^2) i^n erfc(z),  i^0 erfc = erfc,  i^n erfc(z) = int_z^inf i^(n-1) erfc,
// for n = 0..3 and z >= 0; J_0 is erfcx. The boundary solutions are sums of
// exp(A) erfc(B) whose large terms cancel; written with J_1..J_3 (which fall
// like z^-(n+1)) the cancelling parts are taken out analytically
// (J_n' = -2 (n + 1) J_(n+1), J_(n-2) = 2 n J_n + 2 z J_(n-1)).
//
// Each J_n is a piecewise polynomial in y = 1 / (1 + z), which maps [0, inf)
// onto (0, 1]: J_n(z) = y^(n + 1) G_n(y), G_n smooth on [0, 1], and on each
// of 32 equal pieces of y one polynomial of degree 8 to 10
// (scaled_erfc_coefficients.py), by Horner's rule: one division, the piece
// from the bits of y, and the same operations for every z. Measured error
// against mpmath: docs/numerics.md ("The engine").
#ifndef ENGINE_SCALED_ERFC_H_
#define ENGINE_SCALED_ERFC_H_

namespace engine {

// J_n(z) for n in 0..3 and z >= 0 (z = +inf gives 0).
double scaled_erfc(int n, double z);

// J_n(z) and J_(n+1)(z) for n in 0..2 in one pass (the two sums interleaved),
// the same bits as two calls of scaled_erfc.
void scaled_erfc_pair(int n, double z, double& low, double& high);

// erfcx(z) = exp(z^2) erfc(z) for any z; below about -26.6 it is +inf.
double erfcx(double z);

}  // namespace engine

#endif  // ENGINE_SCALED_ERFC_H_
