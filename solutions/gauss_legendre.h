// The 16-point Gauss-Legendre rule, mapped to the unit interval [0, 1].
#ifndef SOLUTIONS_GAUSS_LEGENDRE_H_
#define SOLUTIONS_GAUSS_LEGENDRE_H_

namespace solutions {

inline constexpr int kGaussPoints = 16;

// Nodes in ascending order in (0, 1); the weights add up to 1, so the weighted
// sum of a function's values is its mean over the interval.
struct GaussRule {
  long double node[kGaussPoints];
  long double weight[kGaussPoints];
};

extern const GaussRule kUnitGaussLegendre;

}  // namespace solutions

#endif  // SOLUTIONS_GAUSS_LEGENDRE_H_
