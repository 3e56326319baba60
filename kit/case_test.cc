/*
 * Checks derive, which turns a Case into the parameters of the solution routines and the engine's
 * model, or refuses it with an error that names the option at fault. The table rows start from one
 * accepted case, change what they need and derive it afresh, so a failure points at that row's
 * change. One test derives the same case in each arithmetic that test_arithmetics gives and
 * expects one model. The last test covers the refusals, and ends with a velocity whose outcome
 * depends on the arithmetic.
 */
#include "kit/case.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "kit/arithmetic_test_support.h"

namespace kit {
namespace {

// A case that derive accepts as it stands, time 0 included, with D = 2.5 * 0.5 = 1.25. The refusal
// rows depend on this: each must fail through its own change and nothing else.
Case tracer() {
  Case c;
  c.boundary = solutions::Boundary::kFirstType;
  c.velocity = 0.5;
  c.dispersivity = 2.5;
  c.x = {25.0};
  c.t = {0.0, 50.0};
  return c;
}

TEST(Case, DerivesWhatTheRoutinesTake) {
  // The numbers of a row are D and mu before the division by R, then VX, DX and DK, which are V, D
  // and mu divided by R.
  const struct {
    const char* name;
    std::function<void(Case&)> change;
    double D, mu, VX, DX, DK;
  } cases[] = {
      {"dispersivity", [](Case&) {}, 1.25, 0.0, 0.5, 1.25, 0.0},
      {"dispersivity with diffusion", [](Case& c) { c.diffusion = 0.25; }, 1.5, 0.0, 0.5, 1.5,
       0.0},
      {"negative velocity uses |V|", [](Case& c) { c.velocity = -0.5; }, 1.25, 0.0, -0.5, 1.25,
       0.0},
      {"retardation divides V, D and mu",
       [](Case& c) {
         // VX = 0.5 / 2 = 0.25, DX = 1.25 / 2 = 0.625 and DK = 0.01 / 2 = 0.005, while D and mu
         // keep their undivided values.
         c.retardation = 2.0;
         c.decay = 0.01;
       },
       1.25, 0.01, 0.25, 0.625, 0.005},
      {"both phases decay: mu = L R",
       [](Case& c) {
         // mu = 0.01 * 2 = 0.02, and the division by R takes it back to DK = 0.01, the decay as
         // entered.
         c.retardation = 2.0;
         c.decay = 0.01;
         c.decay_phase = DecayPhase::kBoth;
       },
       1.25, 0.02, 0.25, 0.625, 0.01},
      {"dispersion given",
       [](Case& c) {
         // The dispersivity has to be cleared before a dispersion is given, since derive refuses
         // the two together.
         c.dispersivity.reset();
         c.dispersion = 3.0;
       },
       3.0, 0.0, 0.5, 3.0, 0.0},
      {"growth where the closed form holds",
       [](Case& c) {
         // 0.5^2 + 4 * 1 * (-0.0625) = 0.25 - 0.25 = 0: the limit itself is still accepted. With
         // the tracer's own D of 1.25 a decay of -0.07 falls below it and is refused in the test
         // further down.
         c.dispersivity.reset();
         c.dispersion = 1.0;
         c.decay = -0.0625;  // VX^2 + 4 DX DK = 0
       },
       1.0, -0.0625, 0.5, 1.0, -0.0625},
  };
  for (const auto& k : cases) {
    Case c = tracer();
    k.change(c);
    Derived d;
    std::string error;
    ASSERT_TRUE(derive(c, d, error)) << k.name << ": " << error;
    // Exact comparison works because R is 1 or 2 in these rows: halving or doubling changes only
    // the binary exponent, so 0.01 / 2 is the very double written as 0.005.
    EXPECT_EQ(d.D, k.D) << k.name;
    EXPECT_EQ(d.mu, k.mu) << k.name;
    EXPECT_EQ(d.parameters.VX, k.VX) << k.name;
    EXPECT_EQ(d.parameters.DX, k.DX) << k.name;
    EXPECT_EQ(d.parameters.DK, k.DK) << k.name;
    // The engine's model, in V, D, R and mu, for either arithmetic.
    EXPECT_EQ(d.arithmetic, c.arithmetic) << k.name;
    EXPECT_EQ(d.model.velocity, *c.velocity) << k.name;
    EXPECT_EQ(d.model.dispersion, k.D) << k.name;
    EXPECT_EQ(d.model.retardation, c.retardation) << k.name;
    EXPECT_EQ(d.model.decay, k.mu) << k.name;
    // The model holds the pulse as a plain number, in which 0 means that the case has none.
    EXPECT_EQ(d.model.pulse, 0.0) << k.name;
    EXPECT_EQ(d.model.boundary, engine::Boundary::kFirstType) << k.name;
  }
}

// The engine's D = A |V| + DM and mu = L R are rounded once, the
// calculator's through extended precision: the same here, where neither
// rounding is near a tie.
TEST(Case, BothArithmeticsDeriveTheSameModel) {
  for (const Arithmetic arithmetic : test_arithmetics()) {
    Case c = tracer();
    c.arithmetic = arithmetic;
    c.boundary = solutions::Boundary::kThirdType;
    c.diffusion = 0.1;
    c.retardation = 3.0;
    c.decay = 0.1;
    c.decay_phase = DecayPhase::kBoth;
    c.pulse = 12.5;
    Derived d;
    std::string error;
    ASSERT_TRUE(derive(c, d, error)) << error;
    EXPECT_EQ(d.arithmetic, arithmetic);
    EXPECT_EQ(d.model.boundary, engine::Boundary::kThirdType);
    EXPECT_EQ(d.model.dispersion, 2.5 * 0.5 + 0.1);
    // Written as a product on purpose of comparison: in doubles 0.1 * 3.0 is 0.30000000000000004,
    // which the literal 0.3 would not equal.
    EXPECT_EQ(d.model.decay, 0.1 * 3.0);
    EXPECT_EQ(d.model.retardation, 3.0);
    EXPECT_EQ(d.model.pulse, 12.5);
  }
  // On x86-64 long double is the x87 format the calculator's routines need.
#if defined(__x86_64__)
  EXPECT_TRUE(calculator_arithmetic_available());
#elif defined(__aarch64__)
  EXPECT_FALSE(calculator_arithmetic_available());  // IEEE quad
#endif
}

TEST(Case, InputErrorsNameTheOption) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    std::function<void(Case&)> change;
    const char* message;
  } cases[] = {
      {[](Case& c) { c.boundary.reset(); }, "--boundary is required (first or third)"},
      {[](Case& c) {
         // With no boundary set, the reason left by a deck reader takes the place of the general
         // "--boundary is required".
         c.boundary.reset();
         c.boundary_problem = "deck 'd' has IBC = 2";
       },
       "deck 'd' has IBC = 2"},
      {[](Case& c) { c.velocity.reset(); }, "--velocity is required"},
      {[](Case& c) { c.dispersion = 1.0; },
       "--dispersion and --dispersivity exclude each other (D = A |V| + DM)"},
      {[](Case& c) { c.dispersivity.reset(); }, "--dispersion or --dispersivity is required"},
      {[](Case& c) {
         c.dispersivity.reset();
         c.dispersion = 1.0;
         c.diffusion = 0.1;
       },
       "--diffusion goes with --dispersivity (D = A |V| + DM); with --dispersion give D "
       "itself"},
      {[](Case& c) {
         c.dispersivity.reset();
         c.dispersion = 0.0;
       },
       "--dispersion must be > 0, not 0"},
      {[](Case& c) {
         c.dispersivity.reset();
         c.dispersion = -2.0;
       },
       "--dispersion must be > 0, not -2"},
      {[](Case& c) { c.dispersivity = 0.0; },
       "--dispersivity and --diffusion give D = A |V| + DM = 0, which must be > 0"},
      {[](Case& c) { c.velocity = 0.0; },
       "--dispersivity and --diffusion give D = A |V| + DM = 0, which must be > 0"},
      {[](Case& c) { c.retardation = 0.0; }, "--retardation must be > 0, not 0"},
      {[](Case& c) { c.retardation = -1.0; }, "--retardation must be > 0, not -1"},
      {[](Case& c) { c.pulse = 0.0; }, "--pulse must be > 0, not 0"},
      {[](Case& c) { c.x = {1.0, -0.5}; }, "--x value -0.5 is below 0 (the domain is x >= 0)"},
      {[](Case& c) { c.x.clear(); }, "--x is required (a list, a:b:n or a:b:nlog)"},
      {[](Case& c) { c.t.clear(); }, "--t is required (a list, a:b:n or a:b:nlog)"},
      {[inf](Case& c) { c.velocity = inf; }, "--velocity must be a finite number"},
      {[nan](Case& c) { c.c0 = nan; }, "--c0 must be a finite number"},
      {[nan](Case& c) { c.retardation = nan; }, "--retardation must be a finite number"},
      {[inf](Case& c) { c.t = {1.0, -inf}; }, "--t must be a finite number"},
      {[nan](Case& c) { c.decay = nan; }, "--decay must be a finite number"},
      {[](Case& c) { c.decay = -0.07; },
       "--decay -0.07 is growth too strong for the closed form: VX^2 + 4 DX DK < 0"},
      {[](Case& c) {
         // mu / R = 1e300 / 1e-300 = 1e600, past the largest double of about 1.8e308. V / R is
         // 5e299 and still finite, so it is the decay that gets reported.
         c.retardation = 1e-300;
         c.decay = 1e300;
         c.decay_phase = DecayPhase::kDissolved;
       },
       "--decay divided by --retardation is not a finite number"},
      {[](Case& c) { c.retardation = 1e-320; },
       "--velocity divided by --retardation is not a finite number"},
      {[](Case& c) {
         // mu = L R = 1e600 overflows, and is refused for that, although the division by R would
         // lead back to 1e300.
         c.retardation = 1e300;
         c.decay = 1e300;
         c.decay_phase = DecayPhase::kBoth;
       },
       "--decay times --retardation is not a finite number"},
      // The engine forms VX^2 in doubles; the calculator's extended range
      // holds it.
      {[](Case& c) {
         c.arithmetic = Arithmetic::kEngine;
         c.dispersivity.reset();
         c.dispersion = 1.0;
         c.velocity = 1e200;
       },
       "--velocity, the dispersion and --decay give VX^2 + 4 DX DK outside the doubles' range "
       "above 0, which the closed form needs"},
  };
  for (const auto& k : cases) {
    Case c = tracer();
    k.change(c);
    Derived d;
    std::string error;
    EXPECT_FALSE(derive(c, d, error)) << k.message;
    // Only the start is compared, so a message may go on after the text of its row.
    EXPECT_EQ(error.substr(0, std::string(k.message).size()), k.message);
  }
  // The inputs of the last row again, in the calculator's arithmetic: VX^2 = 1e400 fits the x87
  // extended range, which reaches about 1e4932. Where that format is missing, derive must refuse
  // the choice of arithmetic and name the one to use.
  Case fast = tracer();
  fast.arithmetic = Arithmetic::kCalculator;
  fast.dispersivity.reset();
  fast.dispersion = 1.0;
  fast.velocity = 1e200;
  Derived d;
  std::string error;
  if (calculator_arithmetic_available()) {
    EXPECT_TRUE(derive(fast, d, error)) << error;
  } else {
    EXPECT_FALSE(derive(fast, d, error));
    EXPECT_EQ(error, "--arithmetic calculator needs the x87 80-bit long double of x86-64, which "
                     "this build does not have; use --arithmetic engine");
  }
}

}  // namespace
}  // namespace kit
