// What the fuzz targets share: a way back from a run end, a forked child
// whose coverage reaches the fuzzer, standard error caught around a call,
// and a private directory for the files a target hands to the program.
//
// Every run of the program ends the process through _exit (the normal stop
// and every report). The targets are linked with -Wl,--wrap=_exit, so that
// call lands in __wrap__exit below: inside a guarded call it jumps back to
// the caller with the exit status; in a forked child it first copies the
// child's coverage counters to memory shared with the fuzzer.
#ifndef FUZZ_FUZZ_SUPPORT_H_
#define FUZZ_FUZZ_SUPPORT_H_

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz_support {

// The exit status of a guarded call that ended through a run end.
constexpr int kReturned = -1;

// Calls body(arg); returns kReturned when it returns, or the status the run
// ended with. Floating-point traps are masked again afterwards in both cases.
int guarded_call(void (*body)(void*), void* arg);

// A directory of the target's own under the system's temporary directory,
// made at the first call and removed when the fuzzer ends.
const std::string& work_dir();

void write_bytes(const std::string& path, const uint8_t* data, size_t size);
std::string read_bytes(const std::string& path);

// Standard error of the calls in between, kept in a memory file; the
// sanitizers keep reporting to the real standard error meanwhile.
class StderrCapture {
 public:
  StderrCapture();
  ~StderrCapture();
  StderrCapture(const StderrCapture&) = delete;
  StderrCapture& operator=(const StderrCapture&) = delete;
  // What was written so far; standard error is back where it was.
  std::string finish();

 private:
  bool active_ = true;
};

// The real standard error, for a target's own messages about a finding.
void say(const std::string& text);

// Runs of the whole program, one fresh child process each, forked from a
// small process started early for that purpose (a fork's cost grows with
// the size of the process forked, and the fuzzer grows). start_forker is
// called once, from LLVMFuzzerInitialize; run_in_child then runs `body` in a
// new child and returns its wait status. The child's edges count as the
// fuzzer's own for the input, so the run guides the fuzzing as if it had
// run in place.
void start_forker(void (*body)());
int run_in_child();

// Status with which a child ends when a sanitizer found a fault in it (the
// sanitizers' own status would be 1, a status the program uses).
constexpr int kSanitizerFinding = 86;

}  // namespace fuzz_support

#endif  // FUZZ_FUZZ_SUPPORT_H_
