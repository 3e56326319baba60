#include "plume/plume.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

#include "engine/exp.h"
#include "engine/log.h"
#include "engine/sin_cos.h"
#include "plume/adaptive_gauss.h"
#include "plume/bessel_k0.h"
#include "plume/erf_difference.h"

namespace plume {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kEpsilon = std::numeric_limits<double>::epsilon();
constexpr double kPi = 3.141592653589793;
// Below e^-800 an integrand is 0 in double whatever its prefactor; the
// integration range stops where a bound of the integrand falls below it.
constexpr double kNegligibleLog = -800;

bool finite(double v) { return std::isfinite(v); }

bool is_3d(Source s) { return s == Source::kPoint || s == Source::kPatch; }
bool is_boundary_source(Source s) { return s == Source::kLine || s == Source::kPatch; }

// The retarded coefficients and the geometry of one case.
struct Case {
  Source kind;
  Vertical vertical;
  double v, dx, dy, dz, k;  // V/R, D/R, mu/R
  double ks, duration;      // source decay, T0 (0: for ever)
  double strength;          // C0, or M / (n R)
  double half_width;        // Y/2
  double z1, z2, h;         // the patch's band, the aquifer's thickness
};

Case make_case(const Aquifer& a, const SourceZone& s) {
  Case c{};
  c.kind = s.kind;
  c.vertical = a.vertical;
  const double r = a.retardation;
  c.v = a.velocity / r;
  c.dx = a.dx / r;
  c.dy = a.dy / r;
  c.dz = a.dz / r;
  const double mu = a.decay_phase == DecayPhase::kBoth ? a.decay * r : a.decay;
  c.k = mu / r;
  c.ks = s.source_decay;
  c.duration = s.duration;
  c.strength = is_boundary_source(s.kind) ? s.c0 : s.mass_rate / (s.porosity * r);
  c.half_width = 0.5 * s.width;
  c.h = a.thickness;
  if (s.kind == Source::kPatch) {
    if (s.at_water_table) {
      c.z1 = 0;
      c.z2 = s.thickness;
    } else if (a.vertical == Vertical::kFinite) {
      c.z1 = 0.5 * (a.thickness - s.thickness);
      c.z2 = 0.5 * (a.thickness + s.thickness);
    } else if (a.vertical == Vertical::kWaterTable) {
      // -Z/2..Z/2 about the water table: its upper half is its own image.
      c.z1 = 0;
      c.z2 = 0.5 * s.thickness;
    } else {
      c.z1 = -0.5 * s.thickness;
      c.z2 = 0.5 * s.thickness;
    }
  }
  return c;
}

// (erf(a/s) - erf(b/s)) / 2, and its limit for s -> 0.
double half_erf_difference(double a, double b, double s) {
  if (s == 0) {
    const auto sign = [](double u) { return u > 0 ? 1.0 : (u < 0 ? -1.0 : 0.0); };
    return 0.5 * (sign(a) - sign(b));
  }
  return 0.5 * erf_difference(a / s, b / s);
}

// The vertical factor of the patch at s = 2 sqrt(dz tau) (tau = s^2 / 4 dz).
double vertical_factor(const Case& c, double z, double s) {
  switch (c.vertical) {
    case Vertical::kUnbounded:
      return half_erf_difference(z - c.z1, z - c.z2, s);
    case Vertical::kWaterTable:
      // A band from the water table and its image are one band -z2..z2.
      if (c.z1 == 0) return half_erf_difference(z + c.z2, z - c.z2, s);
      return half_erf_difference(z - c.z1, z - c.z2, s) +
             half_erf_difference(z + c.z2, z + c.z1, s);
    case Vertical::kFinite:
      break;
  }
  const double h = c.h;
  const double q = s == 0 ? kInf : h * h / (s * s);  // H^2 / (4 dz tau)
  if (q >= 1) {
    // Images in both faces: shift n moves every band by 2 n H; the bound
    // of the terms of |n| >= 2 is e^(-(2|n| - 2)^2 q).
    double sum = half_erf_difference(z - c.z1, z - c.z2, s) +
                 half_erf_difference(z + c.z2, z + c.z1, s);
    for (int n = 1; n < 200; ++n) {
      if (n >= 2) {
        const double gap = 2.0 * n - 2;
        const double bound = gap * gap * q;
        if (bound > 745 || engine::exp(-bound) <= 1e-17 * sum) break;
      }
      for (int sign = -1; sign <= 1; sign += 2) {
        const double shift = 2.0 * n * h * sign;
        sum += half_erf_difference(z - c.z1 + shift, z - c.z2 + shift, s) +
               half_erf_difference(z + c.z2 + shift, z + c.z1 + shift, s);
      }
    }
    return sum;
  }
  // The cosine series: terms below (4 / m pi) e^(-m^2 pi^2 / 4q).
  const double lead = (c.z2 - c.z1) / h;
  double sum = lead;
  for (int m = 1; m < 200; ++m) {
    const double decay = m * m * kPi * kPi / (4 * q);
    const double amplitude = 4 / (m * kPi);
    if (decay > 745 || amplitude * engine::exp(-decay) <= 1e-17 * lead) break;
    const double w = m * kPi / h;
    sum += 2 / (m * kPi) * (engine::sin(w * c.z2) - engine::sin(w * c.z1)) * engine::cos(w * z) *
           engine::exp(-decay);
  }
  return sum;
}

// The vertical Green's function of the point source at the top of the finite
// aquifer: 2 sum_n g(z - 2nH), or (1/H)(1 + 2 sum_m cos(m pi z/H) e^(-dz (m pi/H)^2 tau)).
double finite_point_vertical(const Case& c, double z, double tau) {
  const double h = c.h;
  const double q = h * h / (4 * c.dz * tau);
  if (q >= 1) {
    const double norm = 1 / std::sqrt(4 * kPi * c.dz * tau);
    double sum = 0;
    for (int n = 0; n < 200; ++n) {
      double part = 0;
      for (int sign = (n == 0 ? 1 : -1); sign <= 1; sign += 2) {
        const double d = z - 2.0 * n * h * sign;
        part += engine::exp(-d * d / (4 * c.dz * tau));
      }
      sum += part;
      const double gap = 2.0 * n;  // the next shift's distance is at least (2n + 1) H
      if (n >= 1 && (gap * gap * q > 745 || engine::exp(-gap * gap * q) <= 1e-17 * sum)) break;
    }
    return 2 * norm * sum;
  }
  double sum = 1;
  for (int m = 1; m < 200; ++m) {
    const double decay = m * m * kPi * kPi / (4 * q);
    if (decay > 745 || 2 * engine::exp(-decay) <= 1e-17) break;
    sum += 2 * engine::cos(m * kPi * z / h) * engine::exp(-decay);
  }
  return sum / h;
}

// The integrand in u = ln tau: tau times the source's kernel at residence
// time tau, times the source's strength at release time t - tau.
class Kernel final : public Integrand {
 public:
  Kernel(const Case& c, double x, double y, double z, double t)
      : c_(c), x_(x), y_(y), z_(z), t_(t) {
    const double sqrt_pi = std::sqrt(kPi);
    switch (c.kind) {
      case Source::kLine:
      case Source::kPatch:
        scale_ = c.strength * x / (2 * sqrt_pi * std::sqrt(c.dx));  // times tau^(-1/2)
        break;
      case Source::kWell:
        scale_ = c.strength / (4 * kPi * std::sqrt(c.dx * c.dy));
        break;
      case Source::kPoint:
        if (c.vertical == Vertical::kFinite)
          scale_ = c.strength / (4 * kPi * std::sqrt(c.dx * c.dy));  // times Gz
        else
          scale_ = c.strength * (c.vertical == Vertical::kWaterTable ? 2 : 1) /
                   (8 * kPi * sqrt_pi * std::sqrt(c.dx * c.dy * c.dz));  // times tau^(-1/2)
        break;
    }
  }

