// The fit of plume cases: noise-free records give back the parameters they
// were made with, and noisy ones the optimum, standard errors and intervals
// of an independent least-squares fit over scipy's quadrature of the same
// convolution (fit_plume_reference.py).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "kit/case_sources.h"
#include "kit/error.h"
#include "kit/fit.h"
#include "kit/fit_bands.h"
#include "kit/plume_model.h"
#include "kit/plume_points.h"

namespace kit {
namespace {

// One reference fit. The options are name and text pairs as set_case_option takes them and hold
// the start values; x, y, z, t and c are parallel columns of the record. The entries of estimate,
// se, low and high follow the order of the names in fit, which the tests rely on when they index
// them with k. The struct must stand before the include that fills tables of it.
struct PlumeFitReference {
  const char* name;
  std::vector<std::pair<const char*, const char*>> options;
  const char* fit;
  std::vector<double> x, y, z, t, c;
  std::vector<double> estimate, se, low, high;
  double rss;
};

#include "kit/fit_plume_reference.inc"

// Reference bands for the fit at the same index of kPlumeNoisy. The confidence and prediction
// columns are half-widths around c, not limits.
struct PlumeBandReference {
  const char* name;
  std::vector<double> x, y, z, t, c, confidence, prediction;
};

#include "kit/fit_plume_bands_reference.inc"

// A rejected option is recorded as a failure but does not stop the helper, so a bad table entry
// shows up by name before the fit that follows from it.
Case start_of(const PlumeFitReference& r) {
  Case c;
  std::string error;
  for (const auto& [name, text] : r.options) {
    EXPECT_TRUE(set_case_option(c, name, text, error)) << name << ": " << error;
  }
  return c;
}

// Every record gets weight 1. The reference's z column is read only for a 3-D source; a 2-D one
// gets z = 0 and has_z false, since a z column would be refused there.
Observations observations_of(const PlumeFitReference& r, bool three_d) {
  Observations obs;
  obs.has_y = true;
  obs.has_z = three_d;
  for (std::size_t i = 0; i < r.x.size(); ++i) {
    obs.points.push_back({r.x[i], r.t[i], r.c[i], 1.0, {}, r.y[i], three_d ? r.z[i] : 0.0});
  }
  return obs;
}

// Splits the comma-separated names and keeps their order. For "velocity,dispersivity" the pieces
// start at 0 and 9, and the next start, 22, is past the length of 21 and ends the loop.
FitOptions options_of(const PlumeFitReference& r) {
  FitOptions options;
  std::string names = r.fit;
  for (std::size_t at = 0; at <= names.size();) {
    const std::size_t end = std::min(names.find(',', at), names.size());
    FitParameter p;
    EXPECT_TRUE(fit_parameter_of(names.substr(at, end - at), p)) << names;
    options.fit.push_back(p);
    at = end + 1;
  }
  return options;
}

// Only a patch counts as 3-D here, which is enough for the reference tables. A table entry with
// another 3-D source would need this extended, or its z column would be dropped.
bool three_d(const PlumeFitReference& r) {
  for (const auto& [name, text] : r.options) {
    if (std::string(name) == "source") return std::string(text) == "patch";
  }
  return false;
}

// Returns a reference into f, so f must outlive it. For a missing parameter it records a failure
// and hands back the first entry so that the caller can go on; that needs a list that is not
// empty.
const ParameterResult& result_of(const FitResult& f, FitParameter p) {
  for (const ParameterResult& r : f.parameters) {
    if (r.parameter == p) return r;
  }
  ADD_FAILURE() << "no parameter " << fit_parameter_name(p);
  return f.parameters.front();
}

// A coarse --tolerance of the case does not coarsen the fit's values.
TEST(PlumeFit, NoiseFreeRecordsGiveBackTheParameters) {
  for (const PlumeFitReference& r : kPlumeRecovery) {
    for (const char* tolerance : {"", "0.01"}) {
      SCOPED_TRACE(std::string(r.name) + " tolerance " + tolerance);
      Case start = start_of(r);
      std::string error;
      // The empty string stands for leaving the tolerance as the case has it.
      if (*tolerance) {
        ASSERT_TRUE(set_case_option(start, "tolerance", tolerance, error)) << error;
      }
      const FitResult f = fit(start, observations_of(r, three_d(r)), options_of(r));
      EXPECT_TRUE(f.converged) << f.reason;
      ASSERT_EQ(f.fitted.size(), r.estimate.size());
      for (std::size_t k = 0; k < f.fitted.size(); ++k) {
        const ParameterResult& p = result_of(f, f.fitted[k]);
        // The margin is relative to the true value: an estimate of 2 may be off by 2e-7. This
        // needs positive reference values.
        EXPECT_NEAR(p.estimate, r.estimate[k], 1e-7 * r.estimate[k])
            << fit_parameter_name(f.fitted[k]);
      }
      EXPECT_LT(f.rmse, 1e-9);
      // The message is only evaluated when the check fails, so front() is not called on an empty
      // list.
      EXPECT_TRUE(f.warnings.empty()) << f.warnings.front();
    }
  }
}

TEST(PlumeFit, NoisyRecordsMatchAnIndependentFit) {
  for (const PlumeFitReference& r : kPlumeNoisy) {
    SCOPED_TRACE(r.name);
    const FitResult f = fit(start_of(r), observations_of(r, three_d(r)), options_of(r));
    EXPECT_TRUE(f.converged) << f.reason;
    ASSERT_EQ(f.fitted.size(), r.estimate.size());
    EXPECT_NEAR(f.rss, r.rss, 1e-8 * r.rss);
    // The same bits on one thread.
    FitOptions one = options_of(r);
    // Equality is exact here, so any sum in the fit must be formed in an order that does not
    // depend on how the work is split over threads.
    one.threads = 1;
    const FitResult g = fit(start_of(r), observations_of(r, three_d(r)), one);
    EXPECT_EQ(g.rss, f.rss);
    for (std::size_t k = 0; k < f.parameters.size(); ++k) {
      EXPECT_EQ(g.parameters[k].estimate, f.parameters[k].estimate);
    }
    for (std::size_t k = 0; k < f.fitted.size(); ++k) {
      SCOPED_TRACE(fit_parameter_name(f.fitted[k]));
      const ParameterResult& p = result_of(f, f.fitted[k]);
      // The optimum to far within its standard error; the statistics to
      // what differences of a quadrature resolve.
      EXPECT_NEAR(p.estimate, r.estimate[k], 1e-5 * r.se[k]);
      // These three are optional values, so they must be known to be present before they are
      // dereferenced below.
      ASSERT_TRUE(p.standard_error && p.ci_low && p.ci_high);
      EXPECT_NEAR(*p.standard_error, r.se[k], 1e-6 * r.se[k]);
      EXPECT_NEAR(*p.ci_low, r.low[k], 1e-5 * r.se[k]);
      EXPECT_NEAR(*p.ci_high, r.high[k], 1e-5 * r.se[k]);
    }
  }
}

// The delta-method bands at wells off the records' points, from the fit's
// covariance and differences of the plume, against the same from scipy's
// fit and quadrature (fit_plume_bands_reference.py); the CSV of --bands
// carries the wells' coordinates.
TEST(PlumeFit, BandsMatchAnIndependentRecomputation) {
  // The two tables are paired by index alone; the equal sizes and the name check in the loop keep
  // a regenerated table from being compared with the wrong fit.
  ASSERT_EQ(std::size(kPlumeBands), std::size(kPlumeNoisy));
  for (std::size_t i = 0; i < std::size(kPlumeNoisy); ++i) {
    const PlumeFitReference& r = kPlumeNoisy[i];
    const PlumeBandReference& b = kPlumeBands[i];
    SCOPED_TRACE(r.name);
    ASSERT_EQ(std::string(r.name), b.name);
    const bool three = three_d(r);
    const FitResult f = fit(start_of(r), observations_of(r, three), options_of(r));
    ASSERT_TRUE(f.converged) << f.reason;
    const std::vector<BandHalf> band =
        plume_concentration_band(f, b.x, b.y, b.z, b.t, 0.95);
    ASSERT_EQ(band.size(), b.x.size());
    for (std::size_t k = 0; k < band.size(); ++k) {
      SCOPED_TRACE(k);
      // The value is held to a fraction of the band's half-width, so the margin shrinks where the
      // band is narrow.
      EXPECT_NEAR(band[k].value, b.c[k], 1e-6 * b.confidence[k]);
      EXPECT_NEAR(band[k].confidence, b.confidence[k], 1e-5 * b.confidence[k]);
      EXPECT_NEAR(band[k].prediction, b.prediction[k], 1e-5 * b.prediction[k]);
      EXPECT_GT(band[k].prediction, band[k].confidence);
    }
    const BandTable table = band_table(f, 3, 0.95);
    EXPECT_EQ(table.plume_axes, three ? 3 : 2);
    const std::string csv = band_csv(table);
    EXPECT_EQ(csv.substr(0, csv.find('\n')),
              std::string(three ? "x,y,z,t" : "x,y,t") +
                  ",c_fit,conf_low,conf_high,pred_low,pred_high");
    // Each distinct well at 3 times, the first at t = 0 where C is 0.
    std::vector<std::vector<double>> wells;
    for (std::size_t k = 0; k < r.x.size(); ++k) {
      wells.push_back({r.x[k], r.y[k], three ? r.z[k] : 0.0});
    }
    // Sorting by x, then y, then z gives the order in which the table must list the wells, and
    // unique needs equal wells side by side. Rows are grouped by well with time running fastest,
    // so well 2 has rows 6, 7 and 8.
    std::sort(wells.begin(), wells.end());
    wells.erase(std::unique(wells.begin(), wells.end()), wells.end());
    ASSERT_EQ(table.rows.size(), 3 * wells.size());
    for (std::size_t w = 0; w < wells.size(); ++w) {
      const BandRow& first = table.rows[3 * w];
      EXPECT_EQ(first.x, wells[w][0]);
      EXPECT_EQ(first.y, wells[w][1]);
      EXPECT_EQ(first.z, wells[w][2]);
      EXPECT_EQ(first.t, 0.0);
      EXPECT_EQ(first.c_fit, 0.0);
      const BandRow& last = table.rows[3 * w + 2];
      EXPECT_EQ(last.t, *std::max_element(r.t.begin(), r.t.end()));
      EXPECT_LE(last.pred_low, last.conf_low);
      EXPECT_LT(last.conf_low, last.c_fit);
      EXPECT_LT(last.c_fit, last.conf_high);
      EXPECT_LE(last.conf_high, last.pred_high);
    }
  }
}

// A well's records upstream of it (x < 0, where dispersion carries solute
// against the flow) are fitted with the rest; the records here come from the
// kit's own plume, so the fit must land on the values that made them.
TEST(PlumeFit, UpstreamRecordsOfAWell) {
  Case truth;
  std::string error;
  for (const auto& [name, text] :
       std::vector<std::pair<const char*, const char*>>{{"source", "well"},
                                                        {"velocity", "0.8"},
                                                        {"dispersivity", "3"},
                                                        {"dispersivity-transverse", "0.6"},
                                                        {"mass-rate", "2"},
                                                        {"porosity", "0.25"}}) {
    ASSERT_TRUE(set_case_option(truth, name, text, error)) << error;
  }
  Observations obs;
  obs.has_y = true;
  std::vector<double> x, y, t;
  // Gives 4 x 2 x 3 = 24 records with x varying slowest, so the first one is the upstream point x
  // = -6, y = 0, t = 5 that the last checks look at.
  for (double xi : {-6.0, -2.0, 4.0, 12.0}) {
    for (double yi : {0.0, 3.0}) {
      for (double ti : {5.0, 15.0, 40.0}) {
        x.push_back(xi);
        y.push_back(yi);
        t.push_back(ti);
      }
    }
  }
  truth.x = x;
  truth.t = t;
  truth.plume.y = y;
  PlumeModel model;
  ASSERT_TRUE(derive_plume(truth, model, error)) << error;
  // Tightened before points is built from the model, so that errors in the made-up record stay far
  // below the 1e-8 asked of the fitted parameters.
  model.tolerance = 1e-13;
  const PlumePoints points(model);
  std::vector<double> c(x.size()), err(x.size());
  std::vector<PlumePointStatus> status(x.size());
  const std::vector<double> z(x.size(), 0.0);
  points.exact(x.data(), y.data(), z.data(), t.data(), x.size(), c.data(), err.data(),
               status.data());
  for (std::size_t i = 0; i < x.size(); ++i) {
    ASSERT_EQ(status[i], PlumePointStatus::kOk);
    // The computed values are relative to the plume's scale; observations hold the concentration
    // itself, hence the factor.
    obs.points.push_back({x[i], t[i], c[i] * points.scale(), 1.0, {}, y[i], 0.0});
  }
  // Copying the truth leaves each parameter that is not fitted at its exact value. Only the two
  // fitted ones are moved, velocity up from 0.8 to 1.1 and the transverse dispersivity down from
  // 0.6 to 0.4.
  Case start = truth;
  *start.velocity = 1.1;
  *start.plume.dispersivity_transverse = 0.4;
  FitOptions options;
  options.fit = {FitParameter::kVelocity, FitParameter::kDispersivityTransverse};
  const FitResult f = fit(start, obs, options);
  EXPECT_TRUE(f.converged) << f.reason;
  EXPECT_NEAR(result_of(f, FitParameter::kVelocity).estimate, 0.8, 1e-8);
  EXPECT_NEAR(result_of(f, FitParameter::kDispersivityTransverse).estimate, 0.6, 1e-8);
  EXPECT_GT(f.observations.front().fitted, 0.0);
  EXPECT_EQ(f.observations.front().x, -6.0);
}

TEST(PlumeFit, ParametersTheCaseCannotTakeAreInputErrors) {
  const PlumeFitReference& line = kPlumeRecovery[0];
  const struct {
    const char* what;
    FitParameter parameter;
    const char* message;
  } cases[] = {
      {"a source decay not in the case", FitParameter::kSourceDecay,
       "--fit source-decay: a fitted parameter needs its start: give --source-decay"},
      {"the vertical of a 2-D source", FitParameter::kDispersivityVertical,
       "--fit dispersivity-vertical: a fitted parameter needs its start: give "
       "--dispersivity-vertical"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    FitOptions options;
    // Velocity has a start in the case and is acceptable, so the error must come from the second
    // parameter.
    options.fit = {FitParameter::kVelocity, k.parameter};
    try {
      fit(start_of(line), observations_of(line, false), options);
      // Reached only if fit returns normally; without it a missing refusal would pass unnoticed.
      ADD_FAILURE() << "no error";
    } catch (const Error& e) {
      // The same status 2 that the command returns for refused input.
      EXPECT_EQ(e.status(), 2);
      EXPECT_EQ(std::string(e.what()), k.message);
    }
  }
}

}  // namespace
}  // namespace kit
