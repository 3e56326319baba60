// The floating-point environment, read and set in place: the C library's
// <cfenv> functions as the program uses them, with the same effect on the
// x87 unit and on MXCSR.
//
// On x86-64 with glibc the <cfenv> functions live in the math library, and
// loading that library costs a process more at start-up (about 0.16 ms,
// docs/benchmarks.md) than the calculator spends reading its whole deck;
// the calculator takes nothing else from it. Each function here is the
// handful of instructions glibc's own is, and float_env_test.cc holds them
// to glibc's bit for bit. Elsewhere they are <cfenv> itself.
#ifndef SOLUTIONS_FLOAT_ENV_H_
#define SOLUTIONS_FLOAT_ENV_H_

#include <cfenv>

namespace solutions::float_env {

#if defined(__x86_64__) && defined(__GLIBC__)

// The x87 control word's precision field; the exception bits (FE_ALL_EXCEPT)
// are the same in the x87 status and control words and in MXCSR, where the
// masks lie 7 bits above the flags.
inline constexpr unsigned short kExtendedPrecision = 0x300;
inline constexpr unsigned int kMxcsrMasks = FE_ALL_EXCEPT << 7;

// Each asm is volatile with a memory clobber, as a call to the library would
// be: the compiler keeps the arithmetic before it before and the arithmetic
// after it after.

// fetestexcept: without a call, so the extended values the compiler holds
// in x87 registers stay there.
inline int test_except(int excepts) {
  unsigned short status;
  unsigned int mxcsr;
  asm volatile("fnstsw %0" : "=am"(status) : : "memory");
  asm volatile("stmxcsr %0" : "=m"(mxcsr) : : "memory");
  return (status | mxcsr) & excepts & FE_ALL_EXCEPT;
}

// feclearexcept.
inline void clear_except(int excepts) {
  excepts &= FE_ALL_EXCEPT;
  fenv_t env;
  asm volatile("fnstenv %0" : "=m"(env) : : "memory");
  env.__status_word &= static_cast<unsigned short>(~excepts);
  asm volatile("fldenv %0" : : "m"(env) : "memory");
  unsigned int mxcsr;
  asm volatile("stmxcsr %0" : "=m"(mxcsr));
  mxcsr &= ~static_cast<unsigned int>(excepts);
  asm volatile("ldmxcsr %0" : : "m"(mxcsr) : "memory");
}

// feenableexcept, without its result.
inline void enable_except(int excepts) {
  excepts &= FE_ALL_EXCEPT;
  unsigned short control;
  asm volatile("fnstcw %0" : "=m"(control));
  control &= static_cast<unsigned short>(~excepts);
  asm volatile("fldcw %0" : : "m"(control) : "memory");
  unsigned int mxcsr;
  asm volatile("stmxcsr %0" : "=m"(mxcsr));
  mxcsr &= ~(static_cast<unsigned int>(excepts) << 7);
  asm volatile("ldmxcsr %0" : : "m"(mxcsr) : "memory");
}

// feholdexcept: the environment saved, then every trap masked and every
// flag cleared (fnstenv itself masks the x87 unit's traps).
inline void hold_except(fenv_t& env) {
  asm volatile("fnstenv %0\n\tstmxcsr %1\n\tfnclex" : "=m"(env), "=m"(env.__mxcsr) : : "memory");
  const unsigned int mxcsr = (env.__mxcsr | kMxcsrMasks) & ~static_cast<unsigned int>(FE_ALL_EXCEPT);
  asm volatile("ldmxcsr %0" : : "m"(mxcsr) : "memory");
}

// fesetenv of an environment saved before: its traps, rounding, precision,
// flags and instruction pointers, and all of MXCSR; the register stack's own
// state (top, tags) stays the current one.
inline void set_env(const fenv_t& saved) {
  fenv_t env;
  asm volatile("fnstenv %0" : "=m"(env) : : "memory");
  constexpr unsigned short kModes = FE_ALL_EXCEPT | FE_TOWARDZERO | kExtendedPrecision;
  env.__control_word = static_cast<unsigned short>((env.__control_word & ~kModes) |
                                                   (saved.__control_word & kModes));
  env.__status_word = static_cast<unsigned short>((env.__status_word & ~FE_ALL_EXCEPT) |
                                                  (saved.__status_word & FE_ALL_EXCEPT));
  env.__eip = saved.__eip;
  env.__cs_selector = saved.__cs_selector;
  env.__opcode = saved.__opcode;
  env.__data_offset = saved.__data_offset;
  env.__data_selector = saved.__data_selector;
  env.__mxcsr = saved.__mxcsr;
  asm volatile("fldenv %0\n\tldmxcsr %1" : : "m"(env), "m"(env.__mxcsr) : "memory");
}

#else

inline int test_except(int excepts) { return fetestexcept(excepts); }
inline void clear_except(int excepts) { feclearexcept(excepts); }
inline void enable_except(int excepts) { feenableexcept(excepts); }
inline void hold_except(fenv_t& env) { feholdexcept(&env); }
inline void set_env(const fenv_t& saved) { fesetenv(&saved); }

#endif

}  // namespace solutions::float_env

#endif  // SOLUTIONS_FLOAT_ENV_H_
