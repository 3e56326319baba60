#include "engine/vector_kernels.h"

// Every target Highway can build for this architecture, so that a test can
// force each one.
#ifndef HWY_COMPILE_ALL_ATTAINABLE
#define HWY_COMPILE_ALL_ATTAINABLE
#endif
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "engine/vector_kernels.cc"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>

#include "engine/concentration.h"
#include "engine/derivatives.h"
#include "engine/exp.h"
#include "engine/flow.h"
#include "engine/quiet_environment.h"
#include "engine/scaled_erfc.h"

#ifndef ENGINE_VECTOR_KERNELS_COEFFICIENTS_
#define ENGINE_VECTOR_KERNELS_COEFFICIENTS_
namespace engine::series {
#include "engine/scaled_erfc_coefficients.inc"
}  // namespace engine::series
namespace engine {
#include "engine/unit_gauss_rule.inc"
}  // namespace engine
namespace engine::derivative_rule {
#include "engine/derivatives_rule.inc"
}  // namespace engine::derivative_rule
#endif

HWY_BEFORE_NAMESPACE();
namespace engine {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// Multiplications and additions apart, never fused: the scalar code's bits.
template <class V>
HWY_INLINE V exp_lanes(V x) {
  const hn::ScalableTag<double> d;
  const hn::RebindToSigned<decltype(d)> di;
  const auto kd = hn::Sub(hn::Add(hn::Mul(x, hn::Set(d, 0x1.71547652b82fep+0)),
                                  hn::Set(d, 0x1.8p52)),
                          hn::Set(d, 0x1.8p52));
  const auto r = hn::Sub(hn::Sub(x, hn::Mul(kd, hn::Set(d, 0x1.62e42fee00000p-1))),
                         hn::Mul(kd, hn::Set(d, 0x1.a39ef35793c76p-33)));
  // exp.cc's Estrin scheme, step for step.
  const auto pair = [&](double low, double high) {
    return hn::Add(hn::Set(d, low), hn::Mul(r, hn::Set(d, high)));
  };
  const auto r2 = hn::Mul(r, r);
  const auto r4 = hn::Mul(r2, r2);
  const auto q0 = pair(0.5, 0x1.5555555555555p-3);
  const auto q1 = pair(0x1.5555555555555p-5, 0x1.1111111111111p-7);
  const auto q2 = pair(0x1.6c16c16c16c17p-10, 0x1.a01a01a01a01ap-13);
  const auto q3 = pair(0x1.a01a01a01a01ap-16, 0x1.71de3a556c734p-19);
  const auto q4 = pair(0x1.27e4fb7789f5cp-22, 0x1.ae64567f544e4p-26);
  const auto q5 = pair(0x1.1eed8eff8d898p-29, 0x1.6124613a86d09p-33);
  const auto s0 = hn::Add(q0, hn::Mul(r2, q1));
  const auto s1 = hn::Add(q2, hn::Mul(r2, q3));
  const auto s2 = hn::Add(q4, hn::Mul(r2, q5));
  const auto p = hn::Add(s0, hn::Mul(r4, hn::Add(s1, hn::Mul(r4, s2))));
  const auto e = hn::Add(hn::Set(d, 1.0), hn::Add(r, hn::Mul(r2, p)));
  // k and its halves as in the scalar code (k / 2 truncates toward 0), kept
  // in doubles: an integer n with |n| < 2^51 plus 1.5 * 2^52 holds n in the
  // low bits of the sum, and a left shift by 52 keeps only the 12 lowest,
  // which are those of n + 1023 after an integer addition: the exponent
  // field of 2^n. The out-of-range lanes are replaced below, with k clamped
  // so that no lane leaves the normal exponents.
  // Where every lane is inside the range (the usual vector) the clamp
  // changes nothing and no lane is replaced.
  const auto low = hn::Set(d, -0x1.74910d52d3052p+9), high = hn::Set(d, 0x1.62e42fefa39efp+9);
  const bool inside = hn::AllTrue(d, hn::And(hn::Ge(x, low), hn::Le(x, high)));
  const auto kc = inside ? kd : hn::Min(hn::Max(kd, hn::Set(d, -1100.0)), hn::Set(d, 1100.0));
  const auto halfd = hn::Trunc(hn::Mul(kc, hn::Set(d, 0.5)));
  const auto restd = hn::Sub(kc, halfd);
  const auto shift = hn::Set(d, 0x1.8p52);
  const auto bias = hn::Set(di, 1023);
  const auto p1 = hn::BitCast(
      d, hn::ShiftLeft<52>(hn::Add(hn::BitCast(di, hn::Add(halfd, shift)), bias)));
  const auto p2 = hn::BitCast(
      d, hn::ShiftLeft<52>(hn::Add(hn::BitCast(di, hn::Add(restd, shift)), bias)));
  auto y = hn::Mul(hn::Mul(e, p1), p2);
  if (inside) return y;
  y = hn::IfThenElse(hn::Lt(x, low), hn::Zero(d), y);
  y = hn::IfThenElse(hn::Gt(x, high), hn::Inf(d), y);
  return hn::IfThenElse(hn::IsNaN(x), x, y);
}

void ExpMany(const double* in, double* out, std::size_t count) {
  const hn::ScalableTag<double> d;
  const std::size_t lanes = hn::Lanes(d);
  std::size_t i = 0;
  for (; i + lanes <= count; i += lanes) hn::StoreU(exp_lanes(hn::LoadU(d, in + i)), d, out + i);
  for (; i < count; ++i) out[i] = engine::exp(in[i]);
}

// scaled_erfc.cc's argument lane by lane: y = 1 / (1 + z), its piece (the
// last for y = 1 and for a NaN, the first for y < 0) and u = y minus the
// piece's middle.
template <class V>
struct Argument {
  V y, u;
  hn::Vec<hn::RebindToSigned<hn::ScalableTag<double>>> piece;
  hn::Mask<hn::ScalableTag<double>> upper;  // piece >= 16
};

template <class V>
HWY_INLINE Argument<V> argument_lanes(V z) {
  const hn::ScalableTag<double> d;
  const hn::RebindToSigned<decltype(d)> di;
  const auto one = hn::Set(d, 1.0);
  const auto pieces = hn::Set(d, static_cast<double>(series::kScaledErfcPieces));
  // Each member built where it is declared: on some targets the vectors
  // have no default constructor outside the target's own functions.
  const V y = hn::Div(one, hn::Add(one, z));
  const auto scaled = hn::Mul(y, pieces);
  const auto below = hn::IfThenElse(hn::Lt(scaled, pieces), scaled,
                                    hn::Set(d, series::kScaledErfcPieces - 1.0));
  const auto piece = hn::Trunc(hn::Max(below, hn::Zero(d)));
  const V u = hn::Sub(y, hn::Mul(hn::Add(piece, hn::Set(d, 0.5)),
                                 hn::Set(d, 1.0 / series::kScaledErfcPieces)));
  return Argument<V>{y, u, hn::ConvertTo(di, piece), hn::Ge(piece, hn::Set(d, 16.0))};
}

// row[piece] lane by lane. A lookup gives the same bits however it is
// done; with 8 lanes the 32 pieces are four vectors, two two-table
// permutations and a blend, far cheaper than a gather on some processors.
template <class V>
HWY_INLINE V lookup(const double* row, const Argument<V>& a) {
  const hn::ScalableTag<double> d;
#if HWY_TARGET == HWY_AVX3 || HWY_TARGET == HWY_AVX3_DL
  static_assert(series::kScaledErfcPieces == 32);
  const auto low = _mm512_permutex2var_pd(hn::LoadU(d, row).raw, a.piece.raw,
                                          hn::LoadU(d, row + 8).raw);
  const auto high = _mm512_permutex2var_pd(hn::LoadU(d, row + 16).raw, a.piece.raw,
                                           hn::LoadU(d, row + 24).raw);
  return hn::IfThenElse(a.upper, V{high}, V{low});
#else
  return hn::GatherIndex(d, row, a.piece);
#endif
}

// G_n by Horner's rule, each lane's coefficients those of its piece, then
// the factors y.
//
// Neighbouring arguments mostly fall in one piece: then every lane's
// coefficient is the same one, broadcast from the table (-1 where the lanes'
// pieces differ).
template <class V>
HWY_INLINE int shared_piece(const Argument<V>& a) {
  const hn::ScalableTag<double> d;
  const hn::RebindToSigned<decltype(d)> di;
  const auto first = hn::GetLane(a.piece);
  return hn::AllTrue(di, hn::Eq(a.piece, hn::Set(di, first))) ? static_cast<int>(first) : -1;
}

template <class V>
HWY_INLINE V evaluate_lanes(int n, const Argument<V>& a) {
  const double(*c)[series::kScaledErfcPieces] = series::kScaledErfcPiece[n];
  const int shared = shared_piece(a);
  if (shared >= 0) {
    const hn::ScalableTag<double> d;
    V p = hn::Set(d, c[series::kScaledErfcDegree[n]][shared]);
    for (int j = series::kScaledErfcDegree[n] - 1; j >= 0; --j) {
      p = hn::Add(hn::Mul(p, a.u), hn::Set(d, c[j][shared]));
    }
    for (int m = 0; m <= n; ++m) p = hn::Mul(p, a.y);
    return p;
  }
  V p = lookup(c[series::kScaledErfcDegree[n]], a);
  for (int j = series::kScaledErfcDegree[n] - 1; j >= 0; --j) {
    p = hn::Add(hn::Mul(p, a.u), lookup(c[j], a));
  }
  for (int m = 0; m <= n; ++m) p = hn::Mul(p, a.y);
  return p;
}

// The same in two steps: each lane's coefficients of its piece looked up
// once into `coef` (a vector a power), then Horner's rule on them at any
// argument whose lanes fall in the same pieces; the same bits.
template <class V>
HWY_INLINE void fetch_piece(int n, const Argument<V>& a, double* coef) {
  const hn::ScalableTag<double> d;
  const std::size_t lanes = hn::Lanes(d);
  const double(*c)[series::kScaledErfcPieces] = series::kScaledErfcPiece[n];
  const int shared = shared_piece(a);
  for (int j = 0; j <= series::kScaledErfcDegree[n]; ++j) {
    hn::Store(shared >= 0 ? hn::Set(d, c[j][shared]) : lookup(c[j], a), d, coef + j * lanes);
  }
}

template <class V>
HWY_INLINE V evaluate_fetched(int n, const double* coef, const Argument<V>& a) {
  const hn::ScalableTag<double> d;
  const std::size_t lanes = hn::Lanes(d);
  const int degree = series::kScaledErfcDegree[n];
  V p = hn::Load(d, coef + degree * lanes);
  for (int j = degree - 1; j >= 0; --j) p = hn::Add(hn::Mul(p, a.u), hn::Load(d, coef + j * lanes));
  for (int m = 0; m <= n; ++m) p = hn::Mul(p, a.y);
  return p;
}

template <class V>
HWY_INLINE V scaled_erfc_lanes(int n, V v) {
  return evaluate_lanes(n, argument_lanes(v));
}

// J_n at two vectors of arguments.
template <class V>
HWY_INLINE void scaled_erfc_two(int n, V v, V w, V& jv, V& jw) {
  const Argument<V> av = argument_lanes(v);
  const Argument<V> aw = argument_lanes(w);
  jv = evaluate_lanes(n, av);
  jw = evaluate_lanes(n, aw);
}

void ScaledErfcMany(int n, const double* z, double* out, std::size_t count) {
  const hn::ScalableTag<double> d;
  const std::size_t lanes = hn::Lanes(d);
  std::size_t i = 0;
  for (; i + lanes <= count; i += lanes) {
    hn::StoreU(scaled_erfc_lanes(n, hn::LoadU(d, z + i)), d, out + i);
  }
  for (; i < count; ++i) out[i] = engine::scaled_erfc(n, z[i]);
}

// J_n and J_(n+1) in one pass, as scaled_erfc_pair.
template <class V>
HWY_INLINE void scaled_erfc_pair_lanes(int n, V v, V& low, V& high) {
  const Argument<V> a = argument_lanes(v);
  low = evaluate_lanes(n, a);
  high = evaluate_lanes(n + 1, a);
}

// The same at two vectors of arguments.
template <class V>
HWY_INLINE void scaled_erfc_two_pairs(int n, V v, V w, V& low_v, V& high_v, V& low_w, V& high_w) {
  const Argument<V> av = argument_lanes(v);
  const Argument<V> aw = argument_lanes(w);
  low_v = evaluate_lanes(n, av);
  high_v = evaluate_lanes(n + 1, av);
  low_w = evaluate_lanes(n, aw);
  high_w = evaluate_lanes(n + 1, aw);
}

// Double-double arithmetic lane by lane, the formulas of double_double.h.
template <class V>
struct Pair {
  V hi, lo;
};

template <class V>
HWY_INLINE Pair<V> fast_two_sum(V a, V b) {
  const V s = hn::Add(a, b);
  return {s, hn::Sub(b, hn::Sub(s, a))};
}

template <class V>
HWY_INLINE Pair<V> two_sum(V a, V b) {
  const V s = hn::Add(a, b);
  const V bb = hn::Sub(s, a);
  return {s, hn::Add(hn::Sub(a, hn::Sub(s, bb)), hn::Sub(b, bb))};
}

template <class V>
HWY_INLINE Pair<V> split(V a) {
  const hn::ScalableTag<double> d;
  // dd::split's scaling above 2^995, lane by lane.
  const auto large = hn::Gt(hn::Abs(a), hn::Set(d, 0x1p995));
  const V scaled = hn::IfThenElse(large, hn::Mul(a, hn::Set(d, 0x1p-28)), a);
  const V c = hn::Mul(hn::Set(d, 134217729.0), scaled);
  const V part = hn::Sub(c, hn::Sub(c, scaled));
  const V hi = hn::IfThenElse(large, hn::Mul(part, hn::Set(d, 0x1p28)), part);
  return {hi, hn::Sub(a, hi)};
}

// split for |a| <= 2^995, where it needs no scaling (the same bits).
template <class V>
HWY_INLINE Pair<V> split_small(V a) {
  const hn::ScalableTag<double> d;
  const V c = hn::Mul(hn::Set(d, 134217729.0), a);
  const V hi = hn::Sub(c, hn::Sub(c, a));
  return {hi, hn::Sub(a, hi)};
}

// two_product from the factors' splits.
template <class V>
HWY_INLINE Pair<V> two_product_of(V a, V b, Pair<V> x, Pair<V> y) {
  const V p = hn::Mul(a, b);
  return {p, hn::Add(hn::Add(hn::Add(hn::Sub(hn::Mul(x.hi, y.hi), p), hn::Mul(x.hi, y.lo)),
                             hn::Mul(x.lo, y.hi)),
                     hn::Mul(x.lo, y.lo))};
}

template <class V>
HWY_INLINE Pair<V> two_product(V a, V b) {
  const V p = hn::Mul(a, b);
  const Pair<V> x = split(a);
  const Pair<V> y = split(b);
  return {p, hn::Add(hn::Add(hn::Add(hn::Sub(hn::Mul(x.hi, y.hi), p), hn::Mul(x.hi, y.lo)),
                             hn::Mul(x.lo, y.hi)),
                     hn::Mul(x.lo, y.lo))};
}

template <class V>
HWY_INLINE Pair<V> add(Pair<V> a, Pair<V> b) {
  const Pair<V> s = two_sum(a.hi, b.hi);
  return fast_two_sum(s.hi, hn::Add(s.lo, hn::Add(a.lo, b.lo)));
}

template <class V>
HWY_INLINE Pair<V> negate(Pair<V> a) {
  return {hn::Neg(a.hi), hn::Neg(a.lo)};
}

template <class V>
HWY_INLINE Pair<V> multiply(Pair<V> a, V b) {
  const Pair<V> p = two_product(a.hi, b);
  return fast_two_sum(p.hi, hn::Add(p.lo, hn::Mul(a.lo, b)));
}

template <class V>
HWY_INLINE Pair<V> multiply(Pair<V> a, Pair<V> b) {
  const Pair<V> p = two_product(a.hi, b.hi);
  return fast_two_sum(p.hi, hn::Add(p.lo, hn::Add(hn::Mul(a.hi, b.lo), hn::Mul(a.lo, b.hi))));
}

template <class V>
HWY_INLINE Pair<V> times_four(Pair<V> a) {
  const hn::ScalableTag<double> d;
  return {hn::Mul(hn::Set(d, 4.0), a.hi), hn::Mul(hn::Set(d, 4.0), a.lo)};
}

template <class V>
HWY_INLINE Pair<V> divide(Pair<V> a, Pair<V> b) {
  const V q1 = hn::Div(a.hi, b.hi);
  const Pair<V> r = add(a, negate(multiply(b, q1)));
  return fast_two_sum(q1, hn::Div(r.hi, b.hi));
}

// The same by rb = 1 / b.hi (dd::divide with a reciprocal).
template <class V>
HWY_INLINE Pair<V> divide(Pair<V> a, Pair<V> b, V rb) {
  const V q1 = hn::Mul(a.hi, rb);
  const Pair<V> r = add(a, negate(multiply(b, q1)));
  return fast_two_sum(q1, hn::Mul(r.hi, rb));
}

// The products of a row's time by the model's rates, the same in every
// lane: formed once a row rather than once a vector.
// The quotients by S and by the spread 4 DX t are products by their
// reciprocals where those are usable (concentration.cc's at_time and
// exponent make the same choice point by point).
template <class V>
struct RowTerms {
  Pair<V> time, vx_t, u_t, spread, dk_t;
  V S, rS, r_spread;
  Pair<V> spread_split;  // split(spread.hi)
  bool by_rS, by_r_spread;
  HWY_INLINE V over_S(V v) const { return by_rS ? hn::Mul(v, rS) : hn::Div(v, S); }
};

template <class V>
HWY_INLINE RowTerms<V> row_terms(const Flow& f, double hi, double lo) {
  const hn::ScalableTag<double> d;
  const auto dd_of = [&](const DoubleDouble& v) { return Pair<V>{hn::Set(d, v.hi), hn::Set(d, v.lo)}; };
  const Pair<V> time{hn::Set(d, hi), hn::Set(d, lo)};
  const double S = 2.0 * std::sqrt(f.DX * hi);
  const DoubleDouble spread = dd::times_four(dd::multiply(f.dx, {hi, lo}));
  return RowTerms<V>{time,
                     multiply(dd_of(f.vx), time),
                     multiply(dd_of(f.u), time),
                     dd_of(spread),
                     multiply(dd_of(f.dk), time),
                     hn::Set(d, S),
                     hn::Set(d, 1.0 / S),
                     hn::Set(d, 1.0 / spread.hi),
                     split(hn::Set(d, spread.hi)),
                     dd::reciprocal_usable(S),
                     dd::reciprocal_usable(spread.hi)};
}

// multiply(dist, dist) and divide(., spread, r_spread) written out: the
// lanes that take this value have |dist| <= 2^480 and a quotient near
// delta^2 <= 2^900, whose splits need no scaling, and the spread's split is
// the row's.
// `small`, if given, is set to whether both splits were within 2^995 in
// every lane (else the caller takes the general form).
template <class V>
HWY_INLINE Pair<V> square_over(Pair<V> dist, Pair<V> spread, Pair<V> spread_split, V r_spread,
                               bool* small = nullptr) {
  const Pair<V> xd = split_small(dist.hi);
  const Pair<V> p = two_product_of(dist.hi, dist.hi, xd, xd);
  const Pair<V> square_dist =
      fast_two_sum(p.hi, hn::Add(p.lo, hn::Add(hn::Mul(dist.hi, dist.lo), hn::Mul(dist.lo, dist.hi))));
  const V q1 = hn::Mul(square_dist.hi, r_spread);
  if (small != nullptr) {
    const hn::ScalableTag<double> d;
    const V most = hn::Set(d, 0x1p995);
    *small = hn::AllTrue(d, hn::And(hn::Le(hn::Abs(dist.hi), most), hn::Le(hn::Abs(q1), most)));
  }
  const Pair<V> bq = two_product_of(spread.hi, q1, spread_split, split_small(q1));
  const Pair<V> product = fast_two_sum(bq.hi, hn::Add(bq.lo, hn::Mul(spread.lo, q1)));
  const Pair<V> r = add(square_dist, negate(product));
  return fast_two_sum(q1, hn::Mul(r.hi, r_spread));
}

template <class V>
HWY_INLINE Pair<V> square_by_reciprocal(const RowTerms<V>& row, Pair<V> dist) {
  return square_over(dist, row.spread, row.spread_split, row.r_spread);
}

// concentration.cc's exponent(), lane by lane, the row's products given.
template <class V>
HWY_INLINE Pair<V> exponent_lanes(const RowTerms<V>& row, Pair<V> dist, V delta) {
  const hn::ScalableTag<double> d;
  const V square = hn::Mul(delta, delta);
  const Pair<V> quotient = row.by_r_spread ? square_by_reciprocal(row, dist)
                                           : divide(multiply(dist, dist), row.spread);
  const Pair<V> direct = negate(add(quotient, row.dk_t));
  const Pair<V> moderate = negate(add(Pair<V>{square, hn::Zero(d)}, row.dk_t));
  const auto in_range = hn::Le(hn::Abs(dist.hi), hn::Set(d, 0x1p480));
  const auto finite = hn::Le(square, hn::Set(d, 0x1p900));
  const V minus_inf = hn::Set(d, -std::numeric_limits<double>::infinity());
  return {hn::IfThenElse(finite, hn::IfThenElse(in_range, direct.hi, moderate.hi), minus_inf),
          hn::IfThenElse(finite, hn::IfThenElse(in_range, direct.lo, moderate.lo), hn::Zero(d))};
}

template <class V>
HWY_INLINE V exp_of(Pair<V> e) {
  const V v = exp_lanes(e.hi);
  return hn::Add(v, hn::Mul(v, e.lo));
}

// concentration.cc's plain exponent (a first-type F without decay at
// VX >= 0): -(d / (4 DX t)) d in doubles.
template <class V>
HWY_INLINE V plain_exponent_lanes(const RowTerms<V>& row, V dist) {
  const V q = row.by_r_spread ? hn::Mul(dist, row.r_spread) : hn::Div(dist, row.spread.hi);
  return hn::Neg(hn::Mul(q, dist));
}

// concentration.cc's steady_exp: 1 without decay.
template <class V>
HWY_INLINE V steady_exp_lanes(const Flow& f, V x) {
  const hn::ScalableTag<double> d;
  if (f.steady_rate.hi == 0.0 && f.steady_rate.lo == 0.0) return hn::Set(d, 1.0);
  return exp_of(negate(multiply(Pair<V>{hn::Set(d, f.steady_rate.hi), hn::Set(d, f.steady_rate.lo)}, x)));
}

// The continuous first-type injection at t > 0 (concentration.cc's
// first_type with the steady state apart only behind the front, as for a
// single value of F).
template <class V>
HWY_INLINE V first_type_lanes(const Flow& f, const RowTerms<V>& row, V Ut, V x) {
  const hn::ScalableTag<double> d;
  const auto zero = hn::Zero(d);
  const Pair<V> xs{x, zero};
  const Pair<V> dist = add(xs, negate(row.vx_t));
  const V eg = f.DK == 0.0 && f.VX >= 0.0
                   ? exp_lanes(plain_exponent_lanes(row, dist.hi))
                   : exp_of(exponent_lanes(row, dist, row.over_S(dist.hi)));
  const V Bm = row.over_S(add(xs, negate(row.u_t)).hi);
  // J_0(B+) and J_0(|B_|): ahead of the front J_0(B_), behind it J_0(-B_).
  // Where every lane's exp(g) is 0 both products are 0 whatever the J_0
  // (at most 1 for the arguments of valid lanes), so they are not formed.
  V j_plus = zero, j_minus = zero;
  if (!hn::AllTrue(d, hn::Eq(eg, zero))) {
    const V Bp = row.over_S(hn::Add(x, Ut));
    scaled_erfc_two(0, Bp, hn::Abs(Bm), j_plus, j_minus);
  }
  const V plus = hn::Mul(eg, j_plus);
  const auto half = hn::Set(d, 0.5);
  const auto ahead = hn::Ge(Bm, zero);
  // Ahead of the front.
  V rest_ahead = zero;
  if (!hn::AllFalse(d, ahead)) {
    rest_ahead = hn::Mul(half, hn::Add(hn::Mul(eg, j_minus), plus));
  }
  if (hn::AllTrue(d, ahead)) return rest_ahead;
  // Behind it: the steady state apart.
  const V steady = steady_exp_lanes(f, x);
  const V rest_behind = hn::Mul(half, hn::Sub(plus, hn::Mul(eg, j_minus)));
  return hn::IfThenElse(ahead, hn::Add(zero, rest_ahead), hn::Add(steady, rest_behind));
}

void FirstTypeRow(const Model& model, const Flow& f, const double* x, std::size_t count,
                  double t, double* c, Status* status) {
  const hn::ScalableTag<double> d;
  using V = hn::Vec<decltype(d)>;
  const std::size_t lanes = hn::Lanes(d);
  HWY_ALIGN double value[HWY_MAX_BYTES / sizeof(double)];
  const RowTerms<V> row = row_terms<V>(f, t, 0.0);
  const V Ut = hn::Set(d, f.U * t);
  std::size_t i = 0;
  for (; i + lanes <= count; i += lanes) {
    const V xv = hn::LoadU(d, x + i);
    const V v = first_type_lanes(f, row, Ut, xv);
    // Every lane's x in the model and its value finite: stored whole.
    const V big = hn::Set(d, std::numeric_limits<double>::max());
    if (hn::AllTrue(d, hn::And(hn::And(hn::Ge(xv, hn::Zero(d)), hn::Le(xv, big)),
                               hn::Le(hn::Abs(v), big)))) {
      hn::StoreU(v, d, c + i);
      for (std::size_t k = 0; k < lanes; ++k) status[i + k] = Status::kOk;
      continue;
    }
    hn::Store(v, d, value);
    for (std::size_t k = 0; k < lanes; ++k) {
      const double xk = x[i + k];
      if (!std::isfinite(xk) || !(xk >= 0.0)) {
        c[i + k] = 0.0;
        status[i + k] = Status::kInvalid;
      } else if (!std::isfinite(value[k])) {
        c[i + k] = 0.0;
        status[i + k] = Status::kOverflow;
      } else {
        c[i + k] = value[k];
        status[i + k] = Status::kOk;
      }
    }
  }
  for (; i < count; ++i) status[i] = evaluate_at(model, f, x[i], t, c[i]);
}

// The mean slope's sum on one rule (concentration.cc's mean_by_rule term).
template <class V, int n>
HWY_INLINE V mean_slope_lanes(const double (&node)[n], const double (&weight)[n], V b0, double db,
                              V delta2) {
  const hn::ScalableTag<double> d;
  const auto four = hn::Set(d, 4.0);
  V D = hn::Zero(d);
  // The nodes lie close together: where each lane's first and last node
  // (and so, y being monotonic, every node) fall in one piece, its
  // coefficients are looked up once for all of them.
  {
    const Argument<V> first = argument_lanes(hn::Add(b0, hn::Set(d, db * node[0])));
    const Argument<V> last = argument_lanes(hn::Add(b0, hn::Set(d, db * node[n - 1])));
    const hn::RebindToSigned<decltype(d)> di;
    if (hn::AllTrue(di, hn::Eq(first.piece, last.piece))) {
      HWY_ALIGN double coef1[series::kScaledErfcMost * (HWY_MAX_BYTES / sizeof(double))];
      HWY_ALIGN double coef2[series::kScaledErfcMost * (HWY_MAX_BYTES / sizeof(double))];
      fetch_piece(1, first, coef1);
      fetch_piece(2, first, coef2);
      for (int i = 0; i < n; ++i) {
        const Argument<V> a =
            i == 0 ? first : argument_lanes(hn::Add(b0, hn::Set(d, db * node[i])));
        const V low = evaluate_fetched(1, coef1, a);
        const V high = evaluate_fetched(2, coef2, a);
        const V term = hn::Add(hn::Mul(four, high), hn::Mul(delta2, low));
        D = hn::Add(D, hn::Mul(hn::Set(d, weight[i]), term));
      }
      return D;
    }
  }
  int i = 0;
  for (; i + 2 <= n; i += 2) {  // two nodes at once, added in their order
    V low0, high0, low1, high1;
    scaled_erfc_two_pairs(1, hn::Add(b0, hn::Set(d, db * node[i])),
                          hn::Add(b0, hn::Set(d, db * node[i + 1])), low0, high0, low1, high1);
    const V term0 = hn::Add(hn::Mul(four, high0), hn::Mul(delta2, low0));
    const V term1 = hn::Add(hn::Mul(four, high1), hn::Mul(delta2, low1));
    D = hn::Add(D, hn::Mul(hn::Set(d, weight[i]), term0));
    D = hn::Add(D, hn::Mul(hn::Set(d, weight[i + 1]), term1));
  }
  for (; i < n; ++i) {
    V low, high;
    scaled_erfc_pair_lanes(1, hn::Add(b0, hn::Set(d, db * node[i])), low, high);
    const V term = hn::Add(hn::Mul(four, high), hn::Mul(delta2, low));
    D = hn::Add(D, hn::Mul(hn::Set(d, weight[i]), term));
  }
  return D;
}

// mean_by_rule's sum on the rule of rule_of (16 points past h = 1), term
// by term in the order of the nodes.
template <class V, int n, class Term>
HWY_INLINE V sum_lanes(const double (&node)[n], const double (&weight)[n], const Term& term) {
  const hn::ScalableTag<double> d;
  V sum = hn::Zero(d);
  for (int i = 0; i < n; ++i) sum = hn::Add(sum, hn::Mul(hn::Set(d, weight[i]), term(node[i])));
  return sum;
}

template <class V, class Term>
HWY_INLINE V rule_lanes(int rule, const Term& term) {
  switch (rule) {
    case 0: return sum_lanes<V>(kUnitGauss2Node, kUnitGauss2Weight, term);
    case 1: return sum_lanes<V>(kUnitGauss3Node, kUnitGauss3Weight, term);
    case 2: return sum_lanes<V>(kUnitGauss4Node, kUnitGauss4Weight, term);
    case 3: return sum_lanes<V>(kUnitGauss6Node, kUnitGauss6Weight, term);
    case 4: return sum_lanes<V>(kUnitGauss8Node, kUnitGauss8Weight, term);
    default: return sum_lanes<V>(kUnitGaussNode, kUnitGaussWeight, term);
  }
}

// J_n at arguments of either sign (concentration.cc's J_any) for n = 1,
// and n = 2, 3 together: below 0 from exp(y^2) with y = -z.
template <class V>
HWY_INLINE V j1_any_lanes(V z) {
  const hn::ScalableTag<double> d;
  const V y = hn::Abs(z);
  const V j = scaled_erfc_lanes(1, y);
  const auto negative = hn::Lt(z, hn::Zero(d));
  if (hn::AllFalse(d, negative)) return j;
  const V e = exp_lanes(hn::Mul(y, y));
  return hn::IfThenElse(negative, hn::Add(hn::Mul(hn::Mul(hn::Set(d, 2.0), y), e), j), j);
}

template <class V>
HWY_INLINE void j23_any_lanes(V z, V& j2, V& j3) {
  const hn::ScalableTag<double> d;
  const V y = hn::Abs(z);
  V low, high;
  scaled_erfc_pair_lanes(2, y, low, high);
  j2 = low;
  j3 = high;
  const auto negative = hn::Lt(z, hn::Zero(d));
  if (hn::AllFalse(d, negative)) return;
  const V e = exp_lanes(hn::Mul(y, y));
  const V yy = hn::Mul(y, y);
  const V two_yy = hn::Mul(hn::Set(d, 2.0), yy);
  const V n2 = hn::Sub(hn::Mul(hn::Set(d, 0.5), hn::Mul(hn::Add(hn::Set(d, 1.0), two_yy), e)), low);
  const V n3 = hn::Add(
      hn::Mul(hn::Div(hn::Mul(y, hn::Add(hn::Set(d, 3.0), two_yy)), hn::Set(d, 6.0)), e), high);
  j2 = hn::IfThenElse(negative, n2, low);
  j3 = hn::IfThenElse(negative, n3, high);
}

// The rules of mean_by_rule, by the bound h at or below which each holds;
// -1 where none does (h > 1 or not a number).
int rule_of(double h) {
  if (h <= 5e-5) return 0;
  if (h <= 0.002) return 1;
  if (h <= 0.01) return 2;
  if (h <= 0.04) return 3;
  if (h <= 0.1) return 4;
  if (h <= 1.0) return 5;
  return -1;
}

// The rules of slope_by_rule (the mean slope's looser bounds), alike.
int slope_rule_of(double h) {
  if (h <= 1.2e-4) return 0;
  if (h <= 0.0035) return 1;
  if (h <= 0.018) return 2;
  if (h <= 0.1) return 3;
  if (h <= 0.22) return 4;
  if (h <= 1.0) return 5;
  return -1;
}

// The closed form's lanes of third_type_lanes: the mean slope on each
// lane's rule, then J_0(|B_|) and, behind the front, the steady state.
template <class V>
HWY_INLINE void closed_form_lanes(double* steady_of_x, bool& steady_ready, const Flow& f, V x,
                                  V Bm, V b0, V delta, V eg, double db,
                                  double weight, const double* lane_rule, const bool (&used)[6],
                                  const double* lane_zero, V& steady, V& rest) {
  const hn::ScalableTag<double> d;
  const auto zero = hn::Zero(d);
  const V delta2 = hn::Mul(hn::Set(d, 2.0), delta);
  const V rule_v = hn::Load(d, lane_rule);
  V D = zero;
  for (int rule = 0; rule < 6; ++rule) {
    if (!used[rule]) continue;
    V Dr;
    switch (rule) {
      case 0: Dr = mean_slope_lanes(kUnitGauss2Node, kUnitGauss2Weight, b0, db, delta2); break;
      case 1: Dr = mean_slope_lanes(kUnitGauss3Node, kUnitGauss3Weight, b0, db, delta2); break;
      case 2: Dr = mean_slope_lanes(kUnitGauss4Node, kUnitGauss4Weight, b0, db, delta2); break;
      case 3: Dr = mean_slope_lanes(kUnitGauss6Node, kUnitGauss6Weight, b0, db, delta2); break;
      case 4: Dr = mean_slope_lanes(kUnitGauss8Node, kUnitGauss8Weight, b0, db, delta2); break;
      default: Dr = mean_slope_lanes(kUnitGaussNode, kUnitGaussWeight, b0, db, delta2); break;
    }
    D = hn::IfThenElse(hn::Eq(rule_v, hn::Set(d, static_cast<double>(rule))), Dr, D);
  }
  const V j0 = scaled_erfc_lanes(0, hn::Abs(Bm));
  const auto ahead = hn::Ge(Bm, zero);
  const V rest_ahead = hn::Mul(hn::Set(d, weight), hn::Mul(eg, hn::Sub(j0, D)));
  const V rest_behind = hn::Mul(hn::Set(d, -weight), hn::Mul(eg, hn::Add(j0, D)));
  V steady_behind = zero;
  if (!hn::AllTrue(d, ahead)) {
    // The steady state depends on x alone: a pulse's two times share it.
    if (!steady_ready) {
      hn::Store(steady_exp_lanes(f, x), d, steady_of_x);
      steady_ready = true;
    }
    steady_behind = hn::Mul(hn::Set(d, 2.0 * weight), hn::Load(d, steady_of_x));
  }
  const auto is_zero = hn::Ne(hn::Load(d, lane_zero), zero);
  steady = hn::IfThenElse(hn::Or(ahead, is_zero), zero, steady_behind);
  rest = hn::IfThenElse(is_zero, zero, hn::IfThenElse(ahead, rest_ahead, rest_behind));
}

// The continuous third-type injection at the time hi + lo > 0 as
// concentration.cc's third_type gives it, lane by lane, where the lanes
// take its closed form with the mean slope by a rule (a pass for each rule
// the lanes take) or are 0 far ahead of the front; `done` is false for the
// other lanes (slow flow, the difference form), which are to be taken one
// by one.
template <class V>
HWY_INLINE void third_type_lanes(double* steady_of_x, bool& steady_ready, const Flow& f,
                                 const RowTerms<V>& row, V x, double hi, V& steady,
                                 V& rest, bool (&done)[HWY_MAX_BYTES / sizeof(double)]) {
  const hn::ScalableTag<double> d;
  const std::size_t lanes = hn::Lanes(d);
  const auto zero = hn::Zero(d);
  const double t = hi;
  const double S = 2.0 * std::sqrt(f.DX * t);
  const V Sv = row.S;
  const Pair<V> xs{x, zero};
  const Pair<V> dist = add(xs, negate(row.vx_t));
  const V delta = row.over_S(dist.hi);
  const V eg = exp_of(exponent_lanes(row, dist, delta));
  const V Bm = row.over_S(add(xs, negate(row.u_t)).hi);
  const V b0 = row.over_S(hn::Add(x, hn::Set(d, f.VX * t)));
  const double weight = f.VX / f.sum;
  const double c = (2.0 * f.VX) * t / S;
  const double db = f.diff * t / S;
  const V low = hn::IfThenElse(hn::Lt(delta, Bm), delta, Bm);
  HWY_ALIGN double lane_low[HWY_MAX_BYTES / sizeof(double)];
  HWY_ALIGN double lane_delta[HWY_MAX_BYTES / sizeof(double)];
  HWY_ALIGN double lane_eg[HWY_MAX_BYTES / sizeof(double)];
  HWY_ALIGN double lane_b0[HWY_MAX_BYTES / sizeof(double)];
  hn::Store(low, d, lane_low);
  hn::Store(delta, d, lane_delta);
  hn::Store(eg, d, lane_eg);
  hn::Store(b0, d, lane_b0);
  // Each lane's branch, in the order third_type takes them.
  HWY_ALIGN double lane_zero[HWY_MAX_BYTES / sizeof(double)];
  HWY_ALIGN double lane_rule[HWY_MAX_BYTES / sizeof(double)];
  HWY_ALIGN double lane_slow[HWY_MAX_BYTES / sizeof(double)];
  HWY_ALIGN double lane_bracket_rule[HWY_MAX_BYTES / sizeof(double)];
  HWY_ALIGN double lane_sum_rule[HWY_MAX_BYTES / sizeof(double)];
  bool used[6] = {}, used_bracket[6] = {}, used_sum[6] = {};
  bool any_slow = false;
  const auto any_rule = [](double h) {
    const int rule = rule_of(h);
    return rule < 0 ? 5 : rule;
  };
  const double mdb = db < 0.0 ? -db : db;
  const double mc = c < 0.0 ? -c : c;  // c < 0 against the flow
  steady = zero;
  rest = zero;
  {
    // The usual vector, every lane 0 far ahead of the front or on the
    // closed form with a rule: the branches below, in vectors.
    const auto one = hn::Set(d, 1.0);
    const V mdb_v = hn::Set(d, mdb);
    const auto far = hn::And(hn::And(hn::Eq(eg, zero), hn::Ge(low, zero)),
                             hn::And(hn::Ge(b0, zero), hn::Le(mdb_v, delta)));
    const auto slow = hn::AndNot(
        far, hn::And(hn::And(hn::Ge(low, hn::Set(d, -1.0)),
                             hn::Le(hn::Set(d, 4.0 * mc), hn::Add(one, hn::Abs(delta)))),
                     hn::Le(mdb_v, hn::Add(one, hn::Abs(low)))));
    if (db != 0.0 && hn::AllFalse(d, slow)) {
      const V h = hn::Div(mdb_v, hn::Add(one, b0));
      const auto closed = hn::And(hn::And(hn::Ge(b0, zero), hn::Ge(hn::Add(b0, hn::Set(d, db)), zero)),
                                  hn::Le(h, one));
      if (hn::AllTrue(d, hn::Or(far, closed))) {
        V rule = zero;  // slope_rule_of(h) for h <= 1
        for (double bound : {1.2e-4, 0.0035, 0.018, 0.1, 0.22}) {
          rule = hn::Add(rule, hn::IfThenElseZero(hn::Gt(h, hn::Set(d, bound)), one));
        }
        hn::Store(hn::IfThenElse(far, hn::Set(d, -1.0), rule), d, lane_rule);
        hn::Store(hn::IfThenElseZero(far, one), d, lane_zero);
        for (int r = 0; r < 6; ++r) {
          used[r] = !hn::AllFalse(d, hn::AndNot(far, hn::Eq(rule, hn::Set(d, static_cast<double>(r)))));
        }
        for (std::size_t k = 0; k < lanes; ++k) done[k] = true;
        if (!hn::AllTrue(d, far)) {
          closed_form_lanes(steady_of_x, steady_ready, f, x, Bm, b0, delta, eg, db, weight,
                            lane_rule, used, lane_zero, steady,
                            rest);
        }
        return;
      }
    }
  }
  for (std::size_t k = 0; k < lanes; ++k) {
    const double lw = lane_low[k], dl = lane_delta[k], bb = lane_b0[k];
    const double adl = dl < 0.0 ? -dl : dl;
    const double alw = lw < 0.0 ? -lw : lw;
    lane_zero[k] = 0.0;
    lane_rule[k] = -1.0;
    lane_slow[k] = 0.0;
    if (lane_eg[k] == 0.0 && lw >= 0.0 && bb >= 0.0 && mdb <= dl) {
      lane_zero[k] = 1.0;
      continue;
    }
    if (lw >= -1.0 && 4.0 * mc <= 1.0 + adl && mdb <= 1.0 + alw) {  // slow flow
      lane_slow[k] = 1.0;
      any_slow = true;
      const double from = c < 0.0 ? dl + c : dl;
      const int q = any_rule(mc / (1.0 + (from > 0.0 ? from : 0.0)));
      lane_bracket_rule[k] = q;
      used_bracket[q] = true;
      const double least = bb + (db < 0.0 ? db : 0.0);
      const double lowest = lw < least ? lw : least;
      const int r = any_rule(mdb / (1.0 + (lowest > 0.0 ? lowest : 0.0)));
      lane_sum_rule[k] = r;
      used_sum[r] = true;
      continue;
    }
    if (db == 0.0 || !(bb >= 0.0 && bb + db >= 0.0)) continue;
    const int rule = slope_rule_of(mdb / (1.0 + bb));
    lane_rule[k] = rule;
    if (rule >= 0) used[rule] = true;
  }
  bool any = false;
  for (std::size_t k = 0; k < lanes; ++k) {
    done[k] = lane_zero[k] != 0.0 || lane_rule[k] >= 0.0 || lane_slow[k] != 0.0;
    any = any || lane_rule[k] >= 0.0;
  }
  if (any) closed_form_lanes(steady_of_x, steady_ready, f, x, Bm, b0, delta, eg, db, weight,
                             lane_rule, used, lane_zero,
                             steady, rest);
  if (!any_slow) return;
  // Slow flow: concentration.cc's small_flow_bracket and the sum beside it,
  // each lane on its rules.
  const V z0 = hn::Div(x, Sv);
  const double p = f.VX * t / S;
  const V delta8 = hn::Mul(hn::Set(d, 8.0), delta);
  const V bracket_rule = hn::Load(d, lane_bracket_rule);
  const V sum_rule = hn::Load(d, lane_sum_rule);
  V Q = zero;
  for (int q = 0; q < 6; ++q) {
    if (!used_bracket[q]) continue;
    const V Qq = rule_lanes<V>(q, [&](double tau) {
      V j2, j3;
      j23_any_lanes(hn::Add(delta, hn::Set(d, c * tau)), j2, j3);
      return hn::Add(hn::Mul(hn::Set(d, 24.0), j3), hn::Mul(delta8, j2));
    });
    Q = hn::IfThenElse(hn::Eq(bracket_rule, hn::Set(d, static_cast<double>(q))), Qq, Q);
  }
  const V bracket = hn::Mul(hn::Set(d, c), Q);
  V sum = zero;
  if (db != 0.0) {
    for (int r = 0; r < 6; ++r) {
      if (!used_sum[r]) continue;
      const V Sr = rule_lanes<V>(r, [&](double tau) {
        const double w = p + db * tau;
        V j2, j3;
        j23_any_lanes(hn::Add(z0, hn::Set(d, w)), j2, j3);
        const V slope = hn::Add(hn::Mul(hn::Set(d, 24.0), j3), hn::Mul(delta8, j2));
        return hn::Add(hn::Mul(hn::Set(d, 2.0), j1_any_lanes(hn::Sub(z0, hn::Set(d, w)))),
                       hn::Mul(hn::Set(d, 1.0 - tau), slope));
      });
      sum = hn::IfThenElse(hn::Eq(sum_rule, hn::Set(d, static_cast<double>(r))), Sr, sum);
    }
  }
  const V slow_rest =
      hn::Mul(hn::Set(d, weight), hn::Mul(eg, hn::Add(bracket, hn::Mul(hn::Set(d, db), sum))));
  const auto is_slow = hn::Ne(hn::Load(d, lane_slow), zero);
  steady = hn::IfThenElse(is_slow, zero, steady);
  rest = hn::IfThenElse(is_slow, slow_rest, rest);
}


// A pulse's quadrature nodes in a row: their times and every product of a
// time by the model's rates are the same at every x, so they are formed
// once for each plan (pieces, points) the row's points take in turn, the
// nodes that go in vectors only.
struct NodeTerms {
  enum Field { kOffset, kTau, kS, kVxHi, kVxLo, kSpreadHi, kSpreadLo, kDkHi, kDkLo, kVxTau, kRate,
               kRS, kRSpread, kSplitHi, kSplitLo, kFields };
  static constexpr std::size_t kMostNodes = kMostPulsePieces * kUnitGaussPoints;
  int pieces = 0, points = 0;
  // Every node's S and spread have usable reciprocals (else the nodes are
  // taken one by one, as the scalar path takes such quotients).
  bool reciprocal = true;
  struct Free {
    void operator()(double* p) const { std::free(p); }
  };
  std::unique_ptr<double, Free> value;
  // The buffer, allocated on the row's first quadrature; false where it
  // cannot be had (the caller then takes the point by a single call).
  bool ready() {
    if (!value) value.reset(static_cast<double*>(std::malloc(kFields * kMostNodes * sizeof(double))));
    return value != nullptr;
  }
  double* at(Field field) { return value.get() + field * kMostNodes; }
};

void plan_nodes(const Flow& f, double t, double T0, int pieces, int points, NodeTerms& terms) {
  const hn::ScalableTag<double> d;
  using V = hn::Vec<decltype(d)>;
  const std::size_t lanes = hn::Lanes(d);
  const V zero = hn::Zero(d);
  const auto dd_of = [&](const DoubleDouble& v) { return Pair<V>{hn::Set(d, v.hi), hn::Set(d, v.lo)}; };
  const double* node = points == 8 ? kUnitGauss8Node : kUnitGaussNode;
  const double step = T0 / pieces;
  const auto begin_v = dd_of(dd::two_sum(t, -T0));
  terms.pieces = pieces;
  terms.points = points;
  terms.reciprocal = true;
  const auto store = [&](NodeTerms::Field field, V v, std::size_t at) {
    hn::StoreU(v, d, terms.at(field) + at);
  };
  for (int k = 0; k < pieces; ++k) {
    double* offset = terms.at(NodeTerms::kOffset) + k * points;
    for (int i = 0; i < points; ++i) offset[i] = step * (k + node[i]);
    for (std::size_t i = 0; i + lanes <= static_cast<std::size_t>(points); i += lanes) {
      const std::size_t at = k * points + i;
      const auto time = add(begin_v, Pair<V>{hn::LoadU(d, offset + i), zero});
      const auto tau = time.hi;
      const auto S = hn::Mul(hn::Set(d, 2.0), hn::Sqrt(hn::Mul(hn::Set(d, f.DX), tau)));
      const auto vx_t = multiply(dd_of(f.vx), time);
      const auto spread = times_four(multiply(dd_of(f.dx), time));
      const auto dk_t = multiply(dd_of(f.dk), time);
      store(NodeTerms::kTau, tau, at);
      store(NodeTerms::kS, S, at);
      store(NodeTerms::kVxHi, vx_t.hi, at);
      store(NodeTerms::kVxLo, vx_t.lo, at);
      store(NodeTerms::kSpreadHi, spread.hi, at);
      store(NodeTerms::kSpreadLo, spread.lo, at);
      store(NodeTerms::kDkHi, dk_t.hi, at);
      store(NodeTerms::kDkLo, dk_t.lo, at);
      store(NodeTerms::kVxTau, hn::Mul(hn::Set(d, f.VX), tau), at);
      store(NodeTerms::kRate, hn::Div(hn::Set(d, 2.0 * f.VX), S), at);
      const auto one = hn::Set(d, 1.0);
      store(NodeTerms::kRS, hn::Div(one, S), at);
      store(NodeTerms::kRSpread, hn::Div(one, spread.hi), at);
      const Pair<V> spread_split = split(spread.hi);
      store(NodeTerms::kSplitHi, spread_split.hi, at);
      store(NodeTerms::kSplitLo, spread_split.lo, at);
      const auto usable = [&](V v) {
        const V m = hn::Abs(v);
        return hn::AllTrue(d, hn::And(hn::Ge(m, hn::Set(d, 0x1p-1000)), hn::Le(m, hn::Set(d, 0x1p1000))));
      };
      terms.reciprocal = terms.reciprocal && usable(S) && usable(spread.hi);
    }
  }
}

// A third-type pulse's quadrature of dF/dt at one point (pulse_of's), its
// nodes a vector at a time: the instantaneous response lane by lane where
// b0 >= 0, one by one elsewhere, then each piece's sum added in order
// (`points` 8 or 16 a piece).
double third_type_quadrature(const Flow& f, double x, double t, double T0, int pieces, int points,
                             NodeTerms& terms) {
  const hn::ScalableTag<double> d;
  using V = hn::Vec<decltype(d)>;
  const std::size_t lanes = hn::Lanes(d);
  const V zero = hn::Zero(d);
  if (terms.pieces != pieces || terms.points != points) plan_nodes(f, t, T0, pieces, points, terms);
  const double* weight = points == 8 ? kUnitGauss8Weight : kUnitGaussWeight;
  const double step = T0 / pieces;
  const DoubleDouble begin = dd::two_sum(t, -T0);
  const auto xv = hn::Set(d, x);
  const Pair<V> xs{xv, zero};
  HWY_ALIGN double response[kUnitGaussPoints];
  HWY_ALIGN double argument[HWY_MAX_BYTES / sizeof(double)];
  const auto load = [&](NodeTerms::Field field, std::size_t at) {
    return hn::LoadU(d, terms.at(field) + at);
  };
  double total = 0.0;
  for (int k = 0; k < pieces; ++k) {
    const double* offset = terms.at(NodeTerms::kOffset) + k * points;
    std::size_t i = 0;
    for (; terms.reciprocal && i + lanes <= static_cast<std::size_t>(points); i += lanes) {
      const std::size_t at = k * points + i;
      const auto rS = load(NodeTerms::kRS, at);
      const Pair<V> vx_t{load(NodeTerms::kVxHi, at), load(NodeTerms::kVxLo, at)};
      const Pair<V> spread{load(NodeTerms::kSpreadHi, at), load(NodeTerms::kSpreadLo, at)};
      const Pair<V> dk_t{load(NodeTerms::kDkHi, at), load(NodeTerms::kDkLo, at)};
      const auto dist = add(xs, negate(vx_t));
      const V r_spread = load(NodeTerms::kRSpread, at);
      bool small;
      const Pair<V> fast = square_over(
          dist, spread, Pair<V>{load(NodeTerms::kSplitHi, at), load(NodeTerms::kSplitLo, at)},
          r_spread, &small);
      const auto g =
          negate(add(small ? fast : divide(multiply(dist, dist), spread, r_spread), dk_t));
      const auto eg = exp_of(g);
      const auto b0 = hn::Mul(hn::Add(xv, load(NodeTerms::kVxTau, at)), rS);
      V low, high;
      scaled_erfc_pair_lanes(0, b0, low, high);
      const auto value = hn::Mul(
          eg, hn::Mul(load(NodeTerms::kRate, at), hn::Add(high, hn::Mul(hn::Mul(xv, rS), low))));
      // Each node's weighted term (the products of the scalar sum).
      hn::Store(hn::Mul(hn::LoadU(d, weight + i), value), d, response + i);
      if (hn::AllTrue(d, hn::Ge(b0, zero))) continue;
      hn::Store(b0, d, argument);
      for (std::size_t m = 0; m < lanes; ++m) {
        if (!(argument[m] >= 0.0)) {
          response[i + m] = weight[i + m] * instantaneous_at(Boundary::kThirdType, f, x,
                                                             dd::add(begin, {offset[i + m], 0.0}));
        }
      }
    }
    for (; i < static_cast<std::size_t>(points); ++i) {
      response[i] =
          weight[i] * instantaneous_at(Boundary::kThirdType, f, x, dd::add(begin, {offset[i], 0.0}));
    }
    double sum = 0.0;
    for (int n = 0; n < points; ++n) sum += response[n];
    total += sum;
  }
  return step * total;
}

void ThirdTypeRow(const Model& model, const Flow& f, const double* x, std::size_t count, double t,
                  double* c, Status* status) {
  const hn::ScalableTag<double> d;
  const std::size_t lanes = hn::Lanes(d);
  constexpr std::size_t kMost = HWY_MAX_BYTES / sizeof(double);
  HWY_ALIGN double steady[kMost] = {}, rest[kMost] = {}, steady_before[kMost] = {},
                   rest_before[kMost] = {}, difference[kMost] = {}, planned[kMost] = {};
  bool done[kMost] = {}, done_before[kMost] = {};
  const double T0 = model.pulse;
  const bool after_pulse = T0 > 0.0 && t > T0;
  const DoubleDouble earlier = dd::two_sum(t, -T0);
  using V = hn::Vec<decltype(d)>;
  const RowTerms<V> row = row_terms<V>(f, t, 0.0);
  // Before the pulse's end the second row is not used: the first's time.
  const RowTerms<V> row_before =
      after_pulse ? row_terms<V>(f, earlier.hi, earlier.lo) : row;
  NodeTerms nodes;
  std::size_t i = 0;
  for (; i + lanes <= count; i += lanes) {
    const auto xv = hn::LoadU(d, x + i);
    {
      decltype(hn::Zero(d)) s, r;
      HWY_ALIGN double steady_of_x[kMost] = {};
      bool steady_ready = false;
      third_type_lanes(steady_of_x, steady_ready, f, row, xv, t, s, r, done);
      hn::Store(s, d, steady);
      hn::Store(r, d, rest);
      if (after_pulse) {
        decltype(hn::Zero(d)) sb, rb;
        third_type_lanes(steady_of_x, steady_ready, f, row_before, xv, earlier.hi, sb, rb,
                         done_before);
        hn::Store(sb, d, steady_before);
        hn::Store(rb, d, rest_before);
        // pulse_plan's tests ahead of its quadrature, lane by lane (the
        // same operations; a NaN fails them as there): `planned` lanes go
        // on to pulse_plan, the others take the difference.
        const auto diff = hn::Add(hn::Sub(s, sb), hn::Sub(r, rb));
        const auto f_now = hn::Abs(hn::Add(s, r));
        const auto f_before = hn::Abs(hn::Add(sb, rb));
        const auto apart =
            hn::Le(hn::Min(f_now, f_before), hn::Mul(hn::Set(d, 0x1p-10), hn::Max(f_now, f_before)));
        const auto parts = hn::Add(hn::Add(hn::Abs(hn::Sub(s, sb)), hn::Abs(r)), hn::Abs(rb));
        const auto cancel_little =
            hn::Le(parts, hn::Mul(hn::Set(d, kMostPulseCancellation), hn::Abs(diff)));
        hn::Store(diff, d, difference);
        hn::Store(hn::IfThenElse(hn::Or(apart, cancel_little), hn::Zero(d), hn::Set(d, 1.0)), d, planned);
      }
    }
    for (std::size_t k = 0; k < lanes; ++k) {
      const double xk = x[i + k];
      if (!std::isfinite(xk) || !(xk >= 0.0)) {
        c[i + k] = 0.0;
        status[i + k] = Status::kInvalid;
        continue;
      }
      double value;
      if (after_pulse) {
        if (!done[k] || !done_before[k]) {
          status[i + k] = evaluate_at(model, f, xk, t, c[i + k]);
          continue;
        }
        int points;
        const int pieces = planned[k] == 0.0
                               ? (value = difference[k], 0)
                               : pulse_plan(f, xk, t, T0, {steady[k], rest[k]},
                                            {steady_before[k], rest_before[k]}, value, points);
        if (pieces > 0) {
          if (!nodes.ready()) {
            status[i + k] = evaluate_at(model, f, xk, t, c[i + k]);
            continue;
          }
          value = third_type_quadrature(f, xk, t, T0, pieces, points, nodes);
        }
      } else {
        if (!done[k]) {
          status[i + k] = evaluate_at(model, f, xk, t, c[i + k]);
          continue;
        }
        value = steady[k] + rest[k];
      }
      if (!std::isfinite(value)) {
        c[i + k] = 0.0;
        status[i + k] = Status::kOverflow;
      } else {
        c[i + k] = value;
        status[i + k] = Status::kOk;
      }
    }
  }
  for (; i < count; ++i) status[i] = evaluate_at(model, f, x[i], t, c[i]);
}

// Points (x[i], t[i]), each lane at its own time: the row's forms with the
// time's products formed lane by lane (the same operations as row_terms,
// so the same bits). The quotients by S and by the spread are products by
// their reciprocals in every lane: the lanes whose reciprocals are not
// usable (reciprocal_lanes) are to be taken one by one.
template <class V>
HWY_INLINE RowTerms<V> pair_terms(const Flow& f, V hi, V lo) {
  const hn::ScalableTag<double> d;
  const auto dd_of = [&](const DoubleDouble& v) { return Pair<V>{hn::Set(d, v.hi), hn::Set(d, v.lo)}; };
  const Pair<V> time{hi, lo};
  const Pair<V> spread = times_four(multiply(dd_of(f.dx), time));
  const V S = hn::Mul(hn::Set(d, 2.0), hn::Sqrt(hn::Mul(hn::Set(d, f.DX), hi)));
  const V one = hn::Set(d, 1.0);
  return RowTerms<V>{time,
                     multiply(dd_of(f.vx), time),
                     multiply(dd_of(f.u), time),
                     spread,
                     multiply(dd_of(f.dk), time),
                     S,
                     hn::Div(one, S),
                     hn::Div(one, spread.hi),
                     split(spread.hi),
                     true,
                     true};
}

// dd::reciprocal_usable lane by lane.
template <class V>
HWY_INLINE hn::Mask<hn::ScalableTag<double>> reciprocal_usable_lanes(V v) {
  const hn::ScalableTag<double> d;
  const V m = hn::Abs(v);
  return hn::And(hn::Ge(m, hn::Set(d, 0x1p-1000)), hn::Le(m, hn::Set(d, 0x1p1000)));
}

// The lanes of pair_terms whose S and spread have usable reciprocals, as
// the scalar path requires for its products by them.
template <class V>
HWY_INLINE hn::Mask<hn::ScalableTag<double>> reciprocal_lanes(const RowTerms<V>& row) {
  return hn::And(reciprocal_usable_lanes(row.S), reciprocal_usable_lanes(row.spread.hi));
}

// The lanes whose time the vector forms take: t > 0 with every product of
// t by a rate far inside the double range (within_reach lane by lane).
template <class V>
HWY_INLINE hn::Mask<hn::ScalableTag<double>> usable_times(const Flow& f, V t) {
  const hn::ScalableTag<double> d;
  const auto reach = hn::Set(d, 0x1p900);
  const auto near = [&](double rate) { return hn::Le(hn::Abs(hn::Mul(hn::Set(d, rate), t)), reach); };
  return hn::And(hn::And(hn::Gt(t, hn::Zero(d)), hn::Le(t, hn::Set(d, std::numeric_limits<double>::max()))),
                 hn::And(hn::And(near(f.VX), near(f.U)), near(f.DK)));
}

// The n points from `from` into a whole vector, the last repeated: a tail
// costs one vector rather than its points one by one.
template <std::size_t kMost>
std::size_t pad(const double* from, std::size_t n, std::size_t lanes, double (&to)[kMost]) {
  for (std::size_t k = 0; k < lanes; ++k) to[k] = from[k < n ? k : n - 1];
  return lanes;
}

void FirstTypePairs(const Model& model, const Flow& f, const double* x, const double* t,
                    std::size_t count, double* c, Status* status) {
  const hn::ScalableTag<double> d;
  using V = hn::Vec<decltype(d)>;
  const std::size_t lanes = hn::Lanes(d);
  constexpr std::size_t kMost = HWY_MAX_BYTES / sizeof(double);
  HWY_ALIGN double value[kMost] = {}, usable[kMost] = {}, tail_x[kMost] = {}, tail_t[kMost] = {},
                   tail_c[kMost] = {};
  Status tail_status[kMost];
  const V one = hn::Set(d, 1.0);
  const V big = hn::Set(d, std::numeric_limits<double>::max());
  const auto vector_of = [&](const double* px, const double* pt, double* pc, Status* ps) {
    const V xv = hn::LoadU(d, px);
    const V tv = hn::LoadU(d, pt);
    const auto reach = usable_times(f, tv);
    // Other lanes at t = 1, harmless; they are taken one by one below.
    const V ts = hn::IfThenElse(reach, tv, one);
    const RowTerms<V> terms = pair_terms(f, ts, hn::Zero(d));
    const auto fit = hn::And(reach, reciprocal_lanes(terms));
    const V v = first_type_lanes(f, terms, hn::Mul(hn::Set(d, f.U), ts), xv);
    if (hn::AllTrue(d, hn::And(hn::And(fit, hn::And(hn::Ge(xv, hn::Zero(d)), hn::Le(xv, big))),
                               hn::Le(hn::Abs(v), big)))) {
      hn::StoreU(v, d, pc);
      for (std::size_t k = 0; k < lanes; ++k) ps[k] = Status::kOk;
      return;
    }
    hn::Store(v, d, value);
    hn::Store(hn::IfThenElseZero(fit, one), d, usable);
    for (std::size_t k = 0; k < lanes; ++k) {
      const double xk = px[k];
      if (usable[k] == 0.0) {
        ps[k] = evaluate_at(model, f, xk, pt[k], pc[k]);
      } else if (!std::isfinite(xk) || !(xk >= 0.0)) {
        pc[k] = 0.0;
        ps[k] = Status::kInvalid;
      } else if (!std::isfinite(value[k])) {
        pc[k] = 0.0;
        ps[k] = Status::kOverflow;
      } else {
        pc[k] = value[k];
        ps[k] = Status::kOk;
      }
    }
  };
  std::size_t i = 0;
  for (; i + lanes <= count; i += lanes) vector_of(x + i, t + i, c + i, status + i);
  if (i == count) return;
  const std::size_t rest = count - i;
  pad(x + i, rest, lanes, tail_x);
  pad(t + i, rest, lanes, tail_t);
  vector_of(tail_x, tail_t, tail_c, tail_status);
  for (std::size_t k = 0; k < rest; ++k) {
    c[i + k] = tail_c[k];
    status[i + k] = tail_status[k];
  }
}

// mean_slope_lanes with each lane's own db: the mean slope's sum on one
// rule, node by node in order.
template <class V, int n>
HWY_INLINE V mean_slope_pair_lanes(const double (&node)[n], const double (&weight)[n], V b0, V db,
                                   V delta2) {
  const hn::ScalableTag<double> d;
  const auto four = hn::Set(d, 4.0);
  V D = hn::Zero(d);
  for (int i = 0; i < n; ++i) {
    V low, high;
    scaled_erfc_pair_lanes(1, hn::Add(b0, hn::Mul(db, hn::Set(d, node[i]))), low, high);
    const V term = hn::Add(hn::Mul(four, high), hn::Mul(delta2, low));
    D = hn::Add(D, hn::Mul(hn::Set(d, weight[i]), term));
  }
  return D;
}

// closed_form_lanes with each lane's own db.
template <class V>
HWY_INLINE void closed_form_pair_lanes(const Flow& f, V x, V Bm, V b0, V delta, V eg, V db,
                                       double weight, const double* lane_rule,
                                       const bool (&used)[7], const double* lane_zero, V& steady,
                                       V& rest) {
  const hn::ScalableTag<double> d;
  const auto zero = hn::Zero(d);
  const V delta2 = hn::Mul(hn::Set(d, 2.0), delta);
  const V rule_v = hn::Load(d, lane_rule);
  V D = zero;
  for (int rule = 0; rule < 7; ++rule) {
    if (!used[rule]) continue;
    V Dr;
    switch (rule) {
      case 6: {  // U = VX: the slope at b0 alone
        V low, high;
        scaled_erfc_pair_lanes(1, b0, low, high);
        Dr = hn::Add(hn::Mul(hn::Set(d, 4.0), high), hn::Mul(delta2, low));
        break;
      }
      case 0: Dr = mean_slope_pair_lanes(kUnitGauss2Node, kUnitGauss2Weight, b0, db, delta2); break;
      case 1: Dr = mean_slope_pair_lanes(kUnitGauss3Node, kUnitGauss3Weight, b0, db, delta2); break;
      case 2: Dr = mean_slope_pair_lanes(kUnitGauss4Node, kUnitGauss4Weight, b0, db, delta2); break;
      case 3: Dr = mean_slope_pair_lanes(kUnitGauss6Node, kUnitGauss6Weight, b0, db, delta2); break;
      case 4: Dr = mean_slope_pair_lanes(kUnitGauss8Node, kUnitGauss8Weight, b0, db, delta2); break;
      default: Dr = mean_slope_pair_lanes(kUnitGaussNode, kUnitGaussWeight, b0, db, delta2); break;
    }
    D = hn::IfThenElse(hn::Eq(rule_v, hn::Set(d, static_cast<double>(rule))), Dr, D);
  }
  const V j0 = scaled_erfc_lanes(0, hn::Abs(Bm));
  const auto ahead = hn::Ge(Bm, zero);
  const V rest_ahead = hn::Mul(hn::Set(d, weight), hn::Mul(eg, hn::Sub(j0, D)));
  const V rest_behind = hn::Mul(hn::Set(d, -weight), hn::Mul(eg, hn::Add(j0, D)));
  V steady_behind = zero;
  if (!hn::AllTrue(d, ahead)) {
    steady_behind = hn::Mul(hn::Set(d, 2.0 * weight), steady_exp_lanes(f, x));
  }
  const auto is_zero = hn::Ne(hn::Load(d, lane_zero), zero);
  steady = hn::IfThenElse(hn::Or(ahead, is_zero), zero, steady_behind);
  rest = hn::IfThenElse(is_zero, zero, hn::IfThenElse(ahead, rest_ahead, rest_behind));
}

// third_type_lanes with each lane at its own time `t` (the high part of
// the terms' time): the closed form by a rule, 0 far ahead of the front,
// slow flow; `done` false for the lanes left to single calls (among them
// those whose reciprocals of S and the spread are not usable).
template <class V>
HWY_INLINE void third_type_pair_lanes(const Flow& f, const RowTerms<V>& row, V x, V t, V& steady,
                                      V& rest, bool (&done)[HWY_MAX_BYTES / sizeof(double)]) {
  const hn::ScalableTag<double> d;
  const std::size_t lanes = hn::Lanes(d);
  constexpr std::size_t kMost = HWY_MAX_BYTES / sizeof(double);
  const auto zero = hn::Zero(d);
  const V Sv = row.S;
  const Pair<V> xs{x, zero};
  const Pair<V> dist = add(xs, negate(row.vx_t));
  const V delta = row.over_S(dist.hi);
  const V eg = exp_of(exponent_lanes(row, dist, delta));
  const V Bm = row.over_S(add(xs, negate(row.u_t)).hi);
  const V b0 = row.over_S(hn::Add(x, hn::Mul(hn::Set(d, f.VX), t)));
  const double weight = f.VX / f.sum;
  const V cv = hn::Div(hn::Mul(hn::Set(d, 2.0 * f.VX), t), Sv);
  const V dbv = hn::Div(hn::Mul(hn::Set(d, f.diff), t), Sv);
  const V low = hn::IfThenElse(hn::Lt(delta, Bm), delta, Bm);
  HWY_ALIGN double lane_low[kMost], lane_delta[kMost], lane_eg[kMost], lane_b0[kMost],
      lane_c[kMost], lane_db[kMost], lane_reciprocal[kMost];
  hn::Store(hn::IfThenElseZero(reciprocal_lanes(row), hn::Set(d, 1.0)), d, lane_reciprocal);
  hn::Store(low, d, lane_low);
  hn::Store(delta, d, lane_delta);
  hn::Store(eg, d, lane_eg);
  hn::Store(b0, d, lane_b0);
  hn::Store(cv, d, lane_c);
  hn::Store(dbv, d, lane_db);
  HWY_ALIGN double lane_zero[kMost], lane_rule[kMost], lane_slow[kMost], lane_bracket_rule[kMost],
      lane_sum_rule[kMost];
  // used[6]: U = VX (no decay), where the mean slope is its value at b0.
  bool used[7] = {}, used_bracket[6] = {}, used_sum[6] = {};
  bool any_slow = false;
  const auto any_rule = [](double h) {
    const int rule = rule_of(h);
    return rule < 0 ? 5 : rule;
  };
  for (std::size_t k = 0; k < lanes; ++k) {
    const double lw = lane_low[k], dl = lane_delta[k], bb = lane_b0[k];
    const double c = lane_c[k], db = lane_db[k];
    const double mdb = db < 0.0 ? -db : db;
    const double mc = c < 0.0 ? -c : c;
    const double adl = dl < 0.0 ? -dl : dl;
    const double alw = lw < 0.0 ? -lw : lw;
    lane_zero[k] = 0.0;
    lane_rule[k] = -1.0;
    lane_slow[k] = 0.0;
    lane_bracket_rule[k] = lane_sum_rule[k] = -1.0;
    if (lane_eg[k] == 0.0 && lw >= 0.0 && bb >= 0.0 && mdb <= dl) {
      lane_zero[k] = 1.0;
      continue;
    }
    if (lw >= -1.0 && 4.0 * mc <= 1.0 + adl && mdb <= 1.0 + alw) {  // slow flow
      lane_slow[k] = 1.0;
      any_slow = true;
      const double from = c < 0.0 ? dl + c : dl;
      const int q = any_rule(mc / (1.0 + (from > 0.0 ? from : 0.0)));
      lane_bracket_rule[k] = q;
      used_bracket[q] = true;
      const double least = bb + (db < 0.0 ? db : 0.0);
      const double lowest = lw < least ? lw : least;
      const int r = any_rule(mdb / (1.0 + (lowest > 0.0 ? lowest : 0.0)));
      lane_sum_rule[k] = r;
      if (db != 0.0) used_sum[r] = true;
      continue;
    }
    if (db == 0.0) {
      // J_1 and J_2 of a negative b0 are left to the single call.
      if (bb >= 0.0) {
        lane_rule[k] = 6;
        used[6] = true;
      }
      continue;
    }
    if (!(bb >= 0.0 && bb + db >= 0.0)) continue;
    const int rule = slope_rule_of(mdb / (1.0 + bb));
    lane_rule[k] = rule;
    if (rule >= 0) used[rule] = true;
  }
  bool any = false;
  for (std::size_t k = 0; k < lanes; ++k) {
    done[k] = lane_reciprocal[k] != 0.0 &&
              (lane_zero[k] != 0.0 || lane_rule[k] >= 0.0 || lane_slow[k] != 0.0);
    any = any || lane_rule[k] >= 0.0;
  }
  steady = zero;
  rest = zero;
  if (any) closed_form_pair_lanes(f, x, Bm, b0, delta, eg, dbv, weight, lane_rule, used, lane_zero,
                                  steady, rest);
  if (!any_slow) return;
  // Slow flow: the bracket and the sum beside it, each lane on its rules.
  const V z0 = hn::Div(x, Sv);
  const V pv = hn::Div(hn::Mul(hn::Set(d, f.VX), t), Sv);
  const V delta8 = hn::Mul(hn::Set(d, 8.0), delta);
  const V bracket_rule = hn::Load(d, lane_bracket_rule);
  const V sum_rule = hn::Load(d, lane_sum_rule);
  V Q = zero;
  for (int q = 0; q < 6; ++q) {
    if (!used_bracket[q]) continue;
    const V Qq = rule_lanes<V>(q, [&](double tau) {
      V j2, j3;
      j23_any_lanes(hn::Add(delta, hn::Mul(cv, hn::Set(d, tau))), j2, j3);
      return hn::Add(hn::Mul(hn::Set(d, 24.0), j3), hn::Mul(delta8, j2));
    });
    Q = hn::IfThenElse(hn::Eq(bracket_rule, hn::Set(d, static_cast<double>(q))), Qq, Q);
  }
  const V bracket = hn::Mul(cv, Q);
  V sum = zero;
  for (int r = 0; r < 6; ++r) {
    if (!used_sum[r]) continue;
    const V Sr = rule_lanes<V>(r, [&](double tau) {
      const V w = hn::Add(pv, hn::Mul(dbv, hn::Set(d, tau)));
      V j2, j3;
      j23_any_lanes(hn::Add(z0, w), j2, j3);
      const V slope = hn::Add(hn::Mul(hn::Set(d, 24.0), j3), hn::Mul(delta8, j2));
      return hn::Add(hn::Mul(hn::Set(d, 2.0), j1_any_lanes(hn::Sub(z0, w))),
                     hn::Mul(hn::Set(d, 1.0 - tau), slope));
    });
    sum = hn::IfThenElse(hn::Eq(sum_rule, hn::Set(d, static_cast<double>(r))), Sr, sum);
  }
  // No flow's difference (db = 0): no sum, as in the single call.
  sum = hn::IfThenElse(hn::Eq(dbv, zero), zero, sum);
  const V slow_rest =
      hn::Mul(hn::Set(d, weight), hn::Mul(eg, hn::Add(bracket, hn::Mul(dbv, sum))));
  const auto is_slow = hn::Ne(hn::Load(d, lane_slow), zero);
  steady = hn::IfThenElse(is_slow, zero, steady);
  rest = hn::IfThenElse(is_slow, slow_rest, rest);
}

void ThirdTypePairs(const Model& model, const Flow& f, const double* x, const double* t,
                    std::size_t count, double* c, Status* status) {
  const hn::ScalableTag<double> d;
  using V = hn::Vec<decltype(d)>;
  const std::size_t lanes = hn::Lanes(d);
  constexpr std::size_t kMost = HWY_MAX_BYTES / sizeof(double);
  HWY_ALIGN double steady[kMost] = {}, rest[kMost] = {}, steady_before[kMost] = {},
                   rest_before[kMost] = {}, usable[kMost] = {};
  HWY_ALIGN double tail_x[kMost] = {}, tail_t[kMost] = {}, tail_c[kMost] = {};
  Status tail_status[kMost];
  bool done[kMost] = {}, done_before[kMost] = {};
  const double T0 = model.pulse;
  const V one = hn::Set(d, 1.0);
  NodeTerms nodes;
  double planned_t = std::numeric_limits<double>::quiet_NaN();
  const auto vector_of = [&](const double* px, const double* pt, double* pc, Status* ps) {
    const V xv = hn::LoadU(d, px);
    const V tv = hn::LoadU(d, pt);
    const auto fit = usable_times(f, tv);
    const V ts = hn::IfThenElse(fit, tv, one);
    hn::Store(hn::IfThenElseZero(fit, one), d, usable);
    {
      V s, r;
      third_type_pair_lanes(f, pair_terms(f, ts, hn::Zero(d)), xv, ts, s, r, done);
      hn::Store(s, d, steady);
      hn::Store(r, d, rest);
    }
    // The lanes past the pulse's end at t - T0 exactly, the others at
    // their own time (not used).
    const auto after = hn::And(fit, hn::Gt(ts, hn::Set(d, T0)));
    const bool any_after = T0 > 0.0 && !hn::AllFalse(d, after);
    if (any_after) {
      const Pair<V> earlier = two_sum(ts, hn::Set(d, -T0));
      const V hi = hn::IfThenElse(after, earlier.hi, ts);
      const V lo = hn::IfThenElseZero(after, earlier.lo);
      V s, r;
      third_type_pair_lanes(f, pair_terms(f, hi, lo), xv, hi, s, r, done_before);
      hn::Store(s, d, steady_before);
      hn::Store(r, d, rest_before);
    }
    for (std::size_t k = 0; k < lanes; ++k) {
      const double xk = px[k], tk = pt[k];
      if (usable[k] == 0.0) {
        ps[k] = evaluate_at(model, f, xk, tk, pc[k]);
        continue;
      }
      if (!std::isfinite(xk) || !(xk >= 0.0)) {
        pc[k] = 0.0;
        ps[k] = Status::kInvalid;
        continue;
      }
      double value;
      if (T0 > 0.0 && tk > T0) {
        if (!done[k] || !done_before[k]) {
          ps[k] = evaluate_at(model, f, xk, tk, pc[k]);
          continue;
        }
        int points;
        const int pieces = pulse_plan(f, xk, tk, T0, {steady[k], rest[k]},
                                      {steady_before[k], rest_before[k]}, value, points);
        if (pieces > 0) {
          if (!nodes.ready()) {
            ps[k] = evaluate_at(model, f, xk, tk, pc[k]);
            continue;
          }
          // The nodes' terms hold for one time only.
          if (tk != planned_t) {
            nodes.pieces = 0;
            planned_t = tk;
          }
          value = third_type_quadrature(f, xk, tk, T0, pieces, points, nodes);
        }
      } else {
        if (!done[k]) {
          ps[k] = evaluate_at(model, f, xk, tk, pc[k]);
          continue;
        }
        value = steady[k] + rest[k];
      }
      if (!std::isfinite(value)) {
        pc[k] = 0.0;
        ps[k] = Status::kOverflow;
      } else {
        pc[k] = value;
        ps[k] = Status::kOk;
      }
    }
  };
  std::size_t i = 0;
  for (; i + lanes <= count; i += lanes) vector_of(x + i, t + i, c + i, status + i);
  if (i == count) return;
  const std::size_t rest_count = count - i;
  pad(x + i, rest_count, lanes, tail_x);
  pad(t + i, rest_count, lanes, tail_t);
  vector_of(tail_x, tail_t, tail_c, tail_status);
  for (std::size_t k = 0; k < rest_count; ++k) {
    c[i + k] = tail_c[k];
    status[i + k] = tail_status[k];
  }
}

// derivatives.cc's first-type loops over a block, lane by lane with their
// operations in their order: the same bits.
void FirstTypePartials(const FirstTypeBlock& b) {
  const hn::ScalableTag<double> d;
  using V = hn::Vec<decltype(d)>;
  const std::size_t lanes = hn::Lanes(d);
  constexpr std::size_t kMost = HWY_MAX_BYTES / sizeof(double);
  constexpr double kOneOverSqrtPi = 0x1.20dd750429b6dp-1;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const V zero = hn::Zero(d);
  const V one = hn::Set(d, 1.0);
  const V nanv = hn::Set(d, nan);
  const V VX = hn::Set(d, b.VX), DX = hn::Set(d, b.DX), DK = hn::Set(d, b.DK), U = hn::Set(d, b.U);
  // At U = 0 (no flow, no decay) both ratios are 1 in the limit.
  const double rm = b.U > 0.0 ? b.diff / b.U : 1.0;
  const double rp = b.U > 0.0 ? b.sum / b.U : 1.0;
  HWY_ALIGN double tail_x[kMost] = {}, tail_t[kMost] = {};
  HWY_ALIGN double out[5][kMost] = {};
  const auto block = [&](const double* px, const double* pt, double* vx, double* dx, double* dk,
                         double* dtime, double* value, bool aligned) {
    const V xv = hn::LoadU(d, px);
    const V tau = hn::LoadU(d, pt);
    const auto positive = hn::Gt(tau, zero);
    const V t = hn::IfThenElse(positive, tau, one);
    const V S = hn::Mul(hn::Set(d, 2.0), hn::Sqrt(hn::Mul(DX, t)));
    const V delta = hn::Div(hn::Sub(xv, hn::Mul(VX, t)), S);
    const V g = hn::Sub(hn::Neg(hn::Mul(delta, delta)), hn::Mul(DK, t));
    const V Bm = hn::Div(hn::Sub(xv, hn::Mul(U, t)), S);
    const V Bp = hn::Div(hn::Add(xv, hn::Mul(U, t)), S);
    const V A = hn::Div(hn::Mul(hn::Set(d, -b.diff), xv), hn::Set(d, 2.0 * b.DX));
    const V E = exp_lanes(g);
    V J0p, J0m;
    scaled_erfc_two(0, Bp, hn::Abs(Bm), J0p, J0m);
    const V steady = exp_lanes(A);
    const V Tp = hn::Mul(E, J0p);
    const V EJm = hn::Mul(E, J0m);
    const auto ahead = hn::Ge(Bm, zero);
    const V Tm = hn::IfThenElse(ahead, EJm, hn::Sub(hn::Mul(hn::Set(d, 2.0), steady), EJm));
    V pvx = nanv, pdx = nanv, pdk = nanv, ptime = nanv;
    if (b.transport) {
      pvx = hn::Mul(hn::Div(xv, hn::Set(d, 4.0 * b.DX)),
                    hn::Add(hn::Mul(hn::Set(d, rm), Tm), hn::Mul(hn::Set(d, rp), Tp)));
      const V spread = hn::Div(hn::Sub(hn::Mul(hn::Set(d, b.diff * rm), Tm),
                                       hn::Mul(hn::Set(d, b.sum * rp), Tp)),
                               hn::Set(d, 8.0 * b.DX));
      pdx = hn::Mul(hn::Div(xv, DX),
                    hn::Add(spread, hn::Div(hn::Mul(E, hn::Set(d, kOneOverSqrtPi)), S)));
    }
    if (b.time) {
      ptime = hn::Mul(hn::Mul(E, hn::Div(xv, hn::Mul(S, t))), hn::Set(d, kOneOverSqrtPi));
    }
    const V pvalue = hn::Mul(hn::Set(d, 0.5), hn::Add(Tm, Tp));
    if (b.decay) {
      const V width = hn::Sub(Bp, Bm);
      const auto mean = hn::And(hn::Ge(Bm, hn::Set(d, -1.0)),
                                hn::Le(width, hn::Add(one, hn::Max(Bm, zero))));
      pdk = hn::IfThenElse(mean, zero,
                           hn::Mul(hn::Div(xv, hn::Set(d, 2.0 * b.U)), hn::Sub(Tp, Tm)));
      if (!hn::AllFalse(d, mean)) {
        // exp(g) J_1(z) for z of either sign (J_1(-y) = 2 y exp(y^2) + J_1(y)).
        V sum = zero;
        for (int j = 0; j < derivative_rule::kRulePoints; ++j) {
          const V z = hn::Add(Bm, hn::Mul(width, hn::Set(d, derivative_rule::kRuleNode[j])));
          const V az = hn::Abs(z);
          const V e = exp_lanes(hn::Add(g, hn::Mul(az, az)));
          const V j1 = scaled_erfc_lanes(1, az);
          const V Ej1 = hn::Mul(E, j1);
          const V w = hn::IfThenElse(hn::Ge(z, zero), Ej1,
                                     hn::Add(hn::Mul(hn::Mul(hn::Set(d, 2.0), az), e), Ej1));
          sum = hn::Add(sum, hn::Mul(hn::Set(d, derivative_rule::kRuleWeight[j]), w));
        }
        const V scale = hn::Div(hn::Mul(hn::Mul(hn::Set(d, 2.0), xv), t), S);
        pdk = hn::IfThenElse(mean, hn::Mul(hn::Neg(scale), sum), pdk);
      }
    }
    // At tau <= 0 every part asked for is 0, and F too.
    const auto zeroed = [&](bool asked, V v) {
      return asked ? hn::IfThenElse(positive, v, zero) : v;
    };
    pvx = zeroed(b.transport, pvx);
    pdx = zeroed(b.transport, pdx);
    pdk = zeroed(b.decay, pdk);
    ptime = zeroed(b.time, ptime);
    if (aligned) {
      hn::Store(pvx, d, vx);
      hn::Store(pdx, d, dx);
      hn::Store(pdk, d, dk);
      hn::Store(ptime, d, dtime);
      hn::Store(zeroed(true, pvalue), d, value);
    } else {
      hn::StoreU(pvx, d, vx);
      hn::StoreU(pdx, d, dx);
      hn::StoreU(pdk, d, dk);
      hn::StoreU(ptime, d, dtime);
      hn::StoreU(zeroed(true, pvalue), d, value);
    }
  };
  std::size_t i = 0;
  for (; i + lanes <= b.m; i += lanes) {
    block(b.x + i, b.tau + i, b.vx + i, b.dx + i, b.dk + i, b.dtime + i, b.value + i, false);
  }
  if (i == b.m) return;
  const std::size_t rest = b.m - i;
  pad(b.x + i, rest, lanes, tail_x);
  pad(b.tau + i, rest, lanes, tail_t);
  block(tail_x, tail_t, out[0], out[1], out[2], out[3], out[4], true);
  for (std::size_t k = 0; k < rest; ++k) {
    b.vx[i + k] = out[0][k];
    b.dx[i + k] = out[1][k];
    b.dk[i + k] = out[2][k];
    b.dtime[i + k] = out[3][k];
    b.value[i + k] = out[4][k];
  }
}

}  // namespace HWY_NAMESPACE
}  // namespace engine
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace engine {

HWY_EXPORT(ExpMany);
HWY_EXPORT(ScaledErfcMany);
// Times whose products VX t, U t, DK t are far inside the double range;
// the others are left to the scalar path, which takes them apart.
bool within_reach(const Flow& f, double t) {
  return std::fabs(f.VX * t) <= 0x1p900 && std::fabs(f.U * t) <= 0x1p900 &&
         std::fabs(f.DK * t) <= 0x1p900;
}

HWY_EXPORT(FirstTypeRow);
HWY_EXPORT(ThirdTypeRow);
HWY_EXPORT(FirstTypePairs);
HWY_EXPORT(ThirdTypePairs);
HWY_EXPORT(FirstTypePartials);

void exp_many(const double* in, double* out, std::size_t count) {
  HWY_DYNAMIC_DISPATCH(ExpMany)(in, out, count);
}

void scaled_erfc_many(int n, const double* z, double* out, std::size_t count) {
  HWY_DYNAMIC_DISPATCH(ScaledErfcMany)(n, z, out, count);
}

void first_type_row(const Model& model, const double* x, std::size_t count, double t, double* c,
                    Status* status) {
  Flow f;
  const bool plain = model.boundary == Boundary::kFirstType && model.pulse == 0.0 &&
                     t > 0.0 && std::isfinite(t) && valid_model(model, f) && within_reach(f, t);
  if (!plain) {
    for (std::size_t i = 0; i < count; ++i) status[i] = concentration(model, x[i], t, c[i]);
    return;
  }
  QuietEnvironment quiet;
  HWY_DYNAMIC_DISPATCH(FirstTypeRow)(model, f, x, count, t, c, status);
}

void third_type_row(const Model& model, const double* x, std::size_t count, double t, double* c,
                    Status* status) {
  Flow f;
  const bool plain = model.boundary == Boundary::kThirdType && t > 0.0 && std::isfinite(t) &&
                     valid_model(model, f) && f.VX != 0.0 && !against_flow_form(f) &&
                     within_reach(f, t);
  if (!plain) {
    for (std::size_t i = 0; i < count; ++i) status[i] = concentration(model, x[i], t, c[i]);
    return;
  }
  QuietEnvironment quiet;
  HWY_DYNAMIC_DISPATCH(ThirdTypeRow)(model, f, x, count, t, c, status);
}

void concentration_pairs(const Model& model, const double* x, const double* t, std::size_t count,
                         double* c, Status* status) {
  QuietEnvironment quiet;
  Flow f;
  if (!valid_model(model, f)) {
    for (std::size_t i = 0; i < count; ++i) {
      c[i] = 0.0;
      status[i] = Status::kInvalid;
    }
    return;
  }
  if (model.boundary == Boundary::kFirstType && model.pulse == 0.0) {
    HWY_DYNAMIC_DISPATCH(FirstTypePairs)(model, f, x, t, count, c, status);
  } else if (model.boundary == Boundary::kThirdType && f.VX != 0.0 && !against_flow_form(f)) {
    HWY_DYNAMIC_DISPATCH(ThirdTypePairs)(model, f, x, t, count, c, status);
  } else {
    for (std::size_t i = 0; i < count; ++i) status[i] = evaluate_at(model, f, x[i], t[i], c[i]);
  }
}

void first_type_partials(const FirstTypeBlock& block) {
  HWY_DYNAMIC_DISPATCH(FirstTypePartials)(block);
}

}  // namespace engine
#endif  // HWY_ONCE
