// The Laplace transform in T (s) of the first equation, with C2 eliminated
// through the second, is the equilibrium one with s replaced by
//   q(s) = beta R s + omega + mu1 - omega^2 / ((1 - beta) R s + omega + mu2),
// so C1 = g(s) Phi(q(s)), Phi the transform of the equilibrium impulse
// response phi(tau) of a column with R = 1 and no decay. Writing
// Phi(q) = int phi(tau) exp(-q tau) dtau and inverting exp(-q tau) term by
// term (exp(k / p) - 1 is the transform of sqrt(k / t) I1(2 sqrt(k t)))
// gives, with xi = omega tau, eta = omega v / ((1 - beta) R) and
// u = T - beta R tau,
//   C1 = int phi(tau) exp(-mu1 tau) [ exp(-xi) g(u)
//          + int_0^inf k(xi, eta) g(u - (1 - beta) R eta / omega) deta ] dtau,
//   k(xi, eta) = exp(-xi - eta - mu2 v / ((1 - beta) R)) sqrt(xi / eta) I1(2 sqrt(xi eta)):
// the time tau spent in the mobile (or equilibrium) phase, the time v in the
// other. For a piecewise-constant g the inner integral is one over an
// interval of eta for each step of g.
#include "column/nonequilibrium.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "column/bessel.h"
#include "engine/exp.h"
#include "engine/scaled_erfc.h"

