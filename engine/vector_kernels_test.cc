#include "engine/vector_kernels.h"

#include <gtest/gtest.h>
#include <hwy/highway.h>
#include <hwy/targets.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <limits>
#include <random>
#include <vector>

#include "engine/concentration.h"
#include "engine/derivatives.h"
#include "engine/exp.h"
#include "engine/scaled_erfc.h"
#include "engine/special_reference.h"

namespace engine {
namespace {

// Every target the machine runs, forced in turn: the bits of the scalar
// functions on the reference arguments and on the edges of the ranges,
// with counts that leave a scalar tail.
TEST(EngineVectorKernels, EveryTargetGivesTheScalarBits) {
  std::vector<testing::ExpRow> exps;
  std::vector<testing::ScaledErfcRow> js;
  testing::read_special_reference(exps, js);
  std::vector<double> x;
  for (const auto& r : exps) x.push_back(r.x);
  const double inf = std::numeric_limits<double>::infinity();
  for (const double v : {0.0, -0.0, 709.78, 709.79, 710.0, -745.1, -745.2, -746.0, inf, -inf,
                         std::numeric_limits<double>::quiet_NaN(), 1e-300, -708.4, -1e6}) {
    x.push_back(v);
  }
  std::vector<double> z;
  for (const auto& r : js) z.push_back(r.z);
  for (const double v : {0.0, 4.0, 1e300, 1e308, inf}) z.push_back(v);
  // Both sides of every edge of the J_n pieces, y = 1 / (1 + z) = k / 32.
  for (int k = 1; k <= 32; ++k) {
    const double edge = 32.0 / k - 1.0;
    for (const double v : {std::nextafter(edge, 0.0), edge, std::nextafter(edge, inf)}) {
      z.push_back(v);
    }
  }

  const std::vector<int64_t> targets = hwy::SupportedAndGeneratedTargets();
  ASSERT_FALSE(targets.empty());
  for (const int64_t target : targets) {
    hwy::SetSupportedTargetsForTest(target);
    std::vector<double> out(x.size());
    exp_many(x.data(), out.data(), x.size() - 1);
    for (std::size_t i = 0; i + 1 < x.size(); ++i) {
      const double want = engine::exp(x[i]);
      ASSERT_EQ(std::bit_cast<uint64_t>(out[i]), std::bit_cast<uint64_t>(want))
          << hwy::TargetName(target) << " exp(" << x[i] << ")";
    }
    for (int n = 0; n < 4; ++n) {
      std::vector<double> j(z.size());
      scaled_erfc_many(n, z.data(), j.data(), z.size());
      for (std::size_t i = 0; i < z.size(); ++i) {
        ASSERT_EQ(std::bit_cast<uint64_t>(j[i]), std::bit_cast<uint64_t>(scaled_erfc(n, z[i])))
            << hwy::TargetName(target) << " J_" << n << "(" << z[i] << ")";
      }
    }
  }
  hwy::SetSupportedTargetsForTest(0);
  std::printf("targets compared:");
  for (const int64_t target : targets) std::printf(" %s", hwy::TargetName(target));
  std::printf("\n");
}

// The first-type row on every target against single calls, bit for bit: the
// README's grid and the reference points of the first type (a row each,
// with an invalid x and one at 0 among them).
TEST(EngineVectorKernels, FirstTypeRowGivesTheBitsOfSingleCallsOnEveryTarget) {
  struct Row {
    Model model;
    double t;
    std::vector<double> x;
  };
  std::vector<Row> rows;
  Model readme;
  readme.velocity = 0.5;
  readme.dispersion = 2.5;
  std::vector<double> x;
  for (int j = 0; j < 1000; ++j) x.push_back(500.0 * j / 999);
  for (const double t : {1.0, 17.0, 250.0, 999.0, 1000.0}) rows.push_back({readme, t, x});
  // What the row hands to single calls: t <= 0, a pulse, the third type, an
  // invalid model.
  rows.push_back({readme, 0.0, x});
  rows.push_back({readme, -1.0, x});
  Model other = readme;
  other.pulse = 30.0;
  rows.push_back({other, 100.0, x});
  other.pulse = 0.0;
  other.boundary = Boundary::kThirdType;
  rows.push_back({other, 100.0, x});
  other.boundary = Boundary::kFirstType;
  other.dispersion = -1.0;
  rows.push_back({other, 100.0, x});
  // Spreads 4 DX t whose reciprocal is not a normal double, below and
  // above: the quotients by them stay divisions, in the row as in a call.
  rows.push_back({readme, 1e-310, x});
  Model wide = readme;
  wide.velocity = 1e-300;
  wide.dispersion = 1e10;
  rows.push_back({wide, 2e297, x});
  std::ifstream in(std::string(ENGINE_REFERENCE_DIR) + "/engine_reference.txt");
  std::string line;
  while (std::getline(in, line) && rows.size() < 3000) {
    if (line.empty() || line[0] != '1') continue;
    std::istringstream fields(line);
    int boundary;
    Row r;
    double xi;
    fields >> boundary >> xi >> r.t >> r.model.velocity >> r.model.dispersion >>
        r.model.retardation >> r.model.decay;
    // Around the point: the front, the boundary, and an invalid x.
    r.x = {xi, 0.0, xi * 0.5, xi * 0.999, xi * 1.001, xi * 2.0, -1.0, xi * 0.9, xi * 1.1};
    rows.push_back(r);
  }
  for (const int64_t target : hwy::SupportedAndGeneratedTargets()) {
    hwy::SetSupportedTargetsForTest(target);
    for (const Row& r : rows) {
      std::vector<double> c(r.x.size());
      std::vector<Status> status(r.x.size());
      first_type_row(r.model, r.x.data(), r.x.size(), r.t, c.data(), status.data());
      for (std::size_t j = 0; j < r.x.size(); ++j) {
        double single;
        const Status s = concentration(r.model, r.x[j], r.t, single);
        ASSERT_EQ(status[j], s) << hwy::TargetName(target) << " x " << r.x[j] << " t " << r.t;
        ASSERT_EQ(std::bit_cast<uint64_t>(c[j]), std::bit_cast<uint64_t>(single))
            << hwy::TargetName(target) << " x " << r.x[j] << " t " << r.t << ": " << c[j]
            << " against " << single;
      }
    }
  }
  hwy::SetSupportedTargetsForTest(0);
}

// The third-type row on every target against single calls, bit for bit:
// the benchmark's model with decay, retardation and a pulse, continuous and
// around the pulse's end, and the third-type reference points (a row each,
// around the point, with an invalid x and one at 0), where the lanes mix
// the vector form, slow flow, other rules and quadratures of dF/dt.
TEST(EngineVectorKernels, ThirdTypeRowGivesTheBitsOfSingleCallsOnEveryTarget) {
  struct Row {
    Model model;
    double t;
    std::vector<double> x;
  };
  std::vector<Row> rows;
  Model decay;
  decay.boundary = Boundary::kThirdType;
  decay.velocity = 0.5;
  decay.dispersion = 2.5;
  decay.retardation = 2.0;
  decay.decay = 0.002;
  std::vector<double> x;
  for (int j = 0; j < 1000; ++j) x.push_back(500.0 * j / 999);
  Model pulse = decay;
  pulse.pulse = 100.0;
  for (const double t : {1.0, 17.0, 100.0, 100.5, 133.0, 250.0, 999.0}) {
    rows.push_back({decay, t, x});
    rows.push_back({pulse, t, x});
  }
  Model growth = decay;
  growth.decay = -0.01;
  rows.push_back({growth, 300.0, x});
  // What the row hands to single calls: t <= 0, no flow, the first type, an
  // invalid model.
  rows.push_back({pulse, 0.0, x});
  rows.push_back({pulse, -1.0, x});
  Model other = decay;
  other.velocity = 0.0;
  rows.push_back({other, 100.0, x});
  other = decay;
  other.boundary = Boundary::kFirstType;
  rows.push_back({other, 100.0, x});
  other = decay;
  other.dispersion = -1.0;
  rows.push_back({other, 100.0, x});
  // Spreads 4 DX t whose reciprocal is not a normal double (as in the
  // first type's test).
  rows.push_back({decay, 1e-310, x});
  other = decay;
  other.velocity = 1e-300;
  other.dispersion = 1e10;
  other.decay = 1e-300;
  rows.push_back({other, 4e297, x});
  // The flow away from the boundary, then toward it or none (V <= 0).
  for (const auto& [file, most] : {std::pair{"/engine_reference.txt", std::size_t{6000}},
                                   std::pair{"/upstream_reference.txt", std::size_t{12000}}}) {
    std::ifstream in(std::string(ENGINE_REFERENCE_DIR) + file);
    std::string line;
    while (std::getline(in, line) && rows.size() < most) {
      if (line.empty() || line[0] != '3') continue;
      std::istringstream fields(line);
      int boundary;
      Row r;
      double xi;
      fields >> boundary >> xi >> r.t >> r.model.velocity >> r.model.dispersion >>
          r.model.retardation >> r.model.decay >> r.model.pulse;
      r.model.boundary = Boundary::kThirdType;
      r.x = {xi, 0.0, xi * 0.5, xi * 0.999, xi * 1.001, xi * 2.0, -1.0, xi * 0.9, xi * 1.1};
      rows.push_back(r);
    }
  }
  for (const int64_t target : hwy::SupportedAndGeneratedTargets()) {
    hwy::SetSupportedTargetsForTest(target);
    for (const Row& r : rows) {
      std::vector<double> c(r.x.size());
      std::vector<Status> status(r.x.size());
      third_type_row(r.model, r.x.data(), r.x.size(), r.t, c.data(), status.data());
      for (std::size_t j = 0; j < r.x.size(); ++j) {
        double single;
        const Status s = concentration(r.model, r.x[j], r.t, single);
        ASSERT_EQ(status[j], s) << hwy::TargetName(target) << " x " << r.x[j] << " t " << r.t;
        ASSERT_EQ(std::bit_cast<uint64_t>(c[j]), std::bit_cast<uint64_t>(single))
            << hwy::TargetName(target) << " x " << r.x[j] << " t " << r.t << " T0 "
            << r.model.pulse << ": " << c[j] << " against " << single;
      }
    }
  }
  hwy::SetSupportedTargetsForTest(0);
}

// Points at their own times on every target against single calls, bit for
// bit. Each case is a model and its points: columns (one x, many times,
// across a pulse's end), scattered points, the edges the vector forms
// leave to single calls (t <= 0, a non-finite or astronomical t, an
// invalid x, an overflow) and the reference points, each with its
// neighbours at other times; counts leave tails on every target.
TEST(EngineVectorKernels, PairsGiveTheBitsOfSingleCallsOnEveryTarget) {
  struct Case {
    Model model;
    std::vector<double> x, t;
  };
  std::vector<Case> cases;
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  std::mt19937_64 random(20);
  const auto uniform = [&](double low, double high) {
    return std::uniform_real_distribution<double>(low, high)(random);
  };
  const auto add = [&](const Model& m) {
    Case c{m, {}, {}};
    // A column at x = 40 across the pulse's end and the edges.
    for (int k = 0; k < 203; ++k) {
      c.x.push_back(40.0);
      c.t.push_back(-5.0 + 1000.0 * k / 202);
    }
    for (const double t : {0.0, -0.0, 1e-300, 5e-324, nan, inf, -inf, 1e300, 99.999, 100.0,
                           100.00001}) {
      c.x.push_back(40.0);
      c.t.push_back(t);
    }
    for (const double x : {0.0, -1.0, nan, inf, 1e300, 1e-300}) {
      c.x.push_back(x);
      c.t.push_back(50.0);
    }
    // Scattered points, near and far from the front.
    for (int k = 0; k < 301; ++k) {
      c.t.push_back(std::exp(uniform(-3.0, 8.0)));
      c.x.push_back(uniform(0.0, 2.0) * c.t.back() * m.velocity / m.retardation + uniform(0, 5));
    }
    cases.push_back(c);
  };
  Model first;
  first.velocity = 0.5;
  first.dispersion = 2.5;
  add(first);
  Model m = first;
  m.decay = -0.3;  // growth beyond the doubles at large x
  m.dispersion = 0.2;
  add(m);
  cases.back().x.push_back(2000.0);
  cases.back().t.push_back(1e5);
  m = first;
  m.retardation = 3.0;
  m.decay = 0.01;
  add(m);
  m.pulse = 100.0;  // point by point
  add(m);
  m = first;
  m.dispersion = -1.0;  // invalid
  add(m);
  Model third = first;
  third.boundary = Boundary::kThirdType;
  third.retardation = 2.0;
  third.decay = 0.002;
  add(third);
  m = third;
  m.decay = 0.0;  // U = VX
  add(m);
  m.pulse = 20.0;
  add(m);
  m = third;
  m.pulse = 100.0;
  add(m);
  m.pulse = 1e-6;
  add(m);
  m = third;
  m.decay = -0.01;
  add(m);
  m.velocity = 0.001;  // slow flow
  add(m);
  m.velocity = 0.0;
  add(m);
  m.velocity = -0.5;
  add(m);
  for (const auto& [file, most] : {std::pair{"/engine_reference.txt", std::size_t{2500}},
                                   std::pair{"/upstream_reference.txt", std::size_t{4000}}}) {
    std::ifstream in(std::string(ENGINE_REFERENCE_DIR) + file);
    std::string line;
    while (std::getline(in, line) && cases.size() < most) {
      if (line.empty() || (line[0] != '1' && line[0] != '3')) continue;
      std::istringstream fields(line);
      int boundary;
      Case r;
      double xi, ti;
      fields >> boundary >> xi >> ti >> r.model.velocity >> r.model.dispersion >>
          r.model.retardation >> r.model.decay;
      if (boundary == 3) fields >> r.model.pulse;
      r.model.boundary = boundary == 1 ? Boundary::kFirstType : Boundary::kThirdType;
      const double T0 = r.model.pulse;
      r.x = {xi, xi, xi, 0.0, xi * 0.999, xi * 1.001, xi, -1.0, xi * 0.5, xi * 2.0, xi};
      r.t = {ti, ti * 0.999, ti * 1.001, ti, ti * 1.01, ti, ti * 0.5, ti, ti * 2.0, ti, T0};
      cases.push_back(r);
    }
  }
  // Spreads 4 DX t whose reciprocal is not a normal double, above and
  // below, in vectors beside times whose reciprocals are: those lanes keep
  // the divisions of a single call.
  for (const Boundary boundary : {Boundary::kFirstType, Boundary::kThirdType}) {
    Model wide = first;
    wide.boundary = boundary;
    wide.velocity = 1e-300;
    wide.dispersion = 1e10;
    wide.decay = boundary == Boundary::kThirdType ? 1e-300 : 0.0;
    Case c{wide, {}, {}};
    for (int k = 0; k < 67; ++k) {
      c.t.push_back(k % 3 == 0 ? 4e297 : (k % 3 == 1 ? 1e290 : 1e-313));
      c.x.push_back(std::sqrt(1e10 * c.t.back()) * (0.1 + 6.0 * (k % 7)));
    }
    cases.push_back(c);
  }
  std::size_t compared = 0;
  for (const int64_t target : hwy::SupportedAndGeneratedTargets()) {
    hwy::SetSupportedTargetsForTest(target);
    for (const Case& r : cases) {
      std::vector<double> c(r.x.size());
      std::vector<Status> status(r.x.size());
      concentration_pairs(r.model, r.x.data(), r.t.data(), r.x.size(), c.data(), status.data());
      for (std::size_t j = 0; j < r.x.size(); ++j) {
        double single;
        const Status s = concentration(r.model, r.x[j], r.t[j], single);
        ASSERT_EQ(status[j], s) << hwy::TargetName(target) << " x " << r.x[j] << " t " << r.t[j];
        ASSERT_EQ(std::bit_cast<uint64_t>(c[j]), std::bit_cast<uint64_t>(single))
            << hwy::TargetName(target) << " x " << r.x[j] << " t " << r.t[j] << " T0 "
            << r.model.pulse << ": " << c[j] << " against " << single;
        ++compared;
      }
    }
  }
  hwy::SetSupportedTargetsForTest(0);
  // The edges and the overflow are among them.
  EXPECT_GT(compared, 10000u);
}

// The first type's partials in the vector kernels against derivatives.cc's
// loops, bit for bit on every target: every part of the gradient and its
// status, for each set of parts asked for, on models whose points take
// the mean of J_1 for dC/dmu (slow flow, early times) and the steady state
// apart (behind the front), a pulse's second time, t <= 0 and invalid
// points, and the third type's flux relation (which takes the first
// type's value); counts leave tails.
TEST(EngineVectorKernels, FirstTypePartialsGiveTheLoopsBitsOnEveryTarget) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  std::vector<Model> models;
  Model m;
  m.velocity = 0.5;
  m.dispersion = 1.25;
  models.push_back(m);
  m.decay = 0.01;
  models.push_back(m);
  m.decay = -0.002;  // growth
  m.retardation = 2.5;
  models.push_back(m);
  m.velocity = 0.001;  // slow flow: the mean for dC/dmu
  m.decay = 0.05;
  models.push_back(m);
  m.velocity = 0.5;
  m.decay = 0.01;
  m.pulse = 20.0;
  models.push_back(m);
  m.velocity = 0.0;  // U = 0 without decay
  m.decay = 0.0;
  m.pulse = 0.0;
  models.push_back(m);
  m = Model{};
  m.boundary = Boundary::kThirdType;
  m.velocity = 0.5;
  m.dispersion = 1.25;
  models.push_back(m);
  m.pulse = 20.0;
  models.push_back(m);
  std::vector<double> x, t;
  for (const double xi : {0.0, 5.0, 25.0, 80.0}) {
    for (int k = 0; k < 61; ++k) {
      x.push_back(xi);
      t.push_back(-2.0 + 300.0 * k * k / 3600.0);
    }
  }
  std::mt19937_64 random(7);
  for (int k = 0; k < 203; ++k) {
    t.push_back(std::exp(std::uniform_real_distribution<double>(-6.0, 7.0)(random)));
    x.push_back(std::uniform_real_distribution<double>(0.0, 1.5)(random) * t.back() * 0.5);
  }
  for (const auto& [xi, ti] : {std::pair{nan, 5.0}, std::pair{-1.0, 5.0}, std::pair{5.0, nan},
                               std::pair{1e-300, 1e-300}, std::pair{5.0, 20.0}}) {
    x.push_back(xi);
    t.push_back(ti);
  }
  const std::vector<GradientParts> asked = {{}, {true, false, false}, {false, true, false},
                                            {false, false, true}, {true, false, true}};
  const auto bits = [](double v) { return std::bit_cast<uint64_t>(v); };
  const Kernels vector{exp_many, scaled_erfc_many, first_type_partials};
  for (const int64_t target : hwy::SupportedAndGeneratedTargets()) {
    hwy::SetSupportedTargetsForTest(target);
    for (const Model& model : models) {
      std::vector<double> value(x.size());
      std::vector<Status> value_status(x.size());
      concentrations(model, x.data(), t.data(), x.size(), value.data(), value_status.data());
      for (const GradientParts& parts : asked) {
        for (const std::size_t n : {x.size(), std::size_t{13}}) {
          std::vector<Gradient> want(n), got(n);
          std::vector<Status> want_status(n), got_status(n);
          gradients(model, x.data(), t.data(), n, want.data(), want_status.data(), parts,
                    value.data(), nullptr);
          gradients(model, x.data(), t.data(), n, got.data(), got_status.data(), parts,
                    value.data(), &vector);
          for (std::size_t i = 0; i < n; ++i) {
            const std::string where = std::string(hwy::TargetName(target)) + " x " +
                                      std::to_string(x[i]) + " t " + std::to_string(t[i]);
            ASSERT_EQ(got_status[i], want_status[i]) << where;
            ASSERT_EQ(bits(got[i].velocity), bits(want[i].velocity)) << where;
            ASSERT_EQ(bits(got[i].dispersion), bits(want[i].dispersion)) << where;
            ASSERT_EQ(bits(got[i].decay), bits(want[i].decay)) << where;
            ASSERT_EQ(bits(got[i].retardation), bits(want[i].retardation)) << where;
            ASSERT_EQ(bits(got[i].pulse), bits(want[i].pulse)) << where;
          }
        }
      }
    }
  }
  hwy::SetSupportedTargetsForTest(0);
}

}  // namespace
}  // namespace engine
