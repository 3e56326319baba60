// Blocks of work on several threads with a result that does not depend on
// how many: blocks are handed out in increasing order from a shared
// counter and each writes only its own slot. A thread the system refuses to
// start is no error: the work runs on those that did, down to the caller's.
#ifndef UNCERTAINTY_PARALLEL_H_
#define UNCERTAINTY_PARALLEL_H_

#include <cstddef>
#include <functional>

namespace uncertainty {

// `requested`, or the number of processors when 0 (at least 1).
unsigned thread_count(unsigned requested);

// Runs task(b) for blocks b = 0 .. blocks-1 on up to `threads` threads
// (0: all processors), each under the engine's quiet floating-point
// environment. A task returns false (or throws) to fail: no block after it
// is started, every block before it still runs, and the smallest failed
// block is returned; `blocks` when every one succeeded.
std::size_t run_blocks(std::size_t blocks, unsigned threads,
                       const std::function<bool(std::size_t block)>& task);

}  // namespace uncertainty

#endif  // UNCERTAINTY_PARALLEL_H_
