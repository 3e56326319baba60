// A whole run of the program over an arbitrary deck. Each input is written
// as deck.dat into the target's directory and run by a forked child exactly
// as a user runs the program (the two file names answered on standard
// input), so every run ends as it would for them: through its stop or its
// report. The fuzzer survives that, and a run that ends in any other way is
// a finding:
// - a signal (a sanitizer's fault, an abort, a hang past the time limit);
// - an exit status the program does not use;
// - status 0 without the stop message, or with anything on standard error;
// - a failure status without exactly one report on standard error;
// - a report file whose last record is not complete.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "driver/run.h"
#include "fuzz/fuzz_support.h"

namespace {

// A run of a full deck takes milliseconds; this is a hang.
constexpr unsigned kChildSeconds = 20;

const std::string& dir() { return fuzz_support::work_dir(); }

size_t count_of(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

bool ends_with(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

std::string printable(const std::string& s) {
  std::string out;
  for (unsigned char c : s) {
    if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n\n";
    } else if (c < 32 || c > 126) {
      static const char kHex[] = "0123456789abcdef";
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

[[noreturn]] void finding(const std::string& what, int wstatus, const std::string& out,
                          const std::string& err) {
  std::string text = "\n*** whole run: " + what + " (wait status " + std::to_string(wstatus) +
                     ")\n--- standard output (tail)\n" +
                     printable(out.size() > 2000 ? out.substr(out.size() - 2000) : out) +
                     "\n--- standard error\n" + printable(err) + "\n";
  fuzz_support::say(text);
  std::abort();
}

void run_child() {
  // The fuzzer's own handlers are not the program's: a fault must reach the
  // parent as the signal itself.
  for (int s : {SIGABRT, SIGILL, SIGALRM, SIGTRAP}) signal(s, SIG_DFL);
  if (chdir(dir().c_str()) != 0) std::abort();
  const int in = open("dialogue", O_RDONLY);
  const int out = open("stdout", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int err = open("stderr", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) {
    std::abort();
  }
  close(in);
  close(out);
  close(err);
  alarm(kChildSeconds);
  char name[] = "soltran";
  char* argv[] = {name, nullptr};
  driver::run(1, argv);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static const char kDialogue[] = "deck.dat\r\nreport.out\r\n";
  fuzz_support::write_bytes(dir() + "/dialogue", reinterpret_cast<const uint8_t*>(kDialogue),
                            sizeof kDialogue - 1);
  fuzz_support::start_forker(run_child);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_support::write_bytes(dir() + "/deck.dat", data, size);
  unlink((dir() + "/report.out").c_str());

  const int wstatus = fuzz_support::run_in_child();

  const std::string out = fuzz_support::read_bytes(dir() + "/stdout");
  const std::string err = fuzz_support::read_bytes(dir() + "/stderr");
  if (WIFSIGNALED(wstatus)) {
    finding(WTERMSIG(wstatus) == SIGALRM ? "hang" : "ended by a signal", wstatus, out, err);
  }
  const int status = WEXITSTATUS(wstatus);
  static const char kStop[] = "Stop - Program terminated.\r\n";
  switch (status) {
    case 0:
      if (!ends_with(out, kStop) && !ends_with(out, std::string(kStop) + "\r\n")) {
        finding("status 0 without the stop message at the end", wstatus, out, err);
      }
      if (!err.empty()) finding("status 0 with standard error", wstatus, out, err);
      break;
    case 1:
    case 129:
    case 131:
    case 132:
    case 255:
      if (err.compare(0, 17, "\r\nrun-time error ") != 0 || count_of(err, "run-time error") != 1 ||
          !ends_with(err, "\r\n") || count_of(err, "\r\n") > 3) {
        finding("failure status without exactly one report", wstatus, out, err);
      }
      if (count_of(out, "Stop - Program terminated.") != 0) {
        finding("failure status after the stop message", wstatus, out, err);
      }
      break;
    case fuzz_support::kSanitizerFinding:
      finding("a sanitizer found a fault in the run (its report is above)", wstatus, out, err);
    default:
      finding("an exit status the program does not use", wstatus, out, err);
  }
  // Every record reaches the report whole, also when the run fails.
  const std::string report = fuzz_support::read_bytes(dir() + "/report.out");
  if (!report.empty() && !ends_with(report, "\r\n")) {
    finding("the report ends inside a record", wstatus, out, err);
  }
  return 0;
}
