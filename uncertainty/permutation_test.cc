#include "uncertainty/permutation.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace uncertainty {
namespace {

// A bijection of [0, n) for sizes around the powers of four where the
// network's width changes, and different keys give different orders.
TEST(IndexPermutation, IsABijectionOfZeroToN) {
  for (std::uint64_t n : {1, 2, 3, 4, 5, 15, 16, 17, 63, 64, 65, 1000, 4097}) {
    const IndexPermutation pi(n, 77);
    std::vector<int> hits(n, 0);
    for (std::uint64_t i = 0; i < n; ++i) {
      const std::uint64_t j = pi(i);
      ASSERT_LT(j, n) << n;
      ++hits[j];
    }
    for (std::uint64_t j = 0; j < n; ++j) EXPECT_EQ(hits[j], 1) << "n " << n << " j " << j;
  }
}

TEST(IndexPermutation, KeysChooseThePermutation) {
  const IndexPermutation a(1000, 1), b(1000, 2);
  int same = 0, fixed = 0;
  for (std::uint64_t i = 0; i < 1000; ++i) {
    same += a(i) == b(i);
    fixed += a(i) == i;
  }
  // A random permutation agrees with another, or fixes a point, about once.
  EXPECT_LT(same, 10);
  EXPECT_LT(fixed, 10);
}

}  // namespace
}  // namespace uncertainty
