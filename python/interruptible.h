// Long work in pieces, with the interpreter's lock released and its signal
// handlers run between pieces, so that Ctrl-C ends a long call with
// KeyboardInterrupt. The pieces run on every core; a worker thread that
// cannot be started leaves its share to the others, and an exception in a
// piece reaches the caller on its own thread, where pybind11 translates it.
#ifndef PYTHON_INTERRUPTIBLE_H_
#define PYTHON_INTERRUPTIBLE_H_

#include <chrono>
#include <cstddef>
#include <functional>

namespace soltran_python {

// The interpreter's signal handlers, asked at most every 50 ms: often enough
// to answer Ctrl-C at once, seldom enough that taking the lock costs nothing
// (another Python thread may hold it for a switch interval).
class SignalWatch {
 public:
  SignalWatch();
  // Called without the interpreter's lock, which it takes to ask. True once a
  // handler raised; its exception is then the pending Python error.
  bool raised();

 private:
  std::chrono::steady_clock::time_point next_;
  bool raised_ = false;
};

// work(0), ..., work(pieces - 1), each exactly once unless the call ends
// early, taken in increasing order by up to `threads` threads (0: one per
// core), the calling thread among them. Called with the interpreter's lock
// held; work runs without it. Throws py::error_already_set when a signal
// handler raised, otherwise the exception of the lowest piece that threw;
// either way no piece is started after it.
void run_pieces(std::size_t pieces, const std::function<void(std::size_t piece)>& work,
                unsigned threads = 0);

}  // namespace soltran_python

#endif  // PYTHON_INTERRUPTIBLE_H_