  // In ln tau, or (linear) in the time since release w = t - tau; the
  // exps and erf differences of all nodes taken together, the same bits as
  // at() node by node.
  void evaluate(const double* u, int n, double* f, double* rel) const override {
    for (int begin = 0; begin < n; begin += kMaxBatch)
      evaluate_batch(u + begin, std::min(n - begin, kMaxBatch), f + begin, rel + begin);
  }

  // tau times the kernel at residence time tau, released w = t - tau ago.
  double at(double tau, double w, double& rel) const {
    const double exponent = exponent_at(tau, w, rel);
    double fy = 1, fz = 1;
    if (is_boundary_source(c_.kind)) {
      const double sy = 2 * std::sqrt(c_.dy * tau);
      fy = 0.5 * erf_difference((y_ + c_.half_width) / sy, (y_ - c_.half_width) / sy);
    }
    if (c_.kind == Source::kPatch) fz = vertical_factor(c_, z_, 2 * std::sqrt(c_.dz * tau));
    return finish(tau, engine::exp(exponent), fy, fz);
  }

 private:
  void evaluate_batch(const double* u, int n, double* f, double* rel) const {
    double tau[kMaxBatch], exponent[kMaxBatch] = {}, e[kMaxBatch];
    if (linear_) {
      for (int i = 0; i < n; ++i) tau[i] = t_ - u[i];
    } else {
      // The nodes' exps together (zeros beyond n, whole vectors of 8).
      double padded_u[kMaxBatch] = {};
      for (int i = 0; i < n; ++i) padded_u[i] = u[i];
      exps(padded_u, tau, std::min(kMaxBatch, (n + 7) / 8 * 8));
    }
    for (int i = 0; i < n; ++i) {
      exponent[i] = exponent_at(tau[i], linear_ ? u[i] : t_ - tau[i], rel[i]);
    }
    // Whole vectors of 8 (zeros beyond n) keep the remainder off the scalar path.
    exps(exponent, e, std::min(kMaxBatch, (n + 7) / 8 * 8));
    double fy[kMaxBatch], fz[kMaxBatch];
    if (is_boundary_source(c_.kind)) {
      double a[kMaxBatch], b[kMaxBatch], d[kMaxBatch];
      for (int i = 0; i < n; ++i) {
        const double sy = 2 * std::sqrt(c_.dy * tau[i]);
        a[i] = (y_ + c_.half_width) / sy;
        b[i] = (y_ - c_.half_width) / sy;
      }
      erf_differences(a, b, n, d);
      for (int i = 0; i < n; ++i) fy[i] = 0.5 * d[i];
    }
    if (c_.kind == Source::kPatch) {
      const bool one_band = c_.vertical == Vertical::kUnbounded ||
                            (c_.vertical == Vertical::kWaterTable && c_.z1 == 0);
      if (one_band) {
        // As vertical_factor: the band, or the band hanging from the water
        // table with its image.
        const double top = c_.vertical == Vertical::kUnbounded ? z_ - c_.z1 : z_ + c_.z2;
        double a[kMaxBatch], b[kMaxBatch], d[kMaxBatch];
        for (int i = 0; i < n; ++i) {
          const double sz = 2 * std::sqrt(c_.dz * tau[i]);
          a[i] = top / sz;
          b[i] = (z_ - c_.z2) / sz;
        }
        erf_differences(a, b, n, d);
        for (int i = 0; i < n; ++i) fz[i] = 0.5 * d[i];
      } else {
        for (int i = 0; i < n; ++i) fz[i] = vertical_factor(c_, z_, 2 * std::sqrt(c_.dz * tau[i]));
      }
    }
    for (int i = 0; i < n; ++i) {
      f[i] = finish(tau[i], e[i], is_boundary_source(c_.kind) ? fy[i] : 1,
                    c_.kind == Source::kPatch ? fz[i] : 1);
      if (linear_) f[i] /= tau[i];
    }
  }