namespace column {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kFinestRelative = 1e-12;
// The budgets of pieces: enough for every case tested by far (a few dozen
// each), and a bound on the work where the tolerance cannot be met (the
// value then comes with its larger estimate).
constexpr std::size_t kOuterPieces = 300;
constexpr std::size_t kInnerPieces = 100;

struct Step {
  double start;
  double end;  // +inf for the last
  double value;
};

bool finite(double v) { return std::isfinite(v); }

// A bound on the relative rounding error of exp(x) with x itself rounded
// (x's error is eps |x|) and of a few further operations on it: the
// conditioning of the large exponents far from the front, which no
// quadrature estimate sees.
double rounding(double exponent) {
  return (std::fabs(exponent) + 16.0) * std::numeric_limits<double>::epsilon();
}

// phi(tau) exp(-decay tau), tau > 0, for the model's boundary and mode;
// `exponent` is that of its exponential.
double impulse(const Model& m, double z, double tau, double decay, double& exponent) {
  const double p = m.peclet;
  const double d = z - tau;
  exponent = -p * d * d / (4.0 * tau) - decay * tau;
  const double e = engine::exp(exponent);
  const bool first = m.boundary == engine::Boundary::kFirstType;
  const bool resident = m.mode != Mode::kFlux;  // the second part sees the resident C1
  const double front = std::sqrt(p / (4.0 * std::numbers::pi * tau * tau * tau)) * e;
  if (first == resident) return z * front;  // first-type resident, or third-type flux
  if (first) {
    // First-type flux: phi - (1/P) dphi/dZ of the resident one.
    return front * (z * (z + tau) / (2.0 * tau) - 1.0 / p);
  }
  // Third-type resident: sqrt(P/(pi tau)) E - (P/2) exp(PZ) erfc(b), written
  // with J_1 = exp(b^2) ierfc(b) so that no two terms cancel.
  const double b = (z + tau) * std::sqrt(p / (4.0 * tau));
  return e * (p / (2.0 * b)) *
         (engine::scaled_erfc(1, b) + z / (tau * std::sqrt(std::numbers::pi)));
}

// The inlet as steps; zero steps dropped.
std::vector<Step> steps_of(const Inlet& inlet) {
  std::vector<Step> steps;
  for (std::size_t i = 0; i < inlet.time.size(); ++i) {
    const double end = i + 1 < inlet.time.size() ? inlet.time[i + 1] : kInf;
    if (inlet.value[i] != 0.0) steps.push_back(Step{inlet.time[i], end, inlet.value[i]});
  }
  return steps;
}

double inlet_at(const std::vector<Step>& steps, double u) {
  double g = 0.0;
  for (const Step& s : steps) {
    if (u >= s.start && u < s.end) g += s.value;
  }
  return g;
}

bool valid(const Model& m, const Inlet& inlet, double z, double t) {
  if (!(finite(m.peclet) && m.peclet > 0.0 && finite(m.retardation) && m.retardation > 0.0 &&
        m.beta > 0.0 && m.beta <= 1.0 && finite(m.omega) && m.omega >= 0.0 && finite(m.mu1) &&
        m.mu1 >= 0.0 && finite(m.mu2) && m.mu2 >= 0.0 && finite(m.initial) &&
        finite(m.production1) && finite(m.production2))) {
    return false;
  }
  if (!(finite(z) && z >= 0.0 && finite(t))) return false;
  if (m.boundary == engine::Boundary::kFirstType && m.mode == Mode::kFlux && z == 0.0) {
    return false;
  }
  // Neither capacity nor exchange: the second part is not defined.
  if (m.mode == Mode::kSecond && m.beta == 1.0 && m.omega == 0.0 && m.mu2 == 0.0) return false;
  for (std::size_t i = 0; i < m.initial_profile.size(); ++i) {
    const ProfileStep& p = m.initial_profile[i];
    if (!finite(p.x) || !finite(p.value) || !(p.x >= 0.0)) return false;
    if (i > 0 && !(p.x > m.initial_profile[i - 1].x)) return false;
  }
  if (inlet.time.size() != inlet.value.size()) return false;
  if (!finite(inlet.exponential) || !finite(inlet.rate)) return false;
  for (std::size_t i = 0; i < inlet.time.size(); ++i) {
    if (!finite(inlet.time[i]) || !finite(inlet.value[i])) return false;
    if (i == 0 && !(inlet.time[0] >= 0.0)) return false;
    if (i > 0 && !(inlet.time[i] > inlet.time[i - 1])) return false;
  }
  return true;
}

void add_break(std::vector<double>& breaks, double v, double lo, double hi) {
  if (v > lo && v < hi) breaks.push_back(v);
}

// The inner integral of k(xi, eta) weight(eta) over [lo, hi].
// (k0 in place of k, for the second part: exp(-xi - eta) I0(2 sqrt(xi eta)).)
template <class Weight>
Estimate exchange(double xi, double lo, double hi, double mu2_per_omega, double relative,
                  bool second, Weight&& weight) {
  // k falls like exp(-(sqrt(eta) - sqrt(xi))^2): beyond this it is below
  // exp(-160) of its peak.
  const double spread = std::sqrt(xi) + 1.0;
  hi = std::min(hi, xi + 60.0 * spread + 100.0);
  if (!(hi > lo)) return Estimate{};
  std::vector<double> breaks{lo};
  for (double k : {-15.0, -6.0, -2.0, 0.0, 2.0, 6.0, 15.0, 40.0}) {
    add_break(breaks, xi + k * spread, lo, hi);
  }
  breaks.push_back(hi);
  const double root_xi = std::sqrt(xi);
  auto kernel = [&](double eta) {
    const double root_eta = std::sqrt(eta);
    const double gap = (xi - eta) / (root_xi + root_eta);
    const double exponent = -gap * gap - mu2_per_omega * eta;
    const double x = 2.0 * root_xi * root_eta;
    const double bessel = second ? scaled_i0(x) : xi * scaled_i1_ratio(x);
    const double v = engine::exp(exponent) * bessel * weight(eta);
    return Integrand{v, rounding(exponent) * std::fabs(v)};
  };
  return integrate(kernel, breaks, relative, 0.0, kInnerPieces);
}

// (e^x - 1) / x, 1 at x = 0.
double phi1(double x) { return x == 0.0 ? 1.0 : std::expm1(x) / x; }

// The column's uniform state u1(T) from C1 = C2 = CI, with the losses and
// the production and no transport: the particular solution that the inlet
// then corrects (C1 = u1 + the response to the inlet g - u1 from T = 0 on,
// u1 having no gradient). u' = M u + b, u(T) = u0 + T phi1(T M) (M u0 + b),
// phi1 of the 2 x 2 matrix through its two real eigenvalues.
class Uniform {
 public:
  explicit Uniform(const Model& m) : initial_(m.initial) {
    const double shift = m.beta * m.retardation;
    const double other = (1.0 - m.beta) * m.retardation;
    single_ = !(m.omega > 0.0 && m.beta < 1.0);
    if (single_) {
      // One capacity: the second part passes its loss and its production on.
      const double pass = m.omega > 0.0 ? m.omega / (m.omega + m.mu2) : 0.0;
      const double capacity = m.beta < 1.0 ? shift : m.retardation;
      rate_ = -(m.mu1 + pass * m.mu2) / capacity;
      slope_ = (rate_ * capacity * m.initial + m.production1 + pass * m.production2) / capacity;
      if (m.beta < 1.0) {  // omega = 0: the second part on its own
        rate2_ = -m.mu2 / other;
        slope2_ = rate2_ * m.initial + m.production2 / other;
      }
      return;
    }
    a_ = -(m.omega + m.mu1) / shift;
    b_ = m.omega / shift;
    c_ = m.omega / other;
    d_ = -(m.omega + m.mu2) / other;
    const double trace = a_ + d_;
    const double det = a_ * d_ - b_ * c_;
    const double root = std::sqrt((a_ - d_) * (a_ - d_) + 4.0 * b_ * c_);
    low_ = 0.5 * (trace - root);
    high_ = det / low_;  // the other root without cancellation (0 without losses)
    // M u0 + b
    v1_ = (a_ + b_) * m.initial + m.production1 / shift;
    v2_ = (c_ + d_) * m.initial + m.production2 / other;
  }

