#include "engine/scaled_erfc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <initializer_list>

#include "engine/special_reference.h"

namespace engine {
namespace {

// The measured bounds (docs/numerics.md): the largest errors come from the
// rounding of y = 1 / (1 + z), a shift of z by up to (1 + z) eps, which
// J_n's slope amplifies, and from the factors y^(n + 1).
TEST(EngineScaledErfc, WithinAFewUlpOfTheReference) {
  std::vector<testing::ExpRow> exps;
  std::vector<testing::ScaledErfcRow> js;
  testing::read_special_reference(exps, js);
  ASSERT_GE(js.size(), 4000u);
  const double bound[4] = {2.0, 3.0, 6.0, 7.0};
  for (int n = 0; n < 4; ++n) {
    double worst = 0.0;
    double worst_z = 0.0;
    for (const auto& r : js) {
      if (r.value[n] < 0x1p-1022) {  // below the normal range: absolute
        EXPECT_LE(std::fabs(scaled_erfc(n, r.z) - r.value[n]), 0x1p-1070) << n << " " << r.z;
        continue;
      }
      const double e = testing::ulps(scaled_erfc(n, r.z), r.value[n]);
      if (e > worst) {
        worst = e;
        worst_z = r.z;
      }
    }
    EXPECT_LE(worst, bound[n]) << "J_" << n << " at z = " << worst_z;
    std::printf("J_%d: largest error %.3f ulp at z = %.17g\n", n, worst, worst_z);
  }
}

TEST(EngineScaledErfc, PairsGiveTheBitsOfSingleCalls) {
  for (const double z : {0.0, 1e-9, 0.3, 1.0, 3.9, 4.0, 17.5, 31.0, 1e5, 1e200, double{INFINITY}}) {
    for (int n = 0; n < 3; ++n) {
      double low, high;
      scaled_erfc_pair(n, z, low, high);
      EXPECT_EQ(low, scaled_erfc(n, z)) << n << " " << z;
      EXPECT_EQ(high, scaled_erfc(n + 1, z)) << n << " " << z;
    }
  }
}

TEST(EngineScaledErfc, KnownValuesAndNegativeArguments) {
  EXPECT_EQ(scaled_erfc(0, 0.0), 1.0);
  EXPECT_NEAR(scaled_erfc(1, 0.0), 0x1.20dd750429b6dp-1, 0x1p-52);  // 1/sqrt(pi)
  EXPECT_NEAR(scaled_erfc(2, 0.0), 0.25, 0x1p-54);
  EXPECT_EQ(scaled_erfc(0, INFINITY), 0.0);
  EXPECT_EQ(scaled_erfc(3, INFINITY), 0.0);
  // Far out J_n = 1 / (sqrt(pi) 2^n z^(n + 1)); J_1 there is below every double.
  EXPECT_NEAR(scaled_erfc(0, 1e300) * 1e300, 0x1.20dd750429b6dp-1, 0x1p-50);
  EXPECT_EQ(scaled_erfc(1, 1e300), 0.0);
  // erfcx(-z) = 2 exp(z^2) - erfcx(z); erfcx(-1) = 5.00898008076228346...
  EXPECT_NEAR(erfcx(-1.0), 5.0089800807622834, 4e-15);
  EXPECT_EQ(erfcx(-30.0), INFINITY);
}

}  // namespace
}  // namespace engine
