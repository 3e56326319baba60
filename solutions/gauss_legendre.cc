#include "solutions/gauss_legendre.h"

namespace solutions {
namespace {

constexpr long double kPi = 3.141592653589793238462643383279502884L;

// Only for the starting guesses of the Newton iteration, on [0, pi].
constexpr long double cosine(long double y) {
  long double term = 1.0L;
  long double sum = 1.0L;
  for (int k = 1; k <= 30; ++k) {
    term = -term * y * y / ((2 * k - 1) * (2 * k));
    sum += term;
  }
  return sum;
}

struct Legendre {
  long double value;
  long double derivative;
};

constexpr Legendre legendre(int n, long double r) {
  long double previous = 1.0L;
  long double current = r;
  for (int k = 2; k <= n; ++k) {
    const long double next = ((2 * k - 1) * r * current - (k - 1) * previous) / k;
    previous = current;
    current = next;
  }
  return {current, n * (r * current - previous) / (r * r - 1.0L)};
}

constexpr GaussRule unit_rule() {
  constexpr int n = kGaussPoints;
  GaussRule rule{};
  for (int i = 1; i <= n; ++i) {
    // Roots of P_n, from the largest down; Newton converges quadratically
    // from this guess, so a few more steps than needed cost nothing.
    long double r = cosine(kPi * (i - 0.25L) / (n + 0.5L));
    for (int step = 0; step < 12; ++step) r -= legendre(n, r).value / legendre(n, r).derivative;
    const long double d = legendre(n, r).derivative;
    // The largest root goes last, so the nodes ascend.
    rule.node[n - i] = (1.0L + r) / 2.0L;
    rule.weight[n - i] = 1.0L / ((1.0L - r * r) * d * d);
  }
  return rule;
}

}  // namespace

constinit const GaussRule kUnitGaussLegendre = unit_rule();

}  // namespace solutions
