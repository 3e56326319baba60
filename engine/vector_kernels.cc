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
#include <limits>

#include "engine/concentration.h"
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
  auto p = hn::Set(d, 0x1.6124613a86d09p-33);
  const double c[] = {0x1.1eed8eff8d898p-29, 0x1.ae64567f544e4p-26, 0x1.27e4fb7789f5cp-22,
                      0x1.71de3a556c734p-19, 0x1.a01a01a01a01ap-16, 0x1.a01a01a01a01ap-13,
                      0x1.6c16c16c16c17p-10, 0x1.1111111111111p-7,  0x1.5555555555555p-5,
                      0x1.5555555555555p-3,  0.5};
  for (const double ci : c) p = hn::Add(hn::Mul(p, r), hn::Set(d, ci));
  const auto e = hn::Add(hn::Set(d, 1.0), hn::Add(r, hn::Mul(hn::Mul(r, r), p)));
  // k and its halves as in the scalar code (k / 2 truncates toward 0), kept
  // in doubles: an integer n with |n| < 2^51 plus 1.5 * 2^52 holds n in the
  // low bits of the sum, and a left shift by 52 keeps only the 12 lowest,
  // which are those of n + 1023 after an integer addition: the exponent
  // field of 2^n. The out-of-range lanes are replaced below, with k clamped
  // so that no lane leaves the normal exponents.
  const auto kc = hn::Min(hn::Max(kd, hn::Set(d, -1100.0)), hn::Set(d, 1100.0));
  const auto halfd = hn::Trunc(hn::Mul(kc, hn::Set(d, 0.5)));
  const auto restd = hn::Sub(kc, halfd);
  const auto shift = hn::Set(d, 0x1.8p52);
  const auto bias = hn::Set(di, 1023);
  const auto p1 = hn::BitCast(
      d, hn::ShiftLeft<52>(hn::Add(hn::BitCast(di, hn::Add(halfd, shift)), bias)));
  const auto p2 = hn::BitCast(
      d, hn::ShiftLeft<52>(hn::Add(hn::BitCast(di, hn::Add(restd, shift)), bias)));
  auto y = hn::Mul(hn::Mul(e, p1), p2);
  y = hn::IfThenElse(hn::Lt(x, hn::Set(d, -0x1.74910d52d3052p+9)), hn::Zero(d), y);
  y = hn::IfThenElse(hn::Gt(x, hn::Set(d, 0x1.62e42fefa39efp+9)), hn::Inf(d), y);
  return hn::IfThenElse(hn::IsNaN(x), x, y);
}

void ExpMany(const double* in, double* out, std::size_t count) {
  const hn::ScalableTag<double> d;
  const std::size_t lanes = hn::Lanes(d);
  std::size_t i = 0;
  for (; i + lanes <= count; i += lanes) hn::StoreU(exp_lanes(hn::LoadU(d, in + i)), d, out + i);
  for (; i < count; ++i) out[i] = engine::exp(in[i]);
}

template <class V>
HWY_INLINE V scaled_erfc_lanes(int n, V v) {
  const hn::ScalableTag<double> d;
  const double* a = series::kScaledErfcSeries[n];
  const auto largest = hn::Set(d, 1e300);
  v = hn::IfThenElse(hn::Lt(v, largest), v, largest);
  const auto four = hn::Set(d, 4.0);
  const auto s = hn::Div(hn::Sub(v, four), hn::Add(v, four));
  const auto s2 = hn::Add(s, s);
  auto b1 = hn::Zero(d);
  auto b2 = hn::Zero(d);
  for (int k = series::kScaledErfcTermsOf[n] - 1; k >= 1; --k) {
    const auto b0 = hn::Sub(hn::Add(hn::Set(d, a[k]), hn::Mul(s2, b1)), b2);
    b2 = b1;
    b1 = b0;
  }
  auto value = hn::Sub(hn::Add(hn::Set(d, a[0]), hn::Mul(s, b1)), b2);
  const auto h = hn::Add(v, hn::Set(d, 0.5 * series::kScaledErfcShift[n]));
  for (int m = 0; m <= n; ++m) value = hn::Div(hn::Mul(value, hn::Set(d, 0.5)), h);
  return value;
}

