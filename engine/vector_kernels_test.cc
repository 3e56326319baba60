#include "engine/vector_kernels.h"

#include <gtest/gtest.h>
#include <hwy/highway.h>
#include <hwy/targets.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <vector>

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

}  // namespace
}  // namespace engine
