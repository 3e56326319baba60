// C/C0 and C of a case at points given one by one, each with its own x and
// t, rather than as the product of an x list and a t list: the form of
// arrays that broadcast against each other. The conventions and the values
// are those of evaluate_case (kit/grid.h) point for point: the pulse as
// F(x, t) - F(x, t - T0), t <= 0 as the limit, C = C/C0 * C0.
#ifndef KIT_PAIRS_H_
#define KIT_PAIRS_H_

#include <cstddef>
#include <functional>
#include <string>

#include "kit/case.h"

namespace kit {

// Writes the coordinates of the points first, ..., first + n - 1 into x[0..n)
// and t[0..n). Called from several threads at once, for pieces that do not
// overlap.
using PointSource =
    std::function<void(std::size_t first, std::size_t n, double* x, double* t)>;

// Every one of the n points, on every core (0 threads: one per processor
// this process may use; threads the system refuses to start leave their
// share to the others); the values do not depend on the number of threads. c_rel (may be null) and c
// receive n values. The case's own x and t lists are not used. False when a
// value is not representable, with `error` naming the first such point in
// the points' order; the outputs are then unspecified.
bool evaluate_pairs(const Case& c, const Derived& derived, std::size_t n,
                    const PointSource& points, double* c_rel, double* conc, std::string& error,
                    unsigned threads = 0);

}  // namespace kit

#endif  // KIT_PAIRS_H_
