// erf(a) - erf(b) without cancellation: the transverse and vertical factors
// of a source are such differences, and for a narrow source or late times
// their two terms agree to many digits.
#ifndef PLUME_ERF_DIFFERENCE_H_
#define PLUME_ERF_DIFFERENCE_H_

namespace plume {

// erf(a) - erf(b) for any a, b (infinities too), to a few units in the last
// place relative to the result.
double erf_difference(double a, double b);

// erfc(z) for any z, from the engine's scaled erfc.
double erfc(double z);

}  // namespace plume

#endif  // PLUME_ERF_DIFFERENCE_H_
