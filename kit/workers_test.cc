/*
 * Checks how run_workers numbers its workers, what it returns and how it copes with failed starts.
 * The first test uses the default starter. The second passes a ThreadStarter that throws after a
 * set number of successes, and its workers draw pieces from a shared counter, so the sum shows
 * whether fewer workers still finish everything.
 */
#include "kit/workers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <system_error>

namespace kit {
namespace {

TEST(Workers, EveryWorkerRunsOnce) {
  std::mutex mutex;
  std::multiset<unsigned> ran;
  const unsigned n = run_workers(4, [&](unsigned k) {
    const std::lock_guard lock(mutex);
    ran.insert(k);
  });
  EXPECT_EQ(n, 4u);
  EXPECT_EQ(ran, (std::multiset<unsigned>{0, 1, 2, 3}));
  EXPECT_EQ(run_workers(0, [](unsigned) {}), 1u);  // the calling thread at least
  EXPECT_GE(available_threads(), 1u);
}

// A start that fails (as std::thread does when the system refuses a
// thread) after `allowed` successes, or with bad_alloc.
TEST(Workers, ThreadsThatFailToStartLeaveTheWorkToTheOthers) {
  for (const unsigned allowed : {0u, 1u, 2u}) {
    for (const bool out_of_memory : {false, true}) {
      unsigned started = 0;
      const ThreadStarter start = [&](std::function<void()> task) {
        // With allowed = 2, workers 1 and 2 start and the try for worker 3 throws, so run_workers
        // stops there and returns 3. The count needs no lock, as start runs on the calling thread.
        if (started == allowed) {
          if (out_of_memory) throw std::bad_alloc();
          throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
        }
        ++started;
        return std::thread(std::move(task));
      };
      std::atomic<std::size_t> next{0};
      std::atomic<std::size_t> sum{0};
      std::mutex mutex;
      std::set<unsigned> ran;
      const unsigned n = run_workers(
          6,
          [&](unsigned k) {
            {
              const std::lock_guard lock(mutex);
              ran.insert(k);
            }
            // Pieces 0 to 999 add up to 499500; a worker ends when it draws 1000 or more.
            for (std::size_t piece; (piece = next++) < 1000;) sum += piece;
          },
          start);
      EXPECT_EQ(n, allowed + 1);
      EXPECT_EQ(ran.size(), allowed + 1u);
      EXPECT_EQ(*ran.rbegin(), allowed);
      EXPECT_EQ(sum, 999u * 1000u / 2);  // all the work, done once
    }
  }
}

}  // namespace
}  // namespace kit