  // The exponent at tau, w = t - tau, and the relative rounding of the value.
  double exponent_at(double tau, double w, double& rel) const {
    const Case& c = c_;
    const double along = x_ - c.v * tau;
    double exponent_terms[4];
    int terms = 0;
    exponent_terms[terms++] = -along * along / (4 * c.dx * tau);
    exponent_terms[terms++] = -c.k * tau;
    if (c.ks != 0) exponent_terms[terms++] = -c.ks * w;
    const bool point_like = c.kind == Source::kPoint || c.kind == Source::kWell;
    if (point_like) {
      double across = y_ * y_ / (4 * c.dy * tau);
      if (c.kind == Source::kPoint && c.vertical != Vertical::kFinite)
        across += z_ * z_ / (4 * c.dz * tau);
      exponent_terms[terms++] = -across;
    }
    double exponent = 0, magnitude = 0;
    for (int j = 0; j < terms; ++j) {
      exponent += exponent_terms[j];
      magnitude += std::fabs(exponent_terms[j]);
    }
    // exp of a sum of terms of this magnitude (each rounded, and their
    // arguments: the node, x - v tau), the factors' own exponents (the
    // distances to the source's band) and a few roundings more.
    magnitude += offsets_ / (4 * tau);
    rel = (3 * magnitude + 100) * kEpsilon;
    return exponent;
  }

