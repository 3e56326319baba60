#include "engine/flux.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace engine {
namespace {

constexpr double kEps = 0x1p-53;

Model model(Boundary boundary, double V, double D, double R, double mu, double T0) {
  Model m;
  m.boundary = boundary;
  m.velocity = V;
  m.dispersion = D;
  m.retardation = R;
  m.decay = mu;
  m.pulse = T0;
  return m;
}

// The first-type inlet's C_f against mpmath (flux_reference.py, which
// differentiates the resident closed form numerically): within
// (16 + 2 kappa) eps of C_f, a pulse's tail long after it too (where the
// two continuous parts it is the difference of are far larger than C_f).
TEST(FluxConcentration, FirstTypeAgainstReference) {
  std::ifstream in(std::string(ENGINE_REFERENCE_DIR) + "/flux_reference.txt");
  std::string line;
  int rows = 0;
  double worst = 0.0, worst_pulse = 0.0, worst_pulse_relative = 0.0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    // strtod, not >>: some C++ libraries (wasm32's) fail a stream on a
    // value below the doubles' range, which a few references are.
    std::istringstream fields(line);
    double v[10];
    std::string word;
    int read = 0;
    while (read < 10 && fields >> word) {
      char* end = nullptr;
      v[read] = std::strtod(word.c_str(), &end);
      ASSERT_TRUE(end != word.c_str() && *end == '\0') << line;
      ++read;
    }
    ASSERT_EQ(read, 10) << line;
    const double x = v[0], t = v[1], V = v[2], D = v[3], R = v[4], mu = v[5], T0 = v[6],
                 expected = v[7], kappa = v[8], scale = v[9];
    ++rows;
    double c;
    ASSERT_EQ(flux_concentration(model(Boundary::kFirstType, V, D, R, mu, T0), x, t, c),
              Status::kOk)
        << line;
    const double bound = (16.0 + 2.0 * kappa) * kEps * std::fabs(expected);
    EXPECT_LE(std::fabs(c - expected), bound) << line;
    const double error = std::fabs(c - expected);
    if (T0 > 0.0) {
      worst_pulse = std::max(worst_pulse, error / (kEps * scale));
      worst_pulse_relative = std::max(
          worst_pulse_relative, error / ((1.0 + kappa) * kEps * std::fabs(expected)));
    } else {
      worst = std::max(worst, error / ((1.0 + kappa) * kEps * std::fabs(expected)));
    }
  }
  EXPECT_GE(rows, 300);
  std::printf("first-type flux: continuous, worst error / ((1 + kappa) eps |C_f|) = %.3g; "
              "pulse, worst error / (eps scale) = %.3g, / ((1 + kappa) eps |C_f|) = %.3g\n",
              worst, worst_pulse, worst_pulse_relative);
}

// Under a third-type inlet C_f is the first-type resident form: the same
// bits, for a pulse, decay, growth and retardation alike.
TEST(FluxConcentration, ThirdTypeIsFirstTypeResident) {
  const struct {
    double V, D, R, mu, T0, x, t;
  } cases[] = {
      {1.0, 0.5, 1.0, 0.0, 0.0, 2.0, 1.7},   {0.3, 2.0, 3.5, 0.01, 0.0, 1.0, 9.0},
      {2.0, 0.01, 1.2, -0.5, 0.0, 4.0, 2.3}, {1.0, 0.1, 2.0, 0.2, 1.5, 3.0, 7.0},
      {1.0, 0.1, 1.0, 0.0, 0.0, 0.0, 0.5},
  };
  for (const auto& k : cases) {
    double flux, resident;
    ASSERT_EQ(flux_concentration(model(Boundary::kThirdType, k.V, k.D, k.R, k.mu, k.T0), k.x,
                                 k.t, flux),
              Status::kOk);
    ASSERT_EQ(concentration(model(Boundary::kFirstType, k.V, k.D, k.R, k.mu, k.T0), k.x, k.t,
                            resident),
              Status::kOk);
    EXPECT_EQ(std::memcmp(&flux, &resident, sizeof flux), 0) << k.x << " " << k.t;
  }
}

