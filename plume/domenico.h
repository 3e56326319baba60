// The Domenico approximation of the plume from a line or patch source: the
// screening formula, evaluated beside the exact plume to show its error.
//
// A source of width Y (and, for the patch, thickness Z) at C0 in the plane
// x = 0, uniform flow V along +x, retardation R, first-order decay mu of
//   R dC/dt = Dx C_xx + Dy C_yy + Dz C_zz - V C_x - mu C,   D = alpha V,
// with v = V / R. The standard form, decay inside the longitudinal term:
//   C/C0 = 1/8 exp(x / (2 ax) (1 - s)) erfc((x - v t s) / (2 sqrt(ax v t)))
//          [erf((y + Y/2) / (2 sqrt(ay x))) - erf((y - Y/2) / (2 sqrt(ay x)))]
//          [erf((z + Z/2) / (2 sqrt(az x))) - erf((z - Z/2) / (2 sqrt(az x)))],
//   s = sqrt(1 + 4 mu ax / V)   (= sqrt(1 + 4 lambda ax / v) with lambda = mu / R);
// at the water table (the source hanging from z = 0, z >= 0 downwards, no
// flux across it) Z takes the place of Z/2; the line source has no z factor
// and 1/4 in place of 1/8. At x = 0 the transverse factors are their limits
// (2 inside the source, 1 on its edge, 0 outside); t = +inf is the steady
// state (the erfc is 2), and t <= 0 gives 0 for x > 0 and the limit
// t -> 0+ at x = 0.
//
// Double precision on the engine's exp and scaled erfc: erf and erfc are
// never formed as 1 - (a value near 1), so the tails keep their relative
// accuracy. The caller's floating-point environment is left as it was.
#ifndef PLUME_DOMENICO_H_
#define PLUME_DOMENICO_H_

namespace plume {

enum class DomenicoSource { kLine, kPatch };

// The patch's vertical placement: centred on z = 0 in an aquifer unbounded
// in z, or hanging from the water table z = 0 (the image form, z >= 0).
enum class DomenicoVertical { kCentred, kWaterTable };

enum class DomenicoStatus {
  kOk,
  kInvalid,   // V, R, a dispersivity, Y or Z (patch) not positive and finite;
              // x < 0; y, z or x not finite; t NaN; z < 0 at the water table;
              // growth with 1 + 4 mu ax / V < 0
  kOverflow,  // C/C0 beyond the double range (strong growth only)
};

struct DomenicoModel {
  DomenicoSource source = DomenicoSource::kPatch;
  DomenicoVertical vertical = DomenicoVertical::kCentred;  // the patch only
  double velocity = 0.0;             // V, the seepage velocity
  double retardation = 1.0;          // R
  double dispersivity_x = 0.0;       // ax (longitudinal)
  double dispersivity_y = 0.0;       // ay (transverse)
  double dispersivity_z = 0.0;       // az (vertical; the patch only)
  double decay = 0.0;                // mu of the equation (lambda or lambda R)
  double width = 0.0;                // Y
  double thickness = 0.0;            // Z (the patch only)
};

// C/C0 at (x, y, z, t) into `c` (z is ignored for the line source); `c` is
// 0 unless the status is kOk.
DomenicoStatus domenico(const DomenicoModel& model, double x, double y, double z, double t,
                        double& c);

}  // namespace plume

#endif  // PLUME_DOMENICO_H_
