#include "solutions/float_env.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace solutions::float_env {
namespace {

#if defined(__x86_64__) && defined(__GLIBC__)

// Everything of the environment a program can observe, instruction
// pointers aside (they name the last x87 instruction, which differs between
// the two sides of a comparison).
struct State {
  unsigned short control, status, tags;
  unsigned int mxcsr;
  bool operator==(const State&) const = default;
};

std::string describe(const State& s) {
  char text[80];
  std::snprintf(text, sizeof text, "cw %04x sw %04x tags %04x mxcsr %08x", s.control, s.status,
                s.tags, s.mxcsr);
  return text;
}

State state_of(const fenv_t& env) {
  return {env.__control_word, env.__status_word, env.__tags, env.__mxcsr};
}

State now() {
  fenv_t env;
  // fnstenv masks the x87 traps: the image is loaded back at once.
  asm volatile("fnstenv %0\n\tfldenv %0\n\tstmxcsr %1" : "=m"(env), "=m"(env.__mxcsr) : : "memory");
  return state_of(env);
}

// Starting points: flags raised in either unit or both, rounding and
// precision other than the defaults, traps unmasked where no flag of
// theirs is raised (a raised flag under an unmasked x87 trap would fault at
// the next instruction).
struct Start {
  const char* name;
  std::function<void()> set_up;
};

volatile double zero = 0.0;
volatile double huge = 1e308;

void raise_in_sse() { volatile double r = huge * huge + zero / zero; (void)r; }
void raise_in_x87() {
  volatile long double big = 1e4000L;
  volatile long double r = big * big;
  volatile long double q = 1.0L / static_cast<long double>(zero);
  (void)r;
  (void)q;
}

std::vector<Start> starts() {
  return {
      {"default", [] {}},
      {"SSE flags", [] { raise_in_sse(); }},
      {"x87 flags", [] { raise_in_x87(); }},
      {"both units' flags, upward rounding", [] {
         raise_in_x87();
         raise_in_sse();
         fesetround(FE_UPWARD);
       }},
      {"double precision, toward zero", [] {
         unsigned short cw;
         asm volatile("fnstcw %0" : "=m"(cw));
         cw = static_cast<unsigned short>((cw & ~0x300) | 0x200);
         asm volatile("fldcw %0" : : "m"(cw));
         fesetround(FE_TOWARDZERO);
         raise_in_sse();
       }},
      {"traps unmasked, no flags", [] { feenableexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW); }},
      {"underflow trap unmasked, overflow flag in SSE", [] {
         feenableexcept(FE_UNDERFLOW);
         volatile double r = huge * 0.0 + huge;  // exact
         (void)r;
         unsigned int mxcsr;
         asm volatile("stmxcsr %0" : "=m"(mxcsr));
         mxcsr |= FE_OVERFLOW;
         asm volatile("ldmxcsr %0" : : "m"(mxcsr));
       }},
  };
}

// Runs `operation` from every starting point, once with glibc's function and
// once with ours, and compares the states they leave.
void expect_same_effect(const char* what, const std::function<void(bool ours)>& operation) {
  fenv_t clean;
  fegetenv(&clean);
  for (const Start& start : starts()) {
    fesetenv(FE_DFL_ENV);
    start.set_up();
    operation(false);
    const State theirs = now();
    fesetenv(FE_DFL_ENV);
    start.set_up();
    operation(true);
    const State mine = now();
    fesetenv(&clean);
    EXPECT_EQ(mine, theirs) << what << " from " << start.name << ": ours " << describe(mine)
                            << ", glibc's " << describe(theirs);
  }
}

TEST(FloatEnv, EachFunctionLeavesTheStateGlibcsLeaves) {
  for (int excepts : {FE_ALL_EXCEPT, FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW, FE_INEXACT,
                      FE_UNDERFLOW | FE_OVERFLOW, 0}) {
    SCOPED_TRACE("excepts " + std::to_string(excepts));
    expect_same_effect("clear", [&](bool ours) {
      ours ? clear_except(excepts) : (void)feclearexcept(excepts);
    });
    // Enabling only what has no raised flag in the x87 unit.
    const int enable = excepts & (FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW);
    expect_same_effect("enable", [&](bool ours) {
      clear_except(FE_ALL_EXCEPT);
      ours ? enable_except(enable) : (void)feenableexcept(enable);
    });
  }
}

TEST(FloatEnv, TestReadsTheFlagsOfBothUnits) {
  fenv_t clean;
  fegetenv(&clean);
  for (const Start& start : starts()) {
    fesetenv(FE_DFL_ENV);
    start.set_up();
    for (int excepts : {FE_ALL_EXCEPT, FE_INVALID, FE_DIVBYZERO, FE_OVERFLOW, FE_INEXACT, 0}) {
      EXPECT_EQ(test_except(excepts), fetestexcept(excepts)) << start.name << ", " << excepts;
    }
    fesetenv(&clean);
  }
}

TEST(FloatEnv, HoldSavesWhatGlibcSavesAndMasksTheSame) {
  expect_same_effect("hold", [](bool ours) {
    fenv_t saved;
    ours ? hold_except(saved) : (void)feholdexcept(&saved);
    // What was saved, loaded back by glibc itself: the same bytes give the
    // same state.
    fesetenv(&saved);
  });
  expect_same_effect("hold, the held state", [](bool ours) {
    fenv_t saved;
    ours ? hold_except(saved) : (void)feholdexcept(&saved);
  });
}

TEST(FloatEnv, SetPutsBackASavedEnvironmentAsGlibcDoes) {
  // Saved in one state, put back in another.
  for (const Start& saved_in : starts()) {
    fesetenv(FE_DFL_ENV);
    saved_in.set_up();
    fenv_t saved;
    fegetenv(&saved);
    SCOPED_TRACE(std::string("saved in ") + saved_in.name);
    expect_same_effect("set", [&](bool ours) { ours ? set_env(saved) : (void)fesetenv(&saved); });
  }
  fesetenv(FE_DFL_ENV);
}

TEST(FloatEnv, MaskedArithmeticBetweenHoldAndSetLeavesNoTrace) {
  fenv_t clean;
  fegetenv(&clean);
  feenableexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW);
  const State before = now();
  fenv_t saved;
  hold_except(saved);
  raise_in_x87();
  raise_in_sse();
  EXPECT_EQ(test_except(FE_DIVBYZERO | FE_OVERFLOW | FE_INVALID),
            FE_DIVBYZERO | FE_OVERFLOW | FE_INVALID);
  set_env(saved);
  EXPECT_EQ(now(), before);
  fesetenv(&clean);
}

#endif

}  // namespace
}  // namespace solutions::float_env
