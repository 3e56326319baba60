// Test support: the kit's tests in a build without the calculator's
// arithmetic (long double not the x87 80-bit format, as on aarch64), where
// the kit runs on the engine alone and refuses --arithmetic calculator.
#ifndef KIT_ARITHMETIC_TEST_SUPPORT_H_
#define KIT_ARITHMETIC_TEST_SUPPORT_H_

#include <gtest/gtest.h>

#include <vector>

#include "kit/case.h"

namespace kit {

inline constexpr const char* kNoCalculatorArithmetic =
    "this build has not the calculator's arithmetic (the x87 80-bit long double and its "
    "traps): the kit runs on the engine alone";

// The arithmetics a test's cases run in: both, or the engine alone where the
// calculator's is missing.
inline std::vector<Arithmetic> test_arithmetics() {
  if (calculator_arithmetic_available()) return {Arithmetic::kCalculator, Arithmetic::kEngine};
  return {Arithmetic::kEngine};
}

}  // namespace kit

// In the body of a test of the calculator's arithmetic (or of the calculator
// itself): skipped, with the reason, where the build has not got it.
#define KIT_SKIP_WITHOUT_CALCULATOR_ARITHMETIC()                         \
  do {                                                                   \
    if (!::kit::calculator_arithmetic_available()) {                     \
      GTEST_SKIP() << ::kit::kNoCalculatorArithmetic;                    \
    }                                                                    \
  } while (0)

#endif  // KIT_ARITHMETIC_TEST_SUPPORT_H_
