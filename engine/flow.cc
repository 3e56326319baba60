/*
 * Divides a model's parameters by its retardation and derives U, U + VX and U - VX in doubles,
 * whose checks decide acceptance, then forms the double-double values for accepted models only.
 */
#include "engine/flow.h"

#include <cmath>

namespace engine {

bool make_flow(const Model& m, Flow& f) {
  f.VX = m.velocity / m.retardation;
  f.DX = m.dispersion / m.retardation;
  f.DK = m.decay / m.retardation;
  if (!std::isfinite(f.VX) || !std::isfinite(f.DK) || !(f.DX > 0.0) || !std::isfinite(f.DX)) {
    return false;
  }
  const double K = (4.0 * f.DX) * f.DK;
  const double discriminant = f.VX * f.VX + K;
  if (!(discriminant >= 0.0) || !std::isfinite(discriminant)) return false;
  f.U = std::sqrt(discriminant);
  // The sum free of cancellation comes first and K gives the other: VX = 3 and K = 16 make U = 5,
  // sum = 8, diff = 16 / 8 = 2.
  if (f.VX >= 0.0) {
    f.sum = f.U + f.VX;
    // With VX and K both 0 the sum is 0, and the guard avoids 0/0.
    f.diff = f.sum > 0.0 ? K / f.sum : 0.0;
  } else {
    f.diff = f.U - f.VX;
    f.sum = K / f.diff;
  }
  f.vx = dd::divide(m.velocity, m.retardation);
  f.dx = dd::divide(m.dispersion, m.retardation);
  f.dk = dd::divide(m.decay, m.retardation);
  // (U - VX) / (2 DX) = 2 DK / (U + VX), or (U - VX) / (2 DX) where VX < 0.
  f.u = dd::sqrt(dd::add(dd::multiply(f.vx, f.vx), dd::multiply(dd::multiply(f.dx, 4.0), f.dk)));
  const DoubleDouble& u = f.u;
  if (f.VX >= 0.0) {
    const DoubleDouble sum = dd::add(u, f.vx);
    f.steady_rate = f.sum > 0.0 ? dd::divide(dd::multiply(f.dk, 2.0), sum) : DoubleDouble{};
  } else {
    f.steady_rate = dd::divide(dd::add(u, dd::negate(f.vx)), dd::multiply(f.dx, 2.0));
  }
  return true;
}


}  // namespace engine
