// Bands from a fit by the delta method: for a quantity q(p) of the fitted
// model (C at a point, the time C reaches a level, a pulse's peak) and its
// gradient g over the logarithms of the fitted parameters, the confidence
// half-width t sqrt(g^T Cov g) with Student's t on n - p degrees of freedom
// and Cov = s^2 (J^T W J)^-1 the fit's own; the prediction band of an
// observation adds its residual variance s^2 / w. The core takes the
// gradient as given, so that any model with a gradient can have bands; the
// 1-D model's gradients are central differences of its evaluation.
//
// No input or output and no process end: errors are thrown as kit::Error.
#ifndef KIT_FIT_BANDS_H_
#define KIT_FIT_BANDS_H_

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "kit/fit.h"

namespace kit {

// The half-widths of one quantity. For a derived quantity (no observation
// of it has a residual variance) `prediction` is `confidence`.
struct BandHalf {
  double value;
  double confidence;
  double prediction;
};

// The t quantile of a two-sided band at `level`, after checking that the
// fit has a covariance. Throws kit::Error (status 2) for a level outside
// (0, 1) and for a fit without statistics (not converged, J^T W J singular
// or a start too far).
double band_quantile(const FitResult& result, double level);

// The half-widths of a quantity of value `value` and gradient g (one entry
// a fitted parameter, over its logarithm). `variance_weight` is the weight
// w of an observation there (the prediction adds s^2 / w); 0 or less: no
// prediction term.
BandHalf band_half(const FitResult& result, double value, std::span<const double> g,
                   double quantile, double variance_weight);

// The weight of a new observation of value c under the fit's weighting:
// 1 unweighted, 1/c^2 relative; with a weight column, `column_weight`.
double band_weight(const FitResult& result, double c, double column_weight = 1.0);

// Central differences of C (the case's concentration, C0 times C/C0) at
// (x_i, t_i) over the logarithms of the fitted parameters, at the fit's
// estimates: row i holds the p entries of point i. Throws kit::Error
// (status 1) where a value is not representable.
// With groups, those of group `group`'s curve (0 for other groups' own
// values).
std::vector<double> concentration_gradients(const FitResult& result, std::span<const double> x,
                                            std::span<const double> t,
                                            std::vector<double>& value, std::size_t group = 0);

// The bands of C at points (x_i, t_i); the prediction for an observation
// of weight `column_weight` under a weight column.
std::vector<BandHalf> concentration_band(const FitResult& result, std::span<const double> x,
                                         std::span<const double> t, double level,
                                         double column_weight = 1.0, std::size_t group = 0);

// A plume fit's bands of C at wells (x_i, y_i, z_i) at times t_i (z
// ignored for a 2-D source): the gradient by central differences of the
// plume's values, each held to kPlumeFitTolerance. Throws kit::Error
// (status 2) for a point the plume cannot take, (status 1) for a value that
// does not converge or is not representable.
std::vector<BandHalf> plume_concentration_band(const FitResult& result, std::span<const double> x,
                                               std::span<const double> y,
                                               std::span<const double> z,
                                               std::span<const double> t, double level,
                                               double column_weight = 1.0);

// The band of the first time C (in the observations' units) reaches `c`
// at x: the implicit function dt/dp = -(dC/dp) / (dC/dt) at that time,
// both by central differences. Throws kit::Error (status 2) where the
// fitted curve never reaches c.
BandHalf arrival_band(const FitResult& result, double x, double c, double level);

// The bands of a pulse's peak at x, time and value. The value's gradient
// is dC/dp at the peak time (dC/dt = 0 there); the time's is by central
// differences of the peak search at the parameters moved by 1e-3 of their
// logarithm either way. Throws kit::Error (status 2) without a pulse or
// where the curve has no peak.
struct PeakBand {
  BandHalf time;
  BandHalf value;
};
PeakBand peak_band(const FitResult& result, double x, double level);

// The bands of the fitted curve at every observed x-coordinate (in
// increasing order), each at `times` (at least 2) times evenly spread over
// 0 to the largest observed time: what --bands writes; a plume fit's at
// every observed well (x, y[, z]) in increasing order. With groups, each
// group's at its own x and times, from its own case, group after group. Under a weight
// column the prediction is that of an observation of weight 1.
struct BandRow {
  double x, t, c_fit, conf_low, conf_high, pred_low, pred_high;
  std::size_t group = 0;  // its index into FitResult::groups, if the fit has groups
  double y = 0.0, z = 0.0;  // a plume's well (z: a 3-D source's)
};
struct BandTable {
  double level = 0.95;
  std::vector<BandRow> rows;
  std::vector<std::string> groups{};  // the fit's groups, if it has any
  int plume_axes = 0;  // a plume fit's: 2 (rows have y) or 3 (y and z); 0 for the 1-D model
};
BandTable band_table(const FitResult& result, std::size_t times, double level);

// "x,t,c_fit,conf_low,conf_high,pred_low,pred_high" (after "group," with
// groups; "x,y,t,..." or "x,y,z,t,..." for a plume) and a line a row, the numbers in the shortest form that reads
// back.
std::string band_csv(const BandTable& table);

}  // namespace kit

#endif  // KIT_FIT_BANDS_H_
