#include "engine/exp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/special_reference.h"

namespace engine {
namespace {

TEST(EngineExp, WithinOneUlpOfTheReferenceOverTheWholeRange) {
  std::vector<testing::ExpRow> exps;
  std::vector<testing::ScaledErfcRow> js;
  testing::read_special_reference(exps, js);
  ASSERT_GE(exps.size(), 4000u);
  double worst = 0.0;
  for (const auto& r : exps) {
    // Below the normal range a result keeps fewer bits: one subnormal step.
    if (std::fabs(r.value) < 0x1p-1022) {
      EXPECT_LE(std::fabs(exp(r.x) - r.value), 0x1p-1074) << r.x;
      continue;
    }
    worst = std::max(worst, testing::ulps(exp(r.x), r.value));
  }
  EXPECT_LE(worst, 1.0);
  std::printf("exp: largest error %.3f ulp\n", worst);
}

TEST(EngineExp, EdgesOfTheRange) {
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(exp(0.0), 1.0);
  EXPECT_EQ(exp(-0.0), 1.0);
  EXPECT_EQ(exp(710.0), inf);
  EXPECT_EQ(exp(inf), inf);
  EXPECT_EQ(exp(-inf), 0.0);
  EXPECT_EQ(exp(-746.0), 0.0);
  EXPECT_TRUE(std::isnan(exp(std::numeric_limits<double>::quiet_NaN())));
  // The largest finite result and the smallest subnormal one.
  EXPECT_EQ(exp(709.782712893384), 0x1.fffffffffff2ap+1023);  // mpmath, rounded
  EXPECT_EQ(exp(-745.1), 0x1p-1074);
}

}  // namespace
}  // namespace engine
