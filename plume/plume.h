// The plume downstream of a source in uniform flow: the exact 2-D and 3-D
// solutions for point, well, line and patch sources as a time convolution,
// evaluated with an error estimate on every value.
//
//   R dC/dt = Dx C_xx + Dy C_yy + Dz C_zz - V C_x - mu C + source,  C(., 0) = 0,
//
// V > 0 along +x; y unbounded; z unbounded, below a water table at z = 0 (no
// flux there, z >= 0 the depth), or in an aquifer 0 <= z <= H with no flux
// at top and bottom. The source releases from t = 0, at a strength that decays
// at the rate ks, for a duration T0 (0: for ever).
//
// Sources (C is a resident, pore-water concentration):
//   kPoint  3-D, a mass rate M [M/T] at the origin (on the water table, or at
//           the top of the finite aquifer, when z is bounded), porosity n;
//   kWell   2-D, a fully penetrating well, M per unit aquifer thickness;
//   kLine   2-D, C = C0 on |y| <= Y/2 of the plane x = 0 (0 elsewhere on it);
//   kPatch  3-D, C = C0 on |y| <= Y/2 and a band of thickness Z of the plane
//           x = 0: centred on z = 0 (unbounded z and water table: the band
//           -Z/2..Z/2 reflected in the water table is 0..Z/2), centred on H/2
//           (finite), or with `at_water_table` hanging from z = 0 (0..Z).
// The point and the well hold everywhere but at the source itself (x < 0 is
// upstream); the line and the patch for x >= 0, with the boundary value at
// x = 0. 2-D sources take unbounded z, and their z is ignored.
//
// Library code: no call ends the process or throws; every failure is a status.
#ifndef PLUME_PLUME_H_
#define PLUME_PLUME_H_

#include <cstddef>
#include <string>

namespace plume {

enum class Source { kPoint, kWell, kLine, kPatch };
enum class Vertical { kUnbounded, kWaterTable, kFinite };
// Which mu the decay rate lambda gives: lambda (dissolved phase only), or
// lambda R (both phases, the sorbed one at the same rate).
enum class DecayPhase { kDissolved, kBoth };
enum class Status {
  kOk,
  kInvalid,       // the case or the point is outside the model (validate says why)
  kNotConverged,  // c is the best value found; its estimate exceeds the tolerance
};

struct Aquifer {
  double velocity = 0;                // V > 0 along +x (seepage velocity)
  double dx = 0, dy = 0, dz = 0;      // dispersion coefficients (a |V| + DM), > 0
  double retardation = 1;             // R >= 1
  double decay = 0;                   // lambda >= 0
  DecayPhase decay_phase = DecayPhase::kDissolved;
  Vertical vertical = Vertical::kUnbounded;
  double thickness = 0;               // H, for kFinite
};

struct SourceZone {
  Source kind = Source::kPatch;
  double width = 0, thickness = 0;    // Y (line, patch), Z (patch)
  bool at_water_table = false;        // patch hangs from z = 0 (else centred)
  double c0 = 1;                      // line, patch
  double mass_rate = 0, porosity = 0; // point (mass/time), well (per thickness)
  double source_decay = 0;            // ks >= 0
  double duration = 0;                // T0; 0 = continuous
};

// c in the units of c0 (line, patch) or mass rate / volume-time (point, well);
// `error` bounds |c - C| (an estimate, made conservative); status kInvalid
// gives c and error NaN.
struct Value {
  double c;
  double error;
  Status status;
};

constexpr double kDefaultTolerance = 1e-10;

// A message for an invalid case, empty when it is valid: non-finite or
// out-of-range coefficients, a geometry that does not fit (Z > H), a
// mass-rate source without porosity, a tolerance outside (1e-15, 1e-1].
std::string validate(const Aquifer& aquifer, const SourceZone& source, double tolerance);

// A message for a point the model does not cover, empty when it does: x < 0
// for a line or patch, z outside the aquifer, the point source itself,
// non-finite coordinates, a NaN time.
std::string validate_point(const Aquifer& aquifer, const SourceZone& source, double x, double y,
                           double z, double t);

// C at (x, y, z) and time t (t = +inf: the steady state; t <= 0: 0), with its
// error estimate; the relative tolerance bounds the estimate (status kOk) unless
// C is below the double range's resolution.
Value concentration(const Aquifer& aquifer, const SourceZone& source, double x, double y, double z,
                    double t, double tolerance = kDefaultTolerance);

// The same at the n points (x[i], y[i], z[i], t[i]) into out[i], on `threads`
// threads (0: all the machine's cores); the values do not depend on the
// number of threads. z may be null (z = 0 throughout, as 2-D sources take).
void concentrations(const Aquifer& aquifer, const SourceZone& source, const double* x,
                    const double* y, const double* z, const double* t, std::size_t n, Value* out,
                    double tolerance = kDefaultTolerance, unsigned threads = 0);

}  // namespace plume

#endif  // PLUME_PLUME_H_