  // The value from exp(exponent) and the transverse and vertical factors.
  double finish(double tau, double e, double fy, double fz) const {
    double value = scale_ * e;
    switch (c_.kind) {
      case Source::kWell:
        break;
      case Source::kPoint:
        if (c_.vertical == Vertical::kFinite)
          value *= finite_point_vertical(c_, z_, tau);
        else
          value /= std::sqrt(tau);
        break;
      case Source::kLine:
        value *= fy / std::sqrt(tau);
        break;
      case Source::kPatch:
        value *= fy * fz / std::sqrt(tau);
        break;
    }
    return value;
  }

 public:
  // A bound of ln(integrand) at u = ln tau that leaves out the factors <= 1
  // (transverse and vertical) and keeps the quadratic exponent; r2 the sum
  // of the squared distances over the dispersion coefficients.
  double log_bound(double u) const {
    const double tau = engine::exp(u);
    const Case& c = c_;
    const double along = x_ - c.v * tau;
    double e = -along * along / (4 * c.dx * tau) - c.k * tau - extra_r2_ / (4 * tau);
    if (c.ks != 0) e -= c.ks * (t_ - tau);
    double prefactor = engine::log(std::fabs(scale_));
    if (c.kind == Source::kPoint && c.vertical == Vertical::kFinite)
      prefactor += engine::log(2 / std::sqrt(4 * kPi * c.dz * tau) + 1 / c.h);
    else if (c.kind != Source::kWell)
      prefactor -= 0.5 * u;
    return prefactor + e;
  }

  void set_extra_r2(double r2) { extra_r2_ = r2; }
  void set_offsets(double offsets) { offsets_ = offsets; }
  void set_linear(bool linear) { linear_ = linear; }

