// Globally adaptive Gauss-Kronrod quadrature of an integrand of one sign:
// every piece is integrated by the 15-point Kronrod rule, which is kept, and
// by the 7-point Gauss rule on its odd nodes; their difference is the
// piece's error estimate (conservative: it is the error of the Gauss rule).
// The piece with the largest estimate is halved until the sum of the
// estimates and the rounding of the integrand meet the tolerance.
#ifndef PLUME_ADAPTIVE_GAUSS_H_
#define PLUME_ADAPTIVE_GAUSS_H_

#include <cstddef>
#include <vector>

namespace plume {

// The integrand at n nodes: f[i] at u[i], and rel[i] a bound of f[i]'s
// relative rounding error.
class Integrand {
 public:
  virtual void evaluate(const double* u, int n, double* f, double* rel) const = 0;

 protected:
  ~Integrand() = default;
};

struct QuadratureResult {
  double value = 0;
  double error = 0;        // the pieces' estimates plus the rounding bound
  bool converged = false;  // error <= tolerance |value| (or below 1e-300)
  int pieces = 0;
  double variation = 0;    // a bound of the integrand's total variation over the kept
                           // pieces, from their nodes (each piece's at most two monotone runs)
};

// The integral over the pieces between consecutive breakpoints (sorted,
// at least two), to the relative tolerance. With `bounds` (one a piece, an
// upper bound of |integral| over it; the integrand of one sign) the pieces
// are taken largest bound first, and one whose bound is below 1e-3 of the
// tolerance times the value so far (a lower bound of the total) is left out,
// its bound added to the error.
QuadratureResult integrate(const Integrand& integrand, const std::vector<double>& breakpoints,
                           double tolerance, const std::vector<double>* bounds = nullptr,
                           int max_pieces = 4000);

}  // namespace plume

#endif  // PLUME_ADAPTIVE_GAUSS_H_
