// The bit table through the vector kernels, every instruction set of this
// machine forced in turn: each must give the recorded x86-64 bits, as the
// scalar functions do.
#include <gtest/gtest.h>
#include <hwy/targets.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/bits_table.h"
#include "engine/concentration.h"
#include "engine/vector_kernels.h"

namespace engine::bits {
namespace {

// Lanes of one point in a first-type row: a whole vector of it on every
// target, and a tail.
constexpr std::size_t kRowLength = 19;

TEST(EngineBitsVector, EveryTargetGivesTheTableBits) {
  std::vector<Row> rows;
  std::string error;
  ASSERT_TRUE(read_table(std::string(ENGINE_REFERENCE_DIR) + "/bits_table.txt", rows, error))
      << error;
  std::vector<const Row*> exps, first_type;
  std::vector<const Row*> js[4];
  for (const Row& r : rows) {
    if (r.kind == Kind::kExp) exps.push_back(&r);
    if (r.kind == Kind::kScaledErfc && r.order >= 0 && r.order <= 3) js[r.order].push_back(&r);
    if (r.kind == Kind::kConcentration && r.order == 1) first_type.push_back(&r);
  }
  ASSERT_GE(exps.size(), 800u);
  ASSERT_GE(first_type.size(), 1500u);

  const std::vector<int64_t> targets = hwy::SupportedAndGeneratedTargets();
  ASSERT_FALSE(targets.empty());
  for (const int64_t target : targets) {
    hwy::SetSupportedTargetsForTest(target);
    const char* name = hwy::TargetName(target);
    int mismatches = 0;
    auto check = [&](const Row& r, double value, int status) {
      if ((!same_bits(value, r.value) || status != r.status) && ++mismatches <= 10) {
        Row here = r;
        here.value = value;
        here.status = status;
        ADD_FAILURE() << name << "\ntable: " << format_row(r) << "\nhere:  " << format_row(here);
      }
    };
    std::vector<double> in, out;
    for (const Row* r : exps) in.push_back(r->in[0]);
    out.assign(in.size(), 0.0);
    exp_many(in.data(), out.data(), in.size());
    for (std::size_t i = 0; i < exps.size(); ++i) check(*exps[i], out[i], 0);
    for (int n = 0; n < 4; ++n) {
      in.clear();
      for (const Row* r : js[n]) in.push_back(r->in[0]);
      out.assign(in.size(), 0.0);
      scaled_erfc_many(n, in.data(), out.data(), in.size());
      for (std::size_t i = 0; i < js[n].size(); ++i) check(*js[n][i], out[i], 0);
    }
    for (const Row* r : first_type) {
      Model m;
      m.velocity = r->in[2];
      m.dispersion = r->in[3];
      m.retardation = r->in[4];
      m.decay = r->in[5];
      m.pulse = r->in[6];
      const std::vector<double> x(kRowLength, r->in[0]);
      std::vector<double> c(kRowLength);
      std::vector<Status> status(kRowLength);
      first_type_row(m, x.data(), kRowLength, r->in[1], c.data(), status.data());
      // The first lane that differs, if any, else the last.
      std::size_t i = 0;
      while (i + 1 < kRowLength && same_bits(c[i], r->value) &&
             static_cast<int>(status[i]) == r->status) {
        ++i;
      }
      check(*r, c[i], static_cast<int>(status[i]));
    }
    EXPECT_EQ(mismatches, 0) << name;
  }
  hwy::SetSupportedTargetsForTest(0);
  std::printf("bit table through the vector kernels on:");
  for (const int64_t target : targets) std::printf(" %s", hwy::TargetName(target));
  std::printf("\n");
}

}  // namespace
}  // namespace engine::bits