// The first-type form against its definition, C - (D/V) dC/dx with a
// centred difference of the resident C (a check of the derivation that
// does not go through mpmath).
TEST(FluxConcentration, FirstTypeIsResidentMinusGradient) {
  const Model m = model(Boundary::kFirstType, 0.8, 0.3, 1.5, 0.02, 0.0);
  for (const double x : {0.5, 2.0, 6.0}) {
    const double t = 5.0, h = 1e-4;
    double up, down, c, f;
    ASSERT_EQ(concentration(m, x + h, t, up), Status::kOk);
    ASSERT_EQ(concentration(m, x - h, t, down), Status::kOk);
    ASSERT_EQ(concentration(m, x, t, c), Status::kOk);
    ASSERT_EQ(flux_concentration(m, x, t, f), Status::kOk);
    EXPECT_NEAR(f, c - (0.3 / 0.8) * (up - down) / (2.0 * h), 1e-8) << x;
  }
}

TEST(FluxConcentration, ZeroVelocityAndTheStart) {
  double c = 7.0;
  EXPECT_EQ(flux_concentration(model(Boundary::kFirstType, 0.0, 1.0, 1.0, 0.0, 0.0), 1.0, 1.0, c),
            Status::kInvalid);
  EXPECT_EQ(c, 0.0);
  EXPECT_EQ(flux_concentration(model(Boundary::kThirdType, 0.0, 1.0, 1.0, 0.0, 0.0), 1.0, 1.0, c),
            Status::kInvalid);
  EXPECT_EQ(flux_concentration(model(Boundary::kFirstType, 1.0, -1.0, 1.0, 0.0, 0.0), 1.0, 1.0, c),
            Status::kInvalid);
  const Model first = model(Boundary::kFirstType, 1.0, 1.0, 1.0, 0.0, 0.0);
  EXPECT_EQ(flux_concentration(first, 1.0, 0.0, c), Status::kOk);
  EXPECT_EQ(c, 0.0);
  EXPECT_EQ(flux_concentration(first, 0.0, 0.0, c), Status::kOverflow);
  // Far ahead of the front at the least times (where, with a huge D,
  // S/t is beyond the doubles): 0, not inf times 0.
  const Model spread = model(Boundary::kFirstType, 1.0, 1e300, 1.0, 0.0, 0.0);
  for (const double t : {1e-310, 1e-320}) {
    EXPECT_EQ(flux_concentration(spread, 1e30, t, c), Status::kOk) << t;
    EXPECT_EQ(c, 0.0) << t;
  }
  EXPECT_EQ(flux_concentration(model(Boundary::kThirdType, 1.0, 1.0, 1.0, 0.0, 0.0), 0.0, 0.0, c),
            Status::kOk);
  EXPECT_EQ(c, 1.0);
}

TEST(ConcentrationOf, TheThreeModes) {
  const Model m = model(Boundary::kThirdType, 1.0, 0.2, 2.5, 0.0, 0.0);
  double resident, total, flux, first;
  ASSERT_EQ(concentration_of(Mode::kResident, m, 1.0, 2.0, resident), Status::kOk);
  ASSERT_EQ(concentration_of(Mode::kTotal, m, 1.0, 2.0, total), Status::kOk);
  ASSERT_EQ(concentration_of(Mode::kFlux, m, 1.0, 2.0, flux), Status::kOk);
  ASSERT_EQ(concentration(model(Boundary::kFirstType, 1.0, 0.2, 2.5, 0.0, 0.0), 1.0, 2.0, first),
            Status::kOk);
  EXPECT_EQ(total, 2.5 * resident);
  EXPECT_EQ(flux, first);
  EXPECT_NE(flux, resident);
}

}  // namespace
}  // namespace engine
