#include "engine/concentration.h"

#include <cmath>
#include <limits>

#include "engine/double_double.h"
#include "engine/exp.h"
#include "engine/flow.h"
#include "engine/quiet_environment.h"
#include "engine/scaled_erfc.h"

namespace engine {
namespace {

#include "engine/unit_gauss_rule.inc"

constexpr double kOneOverSqrtPi = 0x1.20dd750429b6dp-1;

double J(int n, double z) { return scaled_erfc(n, z); }

// Sums of J_n(z) and J_(n+1)(z) take both from one pass (the bits of two
// calls).
struct Pair {
  double low, high;
};
Pair J_pair(int n, double z) {
  Pair p;
  scaled_erfc_pair(n, z, p.low, p.high);
  return p;
}
double magnitude(double v) { return v < 0.0 ? -v : v; }

// J_n at an argument of either sign, for the small negative ones of slow
// flow: J_n(-z) = (-1)^n J_n(z) + exp(z^2) P_n(z), from erfc(-z) = 2 - erfc(z)
// and the recurrence; for z >= 0 neither term cancels the other.
double J_any(int n, double z);

// J_n and J_(n+1) at an argument of either sign.
Pair J_any_pair(int n, double z) {
  if (z >= 0.0) return J_pair(n, z);
  return {J_any(n, z), J_any(n + 1, z)};
}

double J_any(int n, double z) {
  if (z >= 0.0) return J(n, z);
  const double y = -z;
  const double e = exp(y * y);
  switch (n) {
    case 0: return 2.0 * e - J(0, y);
    case 1: return (2.0 * y) * e + J(1, y);
    case 2: return 0.5 * ((1.0 + 2.0 * (y * y)) * e) - J(2, y);
    default: return (y * (3.0 + 2.0 * (y * y)) / 6.0) * e + J(3, y);
  }
}

// The sum over the nodes of the n-point Gauss-Legendre rule on [0, 1] of
// weight times term(node), in the order of the nodes.
template <int n, class Term>
double by_rule(const double (&node)[n], const double (&weight)[n], const Term& term) {
  double sum = 0.0;
  for (int i = 0; i < n; ++i) sum += weight[i] * term(node[i]);
  return sum;
}

// The mean over [0, 1] of a sum of J_m(b + l tau) terms (m >= 1, b >= -1,
// their products with polynomials of degree <= 1 in tau included) where
// h = |l| / (1 + max(b, 0)) <= 1, on as few nodes as keep the rule's error
// below 1/100 of a unit in the last place. J_m changes on the scale 1 + b:
// with J_m^(k) = (-2)^k (m+1)...(m+k) J_(m+k) and J_m(z) ~ 1 / (sqrt(pi)
// 2^m z^(m+1)), the n-point rule's relative error is about
// (n + 1) (h^n n!^2 / (2n)!)^2; measured against a finer rule it is at most
// 2.6 times that for n <= 4, and these bounds also hold the measured error
// of the 6- and 8-point rules (which grows faster than the estimate) far
// below a unit in the last place. The sixteen points of h <= 1 leave about
// 1e-11 units there; past h = 1 they are taken too, where the caller's
// interval allows.
template <class Term>
double mean_by_rule(double h, const Term& term) {
  if (h <= 5e-5) return by_rule(kUnitGauss2Node, kUnitGauss2Weight, term);
  if (h <= 0.002) return by_rule(kUnitGauss3Node, kUnitGauss3Weight, term);
  if (h <= 0.01) return by_rule(kUnitGauss4Node, kUnitGauss4Weight, term);
  if (h <= 0.04) return by_rule(kUnitGauss6Node, kUnitGauss6Weight, term);
  if (h <= 0.1) return by_rule(kUnitGauss8Node, kUnitGauss8Weight, term);
  return by_rule(kUnitGaussNode, kUnitGaussWeight, term);
}

// The third type's mean slope D alone (a mean of J_1 and J_2 with constant
// weights, no factor in tau) on the rules by looser bounds: each keeps the
// rule's error below 0.3 eps (engine/mean_rule_bounds.py measures them
// against mpmath), which F's two terms, cancelling at most a few times,
// carry as at most about an eps.
template <class Term>
double slope_by_rule(double h, const Term& term) {
  if (h <= 1.2e-4) return by_rule(kUnitGauss2Node, kUnitGauss2Weight, term);
  if (h <= 0.0035) return by_rule(kUnitGauss3Node, kUnitGauss3Weight, term);
  if (h <= 0.018) return by_rule(kUnitGauss4Node, kUnitGauss4Weight, term);
  if (h <= 0.1) return by_rule(kUnitGauss6Node, kUnitGauss6Weight, term);
  if (h <= 0.22) return by_rule(kUnitGauss8Node, kUnitGauss8Weight, term);
  return by_rule(kUnitGaussNode, kUnitGaussWeight, term);
}

// The time's quantities: S = 2 sqrt(DX t), delta = (x - VX t)/S, and the
// common exponent g = A - B^2 of every product exp(A) erfc(B) of the
// solution, g = -delta^2 - DK t, formed without A or B^2.
struct AtTime {
  double S, delta, g, eg, Bm, Bp, b0;
  double rS;        // 1 / S
  bool reciprocal;  // quotients by S taken as products by rS
  double over_S(double v) const { return reciprocal ? v * rS : v / S; }
};

// exp(hi + lo) = exp(hi) (1 + lo) to within a unit in the last place.
double exp_of(DoubleDouble e) {
  const double v = exp(e.hi);
  return v + v * e.lo;
}

// g = -(x - VX t)^2 / (4 DX t) - DK t from d = x - VX t, in double-double.
// Where d^2 or the quotient would leave the range of the double-double's
// products (astronomical times, or times so small that x/S is huge) g is far
// below the exponent range: -inf, so that exp(g) is 0 and not inf/inf.
// Beyond 2^480 but with a moderate quotient (a huge dispersion) the
// double's delta^2 is taken.
//
// `plain`: g = -(d / (4 DX t)) d in doubles (three roundings, an error of
// at most about 3 |g| eps), for a first-type value of F without decay at
// VX >= 0. Ahead of the front (delta >= 0) both of its terms fall with x at
// a relative rate of at least 2 delta / S (erfcx(B) < 1 / (sqrt(pi) B)), so
// the point's condition is at least 2 delta x / S >= 2 delta^2 = 2 |g| and
// the error at most 1.5 kappa eps; behind it the terms with exp(g) are a
// correction of at most erfc(|delta|) / 2 to an F of at least 1/2, and
// 3 delta^2 erfc(|delta|) < 1/2.
DoubleDouble exponent(const Flow& f, DoubleDouble d, DoubleDouble time, double delta,
                      bool plain = false) {
  if (plain) {
    const double spread = dd::times_four(dd::multiply(f.dx, time)).hi;
    const double q = dd::reciprocal_usable(spread) ? d.hi * (1.0 / spread) : d.hi / spread;
    return {-(q * d.hi), 0.0};
  }
  const double square = delta * delta;
  if (!(square <= 0x1p900) || f.DK * time.hi > 0x1p900) {
    return {-std::numeric_limits<double>::infinity(), 0.0};
  }
  if (!(magnitude(d.hi) <= 0x1p480)) {
    return dd::negate(dd::add({square, 0.0}, dd::multiply(f.dk, time)));
  }
  const DoubleDouble spread = dd::times_four(dd::multiply(f.dx, time));
  // By the reciprocal of the spread, which a row's points share.
  const DoubleDouble quotient = dd::reciprocal_usable(spread.hi)
                                    ? dd::divide(dd::multiply(d, d), spread, 1.0 / spread.hi)
                                    : dd::divide(dd::multiply(d, d), spread);
  return dd::negate(dd::add(quotient, dd::multiply(f.dk, time)));
}

// The time is a double-double: a pulse's quadrature nodes t - T0 + s keep
// s exactly, for at a sharp front the response changes on a scale far
// below a unit in the last place of t.
// kNoFronts leaves B_ and B+ out (0): the instantaneous response, at a
// pulse's many nodes, does not use them; kPlan leaves g and exp(g) out too
// (0), which the quadrature's plan does not use either.
enum class Terms { kAll, kNoFronts, kPlan };

AtTime at_time(const Flow& f, double x, DoubleDouble time, Terms terms = Terms::kAll,
               bool plain_exponent = false) {
  const double t = time.hi;
  AtTime a;
  a.S = 2.0 * std::sqrt(f.DX * t);
  // g = -(x - VX t)^2 / (4 DX t) - DK t, in double-double.
  // Products beyond the double range (astronomical times) in plain doubles,
  // as infinities.
  const bool beyond = !(magnitude(f.VX * t) <= 0x1p1000 && magnitude(f.U * t) <= 0x1p1000);
  const DoubleDouble d = beyond ? DoubleDouble{x - f.VX * t, 0.0}
                                : dd::add({x, 0.0}, dd::negate(dd::multiply(f.vx, time)));
  // The quotients by S as products by its reciprocal, which a row's points
  // share (1/2 eps more each).
  a.reciprocal = dd::reciprocal_usable(a.S);
  a.rS = 1.0 / a.S;
  a.delta = a.over_S(d.hi);
  a.b0 = a.over_S(x + f.VX * t);
  a.g = a.eg = 0.0;
  if (terms != Terms::kPlan) {
    const DoubleDouble g = exponent(f, d, time, a.delta, plain_exponent);
    a.g = g.hi;
    a.eg = exp_of(g);
  }
  if (terms != Terms::kAll) {
    a.Bm = a.Bp = 0.0;
    return a;
  }
  // Near the front x - U t cancels: from the double-double U and t.
  a.Bm = a.over_S(beyond ? x - f.U * t : dd::add({x, 0.0}, dd::negate(dd::multiply(f.u, time))).hi);
  a.Bp = a.over_S(x + f.U * t);
  return a;
}

// exp(A_) = exp((VX - U) x / (2 DX)), the steady state's exponential.
// Without decay the rate is 0 and the exponential 1 (what exp_of gives
// for the finite x of the model).
double steady_exp(const Flow& f, double x) {
  if (f.steady_rate.hi == 0.0 && f.steady_rate.lo == 0.0) return 1.0;
  return exp_of(dd::negate(dd::multiply(f.steady_rate, x)));
}

// First type: F = (exp(A_) erfc(B_) + exp(A+) erfc(B+)) / 2 with
// A_ = (VX - U) x / (2 DX), A+ = (VX + U) x / (2 DX), B+- = (x +- U t)/S.
// `steady_below`: the B_ below which the steady state is kept apart; 0 for a
// value of F, more for a pulse's difference of two (see continuous()).
Split first_type(const Flow& f, double x, DoubleDouble time, double steady_below) {
  const bool plain = steady_below == 0.0 && f.DK == 0.0 && f.VX >= 0.0;  // see exponent()
  const AtTime a = at_time(f, x, time, Terms::kAll, plain);
  Split s;
  // Far ahead of the front every term has the factor exp(g), here 0: the
  // value of the products below without their sums.
  if (a.eg == 0.0 && a.Bm >= steady_below && a.Bm >= 0.0) return s;
  const double plus = a.eg * J(0, a.Bp);
  if (a.Bm >= steady_below) {
    s.rest = 0.5 * (a.eg * J(0, a.Bm) + plus);
  } else {
    // erfc(B) = 2 - erfc(-B): the steady state apart.
    s.steady = steady_exp(f, x);
    const double z0 = x / a.S;
    if (steady_below > 0.0 && 2.0 * z0 <= 1.0 + magnitude(a.Bm)) {
      // Near the boundary against the spread (slow flow, long times):
      // J_0(B+) - J_0(-B_) cancels; it is -2 times the integral of J_1 over
      // [-B_, B+], an interval of length 2 x/S. Only a pulse's difference of
      // two such corrections needs their digits: beside the steady state a
      // correction's absolute error is at most 2 eps of F.
      double mean = 0.0;
      for (int i = 0; i < kUnitGaussPoints; ++i) {
        mean += kUnitGaussWeight[i] * J_any(1, -a.Bm + (2.0 * z0) * kUnitGaussNode[i]);
      }
      s.rest = -2.0 * (a.eg * (z0 * mean));
    } else {
      s.rest = 0.5 * (plus - a.eg * J_any(0, -a.Bm));
    }
  }
  return s;
}

// Third type:
//   F = VX/(U+VX) exp(A_) erfc(B_) - VX/(U-VX) exp(A+) erfc(B+)
//       + VX^2/(2 DX DK) exp(VX x/DX - DK t) erfc(b0),   b0 = (x + VX t)/S.
// The last two terms cancel as DK -> 0; with phi(u) = (u + VX) J_0((x + u t)/S)
// they are -VX/(U+VX) exp(g) D, D = (phi(U) - phi(VX)) / (U - VX), the mean of
//   phi'(u) = 4 J_2(b(u)) + 2 delta J_1(b(u))
// over [VX, U], in which the large parts of erfcx cancel no more. D is that
// mean by Gauss-Legendre where b moves by at most 1 + b0 across the
// interval (the rule is then exact to far below a unit in the last place),
// else the difference itself, which then loses at most a few bits.
double mean_slope(const Flow& f, const AtTime& a, double t) {
  const double db = f.diff * t / a.S;
  if (db == 0.0) {  // U = VX
    const Pair j = J_pair(1, a.b0);
    return 4.0 * j.high + (2.0 * a.delta) * j.low;
  }
  if (a.b0 >= 0.0 && a.b0 + db >= 0.0) {
    const double h = magnitude(db) / (1.0 + a.b0);
    if (h <= 1.0) {
      return slope_by_rule(h, [&](double tau) {
        const Pair j = J_pair(1, a.b0 + db * tau);
        return 4.0 * j.high + (2.0 * a.delta) * j.low;
      });
    }
  }
  return (f.sum * erfcx(a.Bp) - (2.0 * f.VX) * erfcx(a.b0)) / f.diff;
}

// Q(delta, c) = J_0(delta) - 4 J_2(delta + c) - 2 delta J_1(delta + c), the
// decay-free bracket, which vanishes with c: as the integral over c of its
// derivative (J_n' = -2 (n + 1) J_(n+1)), all of whose terms are positive,
// it keeps its digits for small c. For |c| <= 1 + |delta|; delta may be
// slightly negative (then also the argument at the lower end), and c is
// negative against the flow, the arguments then running down from delta.
double small_flow_bracket(double delta, double c) {
  const double least = c < 0.0 ? delta + c : delta;
  const double h = magnitude(c) / (1.0 + (least > 0.0 ? least : 0.0));
  const double Q = mean_by_rule(h, [&](double tau) {
    const Pair j = J_any_pair(2, delta + c * tau);
    return 24.0 * j.high + (8.0 * delta) * j.low;
  });
  return c * Q;
}

// Against the flow with little decay (U + VX small beside -VX, the weight
// VX/(U + VX) unbounded) the first and last terms cancel instead of the
// second and last:
//   F = -VX/(U - VX) exp(g) [J_0(B+) - E],
// E = ((U - VX) J_0(B_) + 2 VX J_0(b0)) / (U + VX), the mean over u in
// [-VX, U] of 4 J_2(b(u)) + 2 delta J_1(b(u)), b(u) = (x - u t)/S, which
// runs from b0 to B_. E is that mean by the rule where the arguments
// stay above -5 (their exp(y^2) finite, none of the terms cancelling since
// delta = B+ > 0), else the difference itself.
Split against_flow(const Flow& f, double x, DoubleDouble time, const AtTime& a) {
  const double t = time.hi;
  Split s;
  const double weight = -f.VX / f.diff;
  const double db = f.sum * t / a.S;  // (U + VX) t / S, below 0 with growth
  const auto slope = [&](double b) {
    const Pair j = J_any_pair(1, b);
    return 4.0 * j.high + (2.0 * a.delta) * j.low;
  };
  const double lowest = db > 0.0 ? a.b0 - db : a.b0;
  const double highest = db > 0.0 ? a.b0 : a.b0 - db;
  if (highest < -1.0) {
    // All behind the front, where exp(g) and exp(b^2) leave the range apart:
    // with J_0(b) = 2 exp(b^2) - J_0(-b), E's steady part is
    //   2 exp(A3) [1 + r expm1(q)/q],  A3 = VX x/DX - DK t,
    // r = (U - VX) ((U - VX) t - 2 x) / (4 DX), q = (U + VX) / (U - VX) r,
    // and the rest the mean of 4 J_2(z) - 2 delta J_1(z) at z = -b(u) > 0.
    const double r = f.diff * (f.diff * t - 2.0 * x) / (4.0 * f.DX);
    const double q = f.sum * (f.diff * t - 2.0 * x) / (4.0 * f.DX);
    const DoubleDouble A3 = dd::add(dd::divide(dd::multiply(f.vx, x), f.dx),
                                    dd::negate(dd::multiply(f.dk, time)));
    double steady;
    if (magnitude(q) < 0.5) {
      double e1 = 0.0;  // expm1(q)/q by its series
      for (int k = 20; k >= 1; --k) e1 = (1.0 + q * e1) / (k + 1);
      e1 = 1.0 + q * e1;
      steady = exp_of(A3) * (1.0 + r * e1);
    } else {
      // exp(A3) + (r/q) (exp(A_) - exp(A3)), the two exponentials apart.
      const double e3 = exp_of(A3);
      steady = e3 + (f.diff / f.sum) * (steady_exp(f, x) - e3);
    }
    const auto regular = [&](double z) {
      const Pair j = J_pair(1, z);
      return 4.0 * j.high - (2.0 * a.delta) * j.low;
    };
    double E_rest;
    const double hr = magnitude(db) / (1.0 - highest);
    if (db == 0.0) {
      E_rest = regular(-a.b0);
    } else if (hr <= 1.0) {
      E_rest = mean_by_rule(hr, [&](double tau) { return regular(db * tau - a.b0); });
    } else {
      E_rest = (f.diff * J(0, -a.Bm) + (2.0 * f.VX) * J(0, -a.b0)) / f.sum;
    }
    s.steady = -weight * (2.0 * steady);
    s.growing = true;
    s.rest = weight * (a.eg * (J(0, a.Bp) + E_rest));
    return s;
  }
  const double h = magnitude(db) / (1.0 + (lowest > 0.0 ? lowest : 0.0));
  const double c = (2.0 * f.VX) * t / a.S;  // below 0
  if (lowest >= -1.0 && 4.0 * -c <= 1.0 + magnitude(a.delta)) {
    // Slow flow: J_0(B+) - E vanishes with VX (and U). As in third_type's
    // slow-flow form it is Q(delta, c), from J_0(delta) - 4 J_2(b0) -
    // 2 delta J_1(b0), plus
    //   db * mean over tau of [-2 J_1(delta + db tau) - (1 - tau) G(b0 - db tau)],
    // G = 24 J_3 + 8 delta J_2, from J_0(B+) - J_0(delta) and
    // 4 J_2(b0) + 2 delta J_1(b0) - E integrated by parts. Here |db| <= |c|/2,
    // and where db < 0 (growth) the two parts cancel by at most a bit.
    double sum = 0.0;
    if (db != 0.0) {
      sum = mean_by_rule(h, [&](double tau) {
        const Pair j = J_any_pair(2, a.b0 - db * tau);
        const double G = 24.0 * j.high + (8.0 * a.delta) * j.low;
        return -2.0 * J(1, a.delta + db * tau) - (1.0 - tau) * G;
      });
    }
    s.rest = weight * (a.eg * (small_flow_bracket(a.delta, c) + db * sum));
    return s;
  }
  double E;
  if (db == 0.0) {
    E = slope(a.b0);
  } else if (lowest >= -5.0 && h <= 1.0) {
    E = mean_by_rule(h, [&](double tau) { return slope(a.b0 - db * tau); });
  } else {
    E = (f.diff * erfcx(a.Bm) + (2.0 * f.VX) * erfcx(a.b0)) / f.sum;
  }
  s.rest = weight * (a.eg * (J(0, a.Bp) - E));
  return s;
}

Split third_type(const Flow& f, double x, DoubleDouble time) {
  Split s;
  if (f.VX == 0.0) return s;  // no flow: the boundary lets nothing in
  const double t = time.hi;
  const AtTime a = at_time(f, x, time);
  if (against_flow_form(f)) return against_flow(f, x, time, a);
  const double weight = f.VX / f.sum;
  const double c = (2.0 * f.VX) * t / a.S;
  const double db = f.diff * t / a.S;  // (U - VX) t / S
  const double low = a.delta < a.Bm ? a.delta : a.Bm;
  // Far ahead of the front every term has the factor exp(g), here 0; where
  // all the arguments of the J_n below are >= 0 they are finite, and the
  // value is 0 without them.
  if (a.eg == 0.0 && low >= 0.0 && a.b0 >= 0.0 && magnitude(db) <= a.delta) return s;
  if (low >= -1.0 && 4.0 * magnitude(c) <= 1.0 + magnitude(a.delta) &&
      magnitude(db) <= 1.0 + magnitude(low)) {
    // Slow flow (VX t and U t small against S): the bracket J_0(B_) - D
    // vanishes with VX and U. (Where 2 VX t/S is above a quarter of
    // 1 + |delta| the direct form loses at most about two bits.) With p = VX t/S, w = p + db tau and
    // G(w) = 4 J_2(x/S + w) + 2 delta J_1(x/S + w) (so that D is the mean
    // of G over [p, p + db]), it is Q(delta, 2 p) plus
    //   db * mean over tau of [2 J_1(x/S - w) + (1 - tau) (-G'(w))],
    // the first from J_0(B_) - J_0(delta), the second from G(p) - mean G
    // integrated by parts; every term is positive where the arguments are.
    // Behind the front (delta or B_ below 0) the same form holds with J_n
    // continued to negative arguments, and F is the bracket alone: its
    // steady part is inside J_0 of a negative argument.
    const double z0 = x / a.S;
    const double p = f.VX * t / a.S;
    double sum = 0.0;
    if (db != 0.0) {
      // The arguments z0 - w lie in [B_, delta], z0 + w at or above
      // b0 + min(db, 0).
      const double least = a.b0 + (db < 0.0 ? db : 0.0);
      const double lowest = low < least ? low : least;
      const double h = magnitude(db) / (1.0 + (lowest > 0.0 ? lowest : 0.0));
      sum = mean_by_rule(h, [&](double tau) {
        const double w = p + db * tau;
        const Pair j = J_any_pair(2, z0 + w);
        const double slope = 24.0 * j.high + (8.0 * a.delta) * j.low;
        return 2.0 * J_any(1, z0 - w) + (1.0 - tau) * slope;
      });
    }
    s.rest = weight * (a.eg * (small_flow_bracket(a.delta, c) + db * sum));
    return s;
  }
  const double D = mean_slope(f, a, t);
  if (a.Bm >= 0.0) {
    s.rest = weight * (a.eg * (J(0, a.Bm) - D));
  } else {
    s.steady = (2.0 * weight) * steady_exp(f, x);
    s.rest = -weight * (a.eg * (J(0, -a.Bm) + D));
  }
  return s;
}

// For a pulse's difference the first type keeps the steady state apart
// also just ahead of the front (B_ < 1/2), where F is near it at slow flow
// and the two values of F would cancel; that costs up to two bits of F's
// own accuracy, so a single F does not.
Split continuous(Boundary boundary, const Flow& f, double x, DoubleDouble t, bool for_difference) {
  if (!(t.hi > 0.0)) {
    Split s;
    if (x == 0.0 && boundary == Boundary::kFirstType) s.steady = 1.0;
    return s;
  }
  return boundary == Boundary::kFirstType ? first_type(f, x, t, for_difference ? 0.5 : 0.0)
                                           : third_type(f, x, t);
}

// dF/dt at tau > 0: the response to an instantaneous injection, times the
// decay factor exp(-DK tau).
double instantaneous(Boundary boundary, const Flow& f, double x, DoubleDouble time) {
  const AtTime a = at_time(f, x, time, Terms::kNoFronts);
  const double tau = time.hi;
  if (boundary == Boundary::kFirstType) {
    return a.eg * ((x / (a.S * tau)) * kOneOverSqrtPi);
  }
  if (a.b0 >= 0.0) {
    // VX/sqrt(pi DX tau) exp(-delta^2) - VX^2/(2 DX) exp(VX x/DX) erfc(b0),
    // with 1/sqrt(pi) - (VX tau/S) J_0(b0) = J_1(b0) + (x/S) J_0(b0).
    const Pair j = J_pair(0, a.b0);
    return a.eg * (((2.0 * f.VX) / a.S) * (j.high + a.over_S(x) * j.low));
  }
  // Against the flow b0 < 0: exp(g) erfcx(b0) = 2 exp(A3) - exp(g) J_0(-b0),
  // A3 = VX x/DX - DK tau, without the product of a huge and a tiny factor
  // (the difference loses at most a bit; both terms in the bracket are
  // positive).
  const DoubleDouble A3 = dd::add(dd::divide(dd::multiply(f.vx, x), f.dx),
                                  dd::negate(dd::multiply(f.dk, time)));
  const double scaled = 2.0 * exp_of(A3) - a.eg * J(0, -a.b0);
  return ((2.0 * f.VX) / a.S) * (a.eg * kOneOverSqrtPi - (f.VX * tau / a.S) * scaled);
}

// A pulse of at most 3/4 of the time: C = int over [t - T0, t] of dF/dt by
// Gauss-Legendre on as many equal pieces as the instantaneous response
// needs (at most kMostPieces). log dF/dt changes at the rate
// g' = delta b0 / t - DK, with a curvature of about 2 (x/S)^2 / t^2, and
// the powers of t in front change at a rate of about 2 / t; a 16-point
// piece takes at most 3 units of that rate: at a front no more than 3
// widths of its Gaussian, where 16 points are still exact to a unit in the
// last place (at 6 widths they would leave 1e-13). An 8-point piece takes
// at most kEightPointUnits, and is taken where it needs fewer nodes.
// 0 where the difference F(t) - F(t - T0) is to be taken instead.
constexpr int kMostPieces = kMostPulsePieces;
constexpr double kEightPointUnits = 0.75;

// `growing`: a third-type boundary against the flow behind the front, where
// dF/dt = -VX^2/DX exp(A3) + exp(g) (...), A3 = VX x/DX - DK tau; once
// b0 <= -6.5 (and so at every later time) the part with exp(g) is below
// exp(-b0^2) < 1e-18 of the other, and the response changes at the rate DK.
int pulse_pieces(const Flow& f, double x, double t, double T0, bool growing, int& points) {
  points = kUnitGaussPoints;
  if (!(T0 <= 0.75 * t)) return 0;
  const AtTime a = at_time(f, x, {t - T0, 0.0}, Terms::kPlan);
  const double rate = growing && a.b0 <= -6.5
                          ? magnitude(f.DK) + 2.0 / (t - T0)
                          : magnitude(a.delta * a.b0 / (t - T0) - f.DK) +
                                (1.5 * (x / a.S) + 2.0) / (t - T0);
  const double units = T0 * rate;
  const double pieces = std::ceil(units * (1.0 / 3.0));
  if (!(pieces <= kMostPieces)) return 0;
  const double short_pieces = std::ceil(units * (1.0 / kEightPointUnits));
  if (8.0 * (short_pieces < 1.0 ? 1.0 : short_pieces) < 16.0 * (pieces < 1.0 ? 1.0 : pieces)) {
    points = 8;
    return short_pieces < 1.0 ? 1 : static_cast<int>(short_pieces);
  }
  return pieces < 1.0 ? 1 : static_cast<int>(pieces);
}

// The difference F(t) - F(t - T0) is taken where its parts (the steady
// parts that do not cancel exactly and both corrections) add up to at most
// this many times C: it then loses at most about a bit beyond the errors of
// the two F, each a few eps of its parts, F(t - T0) being evaluated at the
// exact time t - T0 (a double-double) so that rounding it leaves no error
// of F's own condition. At twice C three quarters of the benchmark grid's
// points that took the quadrature take the difference; at four times a
// reference point already falls outside the accuracy contract.
constexpr double kMostCancellation = kMostPulseCancellation;

}  // namespace

int pulse_plan(const Flow& f, double x, double t, double T0, const Split& now, const Split& before,
               double& difference, int& points) {
  points = kUnitGaussPoints;
  difference = (now.steady - before.steady) + (now.rest - before.rest);
  // Where one F is below 2^-10 of the other the difference is that F to
  // within its own error and condition, which are then C's (the case of a
  // front still ahead: F(t - T0) far below F(t)). Where the two cancel by
  // more than kMostCancellation allows, the quadrature of dF/dt: near a
  // sharp front each F carries its own, larger condition, which the
  // difference keeps though C does not have it.
  const double f_now = magnitude(now.steady + now.rest);
  const double f_before = magnitude(before.steady + before.rest);
  if ((f_now < f_before ? f_now : f_before) <= 0x1p-10 * (f_now < f_before ? f_before : f_now)) {
    return 0;
  }
  // Steady parts that change with the time do not cancel exactly, and count
  // whole.
  const bool growing = now.growing || before.growing;
  const double steady = growing ? magnitude(now.steady) + magnitude(before.steady)
                                : magnitude(now.steady - before.steady);
  const double parts = steady + magnitude(now.rest) + magnitude(before.rest);
  if (parts <= kMostCancellation * magnitude(difference)) return 0;
  return pulse_pieces(f, x, t, T0, now.growing && before.growing, points);
}

double instantaneous_at(Boundary boundary, const Flow& f, double x, DoubleDouble time) {
  return instantaneous(boundary, f, x, time);
}

double pulse_of(Boundary boundary, const Flow& f, double x, double t, double T0, const Split& now,
                const Split& before) {
  double difference;
  int points;
  const int pieces = pulse_plan(f, x, t, T0, now, before, difference, points);
  if (pieces > 0) {
    const double* node = points == 8 ? kUnitGauss8Node : kUnitGaussNode;
    const double* weight = points == 8 ? kUnitGauss8Weight : kUnitGaussWeight;
    const double step = T0 / pieces;
    const DoubleDouble begin = dd::two_sum(t, -T0);
    double total = 0.0;
    for (int k = 0; k < pieces; ++k) {
      double sum = 0.0;
      for (int i = 0; i < points; ++i) {
        const double offset = step * (k + node[i]);
        sum += weight[i] * instantaneous(boundary, f, x, dd::add(begin, {offset, 0.0}));
      }
      total += sum;
    }
    return step * total;
  }
  return difference;
}

namespace {

double pulse(Boundary boundary, const Flow& f, double x, double t, double T0) {
  const Split now = continuous(boundary, f, x, {t, 0.0}, true);
  const Split before = continuous(boundary, f, x, dd::two_sum(t, -T0), true);
  return pulse_of(boundary, f, x, t, T0, now, before);
}

}  // namespace

bool valid_model(const Model& model, Flow& f) {
  return std::isfinite(model.pulse) && model.pulse >= 0.0 && model.retardation > 0.0 &&
         make_flow(model, f);
}

Status evaluate_at(const Model& model, const Flow& f, double x, double t, double& c) {
  c = 0.0;
  if (!std::isfinite(x) || !std::isfinite(t) || !(x >= 0.0)) return Status::kInvalid;
  double value;
  if (model.pulse > 0.0 && t > model.pulse) {
    value = pulse(model.boundary, f, x, t, model.pulse);
  } else {
    const Split s = continuous(model.boundary, f, x, {t, 0.0}, false);
    value = s.steady + s.rest;
  }
  // The inputs are valid here: a NaN is an infinity met by another (a
  // steady state of growth beyond the double range, say).
  if (!std::isfinite(value)) return Status::kOverflow;
  c = value;
  return Status::kOk;
}

Status concentration(const Model& model, double x, double t, double& c) {
  QuietEnvironment quiet;
  Flow f;
  if (!valid_model(model, f)) {
    c = 0.0;
    return Status::kInvalid;
  }
  return evaluate_at(model, f, x, t, c);
}

void concentrations(const Model& model, const double* x, const double* t, std::size_t n,
                    double* c, Status* status) {
  QuietEnvironment quiet;
  Flow f;
  const bool valid = valid_model(model, f);
  for (std::size_t i = 0; i < n; ++i) {
    if (valid) {
      status[i] = evaluate_at(model, f, x[i], t[i], c[i]);
    } else {
      c[i] = 0.0;
      status[i] = Status::kInvalid;
    }
  }
}

}  // namespace engine
