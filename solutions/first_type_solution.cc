/*
 * Evaluates one point of the closed form in a single template that both public overloads call,
 * each with its own kind of memo. S, U and H come through the memo, DK then picks the form, and
 * each exponent goes with its erfc argument to exp_erfc_product before the two products are
 * averaged. The order of the statements decides which fault comes first.
 */
#include "solutions/first_type_solution.h"

#include "solutions/checked_math.h"
#include "solutions/exp_erfc_product.h"
#include "solutions/grid_memo.h"
#include "solutions/stored.h"

namespace solutions {
namespace {

constexpr double kZero = 0.0;

// With a GridMemo the values of the time, the x-coordinate and the grid are
// formed at the first point that needs them (grid_memo.h); with NoMemo at
// every point.
template <typename Memo>
void first_type_at(Memo& memo, const double& DK, const double& t, const double& x,
                   const double& DX, const double& VX, double& result) {
  const double S =
      memo.time(0, [&] { return stored(checked_sqrt(static_cast<long double>(DX) * t) * 2.0L); });
  // VX = 3, DX = 1 and DK = 4 give sqrt(16 + 9) = 5.
  const double U = memo.run(0, [&] {
    return stored(checked_sqrt((static_cast<long double>(DX) * DK) * 4.0L +
                               static_cast<long double>(VX) * VX));
  });
  // Formed ahead of the branch although the decay-free form does not use it, so DX = 0 faults here
  // in both forms.
  const double H = memo.place(0, [&] { return stored(x / (static_cast<long double>(DX) * 2.0L)); });

  double E1;
  double E2;
  if (DK != 0.0) {
    const double A1 = stored((static_cast<long double>(VX) - U) * H);
    const double B1 = stored((x - static_cast<long double>(U) * t) / S);
    exp_erfc_product(A1, B1, E1);
    const double A2 = stored((static_cast<long double>(U) + VX) * H);
    const double B2 = stored((static_cast<long double>(U) * t + x) / S);
    exp_erfc_product(A2, B2, E2);
  } else {
    // Decay-free: the exponent of the first product is zero.
    const double B1 = stored((x - static_cast<long double>(VX) * t) / S);
    exp_erfc_product(kZero, B1, E1);
    const double A2 = stored((static_cast<long double>(x) * VX) / DX);
    const double B2 = stored((static_cast<long double>(VX) * t + x) / S);
    exp_erfc_product(A2, B2, E2);
  }
  result = stored((static_cast<long double>(E1) + E2) / 2.0L);
}

}  // namespace

void first_type_solution(const double& DK, const double& t, const double& x, const double& DX,
                         const double& VX, double& result) {
  NoMemo memo;
  first_type_at(memo, DK, t, x, DX, VX, result);
}

// The memo must already know this point's time and x-coordinate: otherwise S or H kept for an
// earlier point is reused.
void first_type_solution(GridMemo& memo, const double& DK, const double& t, const double& x,
                         const double& DX, const double& VX, double& result) {
  first_type_at(memo, DK, t, x, DX, VX, result);
}

}  // namespace solutions
