// The solutions for callers that link them as a library: every evaluation
// returns a status, and nothing ends the process.
//
// A call saves the caller's floating-point environment, evaluates with the
// traps masked, the flags cleared, rounding to nearest and extended
// intermediates, and puts the caller's environment back exactly as it was
// (traps, raised flags, rounding). It installs no signal handler. The status
// is the first fault in evaluation order, as the calculator would report it;
// the result is unspecified unless the status is kOk. Calls may run on any
// number of threads at once.
#ifndef SOLUTIONS_EVALUATE_H_
#define SOLUTIONS_EVALUATE_H_

#include <cstddef>

namespace solutions {

enum class Status {
  kOk,
  kInvalid,          // an invalid operation, such as 0/0 (t = 0 at x = 0)
  kDivideByZero,     // t = 0 or DX = 0
  kOverflow,         // a value too large for a double
  kSqrtDomain,       // DX t < 0, or VX^2 + 4 DX DK < 0
  kExpOverflow,      // an exponential beyond the extended range
  kPowDomain,        // pow of a negative base to a fraction
  kPowOverflow,      // pow beyond the extended range
  kPowSingularity,   // pow of zero to a negative power
};

// "ok", or the condition as the calculator's report words it: for example
// "floating-point error: divide by 0" or "sqrt: DOMAIN error".
const char* status_text(Status status);

// C/C0 of the first-type and third-type boundary solutions at x and t.
Status first_type(double DK, double t, double x, double DX, double VX, double& result);
Status third_type(double DK, double t, double x, double DX, double VX, double& result);

// exp(A) * erfc(B).
Status exp_erfc(double A, double B, double& result);

enum class Boundary { kFirstType, kThirdType };

struct Parameters {
  double DK;  // decay rate
  double DX;  // dispersion
  double VX;  // velocity
};

// C/C0 at every pair of x[j] (j < nx) and t[i] (i < nt), into out[i * nx + j]
// with its status in status[i * nx + j]: times outer, x-coordinates inner,
// as the calculator's table. A failing point does not stop the others. out
// and status must not overlap x or t. The environment is saved and restored
// once for the whole grid.
void evaluate_grid(Boundary boundary, const Parameters& parameters, const double* x,
                   std::size_t nx, const double* t, std::size_t nt, double* out,
                   Status* status);

}  // namespace solutions

#endif  // SOLUTIONS_EVALUATE_H_
