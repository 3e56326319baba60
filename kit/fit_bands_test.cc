#include "kit/fit_bands.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "kit/case_times.h"
#include "kit/error.h"
#include "kit/grid.h"

namespace kit {
namespace {

// A first-type column: V = 0.5, D = 0.1, C0 = 2 (a pulse of T0 when given).
Case column_case(std::optional<double> pulse = std::nullopt) {
  Case c;
  c.boundary = solutions::Boundary::kFirstType;
  c.velocity = 0.5;
  c.dispersion = 0.1;
  c.c0 = 2.0;
  c.pulse = pulse;
  c.x = {1.0};  // the lists a case derives with; the fit evaluates its own points
  c.t = {1.0};
  return c;
}

double truth_at(const Case& c, double x, double t) {
  Derived d;
  std::string error;
  EXPECT_TRUE(derive(c, d, error)) << error;
  double c_rel = 0.0;
  EXPECT_TRUE(relative_concentration(c, d, x, t, c_rel, error)) << error;
  return c_rel * c.c0;
}

// A breakthrough curve at x = 2 over t = 1..n, with normal noise of `sd`.
Observations noisy_curve(const Case& truth, std::size_t n, double sd, std::mt19937_64& random) {
  std::normal_distribution<double> noise(0.0, sd);
  Observations o;
  for (std::size_t i = 1; i <= n; ++i) {
    const double t = static_cast<double>(i) * 8.0 / static_cast<double>(n);
    o.points.push_back({2.0, t, truth_at(truth, 2.0, t) + noise(random), 1.0});
  }
  return o;
}

FitOptions fitting(std::vector<FitParameter> names) {
  FitOptions options;
  options.fit = std::move(names);
  options.threads = 1;
  return options;
}

int status_of(const std::function<void()>& f) {
  try {
    f();
  } catch (const Error& e) {
    return e.status();
  }
  return 0;
}

// With C0 alone fitted C is linear in it: the band of C is exactly
// t * C/C0 * SE(C0), from the report's own standard error, and the
// prediction adds s^2 under the square root.
TEST(FitBands, OfALinearParameterAreItsStandardErrorScaled) {
  std::mt19937_64 random(7);
  const Case truth = column_case();
  const FitResult r = fit(truth, noisy_curve(truth, 10, 0.05, random),
                          fitting({FitParameter::kC0}));
  ASSERT_TRUE(r.converged);
  const double se = *r.parameters.back().standard_error;
  const std::vector<double> x = {2.0, 1.0, 3.0}, t = {4.0, 2.5, 6.0};
  for (double level : {0.5, 0.95, 0.99}) {
    const std::vector<BandHalf> band = concentration_band(r, x, t, level);
    const double q = band_quantile(r, level);
    for (std::size_t i = 0; i < x.size(); ++i) {
      const double c = band[i].value;
      EXPECT_NEAR(c, truth_at(r.fitted_case, x[i], t[i]), 1e-14);
      const double expected = q * c / r.fitted_case.c0 * se;
      EXPECT_NEAR(band[i].confidence, expected, 1e-7 * expected) << level << " " << i;
      const double pred = q * std::sqrt(expected * expected / (q * q) +
                                        r.rmse_dof * r.rmse_dof);
      EXPECT_NEAR(band[i].prediction, pred, 1e-7 * pred);
    }
  }
  // The quantile is Student's: t_{9, 0.975} = 2.262157 (published tables).
  EXPECT_NEAR(band_quantile(r, 0.95), 2.262157, 1e-6);
}

// Relative weights scale the residual variance with the fitted C^2.
TEST(FitBands, RelativeWeightsScaleThePredictionWithTheConcentration) {
  std::mt19937_64 random(11);
  const Case truth = column_case();
  Observations o = noisy_curve(truth, 12, 0.0, random);
  std::normal_distribution<double> noise(0.0, 0.03);
  std::erase_if(o.points, [](const ObservedPoint& p) { return p.c < 1e-3; });
  for (ObservedPoint& p : o.points) p.c *= 1.0 + noise(random);
  FitOptions options = fitting({FitParameter::kVelocity, FitParameter::kDispersion});
  options.weighting = Weighting::kRelative;
  const FitResult r = fit(truth, o, options);
  ASSERT_TRUE(r.converged);
  const std::vector<double> x = {2.0, 2.0}, t = {3.0, 7.0};
  const std::vector<BandHalf> band = concentration_band(r, x, t, 0.9);
  const double q = band_quantile(r, 0.9);
  for (const BandHalf& b : band) {
    const double residual = r.rmse_dof * b.value;
    EXPECT_NEAR(b.prediction * b.prediction,
                b.confidence * b.confidence + q * q * residual * residual,
                1e-9 * b.prediction * b.prediction);
  }
}

// Under a weight column the prediction is that of an observation of the
// weight asked for: s^2 / w under the root.
TEST(FitBands, ColumnWeightsGiveThePredictionOfTheWeightAsked) {
  std::mt19937_64 random(13);
  const Case truth = column_case();
  Observations o = noisy_curve(truth, 12, 0.03, random);
  o.has_weight = true;
  for (std::size_t i = 0; i < o.points.size(); ++i) o.points[i].weight = 1.0 + (i % 3);
  FitOptions options = fitting({FitParameter::kVelocity, FitParameter::kDispersion});
  options.weighting = Weighting::kColumn;
  const FitResult r = fit(truth, o, options);
  ASSERT_TRUE(r.converged);
  const double q = band_quantile(r, 0.95);
  const std::vector<double> x = {2.0}, t = {4.0};
  for (double w : {1.0, 4.0, 0.25}) {
    const BandHalf b = concentration_band(r, x, t, 0.95, w)[0];
    EXPECT_NEAR(b.prediction * b.prediction - b.confidence * b.confidence,
                q * q * r.rmse_dof * r.rmse_dof / w, 1e-12) << w;
  }
}

TEST(FitBands, RefuseALevelOutsideZeroToOneAndAFitWithoutCovariance) {
  std::mt19937_64 random(3);
  const Case truth = column_case();
  const Observations o = noisy_curve(truth, 10, 0.02, random);
  const FitResult r = fit(truth, o, fitting({FitParameter::kVelocity}));
  ASSERT_FALSE(r.log_covariance.empty());
  for (double level : {0.0, 1.0, -0.5, 1.5, std::numeric_limits<double>::quiet_NaN()}) {
    EXPECT_EQ(status_of([&] { band_quantile(r, level); }), kUsageStatus) << level;
  }
  // Velocity, dispersion and retardation from one curve: J^T W J singular.
  Case start = truth;
  const FitResult singular = fit(
      start, o,
      fitting({FitParameter::kVelocity, FitParameter::kDispersion, FitParameter::kRetardation}));
  ASSERT_TRUE(singular.log_covariance.empty());
  const std::vector<double> x = {2.0}, t = {4.0};
  EXPECT_EQ(status_of([&] { concentration_band(singular, x, t, 0.95); }), kUsageStatus);
  FitResult unconverged = r;
  unconverged.converged = false;
  EXPECT_EQ(status_of([&] { arrival_band(unconverged, 2.0, 1.0, 0.95); }), kUsageStatus);
  // Derived quantities the curve does not have.
  EXPECT_EQ(status_of([&] { arrival_band(r, 2.0, 2.5, 0.95); }), kUsageStatus);  // above C0
  EXPECT_EQ(status_of([&] { peak_band(r, 2.0, 0.95); }), kUsageStatus);  // no pulse
}

// The arrival time's band from the implicit function against differences
// of the times search itself.
TEST(FitBands, ArrivalGradientMatchesDifferencesOfTheSearch) {
  std::mt19937_64 random(5);
  const Case truth = column_case();
  const FitResult r = fit(truth, noisy_curve(truth, 16, 0.02, random),
                          fitting({FitParameter::kVelocity, FitParameter::kDispersion}));
  ASSERT_TRUE(r.converged);
  const BandHalf band = arrival_band(r, 2.0, 1.0, 0.95);
  // By hand: the arrival at C = 1 (C/C0 = 1/C0) with each log moved by h.
  const double h = 1e-4;
  std::vector<double> g;
  for (std::size_t k = 0; k < r.fitted.size(); ++k) {
    double times[2];
    for (int side = 0; side < 2; ++side) {
      Case c = r.fitted_case;
      fit_parameter_value(c, r.fitted[k]) *= std::exp(side == 0 ? h : -h);
      Derived d;
      std::string error;
      ASSERT_TRUE(derive(c, d, error));
      const double xs[] = {2.0}, levels[] = {1.0 / c.c0};
      times[side] = *case_level_times(c, d, xs, levels)[0].rise;
    }
    g.push_back((times[0] - times[1]) / (2.0 * h));
  }
  const BandHalf expected = band_half(r, band.value, g, band_quantile(r, 0.95), 0.0);
  EXPECT_NEAR(band.confidence, expected.confidence, 1e-5 * expected.confidence);
  EXPECT_EQ(band.prediction, band.confidence);  // no residual term for a derived quantity
}

// A pulse's peak: the value's band is C's band at the peak time (dC/dt = 0
// there), and the time's band brackets the true peak time's neighbourhood.
TEST(FitBands, PeakValueBandIsTheConcentrationBandAtThePeak) {
  std::mt19937_64 random(9);
  const Case truth = column_case(1.0);
  const FitResult r = fit(truth, noisy_curve(truth, 16, 0.02, random),
                          fitting({FitParameter::kVelocity, FitParameter::kDispersion}));
  ASSERT_TRUE(r.converged);
  const PeakBand peak = peak_band(r, 2.0, 0.95);
  const std::vector<double> x = {2.0}, t = {peak.time.value};
  const BandHalf at = concentration_band(r, x, t, 0.95)[0];
  EXPECT_NEAR(peak.value.value, at.value, 1e-12);
  EXPECT_NEAR(peak.value.confidence, at.confidence, 1e-9);
  EXPECT_GT(peak.time.confidence, 0.0);
  EXPECT_LT(peak.time.confidence, 0.5 * peak.time.value);
}

// Coverage over simulated replicates: each replicate is refitted and its
// bands checked against the true curve at a point of the front, against the
// true arrival time, and a new observation there against the prediction
// band, at two levels. The count covered is binomial, N p (1 - p): the test
// allows 3.5 of its standard deviations, which at 400 replicates also
// refuses bands too wide (at 0.95 nearly every replicate covered).
TEST(FitBands, CoverTheTruthNearTheirNominalLevel) {
  constexpr int kReplicates = 400;
  constexpr double kLevels[] = {0.8, 0.95};
  std::mt19937_64 random(20270103);
  const Case truth = column_case();
  const double t_point = 4.5;
  const double c_true = truth_at(truth, 2.0, t_point);
  Derived truth_d;
  std::string error;
  ASSERT_TRUE(derive(truth, truth_d, error));
  const double xs[] = {2.0}, levels[] = {0.25};
  const double arrival_true = *case_level_times(truth, truth_d, xs, levels)[0].rise;
  int covered[2] = {}, arrival_covered[2] = {}, predicted[2] = {};
  std::normal_distribution<double> noise(0.0, 0.04);
  for (int k = 0; k < kReplicates; ++k) {
    const FitResult r = fit(truth, noisy_curve(truth, 12, 0.04, random),
                            fitting({FitParameter::kVelocity, FitParameter::kDispersion}));
    ASSERT_TRUE(r.converged) << k;
    const double observed = c_true + noise(random);
    for (int l = 0; l < 2; ++l) {
      const std::vector<double> x = {2.0}, t = {t_point};
      const BandHalf b = concentration_band(r, x, t, kLevels[l])[0];
      if (std::fabs(b.value - c_true) <= b.confidence) ++covered[l];
      if (std::fabs(observed - b.value) <= b.prediction) ++predicted[l];
      const BandHalf a = arrival_band(r, 2.0, 0.25 * truth.c0, kLevels[l]);
      if (std::fabs(a.value - arrival_true) <= a.confidence) ++arrival_covered[l];
    }
  }
  for (int l = 0; l < 2; ++l) {
    const double p = kLevels[l];
    const double expected = p * kReplicates;
    const double allowed = 3.5 * std::sqrt(kReplicates * p * (1.0 - p));
    EXPECT_NEAR(covered[l], expected, allowed) << p;
    EXPECT_NEAR(arrival_covered[l], expected, allowed) << p;
    EXPECT_NEAR(predicted[l], expected, allowed) << p;
  }
}

}  // namespace
}  // namespace kit
