// A fit's report: the estimates with their standard errors, t-values and
// 95% intervals (the fixed parameters listed as fixed), the correlation
// matrix, the goodness of fit, the solver's end, the warnings and the table
// of every observation; as aligned text for a terminal, or as JSON.
#ifndef KIT_FIT_REPORT_H_
#define KIT_FIT_REPORT_H_

#include <string>

#include "kit/case.h"
#include "kit/fit.h"
#include "kit/fit_bands.h"

namespace kit {

// The unit label of a parameter from the case's length, time and
// concentration labels ("m/d", "m^2/d", "1/d"); "" for retardation, or
// where a label it needs is blank.
std::string fit_parameter_unit(FitParameter parameter, const Case& c);

// Which concentration the fit modelled: in the resident mode, with a flux
// inlet the first-type form is the flux-averaged concentration (what
// leaves the column) and the third-type form the resident one (what a
// probe inside measures). The report's second line.
std::string fit_concentration_text(solutions::Boundary boundary,
                                   engine::Mode mode = engine::Mode::kResident);

// A plume case's model as the report's first line names it: "patch
// source, at the water table, continuous".
std::string fit_plume_text(const Case& c);

// Six significant digits, each warning on a line of its own starting
// "warning: ".
std::string fit_text_report(const FitResult& result);

// {"parameters": {NAME: {"estimate", "stderr", "t_value", "ci95": [lo, hi],
// "fixed"}}, "correlation": {NAME: {NAME: r}}, "r2", "r2_correlation",
// "rss", "rmse", "rmse_dof", "n", "p", "iterations", "converged", "stop",
// "reason", "warnings": [...],
// "observations": [{"x", "t", "observed", "fitted", "residual"}...]} (a
// plume's with "source", and "y" and a 3-D source's "z" in each
// observation); one
// line. Numbers in the shortest form that reads back; an absent value (a
// fixed parameter's standard error, R^2 of constant data) is null. With
// `bands`, also "bands": {"level", "rows": [{"x", "t", "c_fit", "conf_low",
// "conf_high", "pred_low", "pred_high"}...]}.
std::string fit_json_report(const FitResult& result, const BandTable* bands = nullptr);

}  // namespace kit

#endif  // KIT_FIT_REPORT_H_
