/*
 * Cuts a region of points into blocks by index arithmetic, and runs numbered blocks through a
 * parallel prepare and a serial consume. The two halves share no state, just the idea of a block
 * number k. In a run, workers take a block number together with a free slot, prepare outside the
 * lock, and park the slot in a ring until the block's turn comes. A slot is freed after its block
 * is consumed or dropped, which bounds the work in flight.
 */
#include "kit/ordered_blocks.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "kit/workers.h"

namespace kit {

BlockPlan::BlockPlan(const Region& region, PointOrder order, std::size_t budget)
    : region_(region), order_(order) {
  // A budget of 0 would divide by zero below.
  budget = std::max<std::size_t>(budget, 1);
  const std::size_t line = order == PointOrder::kTimesOuter ? region.width() : region.height();
  const std::size_t lines = order == PointOrder::kTimesOuter ? region.height() : region.width();
  if (line == 0 || lines == 0) return;
  if (line <= budget) {
    // Lines of 7 points with a budget of 14 go two to a block, so 5 lines make (5 + 2 - 1) / 2 = 3
    // blocks.
    lines_per_block_ = budget / line;
    blocks_ = (lines + lines_per_block_ - 1) / lines_per_block_;
  } else {
    piece_ = budget;
    pieces_per_line_ = (line + budget - 1) / budget;
    blocks_ = lines * pieces_per_line_;
  }
}

// There is no range check: k has to be below blocks().
Region BlockPlan::block(std::size_t k) const {
  const bool times_outer = order_ == PointOrder::kTimesOuter;
  // Outer coordinate range [o0, o1) and inner range [i0, i1), as indexes.
  std::size_t o0, o1, i0, i1;
  const std::size_t outer_begin = times_outer ? region_.t_begin : region_.x_begin;
  const std::size_t outer_end = times_outer ? region_.t_end : region_.x_end;
  const std::size_t inner_begin = times_outer ? region_.x_begin : region_.t_begin;
  const std::size_t inner_end = times_outer ? region_.x_end : region_.t_end;
  // piece_ stays 0 unless a line is longer than the budget.
  if (piece_ == 0) {
    o0 = outer_begin + k * lines_per_block_;
    o1 = std::min(outer_end, o0 + lines_per_block_);
    i0 = inner_begin;
    i1 = inner_end;
  } else {
    o0 = outer_begin + k / pieces_per_line_;
    o1 = o0 + 1;
    i0 = inner_begin + (k % pieces_per_line_) * piece_;
    i1 = std::min(inner_end, i0 + piece_);
  }
  Region r;
  if (times_outer) {
    r = Region{o0, o1, i0, i1};
  } else {
    r = Region{i0, i1, o0, o1};
  }
  return r;
}

namespace {

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

class OrderedJob {
 public:
  OrderedJob(std::size_t blocks, std::size_t slots,
             const std::function<bool(std::size_t, std::size_t)>& prepare,
             const std::function<bool(std::size_t, std::size_t)>& consume)
      : prepare_(prepare), consume_(consume), end_(blocks), ready_(slots, kNone) {
    for (std::size_t s = slots; s > 0; --s) free_.push_back(s - 1);
  }

  std::size_t consumed() const { return next_consume_ - dropped_; }

  // Takes blocks in increasing order while a slot is free; after each one
  // it prepared, a worker consumes every ready block in order unless
  // another worker is already doing so.
  void work() {
    std::unique_lock lock(mutex_);
    while (true) {
      changed_.wait(lock, [this] { return next_take_ >= end_ || !free_.empty(); });
      if (next_take_ >= end_) return;
      const std::size_t k = next_take_++;
      const std::size_t slot = free_.back();
      free_.pop_back();
      lock.unlock();
      const bool go_on = prepare_(k, slot);
      lock.lock();
      if (!go_on) {
        // Lowering end_ keeps block k itself but shuts out later ones; the minimum keeps an
        // earlier end set by another worker. Waiters are woken to see it.
        end_ = std::min(end_, k + 1);
        changed_.notify_all();
      }
      // Blocks in flight are consecutive and no more than the slots, so the entry at k modulo the
      // slots is free.
      ready_[k % ready_.size()] = slot;
      consume_ready(lock);
    }
  }

 private:
  void consume_ready(std::unique_lock<std::mutex>& lock) {
    // A worker that finds consuming_ set may leave: the one consuming checks the ring again after
    // it relocks, and picks up this entry.
    while (!consuming_ && next_consume_ < next_take_ &&
           ready_[next_consume_ % ready_.size()] != kNone) {
      std::size_t& entry = ready_[next_consume_ % ready_.size()];
      const std::size_t slot = entry;
      entry = kNone;
      const std::size_t k = next_consume_;
      if (k < end_) {
        consuming_ = true;
        lock.unlock();
        const bool go_on = consume_(k, slot);
        lock.lock();
        consuming_ = false;
        if (!go_on) end_ = std::min(end_, k + 1);
        ++next_consume_;
      } else {
        // Prepared before the job was cut short: dropped. Not counted.
        ++dropped_;
        ++next_consume_;
      }
      // Returned after consume_ is done with the slot's contents, since the next worker to take it
      // may overwrite them.
      free_.push_back(slot);
      changed_.notify_all();
    }
  }

  const std::function<bool(std::size_t, std::size_t)>& prepare_;
  const std::function<bool(std::size_t, std::size_t)>& consume_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::size_t end_;               // blocks at or past it are not taken
  std::size_t next_take_ = 0;
  std::size_t next_consume_ = 0;  // blocks before it are consumed or dropped
  std::size_t dropped_ = 0;
  bool consuming_ = false;
  std::vector<std::size_t> ready_;  // by block modulo slots: its slot, or kNone
  std::vector<std::size_t> free_;
};

}  // namespace

std::size_t run_ordered_blocks(std::size_t blocks, unsigned threads, std::size_t slots,
                               const std::function<bool(std::size_t, std::size_t)>& prepare,
                               const std::function<bool(std::size_t, std::size_t)>& consume) {
  if (blocks == 0) return 0;
  slots = std::max<std::size_t>(slots, 1);
  // Threads beyond the number of blocks or slots would just wait.
  threads = static_cast<unsigned>(std::min<std::size_t>({threads, blocks, slots}));
  OrderedJob job(blocks, slots, prepare, consume);
  run_workers(std::max(threads, 1u), [&job](unsigned) { job.work(); });
  return job.consumed();
}

}  // namespace kit
