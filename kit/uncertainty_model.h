// The 1-D model as the uncertainty room runs it: each realization's
// parameters set over a fixed case, which is then derived and evaluated.
// A realization the case refuses (a negative dispersion, say, from a
// distribution that allows one) fails the run with the case's message: the
// sample is neither dropped nor drawn again, since either would change the
// distribution the user gave without saying so. Bounds (low, high) on the
// distribution are the way to keep every sample valid.
#ifndef KIT_UNCERTAINTY_MODEL_H_
#define KIT_UNCERTAINTY_MODEL_H_

#include <vector>

#include "kit/case.h"
#include "kit/uncertainty_case.h"
#include "uncertainty/model.h"

namespace kit {

// C (C0 times C/C0) at every (x[i], t[j]), output i * t.size() + j.
uncertainty::Model concentration_model(const Case& base,
                                       const std::vector<UncertainParameter>& parameters,
                                       const std::vector<double>& x,
                                       const std::vector<double>& t);

// The time C/C0 first reaches `level` (0 < level < 1) at every x[i]; a
// realization whose curve never reaches it there fails the run.
uncertainty::Model arrival_model(const Case& base,
                                 const std::vector<UncertainParameter>& parameters,
                                 const std::vector<double>& x, double level);

// The peak of a pulse at every x[i]: its time, output 2 i, and C there (C0
// times C/C0), output 2 i + 1. A realization without a pulse, or whose
// curve is 0 at every time searched there, fails the run.
uncertainty::Model peak_model(const Case& base, const std::vector<UncertainParameter>& parameters,
                              const std::vector<double>& x);

}  // namespace kit

#endif  // KIT_UNCERTAINTY_MODEL_H_
