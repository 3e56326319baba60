#include "solutions/third_type_solution.h"

#include "solutions/checked_math.h"
#include "solutions/exp_erfc_product.h"
#include "solutions/gauss_legendre.h"
#include "solutions/grid_memo.h"
#include "solutions/stored.h"

namespace solutions {
namespace {

constexpr double kZero = 0.0;
// The decay-free form's Gaussian term takes pi as this decimal, 7 units in the
// last place below the double nearest to pi.
constexpr double kPi = 3.14159265358979;
constexpr long double kTwoOverSqrtPi = 1.128379167095512573896158903121545172L;
// Beyond VX^2 / |K| = 1e4 the decay form's bracket loses more than four digits.
constexpr double kCancellationRatio = 1e4;
// The smallest extended value that a store into a double rounds to infinity:
// the largest double plus half its last place.
constexpr long double kBeyondDouble = 0x1.fffffffffffff8p1023L;

long double magnitude(long double v) { return v < 0.0L ? -v : v; }

// checked_sqrt, with the square root inline where it cannot fail: an
// out-of-line call takes its extended argument through memory. Below zero,
// and for a NaN, the checked path.
inline long double sqrt_of(long double a) {
  if (a >= 0.0L) return extended_sqrt(a);
  return checked_sqrt(a);
}

// The decay form where K = 4 DX DK is tiny against VX^2, where the bracket
// of the closed form is a difference of nearly equal terms. The same closed
// form, taken apart without that difference: with Us = U carrying the sign of
// VX (the solution depends on U only through U^2), h = Us - VX = K / (Us + VX)
// and
//   psi(u) = (VX + u) exp((u + VX) H - (Us - u)(Us + u) t / (4 DX)) erfc((x + u t) / S),
// psi(VX) is 2 VX times the first product, psi(Us) is (VX + Us) times the
// product of the bracket's large weight, and the result is
//   VX / (VX + Us) * (E2 - D),  D = (psi(Us) - psi(VX)) / h,
// with E2 the remaining product, exp(-h H) erfc((x - Us t) / S). D is the mean
// of psi' over [VX, Us], taken by 16-point Gauss-Legendre, unless psi changes
// by more than a factor 2 across the interval (decay over long times against
// the flow): the difference then loses at most a bit, and the quadrature
// would not be accurate.
void small_decay_form(const double& t, const double& x, const double& DX,
                      const double& VX, const double& S, const double& K, const double& U,
                      const double& H, double& result) {
  const double Us = VX < 0.0 ? -U : U;
  const double h = stored(K / (static_cast<long double>(Us) + VX));

  // First division by S, as in the first product of the usual evaluation.
  const double A2 = stored(-static_cast<long double>(h) * H);
  const double B2 = stored((x - static_cast<long double>(Us) * t) / S);
  double E2;
  exp_erfc_product(A2, B2, E2);

  const long double t_over_4dx = static_cast<long double>(t) / (4.0L * DX);
  // exp(A(u)) erfc(B(u)) at u = VX + h tau. Us - u is formed as h (1 - tau),
  // not from Us and u, whose difference would keep nothing of h where h is
  // below a unit in the last place of VX. The same holds for -h H in E2.
  auto product_at = [&](long double tau, long double& u, double& product) {
    u = static_cast<long double>(VX) + static_cast<long double>(h) * tau;
    const double A = stored((u + VX) * H - (h * (1.0L - tau)) * (Us + u) * t_over_4dx);
    const double B = stored((x + u * t) / S);
    exp_erfc_product(A, B, product);
  };

  long double u;
  double product;
  product_at(0.0L, u, product);
  const double psi_low = stored((u + VX) * product);
  product_at(1.0L, u, product);
  const double psi_high = stored((u + VX) * product);

  double D;
  const long double change = magnitude(static_cast<long double>(psi_high) - psi_low);
  const long double larger = magnitude(psi_high) > magnitude(psi_low) ? magnitude(psi_high)
                                                                       : magnitude(psi_low);
  if (change > 0.5L * larger) {
    D = stored((static_cast<long double>(psi_high) - psi_low) / h);
  } else {
    // psi'(u) = P(u) (1 + (VX + u)(x + u t) / (2 DX)) - (VX + u) (2/sqrt(pi)) (t/S) G,
    // with the Gaussian G free of u. G is the exponential that the first
    // product takes inside exp_erfc_product; for K < 0 it can exceed the
    // double range while the result does not, so it stays extended.
    const long double d = x - static_cast<long double>(VX) * t;
    const long double G =
        checked_exp(-(d * d + static_cast<long double>(K) * t * t) / ((4.0L * DX) * t));
    const long double gauss_factor = kTwoOverSqrtPi * (static_cast<long double>(t) / S) * G;
    long double sum = 0.0L;
    for (int i = 0; i < kGaussPoints; ++i) {
      product_at(kUnitGaussLegendre.node[i], u, product);
      const double slope =
          stored(product * (1.0L + (VX + u) * (x + u * t) / (2.0L * DX)) - (VX + u) * gauss_factor);
      sum += kUnitGaussLegendre.weight[i] * slope;
    }
    D = stored(sum);
  }
  result = stored(static_cast<long double>(VX) / (static_cast<long double>(VX) + Us) *
                  (static_cast<long double>(E2) - D));
}

// With a GridMemo the values of the time, the x-coordinate and the grid are
// formed at the first point that needs them (grid_memo.h); with NoMemo at
// every point.
template <typename Memo>
void third_type_at(Memo& memo, const double& DK, const double& t, const double& x,
                   const double& DX, const double& VX, double& result) {
  const double S =
      memo.time(0, [&] { return stored(sqrt_of(static_cast<long double>(DX) * t) * 2.0L); });
  const double K = memo.run(0, [&] { return stored((static_cast<long double>(DX) * DK) * 4.0L); });
  const double U =
      memo.run(1, [&] { return stored(sqrt_of(static_cast<long double>(VX) * VX + K)); });
  const double H = memo.place(0, [&] { return stored(x / (static_cast<long double>(DX) * 2.0L)); });
  const double P = memo.place(1, [&] { return stored((static_cast<long double>(VX) * x) / DX); });

  if (DK == 0.0) {
    const double B1 = stored((x - static_cast<long double>(VX) * t) / S);
    double E1;
    exp_erfc_product(kZero, B1, E1);
    const double G1 = stored(0.5L * E1);
    const double A2 = stored((static_cast<long double>(x) * VX) / DX);
    const double B2 = stored((static_cast<long double>(VX) * t + x) / S);
    double E2;
    exp_erfc_product(A2, B2, E2);
    const double G2 =
        stored(((((static_cast<long double>(VX) * t + x) * VX) / DX) + 1.0L) * E2 * 0.5L);
    const long double d = x - static_cast<long double>(VX) * t;
    const double g = stored(checked_exp(-(d * d) / ((static_cast<long double>(DX) * t) * 4.0L)));
    const double G3 =
        stored((sqrt_of(t / (static_cast<long double>(DX) * kPi)) * g) * VX);
    result = stored((static_cast<long double>(G1) - G2) + G3);
    return;
  }

  // In the extended format VX^2 cannot overflow. A negative K (growth rather
  // than decay) cancels in the same way when it is tiny, and not otherwise.
  if (static_cast<long double>(VX) * VX > kCancellationRatio * magnitude(K)) {
    small_decay_form(t, x, DX, VX, S, K, U, H, result);
    return;
  }

  const double A1 = stored(P - static_cast<long double>(DK) * t);
  const double B1 = stored((static_cast<long double>(VX) * t + x) / S);
  double E1;
  exp_erfc_product(A1, B1, E1);
  const double F1 = stored(2.0L * E1);
  const double A2 = stored((static_cast<long double>(VX) - U) * H);
  const double B2 = stored((x - static_cast<long double>(U) * t) / S);
  double E2;
  exp_erfc_product(A2, B2, E2);
  // Without flow the boundary lets no solute in: the concentration is 0,
  // while the weights below would divide by VX. A velocity so small that
  // U / VX lies beyond the double range lets in next to nothing as well
  // (the concentration is of the order of 1 / largest double).
  // Q is at least 1 in magnitude where it is formed; 0 stands for no weights.
  const double Q = memo.run(2, [&] {
    if (VX == 0.0 || magnitude(U / static_cast<long double>(VX)) >= kBeyondDouble) return 0.0;
    return stored(U / static_cast<long double>(VX));
  });
  if (Q == 0.0) {
    result = 0.0;
    return;
  }
  const double F2 = stored((Q - 1.0L) * E2);
  const double A3 = stored((static_cast<long double>(U) + VX) * H);
  const double B3 = stored((static_cast<long double>(U) * t + x) / S);
  double E3;
  exp_erfc_product(A3, B3, E3);
  const double F3 = stored((Q + 1.0L) * E3);
  // The bracket first, then VX^2 / K as two multiplications and a division.
  result = stored(((((static_cast<long double>(F1) + F2) - F3) * VX) * VX) / K);
}

}  // namespace

void third_type_solution(const double& DK, const double& t, const double& x, const double& DX,
                         const double& VX, double& result) {
  NoMemo memo;
  third_type_at(memo, DK, t, x, DX, VX, result);
}

void third_type_solution(GridMemo& memo, const double& DK, const double& t, const double& x,
                         const double& DX, const double& VX, double& result) {
  third_type_at(memo, DK, t, x, DX, VX, result);
}

}  // namespace solutions