  double at(double t) const {
    if (single_) return initial_ + t * phi1(rate_ * t) * slope_;
    const double f_low = phi1(t * low_);
    const double f_high = phi1(t * high_);
    // f(M) = (f(low) (M - high) - f(high) (M - low)) / (low - high), row 1.
    const double r11 = (f_low * (a_ - high_) - f_high * (a_ - low_)) / (low_ - high_);
    const double r12 = (f_low - f_high) * b_ / (low_ - high_);
    return initial_ + t * (r11 * v1_ + r12 * v2_);
  }

  // u2(T), for beta < 1 (with beta = 1 it is algebraic in u1).
  double second(double t) const {
    if (single_) return initial_ + t * phi1(rate2_ * t) * slope2_;
    const double f_low = phi1(t * low_);
    const double f_high = phi1(t * high_);
    const double r21 = (f_low - f_high) * c_ / (low_ - high_);
    const double r22 = (f_low * (d_ - high_) - f_high * (d_ - low_)) / (low_ - high_);
    return initial_ + t * (r21 * v1_ + r22 * v2_);
  }

 private:
  double initial_;
  bool single_ = true;
  double rate_ = 0.0, slope_ = 0.0, rate2_ = 0.0, slope2_ = 0.0;
  double a_ = 0.0, b_ = 0.0, c_ = 0.0, d_ = 0.0, low_ = 0.0, high_ = 0.0, v1_ = 0.0, v2_ = 0.0;
};

Status respond(const Model& m, const Inlet& inlet, const Uniform* uniform, double z, double t,
               Estimate& c, double relative);

Estimate from_profile(const Model& m, double z, double t, double relative);

}  // namespace

