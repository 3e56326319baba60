#include "engine/exp.h"

#include <bit>
#include <cstdint>
#include <limits>

namespace engine {
namespace {

constexpr double kLog2e = 0x1.71547652b82fep+0;
// ln 2 = kLn2Hi + kLn2Lo; kLn2Hi has 21 trailing zero bits, so k * kLn2Hi is
// exact for |k| < 2^11.
constexpr double kLn2Hi = 0x1.62e42fee00000p-1;
constexpr double kLn2Lo = 0x1.a39ef35793c76p-33;
// Adding and subtracting 1.5 * 2^52 rounds to the nearest integer.
constexpr double kRoundShift = 0x1.8p52;
constexpr double kOverflow = 0x1.62e42fefa39efp+9;    // largest x with a finite result
constexpr double kUnderflow = -0x1.74910d52d3052p+9;  // below: the result rounds to 0

// 2^k for -1022 <= k <= 1023, built from its bits.
double power_of_two(std::int64_t k) {
  return std::bit_cast<double>(static_cast<std::uint64_t>(k + 1023) << 52);
}

}  // namespace

double exp(double x) {
  if (x != x) return x;
  if (x > kOverflow) return std::numeric_limits<double>::infinity();
  if (x < kUnderflow) return 0.0;
  const double kd = (x * kLog2e + kRoundShift) - kRoundShift;
  const double r = (x - kd * kLn2Hi) - kd * kLn2Lo;
  // exp(r) - 1 - r = r^2 (1/2! + r/3! + ... + r^11/13!), by Estrin's scheme
  // (pairs, then powers r^2, r^4): four dependent steps where Horner's rule
  // takes twelve, and the terms fall fast enough that it rounds as well.
  const double r2 = r * r;
  const double r4 = r2 * r2;
  const double q0 = 0.5 + r * 0x1.5555555555555p-3;                    // 1/2!, 1/3!
  const double q1 = 0x1.5555555555555p-5 + r * 0x1.1111111111111p-7;   // 1/4!, 1/5!
  const double q2 = 0x1.6c16c16c16c17p-10 + r * 0x1.a01a01a01a01ap-13;  // 1/6!, 1/7!
  const double q3 = 0x1.a01a01a01a01ap-16 + r * 0x1.71de3a556c734p-19;  // 1/8!, 1/9!
  const double q4 = 0x1.27e4fb7789f5cp-22 + r * 0x1.ae64567f544e4p-26;  // 1/10!, 1/11!
  const double q5 = 0x1.1eed8eff8d898p-29 + r * 0x1.6124613a86d09p-33;  // 1/12!, 1/13!
  const double s0 = q0 + r2 * q1;
  const double s1 = q2 + r2 * q3;
  const double s2 = q4 + r2 * q5;
  const double p = s0 + r4 * (s1 + r4 * s2);
  const double e = 1.0 + (r + r2 * p);
  // Two factors, each a normal number: the first product is exact, the
  // second rounds once, also into the subnormal range.
  const auto k = static_cast<std::int64_t>(kd);
  const std::int64_t half = k / 2;
  return (e * power_of_two(half)) * power_of_two(k - half);
}

}  // namespace engine