// J_n at two vectors of arguments, the two Clenshaw chains interleaved
// (each lane's operations as in scaled_erfc_lanes).
template <class V>
HWY_INLINE void scaled_erfc_two(int n, V v, V w, V& jv, V& jw) {
  const hn::ScalableTag<double> d;
  const double* a = series::kScaledErfcSeries[n];
  const auto largest = hn::Set(d, 1e300);
  v = hn::IfThenElse(hn::Lt(v, largest), v, largest);
  w = hn::IfThenElse(hn::Lt(w, largest), w, largest);
  const auto four = hn::Set(d, 4.0);
  const auto s = hn::Div(hn::Sub(v, four), hn::Add(v, four));
  const auto r = hn::Div(hn::Sub(w, four), hn::Add(w, four));
  const auto s2 = hn::Add(s, s);
  const auto r2 = hn::Add(r, r);
  auto b1 = hn::Zero(d), b2 = hn::Zero(d), c1 = hn::Zero(d), c2 = hn::Zero(d);
  for (int k = series::kScaledErfcTermsOf[n] - 1; k >= 1; --k) {
    const auto ak = hn::Set(d, a[k]);
    const auto b0 = hn::Sub(hn::Add(ak, hn::Mul(s2, b1)), b2);
    const auto c0 = hn::Sub(hn::Add(ak, hn::Mul(r2, c1)), c2);
    b2 = b1;
    b1 = b0;
    c2 = c1;
    c1 = c0;
  }
  auto x = hn::Sub(hn::Add(hn::Set(d, a[0]), hn::Mul(s, b1)), b2);
  auto y = hn::Sub(hn::Add(hn::Set(d, a[0]), hn::Mul(r, c1)), c2);
  const auto shift = hn::Set(d, 0.5 * series::kScaledErfcShift[n]);
  const auto hv = hn::Add(v, shift);
  const auto hw = hn::Add(w, shift);
  const auto half = hn::Set(d, 0.5);
  for (int m = 0; m <= n; ++m) {
    x = hn::Div(hn::Mul(x, half), hv);
    y = hn::Div(hn::Mul(y, half), hw);
  }
  jv = x;
  jw = y;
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
  const V c = hn::Mul(hn::Set(d, 134217729.0), a);
  const V hi = hn::Sub(c, hn::Sub(c, a));
  return {hi, hn::Sub(a, hi)};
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
HWY_INLINE Pair<V> divide(Pair<V> a, Pair<V> b) {
  const V q1 = hn::Div(a.hi, b.hi);
  const Pair<V> r = add(a, negate(multiply(b, q1)));
  return fast_two_sum(q1, hn::Div(r.hi, b.hi));
}

template <class V>
HWY_INLINE V exp_of(Pair<V> e) {
  const V v = exp_lanes(e.hi);
  return hn::Add(v, hn::Mul(v, e.lo));
}

// The continuous first-type injection at t > 0 (concentration.cc's
// first_type with the steady state apart only behind the front, as for a
// single value of F).
template <class V>
HWY_INLINE V first_type_lanes(const Flow& f, V x, double t) {
  const hn::ScalableTag<double> d;
  const auto zero = hn::Zero(d);
  const Pair<V> time{hn::Set(d, t), zero};
  const auto dd_of = [&](const DoubleDouble& v) { return Pair<V>{hn::Set(d, v.hi), hn::Set(d, v.lo)}; };
  const V S = hn::Set(d, 2.0 * std::sqrt(f.DX * t));
  const Pair<V> xs{x, zero};
  const Pair<V> dist = add(xs, negate(multiply(dd_of(f.vx), time)));
  const Pair<V> spread = multiply(multiply(dd_of(f.dx), time), hn::Set(d, 4.0));
  const Pair<V> g = negate(add(divide(multiply(dist, dist), spread), multiply(dd_of(f.dk), time)));
  const V eg = exp_of(g);
  const V Bm = hn::Div(add(xs, negate(multiply(dd_of(f.u), time))).hi, S);
  const V Bp = hn::Div(hn::Add(x, hn::Set(d, f.U * t)), S);
  // J_0(B+) and J_0(|B_|): ahead of the front J_0(B_), behind it J_0(-B_).
  V j_plus, j_minus;
  scaled_erfc_two(0, Bp, hn::Abs(Bm), j_plus, j_minus);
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
  const V steady = exp_of(negate(multiply(dd_of(f.steady_rate), x)));
  const V rest_behind = hn::Mul(half, hn::Sub(plus, hn::Mul(eg, j_minus)));
  return hn::IfThenElse(ahead, hn::Add(zero, rest_ahead), hn::Add(steady, rest_behind));
}

void FirstTypeRow(const Model& model, const Flow& f, const double* x, std::size_t count,
                  double t, double* c, Status* status) {
  const hn::ScalableTag<double> d;
  const std::size_t lanes = hn::Lanes(d);
  HWY_ALIGN double value[HWY_MAX_BYTES / sizeof(double)];
  std::size_t i = 0;
  for (; i + lanes <= count; i += lanes) {
    hn::Store(first_type_lanes(f, hn::LoadU(d, x + i), t), d, value);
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

}  // namespace HWY_NAMESPACE
}  // namespace engine
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace engine {

HWY_EXPORT(ExpMany);
HWY_EXPORT(ScaledErfcMany);
HWY_EXPORT(FirstTypeRow);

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
                     t > 0.0 && std::isfinite(t) && valid_model(model, f);
  if (!plain) {
    for (std::size_t i = 0; i < count; ++i) status[i] = concentration(model, x[i], t, c[i]);
    return;
  }
  QuietEnvironment quiet;
  HWY_DYNAMIC_DISPATCH(FirstTypeRow)(model, f, x, count, t, c, status);
}

}  // namespace engine
#endif  // HWY_ONCE
