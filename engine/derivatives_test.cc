#include "engine/derivatives.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <vector>

namespace engine {
namespace {

constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

struct Row {
  int model, boundary;
  double x, t, V, D, R, mu, T0;
  double d[5];  // dC/dV, dC/dD, dC/dmu, dC/dR, dC/dT0
};

const Row kRows[] = {
#include "engine/derivatives_reference.inc"
};

// A Jacobian needs its columns to about 1e-8; the closed forms give about
// 2e-13 at worst on these points (the dispersion at a front of Peclet number
// 1000, a pulse's dC/dR where its two terms cancel), the third type's flux
// relation about 1e-11 (it loses the Peclet number times eps of C). Each derivative is held
// to 1e-10 of the larger of its own size and a thousandth of the largest of
// its column over the model's points (near a derivative's change of sign
// only the column's scale has a meaning).
constexpr double kTolerance = 1e-10;
constexpr double kColumnShare = 1e-3;

double component(const Gradient& g, int k) {
  const double all[] = {g.velocity, g.dispersion, g.decay, g.retardation, g.pulse};
  return all[k];
}

Model model_of(const Row& r) {
  Model m;
  m.boundary = r.boundary == 1 ? Boundary::kFirstType : Boundary::kThirdType;
  m.velocity = r.V;
  m.dispersion = r.D;
  m.retardation = r.R;
  m.decay = r.mu;
  m.pulse = r.T0;
  return m;
}

TEST(GradientTest, AgreesWithTheReferenceDerivatives) {
  std::map<int, std::vector<double>> largest;
  for (const Row& r : kRows) {
    auto& l = largest.try_emplace(r.model, std::vector<double>(5, 0.0)).first->second;
    for (int k = 0; k < 5; ++k) {
      if (!std::isnan(r.d[k])) l[k] = std::max(l[k], std::fabs(r.d[k]));
    }
  }
  const char* names[] = {"V", "D", "mu", "R", "T0"};
  for (const Row& r : kRows) {
    const Model m = model_of(r);
    Gradient g;
    ASSERT_EQ(gradient(m, r.x, r.t, g), Status::kOk);
    ASSERT_EQ(third_type_transport_applies(m), r.boundary == 3 && r.mu == 0.0);
    // The flux relation two ways: from the first type's C/C0 as the engine
    // gives it, and within the batch, which forms it beside its derivatives.
    Gradient batch = g;
    if (third_type_transport_applies(m)) {
      EXPECT_TRUE(std::isnan(g.velocity) && std::isnan(g.dispersion));
      Model first = m;
      first.boundary = Boundary::kFirstType;
      double c3, c1;
      ASSERT_EQ(concentration(m, r.x, r.t, c3), Status::kOk);
      ASSERT_EQ(concentration(first, r.x, r.t, c1), Status::kOk);
      ASSERT_TRUE(third_type_transport(m, r.x, c3, c1, g));
      Status s;
      gradients(m, &r.x, &r.t, 1, &batch, &s, GradientParts{}, &c3);
      ASSERT_EQ(s, Status::kOk);
    }
    const auto check = [&](const Gradient& got_all, const char* way) {
      for (int k = 0; k < 5; ++k) {
        const double got = component(got_all, k);
        if (std::isnan(r.d[k])) {
          EXPECT_TRUE(std::isnan(got)) << names[k] << " at model " << r.model << way;
          continue;
        }
        const double scale = std::max(std::fabs(r.d[k]), kColumnShare * largest[r.model][k]);
        EXPECT_LE(std::fabs(got - r.d[k]), kTolerance * scale)
            << "dC/d" << names[k] << " of model " << r.model << " at x = " << r.x
            << ", t = " << r.t << ": " << got << " against " << r.d[k] << way;
      }
    };
    check(g, "");
    if (third_type_transport_applies(m)) check(batch, " (batch)");
  }
}

TEST(GradientTest, BatchGivesThePointwiseValues) {
  std::vector<double> x, t;
  const Row& first = kRows[0];
  for (const Row& r : kRows) {
    if (r.model != first.model) continue;
    x.push_back(r.x);
    t.push_back(r.t);
  }
  x.push_back(-1.0);  // outside the model
  t.push_back(10.0);
  std::vector<Gradient> g(x.size());
  std::vector<Status> s(x.size());
  gradients(model_of(first), x.data(), t.data(), x.size(), g.data(), s.data());
  for (std::size_t i = 0; i + 1 < x.size(); ++i) {
    Gradient one;
    ASSERT_EQ(gradient(model_of(first), x[i], t[i], one), Status::kOk);
    EXPECT_EQ(s[i], Status::kOk);
    EXPECT_EQ(g[i].velocity, one.velocity);
    EXPECT_EQ(g[i].retardation, one.retardation);
  }
  EXPECT_EQ(s.back(), Status::kInvalid);
  EXPECT_EQ(g.back().velocity, 0.0);
}

// The parts not asked for are NaN, those asked for the same bits as the
// whole gradient's.
TEST(GradientTest, PartsAskedForAlone) {
  const Row& r = kRows[12];  // a pulse with decay after its end
  ASSERT_GT(r.t, r.T0);
  ASSERT_NE(r.mu, 0.0);
  Gradient whole;
  ASSERT_EQ(gradient(model_of(r), r.x, r.t, whole), Status::kOk);
  const struct {
    GradientParts parts;
  } cases[] = {{{true, false, false}}, {{false, true, false}}, {{false, false, true}}};
  for (const auto& c : cases) {
    Gradient g;
    Status s;
    gradients(model_of(r), &r.x, &r.t, 1, &g, &s, c.parts);
    ASSERT_EQ(s, Status::kOk);
    const auto same = [](bool asked, double got, double all) {
      return asked ? got == all : std::isnan(got);
    };
    EXPECT_TRUE(same(c.parts.transport, g.velocity, whole.velocity));
    EXPECT_TRUE(same(c.parts.transport, g.dispersion, whole.dispersion));
    EXPECT_TRUE(same(c.parts.decay, g.decay, whole.decay));
    EXPECT_TRUE(same(c.parts.time, g.retardation, whole.retardation));
    EXPECT_TRUE(same(c.parts.time, g.pulse, whole.pulse));
  }
}

// Before the injection, and at the boundary of a first type (C/C0 = 1
// there), nothing depends on the parameters.
TEST(GradientTest, ZeroWhereTheConcentrationIsFixed) {
  Model m;
  m.velocity = 0.5;
  m.dispersion = 1.25;
  m.decay = 0.01;
  m.pulse = 10.0;
  const struct {
    Boundary boundary;
    double x, t;
  } cases[] = {{Boundary::kFirstType, 5.0, 0.0},
               {Boundary::kFirstType, 5.0, -1.0},
               {Boundary::kFirstType, 0.0, 20.0},
               {Boundary::kThirdType, 5.0, 0.0}};
  for (const auto& c : cases) {
    m.boundary = c.boundary;
    Gradient g;
    ASSERT_EQ(gradient(m, c.x, c.t, g), Status::kOk);
    EXPECT_EQ(g.retardation, 0.0) << c.x << " " << c.t;
    EXPECT_EQ(g.pulse, 0.0);
    if (c.boundary == Boundary::kFirstType) {
      EXPECT_EQ(g.velocity, 0.0);
      EXPECT_EQ(g.dispersion, 0.0);
      EXPECT_EQ(g.decay, 0.0);
    }
  }
}

TEST(GradientTest, ThirdTypeTransportNeedsAFlow) {
  Model m;
  m.boundary = Boundary::kThirdType;
  m.velocity = 0.0;
  m.dispersion = 1.0;
  Gradient g;
  g.velocity = 7.0;
  EXPECT_TRUE(third_type_transport_applies(m));
  EXPECT_FALSE(third_type_transport(m, 1.0, 0.0, 0.5, g));
  EXPECT_EQ(g.velocity, 7.0);
  m.velocity = 0.5;
  m.decay = 1e-3;
  EXPECT_FALSE(third_type_transport_applies(m));
  m.decay = 0.0;
  m.boundary = Boundary::kFirstType;
  EXPECT_FALSE(third_type_transport_applies(m));
}

TEST(GradientTest, RefusesWhatTheConcentrationRefuses) {
  Model good;
  good.velocity = 0.5;
  good.dispersion = 1.0;
  struct Case {
    double V, D, R, mu, T0, x, t;
  };
  const Case cases[] = {
      {0.5, 0.0, 1.0, 0.0, 0.0, 1.0, 1.0},     // D = 0
      {0.5, 1.0, 0.0, 0.0, 0.0, 1.0, 1.0},     // R = 0
      {0.5, 1.0, 1.0, -1.0, 0.0, 1.0, 1.0},    // growth past VX^2 + 4 DX DK = 0
      {0.5, 1.0, 1.0, 0.0, -1.0, 1.0, 1.0},    // T0 < 0
      {0.5, 1.0, 1.0, 0.0, 0.0, -1.0, 1.0},    // x < 0
      {kNone, 1.0, 1.0, 0.0, 0.0, 1.0, 1.0},   // a NaN
      {0.5, 1.0, 1.0, 0.0, 0.0, 1.0, kNone}};
  for (const Case& c : cases) {
    Model m = good;
    m.velocity = c.V;
    m.dispersion = c.D;
    m.retardation = c.R;
    m.decay = c.mu;
    m.pulse = c.T0;
    Gradient g;
    double value;
    const Status expected = concentration(m, c.x, c.t, value);
    EXPECT_EQ(expected, Status::kInvalid);
    EXPECT_EQ(gradient(m, c.x, c.t, g), expected);
    EXPECT_EQ(g.velocity, 0.0);
  }
}

}  // namespace
}  // namespace engine
