// A program of someone else's that uses the installed solutions library.
#include <cmath>
#include <cstdio>

#include "solutions/first_type_solution.h"

namespace {

struct Case {
  double DK, t, x, DX, VX;
  double expected;  // tests/consumer/reference.py
};

constexpr Case kCases[] = {
    {0.0, 1.0, 1.0, 1.0, 1.0, 0.71379178807790350221},
    {0.25, 2.0, 3.0, 0.5, 1.5, 0.41784056283320039272},
};

}  // namespace

int main() {
  int failures = 0;
  for (const Case& c : kCases) {
    double result = -1.0;
    solutions::first_type_solution(c.DK, c.t, c.x, c.DX, c.VX, result);
    const double error = std::fabs(result - c.expected) / c.expected;
    std::printf("first_type_solution(%g, %g, %g, %g, %g) = %.17g (relative error %.2g)\n", c.DK,
                c.t, c.x, c.DX, c.VX, result, error);
    if (!(error < 1e-14)) ++failures;
  }
  return failures == 0 ? 0 : 1;
}
