// The engine's special functions over arrays, vectorized with Highway and
// dispatched at run time to the best instruction set found (a scalar path
// where there is none): the same operations in the same order as exp.cc and
// scaled_erfc.cc, lane by lane, so every target gives the scalar functions'
// bits (the tests force each target and compare). The base of the vector
// evaluation of the solutions.
#ifndef ENGINE_VECTOR_KERNELS_H_
#define ENGINE_VECTOR_KERNELS_H_

#include <cstddef>

namespace engine {

// out[i] = exp(in[i]).
void exp_many(const double* in, double* out, std::size_t count);

// out[i] = scaled_erfc(n, z[i]) for n in 0..3 and z[i] >= 0.
void scaled_erfc_many(int n, const double* z, double* out, std::size_t count);

}  // namespace engine

#endif  // ENGINE_VECTOR_KERNELS_H_
