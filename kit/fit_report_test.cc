/*
 * Checks both reports against complete expected strings, and the unit labels one by one. The two
 * report tests share a hand-filled result, so no solver runs and a failure points at the
 * formatting. Its values are chosen to reach the special cases: a fixed parameter, a missing R^2,
 * a solver that stopped early, and numbers whose text and JSON forms differ.
 */
#include "kit/fit_report.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kit {
namespace {

// A result as the fit leaves it: one fitted parameter, one fixed, an R^2
// that does not exist (constant observations).
FitResult small_result() {
  FitResult r;
  r.fitted_case.boundary = solutions::Boundary::kThirdType;
  r.fitted_case.velocity = -0.5;
  // Large enough to tell the two number formats apart: the text report prints 100000, the JSON the
  // shorter 1e+05.
  r.fitted_case.dispersion = 100000.0;
  r.fitted_case.length_unit = "m";
  r.fitted_case.time_unit = "d";
  r.fitted_derived.boundary = solutions::Boundary::kThirdType;
  // After the fixed flag come standard error, t-value and interval ends. Here t = -0.5 / 0.25 =
  // -2. The upper end of exactly 0 checks that a present zero is printed as 0 and not taken for an
  // absent value.
  r.parameters = {{FitParameter::kVelocity, -0.5, false, 0.25, -2.0, -1.0, 0.0},
                  {FitParameter::kDispersion, 100000.0, true, {}, {}, {}, {}}};
  r.fitted = {FitParameter::kVelocity};
  r.correlation = {{1.0}};
  // Expected as "-" in the text and as null in the JSON.
  r.r2 = std::numeric_limits<double>::quiet_NaN();
  r.r2_correlation = 0.75;
  // The reports print these as given and derive none of them from the observations, so each number
  // can be traced straight to its place in the output.
  r.rss = 0.125;
  r.rmse = 0.25;
  r.rmse_dof = 0.5;
  r.n = 2;
  r.p = 1;
  r.iterations = 3;
  r.converged = false;
  r.stop = FitStop::kIterationLimit;
  r.reason = "iteration limit (3) reached";
  r.warnings = {"the fit did not converge (iteration limit (3) reached): the estimates are "
                "where the solver stopped"};
  // The order is x, t, observed, fitted, residual, with residual = observed - fitted: 0.5 - 0.25 =
  // 0.25 and 0.5 - 0.75 = -0.25. The time 1e-7 brings an exponent into both outputs.
  r.observations = {{0, 1e-7, 0.5, 0.25, 0.25}, {10, 2, 0.5, 0.75, -0.25}};
  return r;
}

// With no bands passed and no groups in the result, neither key may appear. The comparison is
// exact, so it also fixes the order of the keys and the closing newline.
TEST(FitReport, Json) {
  EXPECT_EQ(fit_json_report(small_result()),
            "{\"concentration\":\"resident\",\"parameters\":{\"velocity\":{\"estimate\":-0.5,\"stderr\":0.25,\"t_value\":-2,"
            "\"ci95\":[-1,0],\"fixed\":false},\"dispersion\":{\"estimate\":1e+05,\"stderr\":null,"
            "\"t_value\":null,\"ci95\":null,\"fixed\":true}},\"correlation\":{\"velocity\":"
            "{\"velocity\":1}},\"r2\":null,\"r2_correlation\":0.75,\"rss\":0.125,\"rmse\":0.25,"
            "\"rmse_dof\":0.5,\"n\":2,\"p\":1,\"iterations\":3,\"converged\":false,"
            "\"stop\":\"iteration_limit\",\"reason\":\"iteration limit (3) reached\","
            "\"warnings\":[\"the fit did not converge (iteration limit (3) reached): the "
            "estimates are where the solver stopped\"],\"observations\":[{\"x\":0,\"t\":1e-07,"
            "\"observed\":0.5,\"fitted\":0.25,\"residual\":0.25},{\"x\":10,\"t\":2,"
            "\"observed\":0.5,\"fitted\":0.75,\"residual\":-0.25}]}\n");
}

// With p = 1 there must be no correlation block. In the observations, "10" makes the x column two
// wide, so "0" is preceded by the two-space indent and one space of padding.
TEST(FitReport, Text) {
  EXPECT_EQ(fit_text_report(small_result()),
            "fit of 2 observations, 1 parameter (third-type boundary, continuous injection)\n"
            "C is the resident concentration of a flux inlet (a probe in the column); an "
            "effluent record is fitted with --concentration flux\n"
            "\n"
            "parameter   estimate  std. error  t-value  95% low  95% high   unit\n"
            "velocity        -0.5        0.25       -2       -1         0    m/d\n"
            "dispersion    100000       fixed                              m^2/d\n"
            "\n"
            "R^2 = 1 - RSS/TSS       -\n"
            "R^2 = corr(obs, fit)^2  0.75\n"
            "RSS                     0.125\n"
            "RMSE = sqrt(RSS/n)      0.25\n"
            "RMSE = sqrt(RSS/(n-p))  0.5\n"
            "n                       2\n"
            "p                       1\n"
            "iterations              3\n"
            "converged               no (iteration limit (3) reached)\n"
            "\n"
            "warning: the fit did not converge (iteration limit (3) reached): the estimates are "
            "where the solver stopped\n"
            "\n"
            "observations\n"
            "   x      t  observed  fitted  residual\n"
            "   0  1e-07       0.5    0.25      0.25\n"
            "  10      2       0.5    0.75     -0.25\n");
}

// Takes parameters from different branches of the unit switch, with all three labels set at first,
// so the "" for retardation can't come from a blank label.
TEST(FitReport, Units) {
  Case c;
  c.length_unit = "m";
  c.time_unit = "d";
  c.conc_unit = "mg/L";
  EXPECT_EQ(fit_parameter_unit(FitParameter::kVelocity, c), "m/d");
  EXPECT_EQ(fit_parameter_unit(FitParameter::kDiffusion, c), "m^2/d");
  EXPECT_EQ(fit_parameter_unit(FitParameter::kDispersivity, c), "m");
  EXPECT_EQ(fit_parameter_unit(FitParameter::kDecay, c), "1/d");
  EXPECT_EQ(fit_parameter_unit(FitParameter::kC0, c), "mg/L");
  EXPECT_EQ(fit_parameter_unit(FitParameter::kPulse, c), "d");
  EXPECT_EQ(fit_parameter_unit(FitParameter::kRetardation, c), "");
  // The length label is still "m", so this checks that one missing label blanks the whole compound
  // unit.
  c.time_unit.clear();
  EXPECT_EQ(fit_parameter_unit(FitParameter::kVelocity, c), "");
}

}  // namespace
}  // namespace kit
