// The times subcommand for a plume: at each receptor (x, y, z) of the case,
// when C/C0 first reaches each level (and when a pulse last stands above
// it), or a pulse's peak, by the 1-D search of kit/times.h on the plume's
// curve in time. Line and patch sources only (levels are of C/C0), a
// source that does not deplete (its curve rises to a limit, or for a pulse
// rises and falls once).
#ifndef KIT_PLUME_TIMES_H_
#define KIT_PLUME_TIMES_H_

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "kit/case.h"
#include "kit/plume_model.h"

namespace kit {

class CaseOptions;

struct PlumeTimesRow {
  double x, y, z;
  double level;                // --levels; unused for a peak
  std::optional<double> rise;  // levels: none where never reached
  std::optional<double> fall;  // levels: a pulse's last time above; peak: none
  std::optional<double> t_peak;
  double c_rel_peak = 0.0;
};

// The rows of every receptor in the table's order (z outer, then y, x
// inner), levels inner; with `peak` one row a receptor. False with `error`
// when the case does not fit the search or a value fails it (not converged
// to the tolerance, or the search's own failure), naming the receptor.
bool plume_times(const Case& c, const PlumeModel& model, std::span<const double> levels,
                 bool peak, std::vector<PlumeTimesRow>& rows, std::string& error,
                 unsigned threads = 0);

// The same at the receptors (x[k], y[k], z[k]), k < n, in their order
// (z ignored for a 2-D source); `error` names the first receptor that fails.
bool plume_receptor_times(const PlumeModel& model, const double* x, const double* y,
                          const double* z, std::size_t n, std::span<const double> levels,
                          bool peak, std::vector<PlumeTimesRow>& rows, std::string& error,
                          unsigned threads = 0);

// CSV (header x,y,z,level,t_rise,t_fall or x,y,z,t_peak,c_rel_peak; 2-D
// sources without z) or JSON ({"times": [{...}, ...]} or {"peaks": [...]}).
std::string plume_times_text(std::span<const PlumeTimesRow> rows, bool three_d, bool peak,
                             bool json);

// The times subcommand on a plume case; throws kit::Error as it fails.
void run_plume_times(Case c, const CaseOptions& options, std::span<const double> levels,
                     bool peak, const std::string& format);

}  // namespace kit

#endif  // KIT_PLUME_TIMES_H_
