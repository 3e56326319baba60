#include "plume/adaptive_gauss.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace plume {

namespace {

#include "plume/gauss_rule.inc"

constexpr double kEpsilon = std::numeric_limits<double>::epsilon();

struct Piece {
  double a, b;
  double value;     // the 15-point Kronrod rule
  double gauss;     // the 7-point Gauss rule on its odd nodes
  double rounding;  // the nodes' rounding, weighted
  double spread;    // the largest less the smallest integrand value at a node
  double error() const { return std::fabs(value - gauss); }
};

Piece make_piece(const Integrand& integrand, double a, double b) {
  double u[kKronrodPoints], f[kKronrodPoints], rel[kKronrodPoints];
  const double width = b - a;
  for (int i = 0; i < kKronrodPoints; ++i) u[i] = a + width * kKronrodNode[i];
  integrand.evaluate(u, kKronrodPoints, f, rel);
  double value = 0, gauss = 0, rounding = 0, largest = f[0], smallest = f[0];
  for (int i = 0; i < kKronrodPoints; ++i) {
    const double term = kKronrodWeight[i] * f[i];
    value += term;
    rounding += std::fabs(term) * rel[i];
    largest = std::max(largest, f[i]);
    smallest = std::min(smallest, f[i]);
  }
  for (int i = 0; i < kGaussPoints; ++i) gauss += kGaussWeight[i] * f[2 * i + 1];
  return {a, b, width * value, width * gauss, std::fabs(width) * rounding, largest - smallest};
}

}  // namespace

QuadratureResult integrate(const Integrand& integrand, const std::vector<double>& breakpoints,
                           double tolerance, const std::vector<double>* bounds, int max_pieces) {
  QuadratureResult result;
  std::vector<Piece> pieces;
  pieces.reserve(breakpoints.size() + 64);
  std::vector<std::size_t> order;
  for (std::size_t i = 0; i + 1 < breakpoints.size(); ++i) order.push_back(i);
  if (bounds)
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t i, std::size_t j) { return (*bounds)[i] > (*bounds)[j]; });
  double so_far = 0, left_out = 0;
  for (std::size_t i : order) {
    const double a = breakpoints[i], b = breakpoints[i + 1];
    if (!(b > a)) continue;
    if (bounds && (*bounds)[i] <= 1e-3 * tolerance * so_far) {
      left_out += (*bounds)[i];
      continue;
    }
    pieces.push_back(make_piece(integrand, a, b));
    so_far += std::fabs(pieces.back().value);
  }
  const auto totals = [&](double& value, double& error, double& rounding) {
    value = error = rounding = 0;
    for (const Piece& p : pieces) {
      value += p.value;
      error += p.error();
      rounding += p.rounding;
    }
  };
  double value, error, rounding;
  totals(value, error, rounding);
  // Halving stops paying once the estimate is down to the rounding.
  while (error + rounding + left_out > 0.5 * tolerance * std::fabs(value) &&
         error > 0.1 * rounding &&
         static_cast<int>(pieces.size()) < max_pieces) {
    std::size_t worst = 0;
    for (std::size_t i = 1; i < pieces.size(); ++i)
      if (pieces[i].error() > pieces[worst].error()) worst = i;
    const Piece p = pieces[worst];
    const double m = 0.5 * p.a + 0.5 * p.b;
    if (!(m > p.a && m < p.b)) break;  // the piece cannot be split in double
    pieces[worst] = make_piece(integrand, p.a, m);
    pieces.push_back(make_piece(integrand, m, p.b));
    totals(value, error, rounding);
  }
  // The coarse rule's error plus a margin for the rounding of the sums.
  result.value = value;
  // Below the normal range the roundings are absolute: 1e4 of the least
  // subnormal covers those of the nodes and sums.
  result.error = error + rounding + left_out +
                 4 * kEpsilon * std::fabs(value) * static_cast<double>(pieces.size()) +
                 1e4 * std::numeric_limits<double>::denorm_min();
  result.converged = result.error <= tolerance * std::fabs(value) || result.error <= 1e-300;
  result.pieces = static_cast<int>(pieces.size());
  for (const Piece& p : pieces) result.variation += 2 * p.spread;
  return result;
}

}  // namespace plume
