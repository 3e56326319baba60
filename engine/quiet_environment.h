// Holds the caller's floating-point environment aside for an evaluation.
#ifndef ENGINE_QUIET_ENVIRONMENT_H_
#define ENGINE_QUIET_ENVIRONMENT_H_

#include <cfenv>

namespace engine {

// The caller's floating-point environment (traps, raised flags, rounding)
// is saved, the evaluation runs with traps masked and rounding to nearest,
// and the environment is put back as it was: the engine's overflows to
// infinity and underflows to 0 are part of its arithmetic, not the caller's.
class QuietEnvironment {
 public:
  QuietEnvironment() {
    std::feholdexcept(&saved_);
    std::fesetround(FE_TONEAREST);
  }
  ~QuietEnvironment() { std::fesetenv(&saved_); }
  QuietEnvironment(const QuietEnvironment&) = delete;
  QuietEnvironment& operator=(const QuietEnvironment&) = delete;

 private:
  std::fenv_t saved_;
};

}  // namespace engine

#endif  // ENGINE_QUIET_ENVIRONMENT_H_