Status concentration(const Model& m, const Inlet& inlet, double z, double t, Estimate& c,
                     double relative) {
  c = Estimate{};
  if (!valid(m, inlet, z, t) || !(relative > 0.0)) return Status::kInvalid;
  // Below this the pieces' rounding floors (64 eps each) would keep the
  // inner integrals halving to their budget.
  relative = std::max(relative, kFinestRelative);
  if (m.mode == Mode::kSecond && m.beta == 1.0) {
    // No capacity: C2 = (omega C1 + gamma2) / (omega + mu2) at every instant.
    Model first = m;
    first.mode = Mode::kResident;
    const Status status = concentration(first, inlet, z, t, c, relative);
    const double scale = m.omega / (m.omega + m.mu2);
    c.value = scale * c.value + m.production2 / (m.omega + m.mu2);
    c.error *= scale;
    return status;
  }
  if (!m.initial_profile.empty()) {
    // Superposition: the profile with no inlet, plus the rest from a clean column.
    const Estimate p = from_profile(m, z, t, relative);
    Model rest = m;
    rest.initial_profile.clear();
    const Status status = concentration(rest, inlet, z, t, c, relative);
    c.value += p.value;
    c.error += p.error;
    return status;
  }
  if (m.initial == 0.0 && m.production1 == 0.0 && m.production2 == 0.0) {
    return respond(m, inlet, nullptr, z, t, c, relative);
  }
  const Uniform uniform(m);
  if (!(t > 0.0)) {
    c.value = m.initial;
    return Status::kOk;
  }
  const Status status = respond(m, inlet, &uniform, z, t, c, relative);
  const double u = m.mode == Mode::kSecond ? uniform.second(t) : uniform.at(t);
  // Where the inlet has washed the uniform state out (C small against u)
  // the sum cancels, and the estimate says so; with it the few roundings of
  // the uniform state's closed form.
  c.error += 8.0 * std::numeric_limits<double>::epsilon() * (std::fabs(c.value) + std::fabs(u));
  c.value += u;
  return status;
}

