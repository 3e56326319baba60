// Characteristic times of a breakthrough curve C/C0(t) at one x: when it
// first reaches a level, when a pulse last stands above it, and a pulse's
// peak. No time window is needed: the search brackets outward from the
// advective arrival time with geometric steps and then closes on the root.
//
// What the search assumes of the curve (both boundary types, with or
// without decay or growth):
// - Continuous injection: C/C0 never decreases with time. The step response
//   is the integral of the response to an impulse, which is never negative
//   (decay and growth scale it by exp(-mu t)). It tends to a limit that is 1
//   without decay and below 1 with decay (above 1 with growth in the
//   direction of flow); a level above the limit is never reached.
// - A pulse of duration T0: C/C0 rises up to its peak and falls after it.
//   Away from the boundary the impulse response has one maximum, so its
//   difference over a window of T0 has one zero; the peak comes after T0,
//   since up to T0 the curve is the continuous one. At the boundary the
//   curve is largest at T0 itself (first type: 1 up to T0 and 0 after it).
// A pulse's search starts where the middle of the pulse arrives (arrival +
// T0/2) with a step of 1e-4 of that time, doubling; it finds the peak
// unless C/C0 is exactly 0 (below the smallest double) all the way from the
// start to the peak. Near the pulse's arrival it is not, at Peclet numbers
// of 1e4 as well. Times t <= 0 are never evaluated (C = 0 there for x > 0).
#ifndef KIT_TIMES_H_
#define KIT_TIMES_H_

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kit {

// C/C0 at time t > 0; false, with the reason in `error`, when the value is
// not representable.
using Curve = std::function<bool(double t, double& c_rel, std::string& error)>;

struct CurveShape {
  double arrival;      // where the search starts: positive and finite
  double pulse = 0.0;  // the pulse duration T0; 0 for continuous injection
};

// The advective arrival time R x / |V|; R x^2 / D without flow. At the
// boundary (x = 0), where nothing arrives, the time scale of dispersion
// against the flow, R D / V^2 (R without flow, where the curve is constant).
// D > 0, R > 0 and x >= 0.
double arrival_time(double x, double V, double D, double R);

struct LevelTimes {
  std::optional<double> rise;  // the first time C/C0 reaches the level
  std::optional<double> fall;  // a pulse's last time at or above the level
};

struct Peak {
  double t;      // to 1e-8 relative
  double c_rel;  // C/C0 there
};

// The times of every level (0 < level < 1) in `levels`, into `times` in the
// same order, each to a relative 1e-10, however many decades before or after
// the arrival time they lie. A level reached from the very start (the
// first-type boundary, where C/C0 = 1), or before the smallest normal double
// time, has the rise time 0. False, with the curve's own message, when an
// evaluation fails; with a message of its own when the double range ends
// before a crossing that the curve is still heading for, or when the arrival
// time is not positive and finite or a level not between 0 and 1.
bool level_times(const Curve& curve, const CurveShape& shape, std::span<const double> levels,
                 std::vector<LevelTimes>& times, std::string& error);

// The peak of a pulse (shape.pulse > 0). Where the top of the curve is flat
// to within rounding (a pulse much longer than the front's spread), t is
// within that flat top. No peak (and true) where C/C0 is 0 at every time
// searched: its values lie below the smallest double, so no time stands out
// and the largest value is 0. False as for level_times, or when the search
// finds no peak on a curve that is not 0.
bool pulse_peak(const Curve& curve, const CurveShape& shape, std::optional<Peak>& peak,
                std::string& error);

}  // namespace kit

#endif  // KIT_TIMES_H_