 private:
  Case c_;
  double x_, y_, z_, t_;
  double scale_ = 0;
  double extra_r2_ = 0;  // the distances in y and z that log_bound counts
  double offsets_ = 0;   // those from the point to the source's band, over D
  bool linear_ = false;
};

// The peak in u of tau^(-a) exp(-b tau - r2 / 4 tau) in [tau_lo, tau_hi] and
// its width.
void peak(double a, double b, double r2, double tau_lo, double tau_hi, double& u, double& width) {
  const double disc = a * a + b * r2;
  double tau;
  if (r2 <= 0) {
    tau = b > 0 ? std::max(a, 0.5) / b : 1;
  } else if (disc > 0) {
    tau = (r2 / 2) / (a + std::sqrt(disc));
  } else {
    tau = r2 / std::max(a, 1e-300);
  }
  if (!(tau > 0) || !finite(tau)) tau = 1;
  tau = std::clamp(tau, tau_lo, tau_hi);
  u = engine::log(tau);
  const double curvature = std::fabs(b) * tau + r2 / (4 * tau);
  width = curvature > 0 ? 1 / std::sqrt(curvature) : 1;
  width = std::min(width, 4.0);
}

double sign_limit(double u) { return u > 0 ? 1.0 : (u < 0 ? -1.0 : 0.0); }

// The boundary value on the plane x = 0: C0 f(t) on the source, half of it on
// its edges.
Value boundary_value(const Case& c, double y, double z, double t) {
  double strength = c.strength;
  if (std::isinf(t)) {
    if (c.ks != 0 || c.duration != 0) strength = 0;
  } else {
    if (c.duration != 0 && t >= c.duration) strength = 0;
    if (c.ks != 0) strength *= engine::exp(-c.ks * t);
  }
  double factor = 0.5 * (sign_limit(y + c.half_width) - sign_limit(y - c.half_width));
  if (c.kind == Source::kPatch) factor *= vertical_factor(c, z, 0);
  const double value = strength * factor;
  return {value, 4 * kEpsilon * std::fabs(value), Status::kOk};
}

// exp(x v / 2 dx - rho sqrt(b)) with the cancelling parts taken out: the
// difference of the squares is -x^2 k / dx - (the transverse distances)(b).
double steady_exponent(const Case& c, double x, double across2, double& rho, double& w) {
  const double b = c.k + c.v * c.v / (4 * c.dx);
  rho = std::sqrt(x * x / c.dx + across2);
  w = rho * std::sqrt(b);
  const double a = x * c.v / (2 * c.dx);
  if (a <= 0) return a - w;
  const double squares = -x * x * c.k / c.dx - across2 * b;
  return squares / (a + w);
}

Value steady_point(const Case& c, double x, double y, double z) {
  double rho, w;
  const double across2 = y * y / c.dy + z * z / c.dz;
  const double e = steady_exponent(c, x, across2, rho, w);
  const double image = c.vertical == Vertical::kWaterTable ? 2 : 1;
  const double value =
      image * c.strength * engine::exp(e) / (4 * kPi * rho * std::sqrt(c.dx * c.dy * c.dz));
  const double error = (std::fabs(x * c.v / (2 * c.dx)) + w + 20) * kEpsilon * std::fabs(value);
  return {value, error, Status::kOk};
}

Value steady_well(const Case& c, double x, double y) {
  double rho, w;
  const double e = steady_exponent(c, x, y * y / c.dy, rho, w);
  const double value =
      c.strength * engine::exp(e) * scaled_bessel_k0(w) / (2 * kPi * std::sqrt(c.dx * c.dy));
  const double error = (std::fabs(x * c.v / (2 * c.dx)) + w + 40) * kEpsilon * std::fabs(value);
  return {value, error, Status::kOk};
}

// The distance from z to the nearest point of [lo, hi].
double distance_to(double z, double lo, double hi) {
  return z < lo ? lo - z : (z > hi ? z - hi : 0.0);
}

Value convolution(const Case& c, double x, double y, double z, double t, double tolerance) {
  Kernel kernel(c, x, y, z, t);
  const bool steady = std::isinf(t);
  // The range of residence times: [max(0, t - T0), t], [0, inf) at steady state.
  const double lo = (!steady && c.duration != 0 && t > c.duration) ? t - c.duration : 0;
  const double a_power = c.kind == Source::kWell ? 0 : 0.5;
  const double b = c.k - c.ks + c.v * c.v / (4 * c.dx);
  double r2 = x * x / c.dx;
  if (c.kind == Source::kPoint || c.kind == Source::kWell) r2 += y * y / c.dy;
  if (c.kind == Source::kPoint) {
    const double dz_near = c.vertical == Vertical::kFinite ? std::min(z, 2 * c.h - z) : z;
    r2 += dz_near * dz_near / c.dz;
  }
  // What the transverse and vertical factors add at early times: the
  // distance to the source's band.
  double offsets = 0;
  if (is_boundary_source(c.kind)) {
    const double dy = distance_to(y, -c.half_width, c.half_width);
    offsets += dy * dy / c.dy;
    if (c.kind == Source::kPatch) {
      double dz = distance_to(z, c.z1, c.z2);
      if (c.vertical != Vertical::kUnbounded) dz = std::min(dz, distance_to(-z, c.z1, c.z2));
      offsets += dz * dz / c.dz;
    }
  }
  kernel.set_extra_r2(r2 - x * x / c.dx);
  kernel.set_offsets(offsets);

  double u_peak, width;
  const double u_lo = lo > 0 ? engine::log(lo) : -kInf;
  const double u_hi = steady ? kInf : engine::log(t);
  const double tau_hi = steady ? std::numeric_limits<double>::max() : t;
  peak(a_power, b, r2, lo, tau_hi, u_peak, width);
  u_peak = std::clamp(u_peak, u_lo, u_hi);

  // Ends: where the bound of the integrand is negligible, or the range's own.
  double start = u_lo, end = u_hi;
  {
    double d = std::max(width, 1e-3);
    while (true) {
      const double u = std::max(u_peak - d, -745.0);  // tau stays above 0
      if (u <= u_lo) break;
      if (kernel.log_bound(u) < kNegligibleLog || u == -745.0) {
        start = u;
        break;
      }
      d *= 2;
    }
    d = std::max(width, 1e-3);
    while (true) {
      const double u = std::min(u_peak + d, 709.0);
      if (u >= u_hi) break;
      if (kernel.log_bound(u) < kNegligibleLog || u == 709.0) {
        end = u;
        break;
      }
      d *= 2;
    }
  }
  if (!(end > start)) return {0, 0, Status::kOk};

  std::vector<double> points{start, end};
  const auto around = [&](double centre, double w) {
    for (double k : {-8.0, -3.0, 3.0, 8.0}) points.push_back(centre + k * w);
  };
  around(u_peak, width);
  // At an end that cuts the integrand off where it is steep (a source
  // decaying faster than the plume, a pulse) the scale is the end's slope.
  const auto steep_end = [&](double u, double direction) {
    const double delta = 1e-6 * std::max(1.0, std::fabs(u));
    const double slope = (kernel.log_bound(u) - kernel.log_bound(u + direction * delta)) / delta;
    if (!(slope > 1) || !finite(slope)) return;
    for (double k : {0.5, 2.0, 6.0, 15.0, 40.0}) points.push_back(u - direction * k / slope);
  };
  if (start == u_lo) steep_end(start, -1);
  if (end == u_hi) steep_end(end, 1);
  if (offsets > 0) {
    double u2, w2;
    peak(a_power, b, r2 + offsets, lo, tau_hi, u2, w2);
    around(u2, w2);
  }
  // The transverse factors change where the spread reaches the source's
  // edges and its size.
  if (is_boundary_source(c.kind)) {
    for (double d : {std::fabs(y) + c.half_width, std::fabs(std::fabs(y) - c.half_width)})
      if (d > 0) points.push_back(engine::log(d * d / (4 * c.dy)));
    if (c.kind == Source::kPatch)
      for (double d : {std::fabs(z - c.z1), std::fabs(z - c.z2), c.z2 - c.z1})
        if (d > 0) points.push_back(engine::log(d * d / (4 * c.dz)));
  }
  std::sort(points.begin(), points.end());
  std::vector<double> breaks;
  for (double p : points) {
    if (!(p >= start && p <= end)) continue;
    if (!breaks.empty() && p - breaks.back() <= 1e-9 * std::max(1.0, std::fabs(p))) continue;
    breaks.push_back(p);
  }
  if (breaks.back() < end) breaks.push_back(end);
  // No piece wider than 3 in ln tau to start with, nor one across which the
  // bound changes by more than e^20 (with or without the distances to the
  // source's band) unless it lies e^40 below that bound's peak: the 8-point
  // rule and its halves then see the shape of the tails, which fall
  // double-exponentially in ln tau.
  struct Level {
    double plain, banded;  // the log bound, and with the band's distances
  };
  const auto level = [&](double u) {
    const double plain = kernel.log_bound(u);
    return Level{plain, plain - offsets / (4 * engine::exp(u))};
  };
  double u_banded = u_peak, unused;
  if (offsets > 0) peak(a_power, b, r2 + offsets, lo, tau_hi, u_banded, unused);
  const Level peak_level{level(u_peak).plain,
                  level(std::clamp(u_banded, start, end)).banded};
  const auto needs_split = [&](const Level& p, const Level& q) {
    const bool plain = std::max(p.plain, q.plain) > peak_level.plain - 40 &&
                       std::fabs(p.plain - q.plain) > 20;
    const bool banded = std::max(p.banded, q.banded) > peak_level.banded - 40 &&
                        std::fabs(p.banded - q.banded) > 20;
    return plain || banded;
  };
  std::vector<double> fine{breaks.front()};
  for (std::size_t i = 1; i < breaks.size(); ++i) {
    const double span = breaks[i] - breaks[i - 1];
    const int parts = static_cast<int>(std::ceil(span / 3));
    for (int j = 1; j <= parts; ++j) {
      const double left = fine.back();
      const double right = j == parts ? breaks[i] : breaks[i - 1] + span * j / parts;
      // Depth-first halving, left part first, so the points come in order.
      struct Part {
        double a, b;
        Level la, lb;
        int depth;
      };
      std::vector<Part> stack{{left, right, level(left), level(right), 0}};
      while (!stack.empty()) {
        const Part p = stack.back();
        stack.pop_back();
        if (p.depth < 30 && needs_split(p.la, p.lb)) {
          const double m = 0.5 * p.a + 0.5 * p.b;
          const Level lm = level(m);
          stack.push_back({m, p.b, lm, p.lb, p.depth + 1});
          stack.push_back({p.a, m, p.la, lm, p.depth + 1});
        } else {
          fine.push_back(p.b);
        }
      }
    }
  }
  // A pulse released long ago occupies a narrow band of residence times
  // near t; there the ends in ln tau would be rounded by eps |ln t|, and the
  // time since release w in [0, T0] has exact ends.
  const bool linear = lo > 0 && lo >= 0.25 * t;
  kernel.set_linear(linear);
  if (linear) {
    std::vector<double> w;
    for (double p : fine) {
      if (p == u_hi) w.push_back(0);
      else if (p == u_lo) w.push_back(c.duration);
      else w.push_back(t - engine::exp(p));
    }
    std::sort(w.begin(), w.end());
    w.erase(std::unique(w.begin(), w.end()), w.end());
    fine = w;
  }
  // Each piece's bound (in ln tau): the integrand's bound has one maximum,
  // near u_peak, so away from it its largest value is at an end of the
  // piece; a factor e over that for the finite aquifer's vertical term.
  std::vector<double> bounds;
  if (!linear) {
    for (std::size_t i = 0; i + 1 < fine.size(); ++i) {
      const double left = fine[i], right = fine[i + 1];
      double top = std::max(kernel.log_bound(left), kernel.log_bound(right));
      if (u_peak >= left && u_peak <= right) top = std::max(top, kernel.log_bound(u_peak));
      top += 1;
      bounds.push_back(top > 700 ? kInf : engine::exp(top) * (right - left));
    }
  }
  const QuadratureResult q = integrate(kernel, fine, tolerance, linear ? nullptr : &bounds);
  double error = q.error;
  if (linear) {
    // Each node's tau = t - w is rounded by eps t / 2; over the range that
    // moves the value by at most that times the integrand's total variation.
    error += kEpsilon * t * q.variation;
  } else {
    // The nodes' tau = e^u carry a relative eps; the ends ln(t - T0) and
    // ln t are rounded by eps |u|, which at an end where the integrand is
    // not negligible moves the value by that much.
    error += kEpsilon * q.variation;
    double rel;
    const auto end_shift = [&](double u) {
      return std::fabs(kernel.at(engine::exp(u), t - engine::exp(u), rel)) * (std::fabs(u) + 1) * 2 *
             kEpsilon;
    };
    if (start == u_lo) error += end_shift(start);
    if (end == u_hi) error += end_shift(end);
  }
  const bool converged = error <= tolerance * std::fabs(q.value) || error <= 1e-300;
  return {q.value, error, converged ? Status::kOk : Status::kNotConverged};
}

}  // namespace

