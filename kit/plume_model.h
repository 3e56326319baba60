// A plume case checked and turned into what the plume room evaluates: the
// dispersion of each axis from the dispersivities (or the given
// longitudinal D), the source, the aquifer's vertical extent and the
// tolerance, with the kit's messages for a case that does not fit together.
#ifndef KIT_PLUME_MODEL_H_
#define KIT_PLUME_MODEL_H_

#include <optional>
#include <string>

#include "kit/case.h"

namespace kit {

struct PlumeModel {
  PlumeSource source = PlumeSource::kPatch;
  double velocity = 0.0;     // V, along +x
  double dispersion_x = 0.0;  // aL |V| + DM, or the given --dispersion
  double dispersion_y = 0.0;  // aT |V| + DM
  double dispersion_z = 0.0;  // aV |V| + DM (3-D; 0 for 2-D)
  double retardation = 1.0;
  double decay = 0.0;  // L, in the phase below
  DecayPhase decay_phase = DecayPhase::kDissolved;
  double c0 = 1.0;                 // line, patch
  double mass_rate = 0.0;          // point, well
  double porosity = 0.0;           // point, well
  double width = 0.0;              // Y: line, patch
  double thickness = 0.0;          // Z: patch
  std::optional<double> aquifer_thickness;  // H: bounded below as well
  bool water_table = false;        // the top at z = 0
  double source_decay = 0.0;       // ks
  std::optional<double> pulse;     // T0: the source on from 0 to T0
  double tolerance = kDefaultPlumeTolerance;
  bool approximation = false;      // the Domenico value instead of the exact one
  bool compare = false;            // both
};

// Checks the plume case `c` (its source set) and fills `model`; false with
// `error` naming the option at fault. The coordinate lists are checked too:
// x, t and y finite, x >= 0 for a line or patch source, z within the
// aquifer.
bool derive_plume(const Case& c, PlumeModel& model, std::string& error);

}  // namespace kit

#endif  // KIT_PLUME_MODEL_H_