namespace {

// The response of a column at zero concentration to the inlet, less (for a
// uniform state) u1 from T = 0 on.
Status respond(const Model& m, const Inlet& inlet, const Uniform* uniform, double z, double t,
               Estimate& c, double relative) {
  const std::vector<Step> steps = steps_of(inlet);
  // The inlet's smooth part from T = 0 on: its exponential, less the
  // uniform state.
  const bool smooth_part = uniform != nullptr || inlet.exponential != 0.0;
  if (steps.empty() && !smooth_part) return Status::kOk;
  auto smooth = [uniform, &inlet](double u) {
    if (!(u > 0.0)) return 0.0;
    double g = inlet.exponential != 0.0 ? inlet.exponential * engine::exp(-inlet.rate * u) : 0.0;
    if (uniform != nullptr) g -= uniform->at(u);
    return g;
  };
  // At the inlet, the first-type resident and the third-type flux
  // concentration are the boundary condition itself.
  const bool second = m.mode == Mode::kSecond;
  if (z == 0.0 && !second &&
      (m.boundary == engine::Boundary::kFirstType) == (m.mode == Mode::kResident)) {
    c.value = inlet_at(steps, t) + smooth(t);
    return Status::kOk;
  }
  const double first_start = smooth_part ? 0.0 : steps.front().start;
  if (!(t > first_start)) return Status::kOk;

  const bool exchanging = m.omega > 0.0 && m.beta < 1.0;
  if (second && !exchanging) return Status::kOk;  // nothing reaches the second part
  const double shift = m.beta * m.retardation;           // T per unit tau
  const double other = (1.0 - m.beta) * m.retardation;   // capacity of the second part
  // Without a second capacity the second part only passes its decay on.
  const double direct_decay =
      exchanging ? m.omega + m.mu1
                 : m.mu1 + (m.omega > 0.0 ? m.omega * m.mu2 / (m.omega + m.mu2) : 0.0);
  const double mu2_per_omega = exchanging ? m.mu2 / m.omega : 0.0;
  const double tau_max = (t - first_start) / shift;

  // Breaks in tau: the equilibrium front and its spread, the jumps of g(u),
  // and where the exchange term's window passes the kernel's peak (xi equal
  // to the window's edge, tau = (T - edge) / R).
  std::vector<double> tau_breaks;
  const double width = std::sqrt(2.0 * std::max(z, 1.0 / m.peclet) / m.peclet);
  for (double k : {-8.0, -3.0, 0.0, 3.0, 8.0}) add_break(tau_breaks, z + k * width, 0.0, tau_max);
  const double p = m.peclet;
  add_break(tau_breaks, (-6.0 + std::sqrt(36.0 + 4.0 * p * p * z * z)) / (2.0 * p), 0.0, tau_max);
  std::vector<double> edges;
  for (const Step& s : steps) {
    edges.push_back(s.start);
    edges.push_back(s.end);
  }
  if (smooth_part) edges.push_back(0.0);
  for (double edge : edges) {
    if (!(edge < t)) continue;
    add_break(tau_breaks, (t - edge) / shift, 0.0, tau_max);
    if (exchanging) {
      const double at = (t - edge) / m.retardation;
      const double w = 2.0 * (std::sqrt(m.omega * at) + 1.0) * other / (m.omega * m.retardation);
      for (double k : {-15.0, -6.0, -2.0, 0.0, 2.0, 6.0, 15.0}) {
        add_break(tau_breaks, at + k * w, 0.0, tau_max);
      }
    }
  }
  // The outer variable is r = sqrt(tau), which takes out the tau^(-1/2) of
  // a third-type impulse response near the inlet.
  std::vector<double> breaks{0.0};
  for (double b : tau_breaks) breaks.push_back(std::sqrt(b));
  breaks.push_back(std::sqrt(tau_max));
  std::sort(breaks.begin(), breaks.end());

  const double inner_relative = 0.1 * relative;
  auto one = [](double) { return 1.0; };
  auto outer = [&](double r) {
    const double tau = r * r;
    const double u = t - shift * tau;
    const double jacobian = 2.0 * r;
    double exponent = 0.0;
    const double weight =
        impulse(m, z, tau, exchanging ? m.mu1 : direct_decay, exponent) * jacobian;
    // The inlet seen directly, without a stay in the second part (not for C2).
    double sum = second ? 0.0
                        : (inlet_at(steps, u) + smooth(u)) *
                              (exchanging ? engine::exp(-m.omega * tau) : 1.0);
    double error = std::fabs(sum) * rounding(m.omega * tau);
    if (exchanging) {
      const double xi = m.omega * tau;
      for (const Step& s : steps) {
        const double hi = m.omega * std::max(0.0, u - s.start) / other;
        const double lo = s.end == kInf ? 0.0 : m.omega * std::max(0.0, u - s.end) / other;
        if (!(hi > lo)) continue;
        const Estimate e = exchange(xi, lo, hi, mu2_per_omega, inner_relative, second, one);
        sum += s.value * e.value;
        error += std::fabs(s.value) * e.error;
      }
      if (smooth_part && u > 0.0) {
        // The inlet's smooth part seen after a time v = other eta / omega.
        const double scale = other / m.omega;
        const Estimate e = exchange(xi, 0.0, u / scale, mu2_per_omega, inner_relative, second,
                                    [&](double eta) { return smooth(u - scale * eta); });
        sum += e.value;
        error += e.error;
      }
    }
    const double value = weight * sum;
    return Integrand{value, std::fabs(weight) * error + rounding(exponent) * std::fabs(value)};
  };
  // An absolute floor far below what matters (1e-12 of 1e-12 of the inlet's
  // scale), so that a value near 0 made of parts of both signs does not
  // spend the budget on digits it cannot have.
  double scale = 0.0;
  for (const Step& s : steps) scale += std::fabs(s.value);
  if (uniform != nullptr) scale += std::fabs(uniform->at(t)) + std::fabs(m.initial);
  scale += std::fabs(inlet.exponential);
  c = integrate(outer, breaks, relative, 1e-24 * scale, kOuterPieces);
  return Status::kOk;
}

}  // namespace

