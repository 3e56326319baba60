// A large job cut into blocks that are prepared in parallel and handed on
// one at a time in their order: a table is evaluated and formatted on every
// core and written as a stream, with only the blocks in flight in memory.
#ifndef KIT_ORDERED_BLOCKS_H_
#define KIT_ORDERED_BLOCKS_H_

#include <cstddef>
#include <functional>

#include "kit/grid.h"

namespace kit {

// The order of a table's points: times outer (x inner), or x outer.
enum class PointOrder { kTimesOuter, kXOuter };

// A region cut into rectangular blocks of at most `budget` points that
// follow each other in `order`: whole lines of the inner coordinate where
// a line fits (several of them to a block), pieces of one line otherwise.
// Each block's points are contiguous in that order.
class BlockPlan {
 public:
  BlockPlan(const Region& region, PointOrder order, std::size_t budget);
  std::size_t blocks() const { return blocks_; }
  Region block(std::size_t k) const;

 private:
  Region region_;
  PointOrder order_;
  std::size_t lines_per_block_ = 1;  // when a whole line fits
  std::size_t pieces_per_line_ = 1;  // when it does not
  std::size_t piece_ = 0;
  std::size_t blocks_ = 0;
};

// Runs prepare(k, slot) for the blocks k = 0 .. blocks-1 on up to `threads`
// threads (fewer when some fail to start) and consume(k, slot) for them in
// increasing k, one call at a time, each in the slot its block was prepared
// in (0 .. slots-1; at most `slots` blocks are in flight). prepare returning
// false makes k the last block consumed; consume returning false makes k
// the last. Returns the number of blocks consumed.
std::size_t run_ordered_blocks(std::size_t blocks, unsigned threads, std::size_t slots,
                               const std::function<bool(std::size_t, std::size_t)>& prepare,
                               const std::function<bool(std::size_t, std::size_t)>& consume);

}  // namespace kit

#endif  // KIT_ORDERED_BLOCKS_H_
