// Double-double arithmetic (a value as an unevaluated sum hi + lo, about
// 106 bits) from error-free transformations in plain double operations,
// with Dekker's splitting rather than a fused multiply-add, so every
// platform gives the same bits. The engine forms the exponents of its
// exponentials this way: exp(g) amplifies an absolute error of g into a
// relative one, and a g of size 700 formed in doubles from several
// rounded quotients would carry a few hundred units of eps.
#ifndef ENGINE_DOUBLE_DOUBLE_H_
#define ENGINE_DOUBLE_DOUBLE_H_

#include <cmath>

namespace engine {

struct DoubleDouble {
  double hi = 0.0;
  double lo = 0.0;
};

namespace dd {

inline DoubleDouble fast_two_sum(double a, double b) {  // |a| >= |b|
  const double s = a + b;
  return {s, b - (s - a)};
}

inline DoubleDouble two_sum(double a, double b) {
  const double s = a + b;
  const double bb = s - a;
  return {s, (a - (s - bb)) + (b - bb)};
}

// Above 2^995 the product by 2^27 + 1 would overflow: the split is taken of
// a / 2^28 and scaled back (exactly, by a power of two).
inline DoubleDouble split(double a) {
  const bool large = a > 0x1p995 || a < -0x1p995;
  const double scaled = large ? a * 0x1p-28 : a;
  const double c = 134217729.0 * scaled;  // 2^27 + 1
  const double hi = large ? (c - (c - scaled)) * 0x1p28 : c - (c - scaled);
  return {hi, a - hi};
}

inline DoubleDouble two_product(double a, double b) {
  const double p = a * b;
  const DoubleDouble x = split(a);
  const DoubleDouble y = split(b);
  return {p, ((x.hi * y.hi - p) + x.hi * y.lo + x.lo * y.hi) + x.lo * y.lo};
}

inline DoubleDouble add(DoubleDouble a, DoubleDouble b) {
  const DoubleDouble s = two_sum(a.hi, b.hi);
  return fast_two_sum(s.hi, s.lo + (a.lo + b.lo));
}

inline DoubleDouble negate(DoubleDouble a) { return {-a.hi, -a.lo}; }

inline DoubleDouble multiply(DoubleDouble a, double b) {
  const DoubleDouble p = two_product(a.hi, b);
  return fast_two_sum(p.hi, p.lo + a.lo * b);
}

// a times 4, exactly (both parts; what multiply(a, 4.0) gives for a
// normalized a without its products).
inline DoubleDouble times_four(DoubleDouble a) { return {4.0 * a.hi, 4.0 * a.lo}; }

inline DoubleDouble multiply(DoubleDouble a, DoubleDouble b) {
  const DoubleDouble p = two_product(a.hi, b.hi);
  return fast_two_sum(p.hi, p.lo + (a.hi * b.lo + a.lo * b.hi));
}

inline DoubleDouble divide(DoubleDouble a, DoubleDouble b) {
  const double q1 = a.hi / b.hi;
  const DoubleDouble r = add(a, negate(multiply(b, q1)));
  return fast_two_sum(q1, r.hi / b.hi);
}

inline DoubleDouble divide(double a, double b) { return divide({a, 0.0}, {b, 0.0}); }

// a / b with rb = 1 / b.hi rounded (a divisor shared by many quotients):
// the first quotient then carries an eps more, which the remainder's
// quotient corrects, so the pair still has about 104 bits. For a normal rb
// (reciprocal_usable of b.hi).
inline DoubleDouble divide(DoubleDouble a, DoubleDouble b, double rb) {
  const double q1 = a.hi * rb;
  const DoubleDouble r = add(a, negate(multiply(b, q1)));
  return fast_two_sum(q1, r.hi * rb);
}

// True where 1 / v is a normal double and a quotient by v may be taken as
// a product by it: neither the reciprocal nor its products with 0 are then
// infinite or subnormal.
inline bool reciprocal_usable(double v) {
  return (v >= 0x1p-1000 && v <= 0x1p1000) || (v <= -0x1p-1000 && v >= -0x1p1000);
}

inline DoubleDouble sqrt(DoubleDouble a) {
  if (!(a.hi > 0.0)) return {0.0, 0.0};
  const double s = std::sqrt(a.hi);
  const DoubleDouble r = add(a, negate(two_product(s, s)));
  return fast_two_sum(s, r.hi / (2.0 * s));
}

}  // namespace dd
}  // namespace engine

#endif  // ENGINE_DOUBLE_DOUBLE_H_