std::string validate(const Aquifer& a, const SourceZone& s, double tolerance) {
  if (!(tolerance > 1e-15 && tolerance <= 1e-1))
    return "the tolerance must lie in (1e-15, 1e-1]";
  if (!(a.velocity > 0) || !finite(a.velocity))
    return "the velocity must be positive and finite";
  if (!(a.dx > 0) || !finite(a.dx) || !(a.dy > 0) || !finite(a.dy))
    return "the dispersion coefficients must be positive and finite";
  if (is_3d(s.kind) && (!(a.dz > 0) || !finite(a.dz)))
    return "the vertical dispersion coefficient must be positive and finite";
  if (!(a.retardation >= 1) || !finite(a.retardation))
    return "the retardation factor must be at least 1 and finite";
  if (!(a.decay >= 0) || !finite(a.decay)) return "the decay rate must be at least 0 and finite";
  if (!(s.source_decay >= 0) || !finite(s.source_decay))
    return "the source decay rate must be at least 0 and finite";
  if (!(s.duration >= 0) || !finite(s.duration))
    return "the source's duration must be at least 0 and finite";
  if (!is_3d(s.kind) && a.vertical != Vertical::kUnbounded)
    return "a 2-D source (well, line) takes no vertical boundary";
  if (a.vertical == Vertical::kFinite && (!(a.thickness > 0) || !finite(a.thickness)))
    return "the aquifer thickness must be positive and finite";
  if (is_boundary_source(s.kind)) {
    if (!finite(s.c0)) return "the source concentration must be finite";
    if (!(s.width > 0) || !finite(s.width)) return "the source width must be positive and finite";
    if (s.kind == Source::kPatch) {
      if (!(s.thickness > 0) || !finite(s.thickness))
        return "the source thickness must be positive and finite";
      if (a.vertical == Vertical::kFinite && s.thickness > a.thickness)
        return "the source is thicker than the aquifer";
    }
  } else {
    if (!finite(s.mass_rate)) return "the mass rate must be finite";
    if (!(s.porosity > 0 && s.porosity <= 1))
      return "a mass-rate source needs a porosity in (0, 1]";
  }
  return {};
}

