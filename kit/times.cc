#include "kit/times.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "kit/number_text.h"

namespace kit {
namespace {

// Roots close to a relative 1e-11, a tenth of what is promised, so that
// the bracket's last step and the rounding of t stay inside it.
constexpr double kRootTolerance = 1e-11;
// Below this, no time is evaluated: a crossing earlier still is taken for
// one at t = 0. The smallest normal double keeps D t, and so the front's
// width, from underflowing to 0 for any D above 2e-16.
constexpr double kSmallestTime = std::numeric_limits<double>::min();
// A continuous curve whose value no longer moves over this many doublings,
// by this relative amount, stands at its limit. An algebraic approach moves
// by a third of the remaining distance a doubling; the exponential
// approach with decay is exact to rounding within a few doublings.
constexpr int kFlatDoublings = 3;
constexpr double kFlatChange = 1e-14;
// A continuous curve still 0 over this many doublings from the arrival time
// has a limit below the smallest double (at the arrival time the curve
// stands within a factor 5 of its limit); fewer would take a start far
// before the front for the limit.
constexpr int kZeroDoublings = 64;
// The peak: the first step of the bracket, relative to the start; the
// golden-section search's closing width; and the half-step of the
// symmetric difference whose root is the peak, relative to the peak time
// (measured against the reference peaks: from 3e-5 to 1e-5 the combined
// roots stay within 2e-10 relative, a sharp peak just after T0 included;
// a smaller step lets rounding in, a larger one the asymmetry; a peak a
// relative 1e-4 after T0, with decay, needs the step halved, below).
constexpr double kPeakFirstStep = 1e-4;
constexpr double kGoldenWidth = 1e-8;
constexpr double kDifferenceStep = 1e-5;
constexpr int kMaxPeakSteps = 1024;
// Two combined roots of the symmetric difference that agree to this
// (relative) place the peak; the step is halved at most this often for it.
constexpr double kPeakAgreement = 1e-9;
constexpr int kMaxStepHalvings = 3;
constexpr long double kGolden = 0.381966011250105151795413165634361883L;  // (3 - sqrt 5) / 2

// An evaluation that fails ends the whole search with the curve's message.
struct CurveFailure {
  std::string text;
};

class Sampler {
 public:
  explicit Sampler(const Curve& curve) : curve_(curve) {}
  double operator()(double t) const {
    double c = 0.0;
    std::string error;
    if (!curve_(t, c, error)) throw CurveFailure{std::move(error)};
    return c;
  }

