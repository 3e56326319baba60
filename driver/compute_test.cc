#include "driver/compute.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

#include "solutions/first_type_solution.h"
#include "solutions/third_type_solution.h"

namespace driver {
namespace {

bool same_bits(double a, double b) {
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// The table at full capacity, and a smaller one computed after it with other
// parameters: every entry is the plain routine's value times C0, to the bit,
// and CREL is the last point's.
TEST(ComputeConcentrations, EveryEntryIsThePlainRoutinesValueTimesC0) {
  struct Case {
    int32_t IBC, NX, NT;
    double C0, DK, DX, VX, x0, dx, t0, dt;
  };
  const Case cases[] = {
      {3, kMaxX, kMaxT, 100.0, 0.0005, 4.0, 0.8, 0.0, 4.0, 25.0, 25.0},
      {1, kMaxX, kMaxT, 2.5, 0.05, 0.5, 1.0, 0.0, 0.25, 0.5, 0.5},
      {3, 7, 3, 1.0, 0.0, 2.0, 0.3, -1.0, 1.5, 1.0, 3.0},
      {1, 1, kMaxT, 0.75, 0.0, 1.0, 0.6, 2.0, 0.0, 0.5, 1.0},
  };
  static RunRecord r;
  for (const Case& c : cases) {
    r.IBC = c.IBC;
    r.NX = c.NX;
    r.NT = c.NT;
    r.IPLOT = 0;
    r.C0 = c.C0;
    r.DK = c.DK;
    r.DX = c.DX;
    r.VX = c.VX;
    for (int j = 0; j < c.NX; ++j) r.X[j] = c.x0 + c.dx * j;
    for (int i = 0; i < c.NT; ++i) r.T[i] = c.t0 + c.dt * i;
    compute_concentrations(r, false);
    double relative = 0.0;
    for (int i = 0; i < c.NT; ++i) {
      for (int j = 0; j < c.NX; ++j) {
        if (c.IBC == 1) {
          solutions::first_type_solution(c.DK, r.T[i], r.X[j], c.DX, c.VX, relative);
        } else {
          solutions::third_type_solution(c.DK, r.T[i], r.X[j], c.DX, c.VX, relative);
        }
        EXPECT_TRUE(same_bits(r.CONC[i][j], relative * c.C0))
            << "IBC " << c.IBC << ", NX " << c.NX << ", time " << i << ", x " << j;
      }
    }
    EXPECT_TRUE(same_bits(r.CREL, relative));
  }
}

}  // namespace
}  // namespace driver