std::string validate_point(const Aquifer& a, const SourceZone& s, double x, double y, double z,
                           double t) {
  if (!finite(x) || !finite(y) || (is_3d(s.kind) && !finite(z)))
    return "the coordinates must be finite";
  if (std::isnan(t)) return "the time must be a number";
  if (is_boundary_source(s.kind) && x < 0)
    return "x < 0 is behind the source plane of a line or patch source";
  if (is_3d(s.kind)) {
    if (a.vertical != Vertical::kUnbounded && z < 0) return "z < 0 is above the water table";
    if (a.vertical == Vertical::kFinite && z > a.thickness) return "z is below the aquifer";
  }
  if (s.kind == Source::kPoint && x == 0 && y == 0 && z == 0)
    return "the point source itself has no finite concentration";
  if (s.kind == Source::kWell && x == 0 && y == 0)
    return "the well itself has no finite concentration";
  return {};
}

Value concentration(const Aquifer& aquifer, const SourceZone& source, double x, double y,
                    double z, double t, double tolerance) {
  if (!validate(aquifer, source, tolerance).empty() ||
      !validate_point(aquifer, source, x, y, z, t).empty())
    return {kNaN, kNaN, Status::kInvalid};
  if (t <= 0) return {0, 0, Status::kOk};
  const Case c = make_case(aquifer, source);
  if (is_boundary_source(c.kind) && x == 0) return boundary_value(c, y, z, t);
  if (std::isinf(t)) {
    if (c.ks != 0 || c.duration != 0) return {0, 0, Status::kOk};
    if (c.kind == Source::kPoint && c.vertical != Vertical::kFinite)
      return steady_point(c, x, y, z);
    if (c.kind == Source::kWell) return steady_well(c, x, y);
  }
  return convolution(c, x, y, z, t, tolerance);
}

void concentrations(const Aquifer& aquifer, const SourceZone& source, const double* x,
                    const double* y, const double* z, const double* t, std::size_t n, Value* out,
                    double tolerance, unsigned threads) {
  if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
  const auto run = [&](std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i)
      out[i] = concentration(aquifer, source, x[i], y[i], z ? z[i] : 0.0, t[i], tolerance);
  };
  const std::size_t count = std::min<std::size_t>(threads, (n + 15) / 16);
  if (count <= 1) {
    run(0, n);
    return;
  }
  // Interleaved blocks share the costly parts of a map (near the source) out evenly.
  constexpr std::size_t kBlock = 16;
  const auto share = [&, count](std::size_t w) {
    for (std::size_t begin = w * kBlock; begin < n; begin += count * kBlock)
      run(begin, std::min(n, begin + kBlock));
  };
  std::vector<std::thread> pool;
  pool.reserve(count);
  std::size_t started = 1;  // share 0 is this thread's
  try {
    for (; started < count; ++started) pool.emplace_back(share, started);
  } catch (...) {
    // A thread that cannot start leaves its share to this one.
  }
  share(0);
  for (std::size_t w = started; w < count; ++w) share(w);
  for (std::thread& th : pool) th.join();
}

}  // namespace plume
