#include "kit/fit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/concentration.h"
#include "kit/arithmetic_test_support.h"
#include "kit/error.h"
#include "kit/grid.h"

namespace kit {
namespace {

// Parameters in the reference tables' order; 0 where the case has none.
enum Slot { kV, kD, kA, kR, kL, kC0, kT0 };

// truth and start are indexed by Slot, while x, t and c run in parallel, one entry per
// observation. fit is a comma-separated list of parameter names; boundary is 1 for the first type,
// and another value means the third.
struct RecoveryCase {
  const char* name;
  int boundary;
  int both;
  const char* fit;
  const char* weights;
  std::vector<double> truth, start, x, t, c;
};

struct NoisyCase {
  const char* name;
  int boundary;
  int both;
  const char* fit;
  const char* weights;
  std::vector<double> truth, start, x, t, c;
  std::vector<double> estimate, standard_error, low, high;
  double rss, r2, r2_correlation;
  std::vector<double> correlation;
};

#include "kit/fit_reference.inc"

Case case_of(int boundary, int both, const std::vector<double>& truth,
             const std::vector<double>& values, Arithmetic arithmetic = kDefaultArithmetic) {
  Case c;
  c.arithmetic = arithmetic;
  c.boundary = boundary == 1 ? solutions::Boundary::kFirstType : solutions::Boundary::kThirdType;
  c.velocity = values[kV];
  if (truth[kD] != 0) c.dispersion = values[kD];
  if (truth[kA] != 0) c.dispersivity = values[kA];
  c.retardation = values[kR];
  c.decay = values[kL];
  c.decay_phase = both ? DecayPhase::kBoth : DecayPhase::kDissolved;
  c.c0 = values[kC0];
  if (truth[kT0] != 0) c.pulse = values[kT0];
  return c;
}

// The length of x sets the count, so t and c must be at least as long. The weight of 1 is only a
// filler, as has_weight is left alone.
Observations observations_of(const std::vector<double>& x, const std::vector<double>& t,
                             const std::vector<double>& c) {
  Observations o;
  for (std::size_t i = 0; i < x.size(); ++i) o.points.push_back({x[i], t[i], c[i], 1.0});
  return o;
}

// Keeps the order of the names, which the expected vectors of the noisy cases rely on. A weights
// text other than "1/c" means unweighted; column weights cannot be asked for here and are set by
// their own test.
FitOptions options_of(const std::string& names, const std::string& weights) {
  FitOptions options;
  std::stringstream in(names);
  std::string name;
  while (std::getline(in, name, ',')) {
    FitParameter p;
    EXPECT_TRUE(fit_parameter_of(name, p)) << name;
    options.fit.push_back(p);
  }
  options.weighting = weights == "1/c" ? Weighting::kRelative : Weighting::kNone;
  return options;
}

// Maps a parameter to its index in truth and start. The pulse has no case of its own and reaches
// kT0 through the default.
Slot slot_of(FitParameter p) {
  switch (p) {
    case FitParameter::kVelocity:
      return kV;
    case FitParameter::kDispersion:
      return kD;
    case FitParameter::kDispersivity:
      return kA;
    case FitParameter::kRetardation:
      return kR;
    case FitParameter::kDecay:
      return kL;
    case FitParameter::kC0:
      return kC0;
    default:
      return kT0;
  }
}

// The reference points into r.parameters, so the result must outlive it. A missing parameter
// throws, which ends the test as a failure.
const ParameterResult& result_of(const FitResult& r, FitParameter p) {
  for (const ParameterResult& q : r.parameters) {
    if (q.parameter == p) return q;
  }
  throw std::logic_error("no such parameter in the result");
}

bool mentions(const FitResult& r, const std::string& text) {
  for (const std::string& w : r.warnings) {
    if (w.find(text) != std::string::npos) return true;
  }
  return false;
}

// The reference must not be 0. A NaN or infinite outcome still fails the EXPECT_LE checks built on
// this, since neither compares as below a tolerance.
double relative_error(double value, double reference) {
  return std::fabs(value - reference) / std::fabs(reference);
}

// Noise-free observations (mpmath) from known parameters: every fitted one
// found again from a start 30% off, whichever boundary, with or without a
// pulse, retardation, decay of either phase, a dispersivity, a negative
// velocity, profiles or breakthrough curves.
TEST(Fit, RecoversKnownParametersFromNoiseFreeData) {
  for (const Arithmetic arithmetic : test_arithmetics()) {
    SCOPED_TRACE(arithmetic_name(arithmetic));
    for (const RecoveryCase& rc : kRecoveryCases) {
      SCOPED_TRACE(rc.name);
      const FitOptions options = options_of(rc.fit, rc.weights);
      const FitResult r = fit(case_of(rc.boundary, rc.both, rc.truth, rc.start, arithmetic),
                              observations_of(rc.x, rc.t, rc.c), options);
      EXPECT_TRUE(r.converged) << r.reason;
      EXPECT_EQ(r.p, options.fit.size());
      EXPECT_EQ(r.n, rc.x.size());
      for (FitParameter p : options.fit) {
        const ParameterResult& q = result_of(r, p);
        EXPECT_FALSE(q.fixed);
        EXPECT_LE(relative_error(q.estimate, rc.truth[slot_of(p)]), 1e-8)
            << fit_parameter_name(p) << " " << q.estimate;
      }
      for (const ParameterResult& q : r.parameters) {
        if (!q.fixed) continue;
        EXPECT_EQ(q.estimate, rc.truth[slot_of(q.parameter)]) << fit_parameter_name(q.parameter);
        EXPECT_FALSE(q.standard_error);
      }
      EXPECT_GT(r.r2, 1.0 - 1e-12);
      // A perfect fit still has its correlations: s^2 cancels from them.
      for (std::size_t a = 0; a < r.p; ++a) {
        ASSERT_TRUE(r.correlation[a][a]);
        EXPECT_EQ(*r.correlation[a][a], 1.0);
        for (std::size_t b = 0; b < r.p; ++b) {
          ASSERT_TRUE(r.correlation[a][b] && std::isfinite(*r.correlation[a][b]));
          EXPECT_EQ(*r.correlation[a][b], *r.correlation[b][a]);
        }
      }
    }
  }
}

// Noisy observations with a fixed seed, fitted by scipy's least_squares on
// the mpmath model: the same optimum and statistics to 1e-4 relative (the
// correlations of a negative velocity with their sign).
TEST(Fit, NoisyDataAgreeWithAnIndependentFit) {
  for (const Arithmetic arithmetic : test_arithmetics()) {
    SCOPED_TRACE(arithmetic_name(arithmetic));
    for (const NoisyCase& nc : kNoisyCases) {
      SCOPED_TRACE(nc.name);
      const FitOptions options = options_of(nc.fit, nc.weights);
      const FitResult r = fit(case_of(nc.boundary, nc.both, nc.truth, nc.start, arithmetic),
                              observations_of(nc.x, nc.t, nc.c), options);
      EXPECT_TRUE(r.converged) << r.reason;
      EXPECT_TRUE(r.warnings.empty()) << r.warnings.front();
      for (std::size_t k = 0; k < options.fit.size(); ++k) {
        const ParameterResult& q = result_of(r, options.fit[k]);
        SCOPED_TRACE(fit_parameter_name(q.parameter));
        ASSERT_TRUE(q.standard_error && q.ci_low && q.ci_high && q.t_value);
        EXPECT_LE(relative_error(q.estimate, nc.estimate[k]), 1e-4);
        EXPECT_LE(relative_error(*q.standard_error, nc.standard_error[k]), 1e-4);
        EXPECT_LE(relative_error(*q.ci_low, nc.low[k]), 1e-4);
        EXPECT_LE(relative_error(*q.ci_high, nc.high[k]), 1e-4);
        EXPECT_LE(relative_error(*q.t_value, nc.estimate[k] / nc.standard_error[k]), 1e-4);
      }
      EXPECT_LE(relative_error(r.rss, nc.rss), 1e-4);
      EXPECT_LE(relative_error(r.r2, nc.r2), 1e-4);
      EXPECT_LE(relative_error(r.r2_correlation, nc.r2_correlation), 1e-6);
      EXPECT_NE(r.r2_correlation, r.r2);
      EXPECT_LE(relative_error(r.rmse, std::sqrt(nc.rss / static_cast<double>(r.n))), 1e-4);
      EXPECT_LE(relative_error(r.rmse_dof, std::sqrt(nc.rss / static_cast<double>(r.n - r.p))),
                1e-4);
      const std::size_t p = options.fit.size();
      for (std::size_t a = 0; a < p; ++a) {
        for (std::size_t b = 0; b < p; ++b) {
          // The reference lists the fit's order, the result the report's.
          const auto at = [&](FitParameter q) {
            return static_cast<std::size_t>(
                std::find(r.fitted.begin(), r.fitted.end(), q) - r.fitted.begin());
          };
          const double value = *r.correlation[at(options.fit[a])][at(options.fit[b])];
          EXPECT_NEAR(value, nc.correlation[a * p + b], 1e-4);
        }
      }
      // Residuals are observed - fitted, the rss their weighted squares.
      long double rss = 0;
      for (std::size_t i = 0; i < r.n; ++i) {
        const FittedPoint& o = r.observations[i];
        EXPECT_EQ(o.residual, o.observed - o.fitted);
        const long double w = options.weighting == Weighting::kRelative
                                  ? 1.0L / (static_cast<long double>(o.observed) * o.observed)
                                  : 1.0L;
        rss += w * o.residual * o.residual;
      }
      EXPECT_LE(relative_error(static_cast<double>(rss), r.rss), 1e-12);
    }
  }
}

// The base of the tests below, which expect it to have a pulse, a dispersion, a velocity of 0.5,
// no decay and velocity as its first estimate. Reordering the table would break them.
const NoisyCase& pulse_noise() { return kNoisyCases[0]; }

// Truth serves as the start too, so a fit begins close to its optimum unless a test moves it. The
// x and t of the case stay unset; the fit gets its points from the observations.
Case pulse_case() {
  const NoisyCase& nc = pulse_noise();
  return case_of(nc.boundary, nc.both, nc.truth, nc.truth);
}

Observations pulse_observations() {
  const NoisyCase& nc = pulse_noise();
  return observations_of(nc.x, nc.t, nc.c);
}

FitOptions fitting(std::initializer_list<FitParameter> names) {
  FitOptions options;
  options.fit = names;
  return options;
}

#include "kit/fit_rounding_reference.inc"

// Many observations make the sum of squares' rounding coarse: a fit that
// stops where the step left can no longer lower it must still be at the
// optimum, to about what that rounding allows (the independent fit's).
TEST(Fit, ManyObservationsReachTheOptimum) {
  // The observations as fit_rounding_reference.py builds them.
  constexpr int kWells = 5, kTimes = 200;
  constexpr double kV0 = 0.5, kD0 = 1.25;
  Observations o;
  std::size_t i = 0;
  for (int w = 1; w <= kWells; ++w) {
    for (int k = 0; k < kTimes; ++k, ++i) {
      const double x = 5.0 * w, t = 2.0 + 118.0 * k / (kTimes - 1);
      const double s = 2.0 * std::sqrt(kD0 * t);
      const double c = 0.5 * (std::erfc((x - kV0 * t) / s) +
                              std::exp(kV0 * x / kD0) * std::erfc((x + kV0 * t) / s));
      const double noise = static_cast<double>(static_cast<long>((7919 * i) % 201) - 100) / 1e4;
      o.points.push_back({x, t, c + noise, 1.0});
    }
  }
  const FitOptions options = fitting({FitParameter::kVelocity, FitParameter::kDispersion});
  const Case start =
      case_of(1, 0, {kV0, kD0, 0, 1, 0, 1, 0}, {0.35, 1.9, 0, 1, 0, 1, 0}, Arithmetic::kEngine);
  const FitResult r = fit(start, o, options);
  ASSERT_TRUE(r.converged) << r.reason;
  EXPECT_EQ(r.stop, FitStop::kSmallStep);
  EXPECT_LE(relative_error(result_of(r, FitParameter::kVelocity).estimate, kManyVelocity), 1e-8);
  EXPECT_LE(relative_error(result_of(r, FitParameter::kDispersion).estimate, kManyDispersion),
            1e-8);
}

// Velocity, dispersion and retardation from one curve: only V/R and D/R
// count, so J^T W J is singular; the warning names all three and no
// standard error, interval or correlation is given.
TEST(Fit, VelocityDispersionAndRetardationFromOneCurveAreNotIdentifiable) {
  Case start = pulse_case();
  *start.velocity *= 1.3;
  *start.dispersion *= 0.7;
  start.retardation = 1.2;
  const FitResult r = fit(start, pulse_observations(),
                          fitting({FitParameter::kVelocity, FitParameter::kDispersion,
                                   FitParameter::kRetardation}));
  ASSERT_FALSE(r.warnings.empty());
  EXPECT_TRUE(mentions(r, "velocity, dispersion and retardation cannot be told apart"));
  EXPECT_TRUE(mentions(r, "singular"));
  for (const ParameterResult& q : r.parameters) {
    EXPECT_FALSE(q.standard_error) << fit_parameter_name(q.parameter);
    EXPECT_FALSE(q.ci_low);
  }
  for (const auto& row : r.correlation) {
    for (const auto& v : row) EXPECT_FALSE(v);
  }
  // The identifiable ratios are still found.
  const double VR = result_of(r, FitParameter::kVelocity).estimate /
                    result_of(r, FitParameter::kRetardation).estimate;
  // The reference velocity is compared with V/R directly, which presumes a retardation of 1 in the
  // pulse case. The wide 5% allows for a solver moving along a direction the data do not fix.
  EXPECT_NEAR(VR, pulse_noise().estimate[0], 0.05 * VR);
}

// A short pulse seen far away: its mass c0 T0 is what the curve shows, so
// c0 and T0 correlate beyond 0.99 (and only that pair).
TEST(Fit, NearlyDegeneratePairIsWarnedAbout) {
  Case c = pulse_case();
  c.pulse = 0.5;
  c.x = {40.0};
  // At a velocity of 0.5 the pulse needs about 40 / 0.5 = 80 time units to arrive, well inside the
  // record from 40 to 40 + 2.5 * 39 = 137.5.
  for (int k = 0; k < 40; ++k) c.t.push_back(40.0 + 2.5 * k);
  Derived d;
  std::string error;
  ASSERT_TRUE(derive(c, d, error)) << error;
  Grid grid;
  ASSERT_TRUE(evaluate_case(c, d, grid, error)) << error;
  // A little deterministic noise, so the interval is not of width 0.
  Observations obs;
  // With a single x the grid has one value per time, so i indexes both. The factor stays between
  // 0.99 and 1.01.
  for (std::size_t i = 0; i < c.t.size(); ++i) {
    obs.points.push_back({40.0, c.t[i], grid.c[i] * (1 + 0.01 * std::sin(7.0 * i)), 1.0});
  }
  Case start = c;
  *start.pulse = 0.4;
  start.c0 = 1.2;
  const FitResult r = fit(start, obs, fitting({FitParameter::kC0, FitParameter::kPulse,
                                               FitParameter::kVelocity}));
  EXPECT_TRUE(r.converged);
  EXPECT_TRUE(mentions(r, "c0 and pulse are correlated (r = -0.99"));
  // Velocity comes first in the report's order, so a warning about a pair with it would begin with
  // these words.
  EXPECT_FALSE(mentions(r, "velocity and"));
  EXPECT_FALSE(mentions(r, "singular"));
  EXPECT_LT(*r.correlation[1][2], -0.99);  // c0, pulse in the report's order
  EXPECT_TRUE(result_of(r, FitParameter::kC0).standard_error);
}

TEST(Fit, BoundsHoldAndAreReportedWhenReached) {
  FitOptions options = fitting({FitParameter::kVelocity, FitParameter::kDispersion});
  // The start of 0.8 lies inside, as it must, and the data pull the dispersion up against 1. The
  // estimate may stop a hair short of the limit, hence the tolerance of 1e-5 below.
  options.bounds.push_back({FitParameter::kDispersion, 0.5, 1.0});
  Case start = pulse_case();
  *start.dispersion = 0.8;
  const FitResult r = fit(start, pulse_observations(), options);
  const double D = result_of(r, FitParameter::kDispersion).estimate;
  EXPECT_LE(D, 1.0);
  EXPECT_NEAR(D, 1.0, 1e-5);
  EXPECT_TRUE(mentions(r, "dispersion is at its upper bound 1 (--bound dispersion=0.5:1)"));

  // The velocity's bound is on |V|, and its sign is kept.
  FitOptions negative = fitting({FitParameter::kVelocity});
  negative.bounds.push_back({FitParameter::kVelocity, 0.1, 0.2});
  Case back = pulse_case();
  // The size 0.15 is within 0.1 to 0.2. The data flow the other way, so this cannot fit well; only
  // the sign and the range are checked, with slack for rounding.
  back.velocity = -0.15;
  const FitResult b = fit(back, pulse_observations(), negative);
  const double V = result_of(b, FitParameter::kVelocity).estimate;
  EXPECT_LT(V, 0.0);
  EXPECT_GE(-V, 0.1 * (1 - 1e-12));
  EXPECT_LE(-V, 0.2 * (1 + 1e-12));
}

// Decay fitted where the record is too short to show it: its interval is
// wider than the estimate.
TEST(Fit, IntervalWiderThanTheEstimateIsWarnedAbout) {
  Case start = pulse_case();
  // The pulse case has no decay, and a fitted parameter may not start at 0, so a tiny value stands
  // in.
  start.decay = 1e-4;
  const FitResult r = fit(start, pulse_observations(),
                          fitting({FitParameter::kVelocity, FitParameter::kDecay}));
  const ParameterResult& decay = result_of(r, FitParameter::kDecay);
  ASSERT_TRUE(decay.ci_low && decay.ci_high);
  EXPECT_GT(*decay.ci_high - *decay.ci_low, std::fabs(decay.estimate));
  EXPECT_TRUE(mentions(r, "the 95% interval of decay"));
  EXPECT_FALSE(mentions(r, "the 95% interval of velocity"));
}

// A decay the record shows, but barely: the interval is between once and
// twice the estimate, and the warning is given there too.
TEST(Fit, IntervalBetweenOnceAndTwiceItsEstimateIsWarnedAbout) {
  Case c = pulse_case();
  c.decay = 4e-4;
  c.x = {25.0};
  for (int k = 0; k < 30; ++k) c.t.push_back(5.0 + 5.0 * k);
  Derived d;
  std::string error;
  ASSERT_TRUE(derive(c, d, error)) << error;
  Grid grid;
  ASSERT_TRUE(evaluate_case(c, d, grid, error)) << error;
  Observations obs;
  for (std::size_t i = 0; i < c.t.size(); ++i) {
    obs.points.push_back({25.0, c.t[i], grid.c[i] + 0.01 * std::sin(7.0 * i), 1.0});
  }
  const FitResult r = fit(c, obs, fitting({FitParameter::kVelocity, FitParameter::kDecay}));
  const ParameterResult& decay = result_of(r, FitParameter::kDecay);
  ASSERT_TRUE(decay.ci_low && decay.ci_high);
  const double width = (*decay.ci_high - *decay.ci_low) / std::fabs(decay.estimate);
  ASSERT_GT(width, 1.2);
  ASSERT_LT(width, 1.8);
  EXPECT_TRUE(mentions(r, "the 95% interval of decay"));
  EXPECT_FALSE(mentions(r, "the 95% interval of velocity"));
}

TEST(Fit, StoppedSolverIsWarnedAbout) {
  Case start = pulse_case();
  *start.velocity *= 1.3;
  FitOptions options = fitting({FitParameter::kVelocity, FitParameter::kDispersion});
  // One iteration is too few from a velocity 30% off. The limit appears in the reason, and the
  // warning quotes that reason.
  options.max_iterations = 1;
  const FitResult r = fit(start, pulse_observations(), options);
  EXPECT_FALSE(r.converged);
  EXPECT_EQ(r.reason, "iteration limit (1) reached");
  EXPECT_TRUE(mentions(r, "the fit did not converge (iteration limit (1) reached)"));
}

// Started at the truth, noise-free observations leave the solver no step
// to take: that is the optimum, not an iteration limit. Both the
// independent values (residuals of rounding) and the kit's own (residuals
// of exactly 0).
TEST(Fit, ExactFitFromTheTrueStartConverges) {
  const RecoveryCase& rc = kRecoveryCases[0];
  const Case truth = case_of(rc.boundary, rc.both, rc.truth, rc.truth);
  Case own = truth;
  own.x = {rc.x[0]};  // one breakthrough curve
  own.t = rc.t;
  Derived d;
  std::string error;
  ASSERT_TRUE(derive(own, d, error)) << error;
  Grid grid;
  ASSERT_TRUE(evaluate_case(own, d, grid, error)) << error;
  const std::vector<double>* const records[] = {&rc.c, &grid.c};
  for (const std::vector<double>* c : records) {
    const FitResult r = fit(truth, observations_of(rc.x, rc.t, *c), options_of(rc.fit, "none"));
    EXPECT_TRUE(r.converged) << r.reason << " " << r.iterations;
    EXPECT_TRUE(r.warnings.empty()) << r.warnings.front();
    EXPECT_LE(r.rss, 1e-25);
    EXPECT_LE(relative_error(result_of(r, FitParameter::kVelocity).estimate, 0.5), 1e-9);
  }
  const FitResult own_fit =
      fit(truth, observations_of(rc.x, rc.t, grid.c), options_of(rc.fit, "none"));
  EXPECT_EQ(own_fit.stop, FitStop::kStartFits);
  EXPECT_EQ(own_fit.rss, 0.0);
  EXPECT_EQ(own_fit.reason, "the start is the optimum: no step reduces its residuals");
}

// A step record at x = 11, 17, 23 (V = 2.5, D = 0.13) and a start whose
// front is still near x = 3 at the last observation: no slope anywhere, so
// no step. Said as such, with a start read off the record (t50 = x / 2.5),
// and without statistics that would blame the data.
TEST(Fit, StartTooFarFromTheDataSaysSoAndSuggestsAStart) {
  Case truth;
  truth.boundary = solutions::Boundary::kFirstType;
  truth.velocity = 2.5;
  truth.dispersion = 0.13;
  for (double x : {11.0, 17.0, 23.0}) {
    for (int k = 0; k <= 20; ++k) {
      truth.x.push_back(x);
      truth.t.push_back(2.0 + 0.5 * k);
    }
  }
  Derived d;
  std::string error;
  ASSERT_TRUE(derive(truth, d, error)) << error;
  Observations obs;
  for (std::size_t i = 0; i < truth.x.size(); ++i) {
    Case one = truth;
    one.x = {truth.x[i]};
    one.t = {truth.t[i]};
    Grid grid;
    ASSERT_TRUE(derive(one, d, error) && evaluate_case(one, d, grid, error)) << error;
    obs.points.push_back({truth.x[i], truth.t[i], grid.c[0], 1.0});
  }
  Case start = truth;
  start.velocity = 0.3;
  start.dispersion = 0.01;
  const FitResult r =
      fit(start, obs, fitting({FitParameter::kVelocity, FitParameter::kDispersion}));
  EXPECT_FALSE(r.converged);
  EXPECT_EQ(r.stop, FitStop::kStartTooFar);
  EXPECT_EQ(r.reason, "the start is too far from the data");
  ASSERT_EQ(r.warnings.size(), 1u);
  EXPECT_TRUE(mentions(r, "the start is too far from the data")) << r.warnings[0];
  // Read off the record: V/R = x / t50 for the velocity, the front's
  // width for the dispersion (rough on samples half a time unit apart).
  const std::string& w = r.warnings[0];
  const std::size_t v_at = w.find("e.g. --velocity ");
  const std::size_t d_at = w.find(" --dispersion ");
  ASSERT_NE(v_at, std::string::npos) << w;
  ASSERT_NE(d_at, std::string::npos) << w;
  const double V = std::stod(w.substr(v_at + 16));
  const double D = std::stod(w.substr(d_at + 14));
  EXPECT_EQ(V, 2.5) << w;
  EXPECT_GT(D, 0.13 / 1.5) << w;
  EXPECT_LT(D, 0.13 * 1.5) << w;
  EXPECT_FALSE(mentions(r, "these data"));
  EXPECT_EQ(result_of(r, FitParameter::kVelocity).estimate, 0.3);
  EXPECT_FALSE(result_of(r, FitParameter::kVelocity).standard_error);

  // The suggested start fits.
  start.velocity = V;
  start.dispersion = D;
  const FitResult again =
      fit(start, obs, fitting({FitParameter::kVelocity, FitParameter::kDispersion}));
  EXPECT_TRUE(again.converged) << again.reason;
  EXPECT_LE(relative_error(result_of(again, FitParameter::kVelocity).estimate, 2.5), 1e-8);
}

// Asked before every evaluation of the model: answered no throughout, the
// fit is the plain one; answered yes at any one of those evaluations (the
// start, the solver's, the Jacobian's columns, the optimum's), the fit stops
// there, asks no more and returns nothing.
TEST(Fit, InterruptionStopsTheFitAtOnce) {
  Case start = pulse_case();
  *start.velocity *= 1.3;
  FitOptions options = fitting({FitParameter::kVelocity, FitParameter::kDispersion});
  const FitResult plain = fit(start, pulse_observations(), options);
  int asked = 0;
  options.interrupted = [&asked] { return ++asked < 0; };
  const FitResult asked_throughout = fit(start, pulse_observations(), options);
  const int evaluations = asked;
  // Enough evaluations that the stops below fall at different stages.
  ASSERT_GT(evaluations, 6);
  EXPECT_EQ(asked_throughout.iterations, plain.iterations);
  EXPECT_EQ(asked_throughout.parameters[0].estimate, plain.parameters[0].estimate);
  EXPECT_EQ(asked_throughout.rss, plain.rss);
  for (const int stop : {1, 2, 3, 4, evaluations / 2, evaluations - 1, evaluations}) {
    asked = 0;
    options.interrupted = [&asked, stop] { return ++asked == stop; };
    EXPECT_THROW(fit(start, pulse_observations(), options), FitInterrupted) << stop;
    EXPECT_EQ(asked, stop);
  }
}

TEST(Fit, WeightColumnMultipliesTheSquaredResiduals) {
  // Weight 4 on every point is the unweighted fit with RSS four times as
  // large and the same estimates and standard errors (s^2 scales away).
  Observations heavy = pulse_observations();
  for (ObservedPoint& p : heavy.points) p.weight = 4.0;
  // Column weighting is refused without this flag, whatever weights the points carry.
  heavy.has_weight = true;
  FitOptions options = fitting({FitParameter::kVelocity, FitParameter::kDispersion});
  const FitResult plain = fit(pulse_case(), pulse_observations(), options);
  options.weighting = Weighting::kColumn;
  const FitResult weighted = fit(pulse_case(), heavy, options);
  // The weighted RSS is 4 times the plain one while the inverse of J^T W J shrinks to a quarter,
  // so their product, the variance, is unchanged.
  EXPECT_NEAR(weighted.rss, 4 * plain.rss, 1e-12 * plain.rss);
  for (FitParameter p : {FitParameter::kVelocity, FitParameter::kDispersion}) {
    EXPECT_NEAR(result_of(weighted, p).estimate, result_of(plain, p).estimate, 1e-9);
    EXPECT_NEAR(*result_of(weighted, p).standard_error, *result_of(plain, p).standard_error,
                1e-6 * *result_of(plain, p).standard_error);
  }
  // A zero weight takes a point out: a wild observation then changes nothing.
  Observations wild = heavy;
  wild.points[10].c += 5.0;
  wild.points[10].weight = 0.0;
  const FitResult ignored = fit(pulse_case(), wild, options);
  // The tolerance is looser than above because the comparison fit still uses the true point 10,
  // which this one has lost.
  EXPECT_NEAR(result_of(ignored, FitParameter::kVelocity).estimate,
              result_of(weighted, FitParameter::kVelocity).estimate, 1e-3);
}

// Each input error, with the words that name its cause.
TEST(Fit, InputErrorsAreStatus2) {
  using P = FitParameter;
  struct Row {
    const char* what;
    std::function<void(Case&, Observations&, FitOptions&)> change;
    const char* message;
  };
  const Row rows[] = {
      {"n = p", [](Case&, Observations& o, FitOptions&) { o.points.resize(2); },
       "2 observations for 2 fitted parameters"},
      {"no parameter", [](Case&, Observations&, FitOptions& f) { f.fit.clear(); },
       "--fit names no parameter"},
      {"twice", [](Case&, Observations&, FitOptions& f) { f.fit.push_back(P::kVelocity); },
       "--fit names velocity twice"},
      {"pulse without a pulse",
       [](Case& c, Observations&, FitOptions& f) {
         c.pulse.reset();
         f.fit = {P::kPulse};
       },
       "--fit pulse: the model has no pulse"},
      {"dispersivity of a dispersion case",
       [](Case&, Observations&, FitOptions& f) { f.fit = {P::kDispersivity}; },
       "--fit dispersivity: the model has a dispersion"},
      {"dispersion of a dispersivity case",
       [](Case& c, Observations&, FitOptions& f) {
         c.dispersion.reset();
         c.dispersivity = 2.5;
         f.fit = {P::kDispersion};
       },
       "--fit dispersion: the model has a dispersivity"},
      {"diffusion", [](Case&, Observations&, FitOptions& f) { f.fit = {P::kDiffusion}; },
       "--fit diffusion: the molecular diffusion is not fitted"},
      {"start 0", [](Case&, Observations&, FitOptions& f) { f.fit = {P::kDecay}; },
       "--fit decay: a fitted parameter must start non-zero"},
      {"bound of a fixed one",
       [](Case&, Observations&, FitOptions& f) { f.bounds = {{P::kDecay, 1, 2}}; },
       "--bound decay: decay is not fitted"},
      {"bound upside down",
       [](Case&, Observations&, FitOptions& f) { f.bounds = {{P::kVelocity, 2, 1}}; },
       "a bound must have 0 < LO < HI"},
      {"bound at 0",
       [](Case&, Observations&, FitOptions& f) { f.bounds = {{P::kVelocity, 0, 1}}; },
       "a bound must have 0 < LO < HI"},
      {"start outside",
       [](Case&, Observations&, FitOptions& f) { f.bounds = {{P::kVelocity, 1, 2}}; },
       "the start 0.5 is outside it (the bound is on |V|)"},
      {"no weight column",
       [](Case&, Observations&, FitOptions& f) { f.weighting = Weighting::kColumn; },
       "--weights column: the observations have no weight column"},
      {"1/c of a 0",
       [](Case&, Observations& o, FitOptions& f) {
         o.points[3].c = 0;
         f.weighting = Weighting::kRelative;
       },
       "--weights 1/c: the observation at x = 25, t = "},
      {"every weight 0",
       [](Case&, Observations& o, FitOptions& f) {
         for (ObservedPoint& p : o.points) p.weight = 0;
         o.has_weight = true;
         f.weighting = Weighting::kColumn;
       },
       "every observation has weight 0: there is nothing to fit"},
      {"no more weighted points than parameters",
       [](Case&, Observations& o, FitOptions& f) {
         for (std::size_t i = 2; i < o.points.size(); ++i) o.points[i].weight = 0;
         o.has_weight = true;
         f.weighting = Weighting::kColumn;
       },
       "2 observations with a weight other than 0 for 2 fitted parameters"},
      {"an observation whose square overflows",
       [](Case&, Observations& o, FitOptions&) { o.points[3].c = 1e300; },
       "the observation at x = 25, t = 12.372881355932204 is 1e+300: the sum of the squared "
       "observations overflows"},
      {"a case that does not derive",
       [](Case& c, Observations&, FitOptions&) { c.retardation = -1; },
       "--retardation must be > 0"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Case c = pulse_case();
    Observations o = pulse_observations();
    FitOptions f = fitting({P::kVelocity, P::kDispersion});
    row.change(c, o, f);
    try {
      fit(c, o, f);
      ADD_FAILURE() << "no error";
    } catch (const Error& e) {
      EXPECT_EQ(e.status(), kUsageStatus);
      EXPECT_NE(std::string(e.what()).find(row.message), std::string::npos) << e.what();
    }
  }
}

TEST(Fit, StartThatCannotBeEvaluatedIsStatus1) {
  // Growth the closed form covers (VX^2 + 4 DX DK > 0): far from the
  // boundary C/C0 rises towards exp((V - U) x / 2D), here about e^1100,
  // beyond the doubles.
  Case c = pulse_case();
  c.pulse.reset();
  c.decay = -0.04;
  // Three points for one parameter pass the count check. The first is still representable at t =
  // 100, so the error must name the second; the largest double is near e^709, far below e^1100.
  // The observed zeros play no part, as the start fails before there is a residual to form.
  Observations late = observations_of({1e4, 1e4, 1e4}, {100, 1e5, 2e5}, {0, 0, 0});
  try {
    fit(c, late, fitting({FitParameter::kVelocity}));
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    // A different status from the input errors above: the request is well formed, but its value
    // cannot be computed.
    EXPECT_EQ(e.status(), kValueStatus);
    EXPECT_NE(std::string(e.what()).find(
                  "at the start of the fit, the value at x = 10000, t = 1e+05 is not "),
              std::string::npos)
        << e.what();
  }
}

TEST(Fit, NamesReadBack) {
  // Walks the enumerators by number, from 0 up to kPulse. A parameter added after kPulse would go
  // unchecked until this bound is moved.
  for (int k = 0; k <= static_cast<int>(FitParameter::kPulse); ++k) {
    FitParameter p;
    ASSERT_TRUE(fit_parameter_of(fit_parameter_name(static_cast<FitParameter>(k)), p));
    EXPECT_EQ(static_cast<int>(p), k);
  }
  FitParameter p;
  EXPECT_FALSE(fit_parameter_of("porosity", p));
  // Names are matched with their case.
  EXPECT_FALSE(fit_parameter_of("Velocity", p));
}

}  // namespace
}  // namespace kit

namespace kit {
namespace {

// Each observation is evaluated on its own, so the threads that share the
// evaluations change no bit of the result: the derivatives' columns (first
// type, the third type's flux relation and pulse) and the differences' (the
// third type with decay) alike.
TEST(Fit, ResultsDoNotDependOnTheThreads) {
  const struct {
    const char* what;
    solutions::Boundary boundary;
    double decay;
    std::optional<double> pulse;
    std::initializer_list<FitParameter> fit;
  } cases[] = {
      {"first type, decay", solutions::Boundary::kFirstType, 0.01, std::nullopt,
       {FitParameter::kVelocity, FitParameter::kDispersion, FitParameter::kDecay}},
      {"third type, pulse", solutions::Boundary::kThirdType, 0.0, 20.0,
       {FitParameter::kVelocity, FitParameter::kDispersion, FitParameter::kPulse}},
      {"third type, decay", solutions::Boundary::kThirdType, 0.01, std::nullopt,
       {FitParameter::kVelocity, FitParameter::kDispersion, FitParameter::kDecay}},
  };
  for (const auto& c : cases) {
    Case truth;
    truth.boundary = c.boundary;
    truth.velocity = 0.5;
    truth.dispersion = 1.25;
    truth.decay = c.decay;
    truth.pulse = c.pulse;
    Derived d;
    std::string error;
    truth.x = {1.0};
    truth.t = {1.0};
    ASSERT_TRUE(derive(truth, d, error)) << error;
    Observations obs;
    for (double x : {5.0, 12.0, 20.0}) {
      for (int k = 0; k < 400; ++k) {
        const double t = 2.0 + 0.3 * k;
        double value = 0.0;
        ASSERT_EQ(engine::concentration(d.model, x, t, value), engine::Status::kOk);
        // Deterministic noise of about 0.01.
        obs.points.push_back({x, t, value + 0.01 * std::sin(1.7 * obs.points.size()), 1.0});
      }
    }
    Case start = truth;
    *start.velocity = 0.4;
    *start.dispersion = 1.6;
    if (c.decay != 0.0) start.decay = 1.5 * c.decay;
    if (c.pulse) *start.pulse = 15.0;
    FitOptions options = fitting(c.fit);
    options.threads = 1;
    const FitResult alone = fit(start, obs, options);
    ASSERT_TRUE(alone.converged) << c.what << ": " << alone.reason;
    for (unsigned threads : {2u, 5u}) {
      options.threads = threads;
      const FitResult shared = fit(start, obs, options);
      EXPECT_EQ(shared.iterations, alone.iterations) << c.what << ", " << threads;
      EXPECT_EQ(shared.rss, alone.rss) << c.what << ", " << threads;
      for (std::size_t k = 0; k < alone.parameters.size(); ++k) {
        EXPECT_EQ(shared.parameters[k].estimate, alone.parameters[k].estimate) << c.what;
        EXPECT_EQ(shared.parameters[k].standard_error, alone.parameters[k].standard_error)
            << c.what;
      }
    }
  }
}

}  // namespace
}  // namespace kit

namespace kit {
namespace {

// The engine's derivatives against the differences of the model: the same
// fit under the calculator's arithmetic (every column by central
// differences, values within some eps of the engine's) reaches the same
// estimates and, from its Jacobian at the optimum, the same standard errors
// and correlations. Each case takes a column of its own through the chain
// from the engine's derivatives: velocity and dispersion of either type
// (the third by its flux relation), a dispersivity, retardation with decay
// in one phase and in both, decay, c0 and a pulse.
TEST(Fit, DerivativesGiveTheStatisticsOfDifferences) {
  if (!calculator_arithmetic_available()) GTEST_SKIP() << "no calculator arithmetic here";
  using P = FitParameter;
  const struct {
    const char* what;
    solutions::Boundary boundary;
    bool dispersivity;
    double decay;
    DecayPhase phase;
    std::optional<double> pulse;
    std::vector<FitParameter> fit;
  } cases[] = {
      {"first, V D decay", solutions::Boundary::kFirstType, false, 0.01, DecayPhase::kDissolved,
       std::nullopt, {P::kVelocity, P::kDispersion, P::kDecay}},
      {"first, dispersivity, R and decay in both phases", solutions::Boundary::kFirstType, true,
       0.004, DecayPhase::kBoth, std::nullopt, {P::kDispersivity, P::kRetardation, P::kDecay}},
      {"first, R and decay, c0", solutions::Boundary::kFirstType, false, 0.01,
       DecayPhase::kDissolved, std::nullopt, {P::kRetardation, P::kDecay, P::kC0}},
      {"first, pulse", solutions::Boundary::kFirstType, false, 0.0, DecayPhase::kDissolved, 20.0,
       {P::kVelocity, P::kDispersion, P::kPulse}},
      {"third, V D pulse", solutions::Boundary::kThirdType, false, 0.0, DecayPhase::kDissolved,
       20.0, {P::kVelocity, P::kDispersion, P::kPulse}},
      {"third, V and dispersivity", solutions::Boundary::kThirdType, true, 0.0,
       DecayPhase::kDissolved, std::nullopt, {P::kVelocity, P::kDispersivity}},
      {"third, R and c0 with decay", solutions::Boundary::kThirdType, false, 0.01,
       DecayPhase::kDissolved, std::nullopt, {P::kRetardation, P::kC0}},
  };
  for (const auto& c : cases) {
    Case truth;
    truth.boundary = c.boundary;
    truth.velocity = 0.5;
    if (c.dispersivity) {
      truth.dispersivity = 2.5;
      truth.diffusion = 0.1;
    } else {
      truth.dispersion = 1.25;
    }
    truth.retardation = 1.5;
    truth.decay = c.decay;
    truth.decay_phase = c.phase;
    truth.pulse = c.pulse;
    truth.c0 = 10.0;
    truth.x = {1.0};
    truth.t = {1.0};
    Derived d;
    std::string error;
    ASSERT_TRUE(derive(truth, d, error)) << error;
    Observations obs;
    for (double x : {5.0, 12.0, 20.0}) {
      for (int k = 0; k < 40; ++k) {
        const double t = 3.0 + 2.5 * k;
        double value = 0.0;
        ASSERT_EQ(engine::concentration(d.model, x, t, value), engine::Status::kOk);
        obs.points.push_back(
            {x, t, truth.c0 * value + 0.05 * std::sin(2.3 * obs.points.size()), 1.0});
      }
    }
    Case start = truth;
    for (FitParameter p : c.fit) {
      switch (p) {
        case P::kVelocity: *start.velocity *= 1.2; break;
        case P::kDispersion: *start.dispersion *= 0.8; break;
        case P::kDispersivity: *start.dispersivity *= 0.8; break;
        case P::kRetardation: start.retardation *= 1.2; break;
        case P::kDecay: start.decay *= 1.3; break;
        case P::kC0: start.c0 *= 0.9; break;
        case P::kPulse: *start.pulse *= 0.9; break;
        case P::kDiffusion:
        case P::kDispersivityTransverse:
        case P::kDispersivityVertical:
        case P::kSourceDecay: break;
        default: break;  // a column's, none of these cases
      }
    }
    FitOptions options;
    options.fit = c.fit;
    const FitResult engine_fit = fit(start, obs, options);
    start.arithmetic = Arithmetic::kCalculator;
    const FitResult differences = fit(start, obs, options);
    ASSERT_TRUE(engine_fit.converged) << c.what << ": " << engine_fit.reason;
    ASSERT_TRUE(differences.converged) << c.what << ": " << differences.reason;
    for (std::size_t k = 0; k < engine_fit.parameters.size(); ++k) {
      const ParameterResult& a = engine_fit.parameters[k];
      const ParameterResult& b = differences.parameters[k];
      if (a.fixed) {
        EXPECT_EQ(a.estimate, b.estimate) << c.what;
        continue;
      }
      EXPECT_LE(relative_error(a.estimate, b.estimate), 1e-7)
          << c.what << ": " << fit_parameter_name(a.parameter);
      ASSERT_EQ(a.standard_error.has_value(), b.standard_error.has_value()) << c.what;
      if (a.standard_error) {
        EXPECT_LE(relative_error(*a.standard_error, *b.standard_error), 1e-6)
            << c.what << ": " << fit_parameter_name(a.parameter);
      }
    }
    for (std::size_t a = 0; a < engine_fit.p; ++a) {
      for (std::size_t b = 0; b < engine_fit.p; ++b) {
        ASSERT_TRUE(engine_fit.correlation[a][b] && differences.correlation[a][b]) << c.what;
        EXPECT_NEAR(*engine_fit.correlation[a][b], *differences.correlation[a][b], 1e-6)
            << c.what;
      }
    }
  }
}

}  // namespace
}  // namespace kit
