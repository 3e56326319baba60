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

// out[i] = erf_difference(a[i], b[i]) for i < n, the same bits, with the
// exps and scaled erfcs of all n taken together (the engine's vector
// kernels where Highway was found). n at most kMaxBatch.
constexpr int kMaxBatch = 32;
void erf_differences(const double* a, const double* b, int n, double* out);

// out[i] = engine::exp(in[i]) for i < n, together in the same way.
void exps(const double* in, double* out, int n);

}  // namespace plume

#endif  // PLUME_ERF_DIFFERENCE_H_
