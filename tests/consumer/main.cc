// A program of someone else's that uses the installed solutions library.
#include <cmath>
#include <cstdio>

#include "solutions/evaluate.h"
#include "solutions/first_type_solution.h"

namespace {

// Computes each row of a fixed table through two entry points, one that returns only a value and
// one that also returns a status, and compares both with the stored reference. Two calls with
// out-of-range arguments must then come back with their own statuses. Mismatches add to one
// counter, which decides the exit status.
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
    // The start value is negative so that a result left unwritten fails: in the first row the
    // error would be 1.714 / 0.714, about 2.4.
    double result = -1.0;
    solutions::first_type_solution(c.DK, c.t, c.x, c.DX, c.VX, result);
    // Dividing by the bare expected value needs it to be positive; a negative one would make the
    // error negative and pass the check.
    const double error = std::fabs(result - c.expected) / c.expected;
    std::printf("first_type_solution(%g, %g, %g, %g, %g) = %.17g (relative error %.2g)\n", c.DK,
                c.t, c.x, c.DX, c.VX, result, error);
    // Negated so that a NaN error, for which every comparison is false, counts as a failure.
    if (!(error < 1e-14)) ++failures;
  }
  // Through the status path: the same value, and failures come back as
  // statuses while this process goes on.
  for (const Case& c : kCases) {
    double result = -1.0;
    const solutions::Status status = solutions::first_type(c.DK, c.t, c.x, c.DX, c.VX, result);
    if (status != solutions::Status::kOk || !(std::fabs(result - c.expected) / c.expected < 1e-14)) {
      ++failures;
    }
  }
  double ignored = 0.0;
  const solutions::Status overflow = solutions::exp_erfc(710.0, 0.1, ignored);
  const solutions::Status domain = solutions::first_type(0.0, -1.0, 1.0, 1.0, 1.0, ignored);
  std::printf("exp_erfc(710, 0.1): %s; first_type at t = -1: %s\n",
              solutions::status_text(overflow), solutions::status_text(domain));
  if (overflow != solutions::Status::kOverflow) ++failures;
  if (domain != solutions::Status::kSqrtDomain) ++failures;
  return failures == 0 ? 0 : 1;
}
