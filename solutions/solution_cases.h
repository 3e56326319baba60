// Test support: the reference table of both boundary solutions, the
// bit-exact table of all three routines, and the failures of the closed
// forms' domain.
#ifndef SOLUTIONS_SOLUTION_CASES_H_
#define SOLUTIONS_SOLUTION_CASES_H_

#include <bit>
#include <cstdint>

namespace solutions::cases {

struct ReferenceRow {
  int boundary_type;  // 1 or 3
  double DK, t, x, DX, VX;
  double expected;
  double tolerance;  // absolute
};

inline constexpr ReferenceRow kReferenceRows[] = {
#include "solutions/solutions_reference.inc"
};

// Results of the routines' arithmetic to the last bit, from an emulation of
// it (bit_exact_reference.py). Where the last bit of an exponential decides
// the double, either neighbour is accepted.
struct BitExactRow {
  const char* label;
  int routine;   // 0 exp_erfc_product with {A, B}, 1 first type, 3 third type
  double in[5];  // DK, t, x, DX, VX
  double expected;
  double also_accepted;
};

inline constexpr BitExactRow kBitExactRows[] = {
#include "solutions/bit_exact_reference.inc"
};

inline bool same_bits(double a, double b) {
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

inline bool reproduces(const BitExactRow& row, double got) {
  return same_bits(got, row.expected) || same_bits(got, row.also_accepted);
}

inline constexpr const char* kSqrtDomain = "run-time error M6201: MATH\r\n- sqrt: DOMAIN error\r\n";
inline constexpr const char* kDivideByZero =
    "run-time error M6103: MATH\r\n- floating-point error: divide by 0\r\n";
inline constexpr const char* kInvalid =
    "run-time error M6101: MATH\r\n- floating-point error: invalid\r\n";

struct DomainFailure {
  double DK, t, x, DX, VX;
  int status;
  const char* message;
};

// Outside t > 0, DX > 0, VX^2 + 4 DX DK >= 0, in the order the arithmetic
// meets them; shared by both boundary types.
inline constexpr DomainFailure kDomainFailures[] = {
    {0.0, -1.0, 1.0, 1.0, 1.0, 1, kSqrtDomain},      // DX t < 0 (t)
    {0.1, 1.0, 1.0, -1.0, 1.0, 1, kSqrtDomain},      // DX t < 0 (DX)
    {-1.0, 1.0, 1.0, 1.0, 1.0, 1, kSqrtDomain},      // VX^2 + 4 DX DK < 0
    {-1.0, 0.0, 1.0, 1.0, 1.0, 1, kSqrtDomain},      // ... before t = 0
    {0.0, 1.0, 1.0, 0.0, 1.0, 131, kDivideByZero},   // DX = 0: x / 0
    {0.1, 1.0, 0.0, 0.0, 1.0, 129, kInvalid},        // DX = 0 at x = 0: 0 / 0
    {0.1, 1.0, 2.0, 0.0, 1e-8, 131, kDivideByZero},  // DX = 0, small decay
    {0.1, 0.0, 1.0, 1.0, 1.0, 131, kDivideByZero},   // t = 0: x / S
    {0.0, 0.0, 1.0, 1.0, 1.0, 131, kDivideByZero},   // t = 0, decay-free
    {0.1, 0.0, 0.0, 1.0, 1.0, 129, kInvalid},        // t = 0 at x = 0
    {1e-9, 0.0, 3.0, 1.0, 1.0, 131, kDivideByZero},  // t = 0, small decay
    {1e-9, 0.0, 0.0, 1.0, 1.0, 129, kInvalid},       // ... at x = 0
};

}  // namespace solutions::cases

#endif  // SOLUTIONS_SOLUTION_CASES_H_
