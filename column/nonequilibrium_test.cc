#include "column/nonequilibrium.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "engine/concentration.h"

namespace column {
namespace {

using engine::Boundary;

struct Case {
  Model model;
  Inlet inlet;
  double z = 0.0;
  double t = 0.0;
  double expected = 0.0;
  std::string line;
};

Inlet parse_inlet(const std::string& text) {
  Inlet inlet;
  std::istringstream in(text);
  std::string item;
  while (std::getline(in, item, ',')) {
    const std::size_t colon = item.find(':');
    inlet.time.push_back(std::stod(item.substr(0, colon)));
    inlet.value.push_back(std::stod(item.substr(colon + 1)));
  }
  return inlet;
}

std::vector<Case> reference_cases() {
  std::vector<Case> cases;
  std::ifstream in(COLUMN_REFERENCE_DIR "/nonequilibrium_reference.txt");
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#' || line[0] == 'i') continue;  // i0, i1: the Bessel lines
    std::istringstream f(line);
    std::string boundary, mode, inlet;
    Case c;
    Model& m = c.model;
    f >> boundary >> mode >> m.peclet >> m.retardation >> m.beta >> m.omega >> m.mu1 >> m.mu2 >>
        m.initial >> m.production1 >> m.production2 >> inlet >> c.z >> c.t >> c.expected;
    if (!f) continue;
    m.boundary = boundary == "first" ? Boundary::kFirstType : Boundary::kThirdType;
    m.mode = mode == "flux" ? Mode::kFlux : mode == "second" ? Mode::kSecond : Mode::kResident;
    c.inlet = parse_inlet(inlet);
    c.line = line;
    cases.push_back(c);
  }
  return cases;
}

// Every value within its own estimate of the Laplace-inversion reference,
// and the estimate within 1e-10 of the value where C >= 1e-12 (1e-22
// absolute below); at a loose tolerance the estimate still covers the error.
TEST(Nonequilibrium, MatchesLaplaceInversionWithinItsEstimate) {
  const std::vector<Case> cases = reference_cases();
  ASSERT_GE(cases.size(), 67u);
  for (const Case& c : cases) {
    Estimate e;
    ASSERT_EQ(concentration(c.model, c.inlet, c.z, c.t, e), Status::kOk) << c.line;
    EXPECT_LE(std::fabs(e.value - c.expected), e.error) << c.line << "\n  got " << e.value;
    EXPECT_LE(e.error, c.expected >= 1e-12 ? 1e-10 * c.expected : 1e-22) << c.line;
    Estimate loose;
    ASSERT_EQ(concentration(c.model, c.inlet, c.z, c.t, loose, 1e-5), Status::kOk);
    EXPECT_LE(std::fabs(loose.value - c.expected), loose.error) << c.line;
  }
}

// x:c,... as written for an inlet (time:value,...).
std::vector<ProfileStep> parse_profile(const std::string& text) {
  const Inlet pairs = parse_inlet(text);
  std::vector<ProfileStep> profile;
  for (std::size_t i = 0; i < pairs.time.size(); ++i) {
    profile.push_back(ProfileStep{pairs.time[i], pairs.value[i]});
  }
  return profile;
}

// A stepwise initial profile and no inlet against its own Laplace-inversion
// table (profile_reference.py): within the estimate, the estimate within
// 1e-10 of the value; with a pulse inlet added, the two responses add.
TEST(Nonequilibrium, StepwiseInitialProfileMatchesLaplaceInversion) {
  std::ifstream in(COLUMN_REFERENCE_DIR "/profile_reference.txt");
  std::string line;
  int count = 0;
  while (std::getline(in, line)) {
    std::istringstream f(line);
    std::string boundary, mode, profile;
    Model m;
    double z = 0.0, t = 0.0, expected = 0.0;
    f >> boundary >> mode >> m.peclet >> m.retardation >> m.beta >> m.omega >> m.mu1 >> m.mu2 >>
        profile >> z >> t >> expected;
    ASSERT_TRUE(f) << line;
    m.boundary = boundary == "first" ? Boundary::kFirstType : Boundary::kThirdType;
    m.mode = mode == "flux" ? Mode::kFlux : mode == "second" ? Mode::kSecond : Mode::kResident;
    m.initial_profile = parse_profile(profile);
    Estimate e;
    ASSERT_EQ(concentration(m, Inlet{}, z, t, e), Status::kOk) << line;
    EXPECT_LE(std::fabs(e.value - expected), e.error) << line << "\n  got " << e.value;
    EXPECT_LE(e.error, 1e-10 * std::fabs(expected)) << line;
    // Linear in the profile and the inlet: the inlet's response adds.
    Model plain = m;
    plain.initial_profile.clear();
    Estimate inlet_only, both;
    ASSERT_EQ(concentration(plain, Inlet::pulse(0.5), z, t, inlet_only), Status::kOk);
    ASSERT_EQ(concentration(m, Inlet::pulse(0.5), z, t, both), Status::kOk);
    EXPECT_NEAR(both.value, e.value + inlet_only.value, both.error + e.error + inlet_only.error)
        << line;
    ++count;
  }
  EXPECT_GE(count, 14);
}

// A profile of one step from Z = 0 is the uniform initial concentration.
TEST(Nonequilibrium, ProfileFromTheInletIsTheUniformState) {
  for (Mode mode : {Mode::kResident, Mode::kFlux, Mode::kSecond}) {
    for (Boundary b : {Boundary::kFirstType, Boundary::kThirdType}) {
      for (double beta : {1.0, 0.4}) {
        Model uniform;
        uniform.boundary = b;
        uniform.mode = mode;
        uniform.peclet = 8.0;
        uniform.retardation = 2.0;
        uniform.beta = beta;
        uniform.omega = 0.6;
        uniform.mu1 = 0.05;
        uniform.mu2 = 0.1;
        uniform.initial = 0.7;
        Model stepped = uniform;
        stepped.initial = 0.0;
        stepped.initial_profile = {{0.0, 0.7}};
        for (double t : {0.3, 2.0}) {
          Estimate a, c;
          ASSERT_EQ(concentration(uniform, Inlet::step(), 0.6, t, a), Status::kOk);
          ASSERT_EQ(concentration(stepped, Inlet::step(), 0.6, t, c), Status::kOk);
          EXPECT_NEAR(c.value, a.value, 1e-10 * std::fabs(a.value) + a.error + c.error)
              << "mode " << static_cast<int>(mode) << " boundary " << static_cast<int>(b)
              << " beta " << beta << " T " << t;
        }
      }
    }
  }
}

// An exponentially changing inlet: with no change it is the continuous
// inlet scaled, and at a first-type inlet the resident value is the inlet's
// own. (Its values in the dimensional cases: kit/column_reference.py.)
TEST(Nonequilibrium, ExponentialInletLimits) {
  for (Boundary b : {Boundary::kFirstType, Boundary::kThirdType}) {
    for (double beta : {1.0, 0.4}) {
      Model m;
      m.boundary = b;
      m.peclet = 8.0;
      m.retardation = 2.0;
      m.beta = beta;
      m.omega = 0.6;
      m.mu1 = 0.05;
      m.initial = 0.3;
      for (double t : {0.5, 3.0}) {
        Estimate step, flat;
        ASSERT_EQ(concentration(m, Inlet::step(), 0.7, t, step), Status::kOk);
        ASSERT_EQ(concentration(m, Inlet::decaying(1.0, 0.0), 0.7, t, flat), Status::kOk);
        EXPECT_NEAR(flat.value, step.value, step.error + flat.error + 1e-12)
            << "boundary " << static_cast<int>(b) << " beta " << beta << " T " << t;
      }
      if (b == Boundary::kFirstType) {
        Estimate at_inlet;
        ASSERT_EQ(concentration(m, Inlet::decaying(2.0, 0.7), 0.0, 1.5, at_inlet), Status::kOk);
        EXPECT_NEAR(at_inlet.value, 2.0 * std::exp(-0.7 * 1.5), 1e-14);
      }
    }
  }
  Estimate e;
  Inlet bad = Inlet::decaying(1.0, std::nan(""));
  EXPECT_EQ(concentration(Model{}, bad, 1.0, 1.0, e), Status::kInvalid);
}

TEST(Nonequilibrium, RefusesAProfileOutOfOrder) {
  const std::vector<std::vector<ProfileStep>> bad = {
      {{0.5, 1.0}, {0.5, 2.0}},
      {{0.5, 1.0}, {0.2, 2.0}},
      {{-0.1, 1.0}},
      {{0.1, std::nan("")}},
      {{std::numeric_limits<double>::infinity(), 1.0}},
  };
  for (const auto& profile : bad) {
    Model m;
    m.initial_profile = profile;
    Estimate e;
    EXPECT_EQ(concentration(m, Inlet::step(), 1.0, 1.0, e), Status::kInvalid);
  }
}

engine::Model engine_model(Boundary boundary, double peclet, double retardation, double decay) {
  engine::Model m;
  m.boundary = boundary;
  m.velocity = 1.0;
  m.dispersion = 1.0 / peclet;
  m.retardation = retardation;
  m.decay = decay;
  return m;
}

// The limits in which the model is the equilibrium one (the engine's closed
// form): no exchange (omega = 0, R becomes beta R) and a single capacity
// (beta = 1, a loss in the second part passed on to the first).
TEST(Nonequilibrium, EquilibriumLimits) {
  struct Limit {
    const char* name;
    double beta, omega, mu1, mu2;
    double engine_retardation, engine_decay;
    double tolerance;  // relative
  };
  const double r = 2.5;
  const Limit limits[] = {
      {"no exchange", 0.4, 0.0, 0.1, 0.3, 0.4 * r, 0.1, 1e-11},
      {"almost no exchange", 0.4, 1e-9, 0.0, 0.0, 0.4 * r, 0.0, 1e-8},
      {"one capacity", 1.0, 2.0, 0.1, 0.0, r, 0.1, 1e-11},
      {"one capacity, loss in the other", 1.0, 2.0, 0.1, 0.5, r, 0.1 + 2.0 * 0.5 / 2.5, 1e-11},
  };
  for (const Limit& l : limits) {
    for (Boundary b : {Boundary::kFirstType, Boundary::kThirdType}) {
      for (double t : {1.5, 3.0, 6.0}) {
        Model m;
        m.boundary = b;
        m.peclet = 12.0;
        m.retardation = r;
        m.beta = l.beta;
        m.omega = l.omega;
        m.mu1 = l.mu1;
        m.mu2 = l.mu2;
        Estimate e;
        ASSERT_EQ(concentration(m, Inlet::step(), 1.0, t, e), Status::kOk);
        double expected = 0.0;
        ASSERT_EQ(engine::concentration(
                      engine_model(b, m.peclet, l.engine_retardation, l.engine_decay), 1.0, t,
                      expected),
                  engine::Status::kOk);
        EXPECT_NEAR(e.value, expected, l.tolerance * expected + e.error)
            << l.name << ", boundary " << static_cast<int>(b) << ", T = " << t;
      }
    }
  }
}

// Exchange much faster than transport: the equilibrium model with the whole
// R and the losses added, approached like 1/omega (omega (C - C_eq) settles
// on a constant).
TEST(Nonequilibrium, FastExchangeApproachesEquilibriumLikeOneOverOmega) {
  for (auto [mu1, mu2] : {std::pair{0.0, 0.0}, {0.05, 0.1}}) {
    for (Boundary b : {Boundary::kFirstType, Boundary::kThirdType}) {
      for (double t : {1.5, 4.0}) {
        Model m;
        m.boundary = b;
        m.peclet = 12.0;
        m.retardation = 2.5;
        m.beta = 0.4;
        m.mu1 = mu1;
        m.mu2 = mu2;
        double equilibrium = 0.0;
        ASSERT_EQ(engine::concentration(engine_model(b, m.peclet, m.retardation, mu1 + mu2), 1.0,
                                        t, equilibrium),
                  engine::Status::kOk);
        double scaled[2];
        for (int i = 0; i < 2; ++i) {
          m.omega = i == 0 ? 1e5 : 1e6;
          Estimate e;
          ASSERT_EQ(concentration(m, Inlet::step(), 1.0, t, e), Status::kOk);
          scaled[i] = m.omega * (e.value - equilibrium);
        }
        EXPECT_NEAR(scaled[0], scaled[1], 1e-3 * std::fabs(scaled[1]) + 1e-6)
            << "boundary " << static_cast<int>(b) << ", T = " << t << ", mu1 " << mu1;
      }
    }
  }
}

// C_flux = C_res - (1/P) dC_res/dZ, the derivative by central differences.
TEST(Nonequilibrium, FluxIsResidentLessDispersiveFlux) {
  const double h = 1e-4;
  for (Boundary b : {Boundary::kFirstType, Boundary::kThirdType}) {
    for (double t : {0.8, 2.0, 5.0}) {
      Model m;
      m.boundary = b;
      m.peclet = 6.0;
      m.retardation = 1.8;
      m.beta = 0.35;
      m.omega = 0.7;
      m.mu1 = 0.05;
      m.mu2 = 0.02;
      const Inlet inlet = Inlet::pulse(1.5);
      Estimate flux, up, down;
      m.mode = Mode::kFlux;
      ASSERT_EQ(concentration(m, inlet, 0.6, t, flux), Status::kOk);
      m.mode = Mode::kResident;
      ASSERT_EQ(concentration(m, inlet, 0.6 + h, t, up), Status::kOk);
      ASSERT_EQ(concentration(m, inlet, 0.6 - h, t, down), Status::kOk);
      Estimate mid;
      ASSERT_EQ(concentration(m, inlet, 0.6, t, mid), Status::kOk);
      const double derived = mid.value - (up.value - down.value) / (2 * h) / m.peclet;
      EXPECT_NEAR(flux.value, derived, 1e-8) << "boundary " << static_cast<int>(b) << ", T = " << t;
    }
  }
}

// The zeroth moment of a pulse of width T0 leaving Z = 1 (flux-averaged, a
// third-type inlet) is T0 Phi(q(0)) = T0 exp(Z P/2 (1 - sqrt(1 + 4 q(0)/P))),
// q(0) = omega + mu1 - omega^2 / (omega + mu2): T0 itself without losses.
TEST(Nonequilibrium, PulseMassBalance) {
  struct Loss {
    double mu1, mu2;
  };
  for (const Loss& loss : {Loss{0.0, 0.0}, Loss{0.1, 0.3}}) {
    Model m;
    m.boundary = Boundary::kThirdType;
    m.mode = Mode::kFlux;
    m.peclet = 15.0;
    m.retardation = 2.0;
    m.beta = 0.5;
    m.omega = 1.0;
    m.mu1 = loss.mu1;
    m.mu2 = loss.mu2;
    const double t0 = 1.0;
    const Inlet inlet = Inlet::pulse(t0);
    auto c = [&](double t) {
      Estimate e;
      concentration(m, inlet, 1.0, t, e);
      return Integrand{e.value, e.error};
    };
    // The tail falls like exp(-omega T / ((1 - beta) R)) at the latest.
    const Estimate moment = integrate(c, {0.0, 0.5, 1.0, 2.0, 3.0, 5.0, 10.0, 30.0, 120.0},
                                      1e-10, 0.0, 200);
    const double q0 = m.omega + m.mu1 - m.omega * m.omega / (m.omega + m.mu2);
    const double expected = t0 * std::exp(m.peclet / 2 * (1 - std::sqrt(1 + 4 * q0 / m.peclet)));
    EXPECT_NEAR(moment.value, expected, 1e-9 * expected) << "mu1 " << loss.mu1;
  }
}

TEST(Nonequilibrium, RejectsInputsOutsideTheModel) {
  Model good;
  good.peclet = 5.0;
  good.beta = 0.5;
  good.omega = 1.0;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Bad {
    const char* name;
    Model model;
    Inlet inlet;
    double z, t;
  };
  auto with = [&](auto change) {
    Model m = good;
    change(m);
    return m;
  };
  Model flux_first = good;
  flux_first.mode = Mode::kFlux;
  const Bad bad[] = {
      {"P = 0", with([](Model& m) { m.peclet = 0.0; }), Inlet::step(), 1.0, 1.0},
      {"R < 0", with([](Model& m) { m.retardation = -1.0; }), Inlet::step(), 1.0, 1.0},
      {"beta = 0", with([](Model& m) { m.beta = 0.0; }), Inlet::step(), 1.0, 1.0},
      {"beta > 1", with([](Model& m) { m.beta = 1.5; }), Inlet::step(), 1.0, 1.0},
      {"omega < 0", with([](Model& m) { m.omega = -1.0; }), Inlet::step(), 1.0, 1.0},
      {"mu2 < 0", with([](Model& m) { m.mu2 = -0.1; }), Inlet::step(), 1.0, 1.0},
      {"NaN P", with([&](Model& m) { m.peclet = nan; }), Inlet::step(), 1.0, 1.0},
      {"Z < 0", good, Inlet::step(), -0.1, 1.0},
      {"T NaN", good, Inlet::step(), 1.0, nan},
      {"times not ascending", good, Inlet{{0.0, 2.0, 1.0}, {1.0, 0.0, 1.0}}, 1.0, 3.0},
      {"sizes differ", good, Inlet{{0.0, 2.0}, {1.0}}, 1.0, 3.0},
      {"inlet before T = 0", good, Inlet{{-1.0, 2.0}, {1.0, 0.0}}, 1.0, 3.0},
      {"NaN production", with([&](Model& m) { m.production2 = nan; }), Inlet::step(), 1.0, 1.0},
      {"first-type flux at the inlet", flux_first, Inlet::step(), 0.0, 1.0},
      {"no second part", with([](Model& m) {
         m.mode = Mode::kSecond;
         m.beta = 1.0;
         m.omega = 0.0;
       }),
       Inlet::step(), 1.0, 1.0},
  };
  for (const Bad& b : bad) {
    Estimate e{1.0, 1.0};
    EXPECT_EQ(concentration(b.model, b.inlet, b.z, b.t, e), Status::kInvalid) << b.name;
    EXPECT_EQ(e.value, 0.0) << b.name;
  }
}

// Before the inlet's first step nothing has arrived; at a first-type inlet
// the resident concentration, at a third-type one the flux-averaged one, is
// the inlet's own history.
TEST(Nonequilibrium, BeforeTheInletAndAtAFirstTypeInlet) {
  Model m;
  m.peclet = 5.0;
  m.beta = 0.5;
  m.omega = 1.0;
  const Inlet late{{2.0, 4.0}, {0.7, 0.0}};
  for (double t : {-1.0, 0.0, 2.0}) {
    Estimate e{1.0, 1.0};
    ASSERT_EQ(concentration(m, late, 0.5, t, e), Status::kOk);
    EXPECT_EQ(e.value, 0.0) << "T = " << t;
  }
  for (auto [boundary, mode] : {std::pair{Boundary::kFirstType, Mode::kResident},
                                 {Boundary::kThirdType, Mode::kFlux}}) {
    m.boundary = boundary;
    m.mode = mode;
    for (auto [t, g] : {std::pair{1.0, 0.0}, {3.0, 0.7}, {5.0, 0.0}}) {
      Estimate e;
      ASSERT_EQ(concentration(m, late, 0.0, t, e), Status::kOk);
      EXPECT_EQ(e.value, g) << "T = " << t;
    }
  }
}

}  // namespace
}  // namespace column
