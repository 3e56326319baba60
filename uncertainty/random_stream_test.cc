/*
 * Checks the counter-based streams for a reference table's words, for agreement between sequential
 * and indexed drawing, and for separation of streams by seed, purpose and index. Every input is
 * fixed, so the outcome is the same on each run and a failure means that the bits have changed.
 */
#include "uncertainty/random_stream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>

namespace uncertainty {
namespace {

#include "uncertainty/random_stream_reference.inc"

TEST(RandomStream, WordsMatchAnIndependentPhilox) {
  for (const StreamWord& c : kStreamWords) {
    const RandomStream s(c.seed, static_cast<Purpose>(c.purpose), c.index);
    EXPECT_EQ(s.word_at(c.draw), c.word) << c.seed << " " << c.index << " " << c.draw;
  }
}

TEST(RandomStream, SequentialDrawsAreTheIndexedWords) {
  RandomStream walked(9, Purpose::kSample, 3);
  const RandomStream fixed(9, Purpose::kSample, 3);
  // Eleven draws span blocks 0, 1 and 2, so the step into a new four-word block is covered twice.
  for (std::uint64_t d = 0; d < 11; ++d) EXPECT_EQ(walked.next_word(), fixed.word_at(d)) << d;
}

TEST(RandomStream, SeedPurposeAndIndexEachGiveAnotherStream) {
  std::set<std::uint64_t> first;
  for (std::uint64_t seed : {0, 1})
    for (Purpose p : {Purpose::kSample, Purpose::kBootstrap})
      for (std::uint64_t index : {0, 1, 2}) first.insert(RandomStream(seed, p, index).word_at(0));
  // 2 seeds x 2 purposes x 3 indices make 12 streams; two equal first words would shrink the set.
  EXPECT_EQ(first.size(), 12u);
}

TEST(RandomStream, UniformsLieStrictlyInsideTheUnitInterval) {
  EXPECT_EQ(RandomStream::to_uniform(0), 0x1p-54);
  EXPECT_EQ(RandomStream::to_uniform(~std::uint64_t{0}), 1.0 - 0x1p-54);
  EXPECT_EQ(RandomStream::to_uniform(std::uint64_t{1} << 63), 0.5 + 0x1p-54);
}

TEST(RandomStream, IntegersBelowABoundCoverIt) {
  RandomStream s(5, Purpose::kBootstrap, 0);
  std::set<std::uint64_t> seen;
  for (int i = 0; i < 200; ++i) {
    const std::uint64_t x = s.next_below(7);
    ASSERT_LT(x, 7u);
    seen.insert(x);
  }
  EXPECT_EQ(seen.size(), 7u);
}

}  // namespace
}  // namespace uncertainty
