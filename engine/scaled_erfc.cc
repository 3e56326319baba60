#include "engine/scaled_erfc.h"

#include "engine/exp.h"

namespace engine {
namespace {

#include "engine/scaled_erfc_coefficients.inc"

// y = 1 / (1 + z) in (0, 1] (0 for z = +inf), the piece of y and u = y minus
// the piece's middle; the middle is within a factor 2 of y on every piece
// but the first, so there u is exact.
struct Argument {
  double y, u;
  int piece;
};

Argument argument(double z) {
  Argument a;
  a.y = 1.0 / (1.0 + z);
  const double scaled = a.y * kScaledErfcPieces;  // exact: a power of two
  // y = 1 (z = 0) and a NaN take the last piece; the vector rows also pass
  // negative arguments in lanes whose value is not used: y < 0 takes the first.
  const double below = scaled < kScaledErfcPieces ? scaled : kScaledErfcPieces - 1.0;
  a.piece = static_cast<int>(below > 0.0 ? below : 0.0);
  a.u = a.y - (a.piece + 0.5) * (1.0 / kScaledErfcPieces);
  return a;
}

// G_n(y) by Horner's rule, then times y^(n + 1) one factor at a time
// (the largest first, so that a result below the normal range rounds late).
double evaluate(int n, const Argument& a) {
  const double(*c)[kScaledErfcPieces] = kScaledErfcPiece[n];
  double p = c[kScaledErfcDegree[n]][a.piece];
  for (int j = kScaledErfcDegree[n] - 1; j >= 0; --j) p = p * a.u + c[j][a.piece];
  for (int m = 0; m <= n; ++m) p = p * a.y;
  return p;
}

}  // namespace

double scaled_erfc(int n, double z) { return evaluate(n, argument(z)); }

void scaled_erfc_pair(int n, double z, double& low, double& high) {
  const Argument a = argument(z);
  low = evaluate(n, a);
  high = evaluate(n + 1, a);
}

double erfcx(double z) {
  if (z >= 0.0) return scaled_erfc(0, z);
  // erfc(z) = 2 - erfc(-z).
  return 2.0 * exp(z * z) - scaled_erfc(0, -z);
}

}  // namespace engine
