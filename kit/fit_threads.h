// The threads a fit keeps for its whole run: it evaluates the model some
// tens of times, each evaluation too short (a millisecond for thousands of
// observations) to start threads for, so they are started once and wait
// between evaluations. A thread the system refuses is no error: the work
// runs on those that started, down to the calling thread alone.
#ifndef KIT_FIT_THREADS_H_
#define KIT_FIT_THREADS_H_

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace kit {

class FitThreads {
 public:
  // `threads` counts the calling thread: 1 starts none.
  explicit FitThreads(unsigned threads);
  ~FitThreads();
  FitThreads(const FitThreads&) = delete;
  FitThreads& operator=(const FitThreads&) = delete;

  // The threads that take part in run(), the calling one included.
  unsigned size() const { return static_cast<unsigned>(threads_.size()) + 1; }

  // task(k) for k = 0 .. tasks-1, shared among the threads by a counter, on
  // the calling thread too; returns when every task has run. A task must
  // not throw, and its result must not depend on the thread that runs it.
  // `stop`, where given, is asked on the calling thread after each task it
  // ran while others remain; once it returns true no further task starts,
  // and run returns false when the tasks started have ended.
  bool run(std::size_t tasks, const std::function<void(std::size_t)>& task,
           const std::function<bool()>* stop = nullptr);

 private:
  void work();
  // False where `stop` said so.
  bool take_tasks(const std::function<bool()>* stop);

  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::condition_variable wake_, done_;
  const std::function<void(std::size_t)>* task_ = nullptr;
  std::size_t tasks_ = 0;
  std::atomic<std::size_t> next_{0};
  std::atomic<unsigned long> generation_{0};
  std::atomic<unsigned> busy_{0};
  bool stop_ = false;
};

// The process's threads for fits, kept from one fit to the next: starting
// them costs about as much as a fit of a few hundred observations. One fit
// at a time holds them, for as long as the lease lives; a fit that finds
// them held (another thread's fit), or one in a child of fork() (which has
// none of its parent's threads), starts its own.
class FitThreadsLease {
 public:
  // `threads` wanted, the calling one included: 1 leases none. The shared
  // ones are started with `shared` threads where there are none yet, and
  // leased where they are at least `threads`; shared = 0 (or fewer than
  // wanted) starts the lease's own.
  FitThreadsLease(unsigned threads, unsigned shared);
  ~FitThreadsLease();
  FitThreadsLease(const FitThreadsLease&) = delete;
  FitThreadsLease& operator=(const FitThreadsLease&) = delete;

  // The threads to share the work with; null for the calling thread alone.
  FitThreads* get() const { return threads_; }

 private:
  bool shared_ = false;
  FitThreads* threads_ = nullptr;
};

}  // namespace kit

#endif  // KIT_FIT_THREADS_H_
