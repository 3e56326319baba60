/*
 * Tests the factorization, the in-place mixing and the conversion of a fit's covariance, using
 * small matrices whose factors can be worked out by hand. Tables of bad input then pin the exact
 * text of the refusals, so rewording a message or reordering the checks means changing the tables
 * too.
 */
#include "uncertainty/correlation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace uncertainty {
namespace {

TEST(Correlation, CholeskyFactorReproducesTheMatrix) {
  const std::vector<double> r = {1.0, 0.6, -0.3,  //
                                 0.6, 1.0, 0.2,   //
                                 -0.3, 0.2, 1.0};
  const Result<Correlation> c = Correlation::from_matrix(3, r);
  ASSERT_TRUE(c.ok()) << c.message();
  const std::vector<double>& l = c->cholesky();
  // The first pivot is exactly 1, so its root is exact. The second row follows as 0.6 / 1 and
  // sqrt(1 - 0.36) = 0.8, where rounding may enter.
  EXPECT_EQ(l[0], 1.0);
  EXPECT_DOUBLE_EQ(l[3], 0.6);
  EXPECT_DOUBLE_EQ(l[4], 0.8);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      double s = 0.0;
      for (int k = 0; k < 3; ++k) s += l[i * 3 + k] * l[j * 3 + k];
      EXPECT_NEAR(s, r[i * 3 + j], 1e-15) << i << j;
      if (j > i) {
        // Exact, because the factorization leaves the zeros it starts with above the diagonal.
        EXPECT_EQ(l[i * 3 + j], 0.0);
      }
    }
  // mix is z <- L z.
  std::vector<double> z = {1.0, 2.0, -1.0};
  std::vector<double> want(3, 0.0);
  // Worked out before the call, since mix overwrites z.
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < 3; ++k) want[i] += l[i * 3 + k] * z[k];
  c->mix(z);
  for (int i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(z[i], want[i]);
}

TEST(Correlation, EveryRefusalSaysWhy) {
  struct Case {
    std::size_t n;
    std::vector<double> r;
    std::string message;
  } cases[] = {
      {0, {}, "the correlation matrix is empty"},
      {2, {1, 0, 1}, "the correlation matrix has 3 entries; 2 parameters need 4"},
      {2, {1, 0.5, 0.5, 0.9}, "the correlation matrix's diagonal entry (2, 2) is 0.9, not 1"},
      {2, {1, 1.5, 1.5, 1}, "the correlation matrix's entry (2, 1) is 1.5, outside [-1, 1]"},
      {2, {1, 0.5, 0.4, 1},
       "the correlation matrix is not symmetric: (2, 1) is 0.4, (1, 2) is 0.5"},
      {2, {1, 1, 1, 1},
       "the correlation matrix is not positive definite (its Cholesky factorization fails at "
       "row 2)"},
      // Pairwise possible, jointly not: three variables cannot all be -0.9 apart.
      {3, {1, -0.9, -0.9, -0.9, 1, -0.9, -0.9, -0.9, 1},
       "the correlation matrix is not positive definite (its Cholesky factorization fails at "
       "row 3)"},
  };
  // In the last case the third pivot is 1 - 0.81 - 1.71 * 1.71 / 0.19, about -15.2, so the failure
  // comes at row 3 although the first two rows factor.
  for (const Case& c : cases) {
    const Result<Correlation> got = Correlation::from_matrix(c.n, c.r);
    // Asserted rather than expected, so that the message is read only from a failure.
    ASSERT_FALSE(got.ok()) << c.message;
    EXPECT_EQ(got.message(), c.message);
  }
}

// A fit's estimates and covariance: normal (or lognormal) marginals with the
// estimates as medians and the square roots of the variances as spreads,
// and the covariance's correlation.
TEST(Correlation, FromAFitsCovariance) {
  const std::vector<double> estimates = {0.5, 2.0};
  const std::vector<double> covariance = {0.04, -0.03, -0.03, 0.25};  // sd 0.2, 0.5; r -0.3
  for (FitScale scale : {FitScale::kLinear, FitScale::kLog}) {
    const Result<FitDistributions> fit = from_fit_covariance(estimates, covariance, scale);
    ASSERT_TRUE(fit.ok()) << fit.message();
    // The standard normal probability below a score of 1, so the quantile lies one sd above the
    // estimate: 0.5 + 0.2 = 0.7, or exp(0.7) on the log scale.
    const double phi1 = 0.8413447460685429;
    const double upper = scale == FitScale::kLinear ? 0.7 : std::exp(0.7);
    EXPECT_NEAR(fit->distributions[0].quantile(phi1), upper, 1e-14);
    // Entry 2 is the second row's first column, which equals the correlation itself because the
    // first pivot is 1: -0.03 / (0.2 * 0.5) = -0.3.
    EXPECT_NEAR(fit->correlation.cholesky()[2], -0.3, 1e-15);
  }
  struct Case {
    std::vector<double> estimates, covariance;
    std::string message;
  } cases[] = {
      {{}, {}, "the fit has no parameters"},
      {{1, 2}, {1, 0, 0}, "the covariance has 3 entries; 2 estimates need 4"},
      {{1, 2}, {1, 0, 0, 0}, "the variance of parameter 2 is 0; it must be positive and finite"},
      {{1, 2}, {1, 0.1, 0.2, 1}, "the covariance is not symmetric: (1, 2) is 0.1, (2, 1) is 0.2"},
      {{1, 2}, {1, 2, 2, 1},
       "the covariance: the correlation matrix's entry (2, 1) is 2, outside [-1, 1]"},
  };
  // The last case passes the variance and symmetry checks; its scaled entry 2 / (1 * 1) = 2 is
  // refused by from_matrix, whose message arrives behind the prefix "the covariance: ".
  for (const Case& c : cases) {
    const Result<FitDistributions> got =
        from_fit_covariance(c.estimates, c.covariance, FitScale::kLinear);
    ASSERT_FALSE(got.ok()) << c.message;
    EXPECT_EQ(got.message(), c.message);
  }
}

}  // namespace
}  // namespace uncertainty
