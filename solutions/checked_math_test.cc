#include "solutions/checked_math.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <stdexcept>
#include <vector>

namespace solutions {
namespace {

struct Failure {
  MathFunction function;
  MathFailure failure;
  bool operator==(const Failure&) const = default;
};

std::vector<Failure> handled;

void record_failure(MathFunction function, MathFailure failure) {
  handled.push_back({function, failure});
}

// A handler that returns, as a library's may: the function then returns a
// value that carries the failure on, without raising a flag of its own (so
// armed traps would not fire after the handler).
class CheckedMathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    handled.clear();
    set_math_failure_handler(record_failure);
    feclearexcept(FE_ALL_EXCEPT);
  }
  void TearDown() override {
    set_math_failure_handler(nullptr);
    feclearexcept(FE_ALL_EXCEPT);
  }
};

TEST_F(CheckedMathTest, FailuresReachTheHandler) {
  struct Case {
    const char* what;
    long double (*call)();
    Failure expected;
    bool infinite;  // otherwise a NaN
  };
  const Case cases[] = {
      {"sqrt(-1e-300)", [] { return checked_sqrt(-1e-300L); },
       {MathFunction::kSqrt, MathFailure::kDomain}, false},
      {"exp(11357)", [] { return checked_exp(11357.0L); },
       {MathFunction::kExp, MathFailure::kOverflow}, true},
      {"pow(-8, 0.5)", [] { return checked_pow(-8.0L, 0.5L); },
       {MathFunction::kPow, MathFailure::kDomain}, false},
      {"pow(10, 5000)", [] { return checked_pow(10.0L, 5000.0L); },
       {MathFunction::kPow, MathFailure::kOverflow}, true},
      {"pow(0, -1)", [] { return checked_pow(0.0L, -1.0L); },
       {MathFunction::kPow, MathFailure::kSingularity}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    handled.clear();
    const long double value = c.call();
    EXPECT_EQ(handled, std::vector<Failure>{c.expected});
    EXPECT_TRUE(c.infinite ? std::isinf(value) && value > 0 : std::isnan(value));
    EXPECT_EQ(fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW), 0);
  }
  EXPECT_STREQ(math_function_name(MathFunction::kExp), "exp");
  EXPECT_STREQ(math_function_name(MathFunction::kSqrt), "sqrt");
  EXPECT_STREQ(math_function_name(MathFunction::kPow), "pow");
}

TEST_F(CheckedMathTest, ValuesInTheDomainDoNotReachTheHandler) {
  EXPECT_EQ(checked_sqrt(2.25L), 1.5L);
  EXPECT_TRUE(std::signbit(checked_sqrt(-0.0L)));
  EXPECT_EQ(checked_exp(-20000.0L), 0.0L);
  EXPECT_EQ(checked_pow(-2.0L, 3.0L), -8.0L);
  EXPECT_TRUE(handled.empty());
}

TEST(CheckedMath, WithoutAHandlerTheValueCarriesTheFailure) {
  EXPECT_TRUE(std::isnan(checked_sqrt(-1.0L)));
  EXPECT_TRUE(std::isinf(checked_exp(20000.0L)));
}

// The library is built without exception handling of its own, but a program
// using it may end a failed evaluation by throwing from its handler: the
// exception passes through the library's frames to the caller.
TEST(CheckedMath, AnExceptionFromTheHandlerReachesTheCaller) {
  set_math_failure_handler([](MathFunction, MathFailure) { throw std::domain_error("math"); });
  EXPECT_THROW(checked_exp(20000.0L), std::domain_error);
  EXPECT_THROW(checked_pow(10.0L, 5000.0L), std::domain_error);
  EXPECT_THROW(checked_sqrt(-1.0L), std::domain_error);
  set_math_failure_handler(nullptr);
  feclearexcept(FE_ALL_EXCEPT);
}

}  // namespace
}  // namespace solutions
