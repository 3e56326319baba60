// A plume as the uncertainty room runs it: each realization's parameters
// set over a fixed plume case, which is then checked (derive_plume) and
// evaluated at the receptors. As for the 1-D model, a realization the case
// refuses fails the run with the case's message and the values that made
// it, and so does a value short of the case's tolerance: a percentile of
// values of unknown accuracy would say more than is known.
#ifndef KIT_UNCERTAINTY_PLUME_H_
#define KIT_UNCERTAINTY_PLUME_H_

#include <cstddef>
#include <vector>

#include "kit/case.h"
#include "kit/uncertainty_case.h"
#include "uncertainty/model.h"

namespace kit {

// Points (x[k], y[k], z[k], t[k]); z is 0 and unused for a 2-D source.
struct PlumeReceptors {
  std::vector<double> x, y, z, t;
  bool has_z = false;
  std::size_t size() const { return x.size(); }
};

// Every point of the plume case `c` in the plume table's order: t
// outermost, then z, then y, x innermost (an empty y or z list is 0).
PlumeReceptors plume_receptors(const Case& c);

// C (C0 times C/C0, or the mass rate times C per unit rate) at every
// receptor, output k for point k. By the Domenico approximation where the
// case asks for it.
uncertainty::Model plume_concentration_model(const Case& base,
                                             const std::vector<UncertainParameter>& parameters,
                                             const PlumeReceptors& receptors);

// The time C/C0 first reaches `level` (0 < level < 1) at every receptor
// (its t unused) of a line or patch source; a realization whose curve
// never reaches it there fails the run.
uncertainty::Model plume_arrival_model(const Case& base,
                                       const std::vector<UncertainParameter>& parameters,
                                       const PlumeReceptors& receptors, double level);

// The peak of a pulse at every receptor (its t unused) of a line or patch
// source: its time, output 2 k, and C there, output 2 k + 1.
uncertainty::Model plume_peak_model(const Case& base,
                                    const std::vector<UncertainParameter>& parameters,
                                    const PlumeReceptors& receptors);

}  // namespace kit

#endif  // KIT_UNCERTAINTY_PLUME_H_
