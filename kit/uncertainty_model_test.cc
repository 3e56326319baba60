// The 1-D adapter: each realization's values go to the parameters they
// name, C is C0 times the engine's C/C0, and a realization the case refuses
// fails with the case's message and the values.
#include "kit/uncertainty_model.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "kit/engine_points.h"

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
