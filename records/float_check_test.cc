/*
 * Checks the floating-point fault handling by running small pieces of arithmetic in child
 * processes, because a report ends the process that caused it. Tables of cases go through
 * expect_reports, which installs the handlers in the child, runs the body and compares the child's
 * error text, exit status and output with the expected ones. Two tests call run_in_child
 * themselves because their output does not fit that pattern. A body that finds a wrong value
 * leaves with _exit(7), a status no case expects, so it shows up as a mismatch.
 */
#include "records/float_check.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <string>

#include "records/run_end.h"
#include "solutions/checked_math.h"
#include "testing/child.h"

namespace records {
namespace {

using solutions::checked_exp;
using solutions::checked_pow;
using solutions::checked_sqrt;
using testing_support::run_in_child;

// The extended-format neighbours of ln(largest extended value), from
// float_check_reference.py: the exponential of the lower one is finite, that
// of the upper one is not.
constexpr long double kBelowLogLargest = 0xb.17217f7d1cf79abp+10L;
// One unit in the last place of the 64-bit significand above the lower bound, so the two constants
// pin the overflow limit as tightly as the format allows.
constexpr long double kAboveLogLargest = 0xb.17217f7d1cf79acp+10L;

// Rounds to the double it is stored into; the wait delivers an overflow
// trap of the x87 store at the store itself.
double stored(long double v) {
  const double d = static_cast<double>(v);
  asm volatile("fwait" ::: "memory");
  return d;
}

// Volatile, so the compiler cannot fold the divisions below; the fault has to happen at run time,
// inside the child.
volatile double zero = 0.0;
volatile double one = 1.0;
volatile long double zero_l = 0.0L;
volatile long double one_l = 1.0L;

std::string math(const char* code, const char* text) {
  return std::string("\r\nrun-time error ") + code + ": MATH\r\n- " + text + "\r\n";
}

struct FaultCase {
  const char* what;
  std::function<void()> body;
  std::string err;
  // Also selects the expected output: 0 means the body must run to its end, any other value that
  // it must be stopped.
  int status;
};

// Each body runs in a child with the handlers installed; a body that is
// not stopped prints "went on".
void expect_reports(const FaultCase* cases, int count) {
  for (int k = 0; k < count; ++k) {
    const FaultCase& c = cases[k];
    SCOPED_TRACE(c.what);
    // Each case gets its own child, so traps and pending faults of one cannot reach the next or
    // the test process.
    auto r = run_in_child([&] {
      install_fault_handlers();
      c.body();
      ::write(1, "went on", 7);
    });
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.status, c.status);
    // An empty output shows that the run stopped within the body; a report alone would not rule
    // out that execution continued after it.
    EXPECT_EQ(r.out, c.status == 0 ? "went on" : "");
  }
}

TEST(FloatCheckTest, ArithmeticFaultsEndTheRun) {
  const std::string invalid = math("M6101", "floating-point error: invalid");
  const std::string divide = math("M6103", "floating-point error: divide by 0");
  const std::string overflow = math("M6104", "floating-point error: overflow");
  const FaultCase cases[] = {
      {"0/0", [] { volatile double r = zero / zero; (void)r; }, invalid, 129},
      {"extended 0/0", [] { volatile long double r = zero_l / zero_l; (void)r; }, invalid, 129},
      {"infinity minus infinity",
       [] {
         // Loading an infinity raises nothing, so the subtraction is the first and only fault
         // here.
         volatile double inf = HUGE_VAL;
         volatile double r = inf - inf;
         (void)r;
       },
       invalid, 129},
      {"1/0", [] { volatile double r = one / zero; (void)r; }, divide, 131},
      {"extended 1/0", [] { volatile long double r = one_l / zero_l; (void)r; }, divide, 131},
      {"double overflow", [] { volatile double m = DBL_MAX; volatile double r = m * 2.0; (void)r; },
       overflow, 132},
      {"extended overflow",
       [] {
         volatile long double m = LDBL_MAX;
         volatile long double r = m * 2.0L;
         (void)r;
       },
       overflow, 132},
      {"extended value too large for its double",
       [] {
         // 1e309 is ordinary in the extended format but above the largest double, about 1.8e308,
         // so only the narrowing store can fault.
         volatile long double m = 1.0e308L * 10.0L;
         volatile double r = stored(m);
         (void)r;
       },
       overflow, 132},
      {"double too large for single precision",
       [] {
         // Fits a double, but the largest float is about 3.4e38.
         volatile double m = 1.0e39;
         volatile float r = static_cast<float>(m);
         (void)r;
       },
       overflow, 132},
      {"exponential that fits only the extended format",
       [] {
         // exp(800) is about 2.7e347: the checked function succeeds, and the store to a double
         // overflows. The report is therefore the trap's M6104 with status 132, not the function's
         // own M6203 with status 1.
         volatile double r = stored(checked_exp(800.0L));
         (void)r;
       },
       overflow, 132},
      // The first faulting operation decides.
      {"divide, then invalid",
       [] {
         volatile double a = one / zero;
         volatile double b = zero / zero;
         (void)a, (void)b;
       },
       divide, 131},
      {"invalid, then divide",
       [] {
         volatile double b = zero / zero;
         volatile double a = one / zero;
         (void)a, (void)b;
       },
       invalid, 129},
      // The x87 store's trap waits for the next x87 instruction; a double
      // fault after it must not take its place.
      {"store overflow, then invalid",
       [] {
         volatile long double m = 1.0e308L * 10.0L;
         // A plain conversion instead of stored(), whose wait would deliver the trap at once and
         // leave nothing pending for the next line to overtake.
         volatile double a = static_cast<double>(m);
         volatile double b = zero / zero;
         (void)a, (void)b;
       },
       overflow, 132},
      {"store overflow still pending at the normal end",
       [] {
         volatile long double m = 1.0e308L * 10.0L;
         volatile double a = static_cast<double>(m);
         (void)a;
         // Ends the run from inside the body with the trap still undelivered; the expected
         // overflow report requires the normal end to bring it out.
         stop_run();
       },
       overflow, 132},
      {"integer division by zero",
       [] {
         // The machine's own division, so the sanitizers see no undefined
         // behaviour of the test itself.
         int q = 1;
         volatile int d = 0;
         const int divisor = d;
         // cltd extends eax into edx and idivl divides the pair, so edx is declared clobbered,
         // which also keeps the divisor out of it.
         asm volatile("cltd\n\tidivl %1" : "+a"(q) : "r"(divisor) : "edx", "cc");
         (void)q;
       },
       "\r\nrun-time error R6003\r\n- integer divide by 0\r\n", 255},
  };
  expect_reports(cases, static_cast<int>(std::size(cases)));
}

TEST(FloatCheckTest, UnderflowAndInexactAreSilent) {
  const FaultCase cases[] = {
      {"underflow to zero and subnormals",
       [] {
         // The square, near 5e-616, is below the smallest subnormal double and becomes 0, while a
         // third of DBL_MIN stays a positive subnormal. Checking both shows that small results are
         // neither trapped nor flushed to zero.
         volatile double small = DBL_MIN;
         volatile double a = small * small;
         volatile double b = small / 3.0;
         volatile long double c = static_cast<long double>(LDBL_MIN) * LDBL_MIN;
         volatile double d = stored(static_cast<long double>(DBL_MIN) / 7.0L);
         volatile float f = static_cast<float>(small);
         if (a != 0.0 || !(b > 0.0) || c != 0.0L || !(d > 0.0) || f != 0.0f) _exit(7);
       },
       "", 0},
      {"inexact",
       [] {
         // The first bit of 1/3 that a double drops is 0, so rounding through the extended format
         // gives the same double as dividing directly.
         volatile double third = one / 3.0;
         volatile long double third_l = one_l / 3.0L;
         volatile double s = stored(third_l);
         if (s != third) _exit(7);
       },
       "", 0},
      {"exponentials too small give zero",
       [] {
         // exp(-20000) is too small even for the extended format; exp(-800), about 3.7e-348, fits
         // there and vanishes only in the store to a double.
         volatile long double e = checked_exp(-20000.0L);
         volatile double d = stored(checked_exp(-800.0L));
         if (e != 0.0L || d != 0.0) _exit(7);
       },
       "", 0},
  };
  expect_reports(cases, static_cast<int>(std::size(cases)));
}

// Failures found by the checked functions themselves exit with status 1, unlike the trapped
// operations above.
TEST(FloatCheckTest, MathFunctionErrors) {
  const std::string exp_overflow = math("M6203", "exp: OVERFLOW error");
  const FaultCase cases[] = {
      {"sqrt of a negative number", [] { (void)checked_sqrt(-1.0e-300L); },
       math("M6201", "sqrt: DOMAIN error"), 1},
      {"exp beyond the extended format", [] { (void)checked_exp(11357.0L); }, exp_overflow, 1},
      {"exp just beyond the extended format", [] { (void)checked_exp(kAboveLogLargest); },
       exp_overflow, 1},
      {"exp at the end of the extended format",
       [] {
         // The lower neighbour must give a finite result close to the extended maximum of about
         // 1.19e4932, without a report.
         volatile long double e = checked_exp(kBelowLogLargest);
         if (!(e > 1.0e4932L)) _exit(7);
       },
       "", 0},
      {"pow of a negative base to a fraction", [] { (void)checked_pow(-8.0L, 0.5L); },
       math("M6201", "pow: DOMAIN error"), 1},
      {"pow beyond the extended format", [] { (void)checked_pow(10.0L, 5000.0L); },
       math("M6203", "pow: OVERFLOW error"), 1},
  };
  expect_reports(cases, static_cast<int>(std::size(cases)));
}

TEST(FloatCheckTest, CheckedFunctionsInTheirDomain) {
  auto r = run_in_child([] {
    install_fault_handlers();
    // Negative zero equals zero in a comparison, so signbit is needed to see that its root keeps
    // the sign. A negative base is within the domain of pow when the exponent is integral, as in
    // (-2)^3.
    const bool exact = checked_sqrt(2.25L) == 1.5L && checked_sqrt(0.0L) == 0.0L &&
                       std::signbit(checked_sqrt(-0.0L)) && checked_exp(0.0L) == 1.0L &&
                       checked_pow(2.0L, 10.0L) == 1024.0L &&
                       checked_pow(-2.0L, 3.0L) == -8.0L && checked_pow(0.0L, 0.0L) == 1.0L;
    // Reference values from mpmath: exp(1) and sqrt(2) to the extended format.
    const bool near = std::fabs(checked_exp(1.0L) - 2.71828182845904523536L) < 1e-18L &&
                      std::fabs(checked_sqrt(2.0L) - 1.41421356237309504880L) < 1e-18L;
    ::write(1, exact && near ? "ok" : "wrong", exact && near ? 2 : 5);
  });
  EXPECT_EQ(r.out, "ok");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
}

// Library code may raise flags under the mask; afterwards the traps are
// back and no stale flag reaches the run.
TEST(FloatCheckTest, MaskedFaultsRestoreTheTraps) {
  auto r = run_in_child([] {
    install_fault_handlers();
    {
      // The inner block ends the mask's lifetime before the code that needs the traps back.
      MaskedFaults masked;
      volatile double q = zero / zero;
      (void)q;
      // 0/0 raises the invalid flag and not the divide-by-zero flag, so raised must tell the two
      // apart.
      if (!masked.raised(FE_INVALID) || masked.raised(FE_DIVBYZERO)) _exit(7);
    }
    // Harmless arithmetic before the marker is written: a stale fault delivered late would stop
    // the child here and "restored|" would be missing.
    volatile double fine = one + one;
    (void)fine;
    ::write(1, "restored|", 9);
    // Must trap, which shows that the destructor unmasked the traps again.
    volatile double d = one / zero;
    (void)d;
  });
  EXPECT_EQ(r.out, "restored|");
  EXPECT_EQ(r.err, math("M6103", "floating-point error: divide by 0"));
  EXPECT_EQ(r.status, 131);
}

}  // namespace
}  // namespace records
