// The engine's special functions over arrays, vectorized with Highway and
// dispatched at run time to the best instruction set found (a scalar path
// where there is none): the same operations in the same order as exp.cc and
// scaled_erfc.cc, lane by lane, so every target gives the scalar functions'
// bits (the tests force each target and compare). The base of the vector
// evaluation of the solutions.
#ifndef ENGINE_VECTOR_KERNELS_H_
#define ENGINE_VECTOR_KERNELS_H_

#include <cstddef>

#include "engine/concentration.h"
#include "engine/derivatives.h"

namespace engine {

// out[i] = exp(in[i]).
void exp_many(const double* in, double* out, std::size_t count);

// out[i] = scaled_erfc(n, z[i]) for n in 0..3 and z[i] >= 0.
void scaled_erfc_many(int n, const double* z, double* out, std::size_t count);

// C/C0 and the status at (x[i], t) as engine::concentration gives them, to
// the bit: vectorized for a continuous first-type injection at t > 0, point
// by point otherwise. The environment is held once for the row.
void first_type_row(const Model& model, const double* x, std::size_t count, double t, double* c,
                    Status* status);

// The same for a third-type injection, continuous or a pulse: vectorized at
// t > 0 where the points take the closed form with the decay's mean slope
// (both values of F for a pulse, whose difference or quadrature is then
// taken point by point), point by point otherwise.
void third_type_row(const Model& model, const double* x, std::size_t count, double t, double* c,
                    Status* status);

// C/C0 and the status at the points (x[i], t[i]) as engine::concentration
// gives them, to the bit: each lane at its own time, vectorized where the
// rows are (a continuous first-type injection, a third-type one continuous
// or a pulse, at t > 0), point by point otherwise. The environment is held
// once for all of them.
void concentration_pairs(const Model& model, const double* x, const double* t, std::size_t count,
                         double* c, Status* status);

// The first type's partials of a block as derivatives.cc's loops give
// them, to the bit (for Kernels::first_type_partials). In the caller's
// environment (gradients holds it).
void first_type_partials(const FirstTypeBlock& block);

}  // namespace engine

#endif  // ENGINE_VECTOR_KERNELS_H_
