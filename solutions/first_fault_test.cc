#include "solutions/first_fault.h"

#include <gtest/gtest.h>

#include <cfenv>

#include "solutions/stored.h"

namespace solutions {
namespace {

volatile double zero = 0.0;
volatile double one = 1.0;

// Watches a record on this thread with the traps masked and the flags
// cleared, as an evaluation's second, ordered run does.
class Watched {
 public:
  Watched() {
    feholdexcept(&saved_);
    record.ordered = true;
    watched_fault = &record;
  }
  ~Watched() {
    watched_fault = nullptr;
    fesetenv(&saved_);
  }
  FirstFault record;

 private:
  fenv_t saved_;
};

TEST(FirstFault, TheFirstStoredFaultCounts) {
  Watched w;
  volatile double a = stored(static_cast<long double>(one) + 1.0L);
  EXPECT_FALSE(w.record.seen());
  volatile double b = stored(zero / static_cast<long double>(zero));
  volatile double c = stored(one / static_cast<long double>(zero));
  (void)a, (void)b, (void)c;
  EXPECT_EQ(w.record.flags, FE_INVALID);
  EXPECT_FALSE(w.record.math_failure);
}

TEST(FirstFault, AFlagRaisedBeforeAFailingFunctionComesFirst) {
  {
    Watched w;
    volatile double q = one / zero;  // raised, not yet stored through stored()
    (void)q;
    (void)checked_sqrt(-1.0L);
    EXPECT_EQ(w.record.flags, FE_DIVBYZERO);
    EXPECT_FALSE(w.record.math_failure);
  }
  {
    Watched w;
    (void)checked_sqrt(-1.0L);
    volatile double q = stored(one / static_cast<long double>(zero));
    (void)q;
    EXPECT_EQ(w.record.flags, 0);
    EXPECT_TRUE(w.record.math_failure);
    EXPECT_EQ(w.record.function, MathFunction::kSqrt);
    EXPECT_EQ(w.record.failure, MathFailure::kDomain);
  }
}

// Underflow and inexact results are no faults.
TEST(FirstFault, UnderflowAndInexactAreNotSeen) {
  Watched w;
  volatile double tiny = stored(static_cast<long double>(1e-300) * 1e-300);
  volatile double third = stored(one / 3.0L);
  (void)tiny, (void)third;
  EXPECT_FALSE(w.record.seen());
}

}  // namespace
}  // namespace solutions
