// Counter-based random streams: the draws of realization i are a function of
// (seed, purpose, i, draw number) alone, with no state carried from one
// realization to the next, so any split of the realizations into chunks --
// threads, processes, machines -- gives the same bits.
//
// Layout: Philox4x64-10 (Random123), key = (seed, purpose), counter =
// (index, block, 0, 0). Block b of stream index gives four 64-bit words,
// draws 4b .. 4b+3 of the stream. A uniform is the top 53 bits of a word,
// (w >> 11 + 0.5) / 2^53: strictly inside (0, 1), exact, symmetric about
// 1/2 and the same on every platform (integer arithmetic and one exact
// scaling).
#ifndef UNCERTAINTY_RANDOM_STREAM_H_
#define UNCERTAINTY_RANDOM_STREAM_H_

#include <array>
#include <cstdint>

namespace uncertainty {

// What a stream is for: independent streams for the same seed and index.
enum class Purpose : std::uint64_t {
  kSample = 1,       // parameter draws of a realization
  kPermutation = 2,  // the Latin hypercube's stratum permutations
  kBootstrap = 3,    // resampling of a bootstrap replicate
  kTrajectory = 4,   // a Morris trajectory
};

class RandomStream {
 public:
  RandomStream(std::uint64_t seed, Purpose purpose, std::uint64_t index);

  // The next 64-bit word of the stream.
  std::uint64_t next_word();
  // The next uniform in (0, 1).
  double next_uniform() { return to_uniform(next_word()); }
  // The next integer in [0, n), n >= 1 (the word modulo n: a bias below
  // n / 2^64, negligible for any sample size that fits in memory).
  std::uint64_t next_below(std::uint64_t n) { return next_word() % n; }

  // Word `draw` of the stream without moving along it.
  std::uint64_t word_at(std::uint64_t draw) const;

  static double to_uniform(std::uint64_t word) {
    return (static_cast<double>(word >> 11) + 0.5) * 0x1p-53;
  }

 private:
  std::array<std::uint64_t, 4> block(std::uint64_t b) const;

  std::uint64_t seed_;
  std::uint64_t purpose_;
  std::uint64_t index_;
  std::uint64_t draw_ = 0;
  std::array<std::uint64_t, 4> words_{};
};

// A 64-bit mixing function (the finalizer of splitmix64): a bijection whose
// output bits each depend on every input bit.
constexpr std::uint64_t mix64(std::uint64_t x) {
  x ^= x >> 30;
  x *= 0xbf58476d1ce4e5b9ULL;
  x ^= x >> 27;
  x *= 0x94d049bb133111ebULL;
  x ^= x >> 31;
  return x;
}

}  // namespace uncertainty

#endif  // UNCERTAINTY_RANDOM_STREAM_H_
