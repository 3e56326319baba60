// The modified Bessel function K0 scaled by e^x, for the steady state of the
// well (the 2-D point source): its closed form is e^(x v / 2 Dx) K0(w) with
// the two exponentials combined before they are taken.
#ifndef PLUME_BESSEL_K0_H_
#define PLUME_BESSEL_K0_H_

namespace plume {

// e^x K0(x) for x > 0 (+inf at 0, NaN below), to about 1e-15 relative.
double scaled_bessel_k0(double x);

}  // namespace plume

#endif  // PLUME_BESSEL_K0_H_
