/*
 * Produces random words as a pure function of seed, purpose, index and draw number, using the
 * counter-based Philox generator.
 */
#include "uncertainty/random_stream.h"

#include <Random123/philox.h>

namespace uncertainty {

RandomStream::RandomStream(std::uint64_t seed, Purpose purpose, std::uint64_t index)
    : seed_(seed), purpose_(static_cast<std::uint64_t>(purpose)), index_(index) {}

std::array<std::uint64_t, 4> RandomStream::block(std::uint64_t b) const {
  r123::Philox4x64 generator;
  const r123::Philox4x64::key_type key = {{seed_, purpose_}};
  const r123::Philox4x64::ctr_type counter = {{index_, b, 0, 0}};
  const r123::Philox4x64::ctr_type out = generator(counter, key);
  return {out[0], out[1], out[2], out[3]};
}

// A block serves four draws, so a new one is computed only at slot 0.
std::uint64_t RandomStream::next_word() {
  const std::uint64_t slot = draw_ % 4;
  if (slot == 0) words_ = block(draw_ / 4);
  ++draw_;
  return words_[slot];
}

// Leaves the stream's position alone; draw 6 is word 2 of block 1.
std::uint64_t RandomStream::word_at(std::uint64_t draw) const { return block(draw / 4)[draw % 4]; }

}  // namespace uncertainty
