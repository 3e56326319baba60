// The characteristic times of a case's breakthrough curves (kit/times.h)
// at a list of x-coordinates: the curve at each x is the case's C/C0 as the
// grid evaluates it, the search starting from the case's arrival time there.
#ifndef KIT_CASE_TIMES_H_
#define KIT_CASE_TIMES_H_

#include <span>
#include <vector>

#include "kit/case.h"
#include "kit/times_output.h"

namespace kit {

// The searches assume a curve that rises to its limit, or a pulse's one
// peak: an inlet history, an initial concentration or a production need be
// neither. Throws kit::Error (the usage status) for such a case.
void refuse_unshaped_curve(const Case& c);

// For each x (outer) and level (inner), the rise and, for a pulse, the fall
// time. Throws kit::Error: the usage status for a level not strictly between
// 0 and 1, the value status, naming the point, where C/C0 is not
// representable.
std::vector<TimesRow> case_level_times(const Case& c, const Derived& derived,
                                       std::span<const double> x,
                                       std::span<const double> levels);

// The peak of a pulse at each x; a curve that is 0 at every time searched
// (below the smallest double) has no peak: NaN for its time and its value.
// Throws kit::Error as case_level_times, the usage status without a pulse.
std::vector<PeakRow> case_peaks(const Case& c, const Derived& derived,
                                std::span<const double> x);

}  // namespace kit

#endif  // KIT_CASE_TIMES_H_
