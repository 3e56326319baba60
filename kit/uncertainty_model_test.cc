// The 1-D adapter: each realization's values go to the parameters they
// name, C is C0 times the engine's C/C0, and a realization the case refuses
// fails with the case's message and the values.
#include "kit/uncertainty_model.h"

#include <gtest/gtest.h>

#include <span>
#include <stdexcept>
#include <utility>
#include <vector>

#include "kit/engine_points.h"
#include "uncertainty/sobol.h"

namespace {

kit::Case base_case() {
  kit::Case c;
  c.boundary = solutions::Boundary::kFirstType;
  c.velocity = 0.5;
  c.dispersion = 0.1;
  return c;
}

std::vector<kit::UncertainParameter> parameters(std::vector<kit::UncertainKey> keys) {
  std::vector<kit::UncertainParameter> p;
  for (kit::UncertainKey key : keys)
    p.push_back({key, "p", uncertainty::Distribution::uniform(0.1, 10).value()});
  return p;
}

TEST(UncertaintyModelTest, ValuesReachTheParametersTheyName) {
  const std::vector<double> x = {1, 4}, t = {2, 8, 16};
  const auto model = kit::concentration_model(
      base_case(), parameters({kit::UncertainKey::kVelocity, kit::UncertainKey::kRetardation,
                               kit::UncertainKey::kC0}),
      x, t);
  const double values[3] = {0.8, 1.7, 3.0};
  std::vector<double> out(6);
  ASSERT_TRUE(model(values, out));

  kit::Case c = base_case();
  c.velocity = 0.8;
  c.retardation = 1.7;
  c.x = x;
  c.t = t;
  kit::Derived d;
  std::string error;
  ASSERT_TRUE(kit::derive(c, d, error)) << error;
  for (std::size_t i = 0; i < 2; ++i) {
    for (std::size_t j = 0; j < 3; ++j) {
      double c_rel = 0;
      solutions::Status status;
      kit::engine_points(d, &x[i], &t[j], 1, &c_rel, &status);
      EXPECT_EQ(out[i * 3 + j], 3.0 * c_rel) << i << "," << j;
    }
  }
}

TEST(UncertaintyModelTest, ARefusedRealizationNamesItsValues) {
  const auto model =
      kit::concentration_model(base_case(), parameters({kit::UncertainKey::kRetardation}), {1},
                               {2});
  const double values[1] = {-0.5};
  double out[1];
  try {
    model(values, out);
    FAIL() << "a negative retardation was taken";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("--retardation must be > 0"), std::string::npos)
        << e.what();
    EXPECT_NE(std::string(e.what()).find("p = -0.5"), std::string::npos) << e.what();
  }
}

// With little dispersion C/C0 = 1/2 arrives at about R x / V; a level the
// curve never reaches (decay holds it below) fails.
TEST(UncertaintyModelTest, ArrivalTimes) {
  kit::Case c = base_case();
  c.dispersion = 1e-5;
  const auto model =
      kit::arrival_model(c, parameters({kit::UncertainKey::kVelocity}), {2, 6}, 0.5);
  const double values[1] = {0.25};
  double out[2];
  ASSERT_TRUE(model(values, out));
  EXPECT_NEAR(out[0], 8.0, 8.0 * 1e-3);
  EXPECT_NEAR(out[1], 24.0, 24.0 * 1e-3);

  c.decay = 1.0;
  const auto decayed = kit::arrival_model(c, parameters({kit::UncertainKey::kVelocity}), {6}, 0.5);
  EXPECT_THROW(decayed(values, out), std::runtime_error);
}

}  // namespace

// The Sobol indices of C at one point of the transport model, velocity and
// retardation uniform, against their definitions integrated by brute
// force: a double loop of the midpoint rule (400 x 400 engine values) for
// V = Var f, Var_v E[f | v] (first, velocity), E_r Var[f | r] (total,
// velocity) and the same with the roles swapped. The estimator's indices
// lie within twice their bootstrap interval's width of these.
TEST(UncertaintyModelTest, SobolIndicesMatchABruteForceDoubleLoop) {
  const double v0 = 0.3, v1 = 0.7, r0 = 1.0, r1 = 2.0;
  std::vector<kit::UncertainParameter> p = {
      {kit::UncertainKey::kVelocity, "velocity", uncertainty::Distribution::uniform(v0, v1).value()},
      {kit::UncertainKey::kRetardation, "retardation",
       uncertainty::Distribution::uniform(r0, r1).value()}};
  const auto model = kit::concentration_model(base_case(), p, {5.0}, {12.0});
  constexpr int n = 400;
  std::vector<double> f(n * n);  // f[i * n + j] at velocity node i, retardation node j
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      const double values[2] = {v0 + (v1 - v0) * (i + 0.5) / n, r0 + (r1 - r0) * (j + 0.5) / n};
      double out = 0;
      ASSERT_TRUE(model(values, std::span<double>(&out, 1)));
      f[i * n + j] = out;
    }
  }
  double mean = 0, square = 0;
  for (double v : f) {
    mean += v;
    square += v * v;
  }
  mean /= n * n;
  const double variance = square / (n * n) - mean * mean;
  // Var of the conditional mean along one axis, and the mean of the
  // conditional variance along the other.
  const auto first_and_total = [&](bool velocity) {
    double var_of_mean = 0, mean_of_var = 0;
    for (int a = 0; a < n; ++a) {
      double m = 0, s = 0;
      for (int b = 0; b < n; ++b) {
        const double v = velocity ? f[a * n + b] : f[b * n + a];
        m += v;
        s += v * v;
      }
      m /= n;
      var_of_mean += (m - mean) * (m - mean) / n;
      mean_of_var += (s / n - m * m) / n;
    }
    // mean_of_var is E[Var(f | this one)]: the other parameter's total.
    return std::pair<double, double>{var_of_mean / variance, mean_of_var / variance};
  };
  const auto [first_v, total_r] = first_and_total(true);
  const auto [first_r, total_v] = first_and_total(false);
  ASSERT_GT(variance, 0);

  uncertainty::SobolOptions options;
  options.base_samples = 8192;
  options.seed = 5;
  options.bootstrap = 200;
  auto r = uncertainty::sobol({p[0].distribution, p[1].distribution}, 1, model, options);
  ASSERT_TRUE(r) << r.message();
  const double brute_first[2] = {first_v, first_r}, brute_total[2] = {total_v, total_r};
  for (int i = 0; i < 2; ++i) {
    const double first_width = r->first_high[i] - r->first_low[i];
    const double total_width = r->total_high[i] - r->total_low[i];
    EXPECT_GT(first_width, 0);
    EXPECT_NEAR(r->first[i], brute_first[i], 2 * first_width) << p[i].name;
    EXPECT_NEAR(r->total[i], brute_total[i], 2 * total_width) << p[i].name;
    // Widths small enough to say something.
    EXPECT_LT(first_width, 0.05) << p[i].name;
  }
  // An interaction between the two: the totals add to more than the firsts.
  EXPECT_GT(total_v + total_r, first_v + first_r);
}
