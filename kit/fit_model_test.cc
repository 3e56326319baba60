#include "kit/fit_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "kit/arithmetic_test_support.h"
#include "kit/grid.h"

namespace kit {
namespace {

const std::vector<Arithmetic> kArithmetics = test_arithmetics();

// Scattered points, grouped by x inside the model, give exactly what the
// grid gives at each point: both boundaries, a pulse (before, at and after
// its end), t <= 0 on and off the boundary.
TEST(PointModel, AgreesExactlyWithTheGridAtEveryPoint) {
  for (const Arithmetic arithmetic : kArithmetics) {
    SCOPED_TRACE(arithmetic_name(arithmetic));
    const std::vector<double> x = {25, 0, 25, 10, 0, 25, 10, 40, 25, 0};
    const std::vector<double> t = {30, 0, 20, 20.5, 5, 0, 100, 60, 20, 45};
    for (auto boundary : {solutions::Boundary::kFirstType, solutions::Boundary::kThirdType}) {
      for (bool pulse : {false, true}) {
        Case c;
        c.arithmetic = arithmetic;
        c.boundary = boundary;
        c.velocity = 0.5;
        c.dispersion = 1.25;
        c.retardation = 1.5;
        c.decay = 0.002;
        if (pulse) c.pulse = 20;
        c.x = x;
        c.t = t;
        Derived d;
        std::string error;
        ASSERT_TRUE(derive(c, d, error)) << error;
        PointModel model(x, t);
        std::vector<double> values;
        std::size_t failed = 0;
        solutions::Status status;
        ASSERT_TRUE(model.relative(c, d, values, failed, status));
        ASSERT_EQ(values.size(), x.size());
        for (std::size_t i = 0; i < x.size(); ++i) {
          double expected = 0;
          ASSERT_TRUE(relative_concentration(c, d, x[i], t[i], expected, error)) << error;
          EXPECT_EQ(values[i], expected) << "x = " << x[i] << ", t = " << t[i];
        }
      }
    }
  }
}

TEST(PointModel, FirstFailingPointInThePointsOrder) {
  for (const Arithmetic arithmetic : kArithmetics) {
    SCOPED_TRACE(arithmetic_name(arithmetic));
    // Strong growth far out: C/C0 overflows the doubles at x >= 1e4 once
    // the front has arrived. Point 2 fails in the group met first (x = 1e4),
    // point 1 in a later group; point 1 is the one named.
    const std::vector<double> x = {1e4, 1.2e4, 1e4};
    const std::vector<double> t = {10, 1e5, 2e5};
    Case c;
    c.arithmetic = arithmetic;
    c.boundary = solutions::Boundary::kFirstType;
    c.velocity = 0.5;
    c.dispersion = 1.25;
    c.decay = -0.04;
    c.x = x;
    c.t = t;
    Derived d;
    std::string error;
    ASSERT_TRUE(derive(c, d, error)) << error;
    PointModel model(x, t);
    std::vector<double> values;
    std::size_t failed = 0;
    solutions::Status status;
    EXPECT_FALSE(model.relative(c, d, values, failed, status));
    EXPECT_EQ(failed, 1u);
    EXPECT_NE(status, solutions::Status::kOk);
  }
}

}  // namespace
}  // namespace kit

