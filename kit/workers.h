// Work shared among threads that may fail to start: a thread the system
// refuses (an address-space limit, too many threads) is no error, the work
// runs on the threads that did start, down to the calling one alone.
#ifndef KIT_WORKERS_H_
#define KIT_WORKERS_H_

#include <functional>
#include <thread>

namespace kit {

// One thread per processor this process may run on (its affinity mask, so
// that taskset and cgroup limits are honoured), at least one.
unsigned available_threads();

// Starts one thread; throws what std::thread's constructor throws.
using ThreadStarter = std::function<std::thread(std::function<void()>)>;

// Runs work(k) for k = 0 .. n-1 where n is the number of workers that ran:
// k = 0 on the calling thread, the others on threads started by `start`
// (std::thread by default) until `threads` are running or a start fails.
// Returns n (at least 1). The work must not depend on n for its result:
// workers take their pieces from a shared counter.
unsigned run_workers(unsigned threads, const std::function<void(unsigned worker)>& work,
                     const ThreadStarter& start = nullptr);

}  // namespace kit

#endif  // KIT_WORKERS_H_
