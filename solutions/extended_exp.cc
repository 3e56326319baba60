#include "solutions/extended_exp.h"

#include <cstring>

namespace solutions {
namespace extended_exp_detail {
namespace {

// The largest extended value not above the natural logarithm of the largest
// extended value: its exponential is still finite.
constexpr long double kLogLargest = 0xb.17217f7d1cf79abp+10L;

constexpr int kExponentBias = 16383;
constexpr int kMinNormalExponent = -16382;
constexpr int kMinSubnormalExponent = -16445;

// 2^e for e in the normal range of the extended format.
long double power_of_two(int e) {
  struct {
    std::uint64_t significand;
    std::uint16_t sign_exponent;
  } bits = {std::uint64_t{1} << 63, static_cast<std::uint16_t>(e + kExponentBias)};
  long double value;
  std::memcpy(&value, &bits, 10);
  return value;
}

// (hi + lo) 2^k for k <= -16382, where the result is subnormal (or the
// smallest normal, or 0). The sum is rounded once, at the grid of the
// subnormals scaled back to it: G = 2^(-16445 - k). Adding B = 1.5 * 2^63 G
// rounds to that grid; hi is split into its rounded part and the exact
// remainder, which takes lo before it is rounded in turn.
long double scaled_to_subnormal(long double hi, long double lo, int k) {
  const long double B = 3.0L * power_of_two(kMinSubnormalExponent - k + 62);
  const long double rounded_hi = (B + hi) - B;
  const long double rest = (hi - rounded_hi) + lo;
  const long double v = rounded_hi + ((B + rest) - B);
  // v is a multiple of G below 2: both products are exact.
  return v * power_of_two(k + 256) * power_of_two(-256);
}

}  // namespace

long double scaled_far(long double hi, long double lo, int k, long double a) {
  // hi + lo lies in [2^(-1/512), 2^(1 - 1/512)]: normal for every k above the
  // subnormal range.
  if (k <= kMinNormalExponent) return scaled_to_subnormal(hi, lo, k);
  if (k <= 16383) return (hi + lo) * power_of_two(k);
  // 2^16384 is no extended value: two steps, and only up to the last finite
  // result.
  if (a > kLogLargest) return std::numeric_limits<long double>::infinity();
  return (hi + lo) * power_of_two(16383) * 2.0L;
}

}  // namespace extended_exp_detail
}  // namespace solutions