namespace kit {
namespace {

// The derivatives over the model's pieces and threads, with the special
// functions over arrays where the build has the vector kernels, are the
// pointwise ones to the bit.
TEST(PointModel, GradientsAreThePointwiseOnesToTheBit) {
  std::vector<double> x, t;
  for (int k = 0; k < 300; ++k) {
    x.push_back(k % 3 == 0 ? 0.0 : 2.0 + 0.1 * k);
    t.push_back(k % 7 == 0 ? 0.0 : 0.5 * k);
  }
  const struct {
    solutions::Boundary boundary;
    double decay;
    std::optional<double> pulse;
  } cases[] = {{solutions::Boundary::kFirstType, 0.01, 20.0},
               {solutions::Boundary::kFirstType, -0.002, std::nullopt},
               {solutions::Boundary::kThirdType, 0.0, 20.0}};
  FitThreads threads(3);
  for (const auto& c : cases) {
    Case one;
    one.boundary = c.boundary;
    one.velocity = 0.5;
    one.dispersion = 1.25;
    one.retardation = 1.5;
    one.decay = c.decay;
    one.pulse = c.pulse;
    one.x = {1.0};
    one.t = {1.0};
    Derived d;
    std::string error;
    ASSERT_TRUE(derive(one, d, error)) << error;
    PointModel model(x, t);
    model.share_with(&threads);
    std::vector<double> c_rel;
    std::size_t failed = 0;
    solutions::Status status;
    ASSERT_TRUE(model.relative(one, d, c_rel, failed, status));
    std::vector<engine::Gradient> g;
    ASSERT_TRUE(model.gradients(d, g, {}, c_rel.data()));
    for (std::size_t i = 0; i < x.size(); ++i) {
      engine::Gradient alone;
      engine::Status s;
      engine::gradients(d.model, &x[i], &t[i], 1, &alone, &s, {}, &c_rel[i]);
      ASSERT_EQ(s, engine::Status::kOk);
      const double a[] = {g[i].velocity, g[i].dispersion, g[i].decay, g[i].retardation,
                          g[i].pulse};
      const double b[] = {alone.velocity, alone.dispersion, alone.decay, alone.retardation,
                          alone.pulse};
      for (int k = 0; k < 5; ++k) {
        if (std::isnan(b[k])) {
          EXPECT_TRUE(std::isnan(a[k])) << i << " " << k;
        } else {
          EXPECT_EQ(a[k], b[k]) << "point " << i << ", derivative " << k;
        }
      }
    }
  }
}

}  // namespace
}  // namespace kit

namespace kit {
namespace {

// Times that many observations share go to the engine as rows (its vector
// path where the build has it), the others one by one: every point is the
// engine's own value to the bit, in its place, with or without threads.
TEST(PointModel, RowsOfASharedTimeAreThePointwiseValues) {
  std::vector<double> x, t;
  for (double time : {0.0, 5.0, 20.0, 21.5, 60.0}) {
    for (int w = 0; w < 12; ++w) {
      x.push_back(w == 0 ? 0.0 : 2.5 * w);
      t.push_back(time);
    }
  }
  for (int k = 0; k < 30; ++k) {  // scattered among them, no time shared
    x.insert(x.begin() + 3 * k, 1.0 + k);
    t.insert(t.begin() + 3 * k, 0.7 + 3.1 * k);
  }
  FitThreads threads(3);
  for (auto boundary : {solutions::Boundary::kFirstType, solutions::Boundary::kThirdType}) {
    for (bool pulse : {false, true}) {
      for (FitThreads* shared : {static_cast<FitThreads*>(nullptr), &threads}) {
        Case c;
        c.boundary = boundary;
        c.velocity = 0.5;
        c.dispersion = 1.25;
        c.decay = 0.004;
        if (pulse) c.pulse = 20.0;
        c.x = {1.0};
        c.t = {1.0};
        Derived d;
        std::string error;
        ASSERT_TRUE(derive(c, d, error)) << error;
        PointModel model(x, t);
        model.share_with(shared);
        std::vector<double> c_rel;
        std::size_t failed = 0;
        solutions::Status status;
        ASSERT_TRUE(model.relative(c, d, c_rel, failed, status));
        for (std::size_t i = 0; i < x.size(); ++i) {
          double alone = 0.0;
          ASSERT_EQ(engine::concentration(d.model, x[i], t[i], alone), engine::Status::kOk);
          EXPECT_EQ(c_rel[i], alone) << "x = " << x[i] << ", t = " << t[i];
        }
      }
    }
  }
}

}  // namespace
}  // namespace kit
