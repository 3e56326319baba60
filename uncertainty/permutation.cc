/*
 * Permutes indices by a keyed Feistel network, repeated until the value falls below n.
 */
#include "uncertainty/permutation.h"

#include "uncertainty/random_stream.h"

namespace uncertainty {

IndexPermutation::IndexPermutation(std::uint64_t n, std::uint64_t key) : n_(n) {
  int bits = 0;
  while (bits < 64 && (n - 1) >> bits != 0) ++bits;
  // For n = 17, n - 1 needs 5 bits, so the halves get 3 each and the domain is 64.
  half_bits_ = bits < 2 ? 1 : (bits + 1) / 2;
  half_mask_ = (std::uint64_t{1} << half_bits_) - 1;
  for (int r = 0; r < kRounds; ++r)
    keys_[r] = mix64(key ^ mix64(0x9e3779b97f4a7c15ULL * static_cast<std::uint64_t>(r + 1)));
}

std::uint64_t IndexPermutation::encrypt(std::uint64_t x) const {
  std::uint64_t left = x >> half_bits_;
  std::uint64_t right = x & half_mask_;
  for (int r = 0; r < kRounds; ++r) {
    const std::uint64_t next = left ^ (mix64(right ^ keys_[r]) & half_mask_);
    left = right;
    right = next;
  }
  return (left << half_bits_) | right;
}

// Needs i < n: the cycle through i then holds a value below n, i itself, so the walk ends.
std::uint64_t IndexPermutation::operator()(std::uint64_t i) const {
  // A bijection of [0, 2^(2 half_bits)) restricted to [0, n) by cycle
  // walking stays a bijection of [0, n).
  std::uint64_t x = encrypt(i);
  while (x >= n_) x = encrypt(x);
  return x;
}

}  // namespace uncertainty
