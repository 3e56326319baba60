// The plume room's values at the kit's points: a checked case (kit/plume_model)
// as the room's aquifer and source, evaluated point by point with the
// error estimate of each, or by the Domenico approximation.
#ifndef KIT_PLUME_POINTS_H_
#define KIT_PLUME_POINTS_H_

#include <cstddef>
#include <memory>
#include <string>

#include "kit/plume_model.h"

namespace kit {

enum class PlumePointStatus : unsigned char {
  kOk,
  kNotConverged,  // the value and its estimate as far as the rules went
  kInvalid,       // the room refused the point
};

class PlumePoints {
 public:
  explicit PlumePoints(const PlumeModel& model);
  ~PlumePoints();
  PlumePoints(const PlumePoints&) = delete;
  PlumePoints& operator=(const PlumePoints&) = delete;

  // What the room finds wrong with the case, or "" when it takes it.
  std::string problem() const;
  // What it finds wrong with a point (the point source itself, say), or "".
  std::string point_problem(double x, double y, double z, double t) const;

  // C/C0 (for a point or well source C per unit mass rate), the estimate of
  // its absolute error and its status at the n points (x[k], y[k], z[k],
  // t[k]); z is ignored for a 2-D source. The model is linear in the
  // source's strength: C is these times scale(), its error estimate times
  // |scale()|, whatever the strength (0 included).
  void exact(const double* x, const double* y, const double* z, const double* t,
             std::size_t n, double* c_rel, double* error, PlumePointStatus* status) const;
  // The same on `threads` threads (0: all the machine's cores), the values
  // independent of their number.
  void exact_on_threads(const double* x, const double* y, const double* z, const double* t,
                        std::size_t n, double* c_rel, double* error, PlumePointStatus* status,
                        unsigned threads) const;
  // C/C0 by the Domenico approximation (line and patch sources); NaN where
  // it overflows.
  void approximate(const double* x, const double* y, const double* z, const double* t,
                   std::size_t n, double* c_rel) const;

  // The source's strength: C0 for a line or patch source, the mass rate
  // for a point or well source.
  double scale() const { return scale_; }

 private:
  struct Room;
  std::unique_ptr<Room> room_;
  double scale_ = 1.0;
};

}  // namespace kit

#endif  // KIT_PLUME_POINTS_H_
