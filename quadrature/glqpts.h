// Loader of the N-point Gauss-Legendre roots and weights from GLQ.PTS.
#ifndef QUADRATURE_GLQPTS_H_
#define QUADRATURE_GLQPTS_H_

#include <cstdint>

namespace quadrature {

constexpr int kMaxPoints = 256;

// The shared block: weights first, then roots. Position p (counted from 1)
// is element p - 1.
struct GlqTables {
  double glq_weights[kMaxPoints];
  double glq_roots[kMaxPoints];
};

extern GlqTables glq_tables;

// Loads the rule for N = 4, 20, 60, 104 or 256: every root with its
// negative, each weight twice. Any other N writes an error message to the
// report and stops the run.
void GLQPTS(const int32_t& N);

}  // namespace quadrature

#endif  // QUADRATURE_GLQPTS_H_
