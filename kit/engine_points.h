// C/C0 of a case by the engine (engine/concentration.h; in the case's
// concentration mode, engine/flux.h), with the engine's
// statuses as the kit's per-point statuses: an invalid point is kInvalid, a
// value beyond the doubles kOverflow. The engine applies the kit's
// conventions itself (the pulse as F(x, t) - F(x, t - T0), t <= 0 as the
// limit t -> 0+).
#ifndef KIT_ENGINE_POINTS_H_
#define KIT_ENGINE_POINTS_H_

#include <cstddef>

#include "engine/concentration.h"
#include "kit/case.h"
#include "solutions/evaluate.h"

namespace kit {

solutions::Status kit_status(engine::Status status);

// The n points (x[i], t[i]) into out[i] and status[i].
void engine_points(const Derived& d, const double* x, const double* t, std::size_t n,
                   double* out, solutions::Status* status);

// The n points (x[i], t) of one time: a row on the engine's vector path
// where the build has it (the same bits as engine_points).
void engine_row(const Derived& d, const double* x, std::size_t n, double t, double* out,
                solutions::Status* status);

// The n points (x, t[i]) of one x-coordinate.
void engine_column(const Derived& d, double x, const double* t, std::size_t n, double* out,
                   solutions::Status* status);

// The column solution's C/C0 at (x, t) with its error estimate (a case with
// d.column): the resident or flux concentration of the first part, or the
// total beta R C1 + (1 - beta) R C2. The engine_* functions above take it
// for such a case.
solutions::Status column_point(const Derived& d, double x, double t, double& value,
                               double& error);

}  // namespace kit

#endif  // KIT_ENGINE_POINTS_H_
