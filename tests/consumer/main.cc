// A program of someone else's that uses the installed solutions library and
// the engine.
#include <cmath>
#include <cstdio>

#include "engine/concentration.h"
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
    double result = -1.0;
    solutions::first_type_solution(c.DK, c.t, c.x, c.DX, c.VX, result);
    const double error = std::fabs(result - c.expected) / c.expected;
    std::printf("first_type_solution(%g, %g, %g, %g, %g) = %.17g (relative error %.2g)\n", c.DK,
                c.t, c.x, c.DX, c.VX, result, error);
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

  // The engine on the same cases, stated as V, D, R and mu (R = 2 doubles
  // V, D and mu for the same VX, DX and DK), a pulse, and a refusal.
  struct EngineCase {
    engine::Model model;
    double x, t, expected;
  };
  const EngineCase engine_cases[] = {
      {{engine::Boundary::kFirstType, 1.0, 1.0, 1.0, 0.0, 0.0}, 1.0, 1.0, kCases[0].expected},
      {{engine::Boundary::kFirstType, 3.0, 1.0, 2.0, 0.5, 0.0}, 3.0, 2.0, kCases[1].expected},
      {{engine::Boundary::kFirstType, 1.0, 1.0, 1.0, 0.0, 0.5}, 1.0, 1.0,
       0.22365344813257365528},
  };
  for (const EngineCase& c : engine_cases) {
    double result = -1.0;
    const engine::Status status = engine::concentration(c.model, c.x, c.t, result);
    const double error = std::fabs(result - c.expected) / c.expected;
    std::printf("engine::concentration(x %g, t %g) = %.17g (relative error %.2g)\n", c.x, c.t,
                result, error);
    if (status != engine::Status::kOk || !(error < 1e-14)) ++failures;
  }
  engine::Model no_dispersion;
  no_dispersion.velocity = 1.0;
  double refused = -1.0;
  if (engine::concentration(no_dispersion, 1.0, 1.0, refused) != engine::Status::kInvalid ||
      refused != 0.0) {
    ++failures;
  }
  return failures == 0 ? 0 : 1;
}
