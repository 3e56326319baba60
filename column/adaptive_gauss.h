// Globally adaptive Gauss-Legendre quadrature with an error estimate.
//
// Each piece [a, b] carries the 16-point rule on the whole piece and the sum
// of the rule on its two halves; the sum is the piece's value and their
// difference its error estimate (pessimistic: the halves' sum is far more
// accurate than the single rule it is compared with), never below a few
// roundings of the piece's absolute integral. The piece of largest estimate
// is halved until the estimates add up to the tolerance or the budget of
// pieces is spent; the caller gets the value and the estimate either way.
//
// The integrand returns its value and the error of that value (its rounding,
// or the estimate of an integrand that is itself an integral); these errors,
// weighted as the values are, are added to the estimate but do not drive the
// halving, which cannot reduce them.
#ifndef COLUMN_ADAPTIVE_GAUSS_H_
#define COLUMN_ADAPTIVE_GAUSS_H_

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

namespace column {

#include "engine/unit_gauss_rule.inc"

struct Estimate {
  double value = 0.0;
  double error = 0.0;  // estimate of |value - exact|
};

struct Integrand {
  double value = 0.0;
  double error = 0.0;  // error of value, when value is itself computed
};

namespace detail {

struct Rule16 {
  double value;
  double absolute;  // the rule applied to |f|
  double propagated;
};

template <class F>
Rule16 gauss16(F& f, double a, double b) {
  const double h = b - a;
  Rule16 r{0.0, 0.0, 0.0};
  for (int i = 0; i < kUnitGaussPoints; ++i) {
    const Integrand v = f(a + h * kUnitGaussNode[i]);
    r.value += kUnitGaussWeight[i] * v.value;
    r.absolute += kUnitGaussWeight[i] * std::fabs(v.value);
    r.propagated += kUnitGaussWeight[i] * v.error;
  }
  r.value *= h;
  r.absolute *= h;
  r.propagated *= std::fabs(h);
  return r;
}

struct Piece {
  double a, b;
  Rule16 left, right;
  double whole;  // the single rule on [a, b]
  double value() const { return left.value + right.value; }
  double error() const {
    constexpr double kRoundings = 64.0 * std::numeric_limits<double>::epsilon();
    return std::max(std::fabs(whole - value()), kRoundings * (left.absolute + right.absolute));
  }
  double propagated() const { return left.propagated + right.propagated; }
};

template <class F>
Piece make_piece(F& f, double a, double b, double whole) {
  const double m = 0.5 * (a + b);
  return Piece{a, b, gauss16(f, a, m), gauss16(f, m, b), whole};
}

}  // namespace detail

// The integral of f over [breaks.front(), breaks.back()], the breaks sorted
// ascending (the integrand's kinks, peaks and fronts: the rule is never
// asked to find them), to an estimated error of at most
// relative * |value| + absolute, with at most max_pieces pieces.
template <class F>
Estimate integrate(F&& f, const std::vector<double>& breaks, double relative, double absolute,
                   std::size_t max_pieces) {
  std::vector<detail::Piece> pieces;
  for (std::size_t i = 0; i + 1 < breaks.size(); ++i) {
    const double a = breaks[i];
    const double b = breaks[i + 1];
    if (!(b > a)) continue;
    pieces.push_back(detail::make_piece(f, a, b, detail::gauss16(f, a, b).value));
  }
  auto totals = [&pieces](double& value, double& error, double& propagated) {
    value = 0.0;
    error = 0.0;
    propagated = 0.0;
    for (const detail::Piece& p : pieces) {
      value += p.value();
      error += p.error();
      propagated += p.propagated();
    }
  };
  double value = 0.0;
  double error = 0.0;
  double propagated = 0.0;
  totals(value, error, propagated);
  while (error > relative * std::fabs(value) + absolute && pieces.size() < max_pieces) {
    auto worst = std::max_element(pieces.begin(), pieces.end(),
                                  [](const detail::Piece& x, const detail::Piece& y) {
                                    return x.error() < y.error();
                                  });
    const detail::Piece p = *worst;
    const double m = 0.5 * (p.a + p.b);
    if (!(m > p.a && m < p.b)) break;  // the piece cannot be halved in double
    *worst = detail::make_piece(f, p.a, m, p.left.value);
    pieces.push_back(detail::make_piece(f, m, p.b, p.right.value));
    totals(value, error, propagated);
  }
  return Estimate{value, error + propagated};
}

}  // namespace column

#endif  // COLUMN_ADAPTIVE_GAUSS_H_