 private:
  const Curve& curve_;
};

// Brent's method on g over [a, b] with g(a) and g(b) of opposite signs (or
// one of them zero), to the relative width kRootTolerance.
template <typename Function>
double find_root(const Function& g, double a, double b, double ga, double gb) {
  if (ga == 0.0) return a;
  if (gb == 0.0) return b;
  double c = a;
  double gc = ga;
  long double d = static_cast<long double>(b) - a;
  long double e = d;
  for (int iteration = 0; iteration < 300; ++iteration) {
    if ((gb > 0.0) == (gc > 0.0)) {
      c = a;
      gc = ga;
      d = e = static_cast<long double>(b) - a;
    }
    if (std::fabs(gc) < std::fabs(gb)) {
      a = b;
      b = c;
      c = a;
      ga = gb;
      gb = gc;
      gc = ga;
    }
    const long double tolerance =
        0.5L * kRootTolerance * std::fabs(b) + std::numeric_limits<double>::denorm_min();
    const long double m = 0.5L * (static_cast<long double>(c) - b);
    if (std::fabs(m) <= tolerance || gb == 0.0) return b;
    if (std::fabs(e) >= tolerance && std::fabs(ga) > std::fabs(gb)) {
      // Secant or inverse quadratic interpolation, kept only while it
      // shrinks the bracket faster than bisection would.
      const long double s = static_cast<long double>(gb) / ga;
      long double p;
      long double q;
      if (a == c) {
        p = 2.0L * m * s;
        q = 1.0L - s;
      } else {
        const long double qa = static_cast<long double>(ga) / gc;
        const long double r = static_cast<long double>(gb) / gc;
        p = s * (2.0L * m * qa * (qa - r) - (static_cast<long double>(b) - a) * (r - 1.0L));
        q = (qa - 1.0L) * (r - 1.0L) * (s - 1.0L);
      }
      if (p > 0.0L) {
        q = -q;
      } else {
        p = -p;
      }
      if (2.0L * p < std::min(3.0L * m * q - std::fabs(tolerance * q), std::fabs(e * q))) {
        e = d;
        d = p / q;
      } else {
        d = e = m;
      }
    } else {
      d = e = m;
    }
    a = b;
    ga = gb;
    const long double step = std::fabs(d) > tolerance ? d : (m > 0.0L ? tolerance : -tolerance);
    b = static_cast<double>(b + step);
    gb = g(b);
  }
  return b;
}

// The first time at or before `high` where an increasing curve reaches
// `level`, given c(high) >= level. The search steps down in log time, each
// step's factor the square of the last (2, 4, 16, 256, ...: from the largest
// double to the smallest in a dozen steps), until the curve is below the
// level; halves the logarithm of that bracket until its ends lie within a
// factor 2, and closes on the crossing there. The crossing may lie any
// number of decades before the arrival time (a velocity of 1e-100, or a D
// of 1e100, or a pulse that rises within its first 1e-25). 0 where the
// curve stands at or above the level at kSmallestTime.
double rise_below(const Sampler& c, double level, double high, double c_high) {
  double low = high;
  double c_low = c_high;
  for (int shift = 1; c_low >= level; shift = std::min(2 * shift, 2048)) {
    if (low <= kSmallestTime) return 0.0;
    high = low;
    c_high = c_low;
    low = std::max(std::ldexp(high, -shift), kSmallestTime);
    c_low = c(low);
  }
  while (high > 2.0 * low) {
    const double middle = std::sqrt(low) * std::sqrt(high);
    const double c_middle = c(middle);
    if (c_middle < level) {
      low = middle;
      c_low = c_middle;
    } else {
      high = middle;
      c_high = c_middle;
    }
  }
  auto g = [&](double t) { return c(t) - level; };
  return find_root(g, low, high, c_low - level, c_high - level);
}

// A search that reached the end of the double range without an answer:
// the crossing, if any, lies beyond the largest double.
[[noreturn]] void not_found(const std::string& state, double last) {
  throw CurveFailure{"C/C0 is still " + state + " at t = " + shortest(last) +
                     ", the end of the double range"};
}

// A continuous curve's first time at the level, from the arrival time.
std::optional<double> continuous_rise(const Sampler& c, double level, double arrival,
                                      double c_arrival) {
  if (c_arrival >= level) return rise_below(c, level, arrival, c_arrival);
  auto g = [&](double t) { return c(t) - level; };
  double low = arrival;
  double c_low = c_arrival;
  int flat = 0;
  int zero = c_arrival == 0.0 ? 1 : 0;
  while (true) {
    const double high = low * 2.0;
    if (!std::isfinite(high)) not_found("below " + shortest(level) + " and rising", low);
    const double c_high = c(high);
    if (c_high >= level) return find_root(g, low, high, c_low - level, c_high - level);
    if (c_high == 0.0) {
      ++zero;
      if (zero >= kZeroDoublings) break;
    } else {
      zero = 0;
      const bool still =
          std::fabs(static_cast<long double>(c_high) - c_low) <= kFlatChange * std::fabs(c_high);
      flat = still ? flat + 1 : 0;
      if (flat >= kFlatDoublings) break;
    }
    low = high;
    c_low = c_high;
  }
  return std::nullopt;
}

// A pulse's last time at or above the level, after its peak.
std::optional<double> pulse_fall(const Sampler& c, double level, const Peak& peak) {
  auto g = [&](double t) { return c(t) - level; };
  double low = peak.t;
  double c_low = peak.c_rel;
  while (true) {
    const double high = low * 2.0;
    if (!std::isfinite(high)) not_found("at or above " + shortest(level), low);
    const double c_high = c(high);
    if (c_high < level) return find_root(g, low, high, c_low - level, c_high - level);
    low = high;
    c_low = c_high;
  }
}

// Three times a < b < d with c(b) the largest, narrowed by golden section.
struct Bracket {
  double a, b, d;
  double ca, cb, cd;
};

enum class Found { kBracket, kAtEnd, kNone };

// Steps outward from where the pulse's middle arrives, doubling the step,
// until the largest value has smaller ones on both sides (a bracket), or
// the curve falls from the end of the pulse itself (the boundary).
Found bracket_peak(const Sampler& c, const CurveShape& shape, Bracket& br) {
  const double lowest = shape.pulse;
  const double start = std::max(shape.arrival + shape.pulse / 2.0, shape.pulse);
  double h = kPeakFirstStep * start;
  br.b = std::max(start, lowest + h);
  br.cb = c(br.b);
  br.a = std::max(lowest, br.b - h);
  br.ca = c(br.a);
  br.d = br.b + h;
  br.cd = c(br.d);
  for (int k = 0; k < kMaxPeakSteps; ++k) {
    if (br.cd > br.cb) {  // rising to the right
      h *= 2.0;
      br.a = br.b;
      br.ca = br.cb;
      br.b = br.d;
      br.cb = br.cd;
      br.d = br.b + h;
      if (!std::isfinite(br.d)) return Found::kNone;
      br.cd = c(br.d);
    } else if (br.ca > br.cb && br.a > lowest) {  // rising to the left
      h *= 2.0;
      br.d = br.b;
      br.cd = br.cb;
      br.b = br.a;
      br.cb = br.ca;
      br.a = std::max(lowest, br.b - h);
      br.ca = c(br.a);
    } else if (br.ca > br.cb) {
      // Falling from the end of the pulse: the peak is at T0 or just
      // after it.
      if (static_cast<long double>(br.b) - br.a <= 1e-13L * br.a) return Found::kAtEnd;
      br.d = br.b;
      br.cd = br.cb;
      br.b = static_cast<double>(br.a + (static_cast<long double>(br.b) - br.a) / 4.0L);
      br.cb = c(br.b);
    } else if (br.cb > br.cd && (br.cb > br.ca || br.a == lowest)) {
      return Found::kBracket;
    } else {
      // Level on a side (the curve flat to rounding, or still zero):
      // widen that side.
      h *= 2.0;
      if (br.cd == br.cb) {
        br.d = br.b + h;
        if (!std::isfinite(br.d)) return Found::kNone;
        br.cd = c(br.d);
      }
      if (br.ca == br.cb && br.a > lowest) {
        br.a = std::max(lowest, br.b - h);
        br.ca = c(br.a);
      }
    }
  }
  return Found::kNone;
}

void golden_section(const Sampler& c, Bracket& br) {
  while (static_cast<long double>(br.d) - br.a > kGoldenWidth * br.b) {
    // The new point goes into the larger of the two parts.
    const long double left_part = static_cast<long double>(br.b) - br.a;
    const bool right = static_cast<long double>(br.d) - br.b > left_part;
    const double t = right
        ? static_cast<double>(br.b + kGolden * (static_cast<long double>(br.d) - br.b))
        : static_cast<double>(br.b - kGolden * left_part);
    if (t == br.b) break;
    const double ct = c(t);
    if (right) {
      if (ct > br.cb) {
        br.a = br.b;
        br.ca = br.cb;
        br.b = t;
        br.cb = ct;
      } else {
        br.d = t;
        br.cd = ct;
      }
    } else if (ct > br.cb) {
      br.d = br.b;
      br.cd = br.cb;
      br.b = t;
      br.cb = ct;
    } else {
      br.a = t;
      br.ca = ct;
    }
  }
}

// The peak; none where the curve is 0 at every time searched (its values
// below the smallest double).
std::optional<Peak> find_peak(const Sampler& c, const CurveShape& shape) {
  Bracket br{};
  const Found found = bracket_peak(c, shape, br);
  if (found == Found::kNone) {
    if (br.ca == 0.0 && br.cb == 0.0 && br.cd == 0.0) return std::nullopt;
    throw CurveFailure{"no peak found"};
  }
  if (found == Found::kAtEnd) return Peak{br.a, br.ca};
  golden_section(c, br);
  const Peak peak{br.b, br.cb};
  // Values alone place the peak only to about 1e-8 of its width. The root
  // of the symmetric difference c(t + h) - c(t - h) lies off the peak by
  // terms in h^2 and h^4 (the curve's asymmetry) and by the rounding of the
  // difference over h: the roots for h and h/2 combined cancel the first
  // term. Where the curve changes shape within h (a peak just after T0,
  // still shaped by the end of the pulse) the second term remains: h is
  // halved until two combined roots agree. The step stays clear of the kink
  // at T0.
  const double h = std::min(kDifferenceStep * peak.t,
                            static_cast<double>((static_cast<long double>(peak.t) - shape.pulse) /
                                                4.0L));
  if (!(h > 0.0)) return peak;
  const double low = peak.t - 2.0 * h;
  const double high = peak.t + 2.0 * h;
  // False where the difference is flat to rounding over the top: the golden
  // section's point stands.
  auto root_for = [&](double step, double& root) {
    auto slope = [&](double t) {
      return static_cast<double>(static_cast<long double>(c(t + step)) - c(t - step));
    };
    const double s_low = slope(low);
    const double s_high = slope(high);
    if (!(s_low > 0.0 && s_high < 0.0)) return false;
    root = find_root(slope, low, high, s_low, s_high);
    return true;
  };
  double step = h / 2.0;
  double wide = 0.0;
  double narrow = 0.0;
  if (!root_for(h, wide) || !root_for(step, narrow)) return peak;
  long double estimate = (4.0L * narrow - wide) / 3.0L;
  for (int k = 0; k < kMaxStepHalvings; ++k) {
    wide = narrow;
    step /= 2.0;
    if (!root_for(step, narrow)) break;
    const long double next = (4.0L * narrow - wide) / 3.0L;
    const bool agree = std::fabs(next - estimate) <= kPeakAgreement * peak.t;
    estimate = next;
    if (agree) break;
  }
  const double t = static_cast<double>(estimate);
  return Peak{t, c(t)};
}

bool valid_shape(const CurveShape& shape, std::string& error) {
  if (!(shape.arrival > 0.0) || !std::isfinite(shape.arrival)) {
    error = "the arrival time must be positive and finite";
    return false;
  }
  if (!(shape.pulse >= 0.0) || !std::isfinite(shape.pulse)) {
    error = "the pulse duration must be finite and not negative";
    return false;
  }
  return true;
}

}  // namespace

double arrival_time(double x, double V, double D, double R) {
  const long double r = R;
  if (x > 0.0) {
    if (V != 0.0) return static_cast<double>(r * x / std::fabs(static_cast<long double>(V)));
    return static_cast<double>(r * x * x / D);
  }
  if (V != 0.0) return static_cast<double>(r * D / (static_cast<long double>(V) * V));
  return R;
}

bool level_times(const Curve& curve, const CurveShape& shape, std::span<const double> levels,
                 std::vector<LevelTimes>& times, std::string& error) {
  if (!valid_shape(shape, error)) return false;
  for (double level : levels) {
    if (!(level > 0.0 && level < 1.0)) {
      error = "a level must lie between 0 and 1";
      return false;
    }
  }
  times.assign(levels.size(), LevelTimes{});
  const Sampler c(curve);
  try {
    if (shape.pulse > 0.0) {
      const std::optional<Peak> peak = find_peak(c, shape);
      for (std::size_t i = 0; peak && i < levels.size(); ++i) {
        if (peak->c_rel < levels[i]) continue;
        times[i].rise = rise_below(c, levels[i], peak->t, peak->c_rel);
        times[i].fall = pulse_fall(c, levels[i], *peak);
      }
    } else {
      const double c_arrival = c(shape.arrival);
      for (std::size_t i = 0; i < levels.size(); ++i) {
        times[i].rise = continuous_rise(c, levels[i], shape.arrival, c_arrival);
      }
    }
  } catch (CurveFailure& failure) {
    error = std::move(failure.text);
    return false;
  }
  return true;
}

bool pulse_peak(const Curve& curve, const CurveShape& shape, std::optional<Peak>& peak,
                std::string& error) {
  if (!valid_shape(shape, error)) return false;
  if (!(shape.pulse > 0.0)) {
    error = "a peak needs a pulse";
    return false;
  }
  try {
    peak = find_peak(Sampler(curve), shape);
  } catch (CurveFailure& failure) {
    error = std::move(failure.text);
    return false;
  }
  return true;
}

}  // namespace kit
