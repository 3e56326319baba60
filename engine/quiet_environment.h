// Holds the caller's floating-point environment aside for an evaluation.
//
// The engine's arithmetic is plain double precision in the vector unit (no
// x87 instruction on x86-64), so on x86-64 its environment is MXCSR alone:
// saved, set to all exceptions masked, flags clear, rounding to nearest and
// no flush-to-zero or denormals-are-zero (which a caller's fast-math code may
// have left on and which would change the bits), and put back as it was.
// That costs a few nanoseconds where saving and restoring the whole
// environment costs about 180. Elsewhere the standard <cfenv> calls, which
// do the same for that platform's floating-point unit.
#ifndef ENGINE_QUIET_ENVIRONMENT_H_
#define ENGINE_QUIET_ENVIRONMENT_H_

#if defined(__x86_64__) && defined(__SSE2__)
#include <immintrin.h>
#else
#include <cfenv>
#endif

namespace engine {

class QuietEnvironment {
 public:
#if defined(__x86_64__) && defined(__SSE2__)
  // Exception masks set (bits 7-12), flags (0-5), DAZ (6), rounding (13-14)
  // and FTZ (15) clear.
  static constexpr unsigned kQuiet = 0x1F80;
  QuietEnvironment() : saved_(_mm_getcsr()) { _mm_setcsr(kQuiet); }
  ~QuietEnvironment() { _mm_setcsr(saved_); }
#else
  QuietEnvironment() {
    std::feholdexcept(&saved_);
    std::fesetround(FE_TONEAREST);
  }
  ~QuietEnvironment() { std::fesetenv(&saved_); }
#endif
  QuietEnvironment(const QuietEnvironment&) = delete;
  QuietEnvironment& operator=(const QuietEnvironment&) = delete;

 private:
#if defined(__x86_64__) && defined(__SSE2__)
  unsigned saved_;
#else
  std::fenv_t saved_;
#endif
};

}  // namespace engine

#endif  // ENGINE_QUIET_ENVIRONMENT_H_
