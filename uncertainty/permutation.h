// A random permutation of [0, n) evaluated one index at a time, with no
// table: a Feistel network on the smallest even number of bits that holds
// n - 1, walked until it lands inside [0, n) (fewer than four steps on
// average). A Latin hypercube's strata for realization i are then a
// function of (seed, n, i) alone, like its other draws.
#ifndef UNCERTAINTY_PERMUTATION_H_
#define UNCERTAINTY_PERMUTATION_H_

#include <array>
#include <cstdint>

namespace uncertainty {

class IndexPermutation {
 public:
  IndexPermutation() = default;
  // n >= 1; the key chooses the permutation.
  IndexPermutation(std::uint64_t n, std::uint64_t key);
  std::uint64_t operator()(std::uint64_t i) const;

 private:
  static constexpr int kRounds = 6;
  std::uint64_t encrypt(std::uint64_t x) const;

  std::uint64_t n_ = 1;
  int half_bits_ = 1;
  std::uint64_t half_mask_ = 1;
  std::array<std::uint64_t, kRounds> keys_{};
};

}  // namespace uncertainty

#endif  // UNCERTAINTY_PERMUTATION_H_
