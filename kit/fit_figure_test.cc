/*
 * Checks the page built from hand-made fit results, and the file names that FigureFile refuses.
 * result_at supplies a small ungrouped result, and the tests vary its x and t to steer fit_page
 * towards breakthrough curves, profiles or points without a curve. No figure is drawn: the page is
 * inspected as data.
 */
#include "kit/fit_figure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "kit/error.h"

namespace kit {
namespace {

// x and t are parallel lists, so t needs at least as many entries as x. No groups are set, which
// leaves the choice between curves and profiles to the counts of distinct x and t.
FitResult result_at(const std::vector<double>& x, const std::vector<double>& t) {
  FitResult r;
  r.fitted_case.boundary = solutions::Boundary::kFirstType;
  r.fitted_case.velocity = 0.5;
  r.fitted_case.dispersion = 1.25;
  r.fitted_case.length_unit = "m";
  // What the routines get, as the fit derives it (for either arithmetic).
  Case points = r.fitted_case;
  // derive works on a copy with one point, so fitted_case itself stays without coordinates;
  // fit_page sets x and t for each curve.
  points.x = {1.0};
  points.t = {1.0};
  std::string error;
  EXPECT_TRUE(derive(points, r.fitted_derived, error)) << error;
  r.n = x.size();
  // Each point is observed at 0.5 with 0.4 fitted, hence the residual 0.1 that the tests look for.
  for (std::size_t i = 0; i < x.size(); ++i) r.observations.push_back({x[i], t[i], 0.5, 0.4, 0.1});
  r.parameters = {{FitParameter::kVelocity, 0.5, false, 0.01, 50.0, 0.48, 0.52}};
  r.r2 = 0.9;
  return r;
}

TEST(FitPage, BreakthroughCurvesOneAWell) {
  const plot::FitPage page = fit_page(result_at({25, 25, 40, 40, 40}, {10, 50, 10, 50, 90}));
  EXPECT_EQ(page.axis_label, "Time");
  ASSERT_EQ(page.series.size(), 2u);
  EXPECT_EQ(page.series[0].legend, "x = 25 m");
  EXPECT_EQ(page.series[1].observed_x, (std::vector<double>{10, 50, 90}));
  EXPECT_EQ(page.series[1].residual, (std::vector<double>{0.1, 0.1, 0.1}));
  // Dense from 0 to the last observed time, through the observed times.
  const auto& curve = page.series[0].curve_x;
  // Here 10 and 50 fall between the 400 even steps of 90/399, which makes 402 points. The bound is
  // not exact because an observed time may coincide with a step.
  EXPECT_GE(curve.size(), kFitCurvePoints);
  EXPECT_EQ(curve.front(), 0);
  // The well at x = 25 was last observed at 50; the 90 comes from the other well, as the extent is
  // shared.
  EXPECT_EQ(curve.back(), 90);
  EXPECT_TRUE(std::is_sorted(curve.begin(), curve.end()));
  EXPECT_NE(std::find(curve.begin(), curve.end(), 10.0), curve.end());
  EXPECT_EQ(page.series[0].curve_y.size(), curve.size());
  EXPECT_EQ(page.series[0].curve_y.front(), 0);  // t = 0, x > 0
  // The spaces after the error show that neither a unit nor "(fixed)" follows it.
  EXPECT_NE(page.caption.front().find("velocity = 0.5 \u00B1 0.01     "), std::string::npos);
}

// With bands each curve carries them at its own points, breakthrough
// curves and profiles alike; without, none.
TEST(FitPage, CurvesCarryTheirBandsWhenAsked) {
  std::vector<double> profile_x, profile_t;
  // Twelve x at one time are too many for a curve each and outnumber the times, which forces a
  // profile.
  for (int k = 0; k < 12; ++k) {
    profile_x.push_back(5.0 * k);
    profile_t.push_back(40);
  }
  for (const auto& [x, t] : {std::pair{std::vector<double>{25, 25, 40, 40, 40},
                                       std::vector<double>{10, 50, 10, 50, 90}},
                             std::pair{profile_x, profile_t}}) {
    FitResult r = result_at(x, t);
    // The list of fitted parameters, p and the covariance must agree in size. The square root of
    // 4e-4 is 0.02, which is the standard error 0.01 relative to the velocity 0.5.
    r.fitted = {FitParameter::kVelocity};
    r.p = 1;
    r.converged = true;
    r.rmse_dof = 0.05;
    r.log_covariance = {{4e-4}};
    EXPECT_TRUE(fit_page(r).series[0].conf_low.empty());
    const BandTable bands{0.9, {}};
    const plot::FitPage page = fit_page(r, &bands);
    const plot::FitSeries& s = page.series[0];
    ASSERT_EQ(s.conf_low.size(), s.curve_x.size());
    ASSERT_EQ(s.pred_high.size(), s.curve_x.size());
    std::size_t wide = 0;
    for (std::size_t i = 0; i < s.curve_x.size(); ++i) {
      // Equality is allowed because the confidence band may shrink to nothing where the velocity
      // has no effect, as at t = 0. The prediction band must still be strictly wider there.
      EXPECT_LE(s.conf_low[i], s.curve_y[i]);
      EXPECT_GE(s.conf_high[i], s.curve_y[i]);
      EXPECT_LT(s.pred_low[i], s.conf_low[i]);
      EXPECT_GT(s.pred_high[i], s.conf_high[i]);
      // Counts points with a visible width, so that a band collapsed onto its curve would fail the
      // test.
      if (s.conf_high[i] - s.conf_low[i] > 1e-3) ++wide;
    }
    EXPECT_GT(wide, 10u);  // the front moves with the velocity
    EXPECT_NE(page.caption.back().find("the 90% confidence band"), std::string::npos);
  }
}

TEST(FitPage, ProfilesWhenManyWellsShareFewTimes) {
  std::vector<double> x, t;
  for (int k = 0; k < 12; ++k) {
    x.push_back(5.0 * k);
    t.push_back(40);
  }
  const plot::FitPage page = fit_page(result_at(x, t));
  EXPECT_EQ(page.axis_label, "x-coordinate (m)");
  ASSERT_EQ(page.series.size(), 1u);
  EXPECT_EQ(page.series[0].observed_x.size(), 12u);
}

TEST(FitPage, BeyondEightGroupsTheRestArePointsOnly) {
  // Twenty x at twenty times remain breakthrough curves with one observation each, so the points
  // left over equal the groups left without a curve.
  std::vector<double> x, t;
  for (int k = 0; k < 20; ++k) {
    x.push_back(1.0 + k);
    t.push_back(10.0 + k);
  }
  const plot::FitPage page = fit_page(result_at(x, t));
  ASSERT_EQ(page.series.size(), plot::kMaxFitSeries + 1);
  const plot::FitSeries& rest = page.series.back();
  EXPECT_FALSE(rest.has_curve);
  EXPECT_EQ(rest.observed_x.size(), 20 - plot::kMaxFitSeries);
  EXPECT_EQ(page.series.front().legend, "x = 1 m");  // the first and last kept
  EXPECT_EQ(page.series[plot::kMaxFitSeries - 1].legend, "x = 20 m");
}

TEST(FigureFile, RefusesNamesItCannotDraw) {
  for (const char* name : {"fit.jpg", "fit", "fit.csv"}) {
    try {
      // The constructor must throw; reaching the next line is the failure. The usage status also
      // shows that the name was judged before the plotting library was needed.
      FigureFile file(name);
      ADD_FAILURE() << name;
    } catch (const Error& e) {
      EXPECT_EQ(e.status(), kUsageStatus);
    }
  }
}

}  // namespace
}  // namespace kit