namespace {

// The column with R = 1, no loss and no inlet, from C = 1 for Z > a and 0
// below (both parts, T = 0), at tau > 0: the free solution of the step less
// its image, which the boundary reflects. `size` is the sum of the terms'
// magnitudes, for the rounding of their cancellation near the inlet.
double layer(const Model& m, bool resident, double z, double a, double tau, double& size) {
  const double p = m.peclet;
  const double sigma = std::sqrt(4.0 * tau / p);
  const double b1 = (a - z + tau) / sigma;
  const double b2 = (a + z + tau) / sigma;
  const double free = 0.5 * std::erfc(b1);
  const double image = engine::exp(p * z - b2 * b2);  // exp(PZ) exp(-b2^2)
  const double gauss = engine::exp(-b1 * b1);
  const double density = 1.0 / (p * sigma * std::sqrt(std::numbers::pi));
  const bool first = m.boundary == engine::Boundary::kFirstType;
  double value = 0.0;
  if (first && resident) {
    const double reflected = 0.5 * image * engine::scaled_erfc(0, b2);
    value = free - reflected;
    size = free + reflected;
  } else if (first) {
    value = free - (gauss + image) * density;
    size = free + (gauss + image) * density;
  } else if (!resident) {
    // The flux of a third-type column obeys the first-type equations from
    // the step less 1/P of a point source at a.
    const double reflected = 0.5 * image * engine::scaled_erfc(0, b2);
    value = free - reflected - (gauss - image) * density;
    size = free + reflected + (gauss + image) * density;
  } else {
    // exp(PZ) (erfc(b2) (1 + P (Z + a + tau)) / 2 - sqrt(P tau / pi) exp(-b2^2)),
    // with P (Z + a + tau) = 2 sqrt(P tau) b2 and J_1 = 1/sqrt(pi) - b2 J_0.
    const double j0 = engine::scaled_erfc(0, b2);
    const double j1 = engine::scaled_erfc(1, b2);
    const double reflected = image * (0.5 * j0 - std::sqrt(p * tau) * j1);
    value = free + reflected;
    size = free + image * (0.5 * j0 + std::sqrt(p * tau) * j1);
  }
  return value;
}

// The profile's own response, with no inlet and no production: a sum over
// its steps of the layer solution in the mobile time tau, mixed over the
// time v = T - beta R tau spent in the second part. With xi = omega tau and
// eta = omega v / ((1 - beta) R), inverting w(s) Phi(q(s)) (w the capacity
// that the initial mass fills) gives
//   C1 = h(T / beta R) exp(-(omega + mu1) T / beta R)
//        + int h(tau) K1 dtau,   K1 = (beta R omega / other) sqrt(xi/eta) I1 + omega I0,
//   C2 = CI(Z) exp(-(omega + mu2) T / other)
//        + int h(tau) K2 dtau,   K2 = (beta R omega / other) I0 + omega sqrt(eta/xi) I1,
// each kernel with exp(-xi - eta - mu1 tau - mu2 v / other), the Bessel
// functions at 2 sqrt(xi eta); other = (1 - beta) R.
Estimate from_profile(const Model& m, double z, double t, double relative) {
  constexpr double eps = std::numeric_limits<double>::epsilon();
  const std::vector<ProfileStep>& profile = m.initial_profile;
  double level = 0.0;  // CI(Z)
  double scale = 0.0;
  for (const ProfileStep& s : profile) {
    if (z >= s.x) level = s.value;
    scale = std::max(scale, std::fabs(s.value));
  }
  if (!(t > 0.0)) return Estimate{level, 0.0};
  const bool second = m.mode == Mode::kSecond;
  const bool resident = m.mode != Mode::kFlux;
  auto h = [&](double tau, double& size) {
    double sum = 0.0;
    double previous = 0.0;
    size = 0.0;
    for (const ProfileStep& s : profile) {
      double part = 0.0;
      sum += (s.value - previous) * layer(m, resident, z, s.x, tau, part);
      size += std::fabs(s.value - previous) * part;
      previous = s.value;
    }
    return sum;
  };
  const bool exchanging = m.omega > 0.0 && m.beta < 1.0;
  const double shift = m.beta * m.retardation;
  const double other = (1.0 - m.beta) * m.retardation;
  if (!exchanging) {
    if (second) {  // omega = 0: the second part only decays where it is
      const double exponent = -m.mu2 * t / other;
      const double v = level * engine::exp(exponent);
      return Estimate{v, rounding(exponent) * std::fabs(v)};
    }
    const double capacity = m.beta < 1.0 ? shift : m.retardation;
    const double decay =
        m.mu1 + (m.beta == 1.0 && m.omega > 0.0 ? m.omega * m.mu2 / (m.omega + m.mu2) : 0.0);
    const double tau = t / capacity;
    const double exponent = -decay * tau;
    double size = 0.0;
    const double v = h(tau, size) * engine::exp(exponent);
    return Estimate{v, rounding(exponent) * std::fabs(v) + 16.0 * eps * size};
  }

  const double tau_max = t / shift;
  Estimate point;
  {
    double exponent = 0.0;
    double v = 0.0;
    double size = 0.0;
    if (second) {
      exponent = -(m.omega + m.mu2) * t / other;
      v = level * engine::exp(exponent);
    } else {
      exponent = -(m.omega + m.mu1) * tau_max;
      const double e = engine::exp(exponent);
      v = h(tau_max, size) * e;
      size *= e;
    }
    point = Estimate{v, rounding(exponent) * std::fabs(v) + 16.0 * eps * size};
  }

  // Breaks in tau: where each step's free front and its image pass Z, and
  // where the exchange kernel peaks (xi = eta, tau = T / R).
  std::vector<double> tau_breaks;
  const double p = m.peclet;
  for (const ProfileStep& s : profile) {
    for (double centre : {std::fabs(z - s.x), z + s.x}) {
      const double width = std::sqrt(2.0 * std::max(centre, 1.0 / p) / p);
      for (double k : {-8.0, -3.0, 0.0, 3.0, 8.0}) {
        add_break(tau_breaks, centre + k * width, 0.0, tau_max);
      }
    }
  }
  const double at = t / m.retardation;
  const double w = 2.0 * (std::sqrt(m.omega * at) + 1.0) * other / (m.omega * m.retardation);
  for (double k : {-15.0, -6.0, -2.0, 0.0, 2.0, 6.0, 15.0}) {
    add_break(tau_breaks, at + k * w, 0.0, tau_max);
  }
  std::vector<double> breaks{0.0};
  for (double b : tau_breaks) breaks.push_back(std::sqrt(b));
  breaks.push_back(std::sqrt(tau_max));
  std::sort(breaks.begin(), breaks.end());

  const double gain = shift * m.omega / other;
  auto integrand = [&](double r) {
    const double tau = r * r;
    const double v = t - shift * tau;
    const double xi = m.omega * tau;
    const double eta = m.omega * std::max(v, 0.0) / other;
    const double root_xi = std::sqrt(xi);
    const double root_eta = std::sqrt(eta);
    const double gap = root_xi - root_eta;
    const double exponent = -gap * gap - m.mu1 * tau - m.mu2 * std::max(v, 0.0) / other;
    const double x = 2.0 * root_xi * root_eta;
    const double i0 = scaled_i0(x);
    const double i1 = scaled_i1_ratio(x);
    const double kernel = second ? gain * i0 + m.omega * eta * i1 : gain * xi * i1 + m.omega * i0;
    double size = 0.0;
    const double factor = engine::exp(exponent) * kernel * 2.0 * r;
    const double value = h(tau, size) * factor;
    return Integrand{value,
                     rounding(exponent) * std::fabs(value) + 16.0 * eps * size * std::fabs(factor)};
  };
  Estimate c = integrate(integrand, breaks, relative, 1e-24 * scale, kOuterPieces);
  c.value += point.value;
  c.error += point.error;
  return c;
}

}  // namespace

}  // namespace column
