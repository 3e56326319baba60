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

#include "engine/exp.h"
#include "engine/scaled_erfc.h"

#ifndef ENGINE_VECTOR_KERNELS_COEFFICIENTS_
#define ENGINE_VECTOR_KERNELS_COEFFICIENTS_
namespace engine::series {
#include "engine/scaled_erfc_coefficients.inc"
}  // namespace engine::series
#endif

HWY_BEFORE_NAMESPACE();
namespace engine {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// Multiplications and additions apart, never fused: the scalar code's bits.
template <class V>
V exp_lanes(V x) {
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
  // k and its halves as in the scalar code (k / 2 truncates toward 0); the
  // out-of-range lanes are replaced below, with k clamped so that no lane
  // converts a value beyond the integers.
  const auto kc = hn::Min(hn::Max(kd, hn::Set(d, -1100.0)), hn::Set(d, 1100.0));
  const auto k = hn::ConvertTo(di, kc);
  const auto half = hn::ShiftRight<1>(hn::Sub(k, hn::ShiftRight<63>(k)));
  const auto rest = hn::Sub(k, half);
  const auto bias = hn::Set(di, 1023);
  const auto p1 = hn::BitCast(d, hn::ShiftLeft<52>(hn::Add(half, bias)));
  const auto p2 = hn::BitCast(d, hn::ShiftLeft<52>(hn::Add(rest, bias)));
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

void ScaledErfcMany(int n, const double* z, double* out, std::size_t count) {
  const hn::ScalableTag<double> d;
  const std::size_t lanes = hn::Lanes(d);
  const double* a = series::kScaledErfcSeries[n];
  const auto largest = hn::Set(d, 1e300);
  std::size_t i = 0;
  for (; i + lanes <= count; i += lanes) {
    auto v = hn::LoadU(d, z + i);
    v = hn::IfThenElse(hn::Lt(v, largest), v, largest);
    const auto four = hn::Set(d, 4.0);
    const auto s = hn::Div(hn::Sub(v, four), hn::Add(v, four));
    const auto s2 = hn::Add(s, s);
    auto b1 = hn::Zero(d);
    auto b2 = hn::Zero(d);
    for (int k = series::kScaledErfcTerms - 1; k >= 1; --k) {
      const auto b0 = hn::Sub(hn::Add(hn::Set(d, a[k]), hn::Mul(s2, b1)), b2);
      b2 = b1;
      b1 = b0;
    }
    auto value = hn::Sub(hn::Add(hn::Set(d, a[0]), hn::Mul(s, b1)), b2);
    const auto h = hn::Add(v, hn::Set(d, 0.5 * series::kScaledErfcShift[n]));
    for (int m = 0; m <= n; ++m) value = hn::Div(hn::Mul(value, hn::Set(d, 0.5)), h);
    hn::StoreU(value, d, out + i);
  }
  for (; i < count; ++i) out[i] = engine::scaled_erfc(n, z[i]);
}

}  // namespace HWY_NAMESPACE
}  // namespace engine
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace engine {

HWY_EXPORT(ExpMany);
HWY_EXPORT(ScaledErfcMany);

void exp_many(const double* in, double* out, std::size_t count) {
  HWY_DYNAMIC_DISPATCH(ExpMany)(in, out, count);
}

void scaled_erfc_many(int n, const double* z, double* out, std::size_t count) {
  HWY_DYNAMIC_DISPATCH(ScaledErfcMany)(n, z, out, count);
}

}  // namespace engine
#endif  // HWY_ONCE
