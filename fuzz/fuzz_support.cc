#include "fuzz/fuzz_support.h"

#include <errno.h>
#include <fcntl.h>
#include <sanitizer/common_interface_defs.h>
#include <setjmp.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cfenv>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// The program traps its own floating-point faults (SIGFPE is its arithmetic
// report), so AddressSanitizer must let it install that handler; libFuzzer
// then owns SIGFPE in the fuzzer itself, where a trap is a finding.
extern "C" const char* __asan_default_options() { return "handle_sigfpe=0"; }
extern "C" const char* __ubsan_default_options() { return "print_stacktrace=1"; }

// Bounds of the inline 8-bit coverage counters of the whole executable, laid
// out by the linker for the instrumented code.
extern "C" {
extern uint8_t __start___sancov_cntrs[] __attribute__((weak, visibility("hidden")));
extern uint8_t __stop___sancov_cntrs[] __attribute__((weak, visibility("hidden")));
[[noreturn]] void __real__exit(int status);
[[noreturn]] void __wrap__exit(int status);
}

namespace fuzz_support {
namespace {

sigjmp_buf* g_landing = nullptr;
int g_status = 0;

struct SharedCoverage {
  volatile int filled;
  uint8_t counters[1];
};
SharedCoverage* g_shared = nullptr;
size_t g_counter_count = 0;
bool g_in_child = false;
int g_request_fd = -1;
int g_answer_fd = -1;
pid_t g_forker = -1;

// A duplicate of standard error as it was at start-up: the sanitizers report
// there, and so do the targets about their findings.
int real_stderr() {
  static const int fd = [] {
    const int d = dup(2);
    __sanitizer_set_report_fd(reinterpret_cast<void*>(static_cast<intptr_t>(d)));
    return d;
  }();
  return fd;
}
// Taken before main, so even the first report goes to the right place.
const int g_real_stderr_at_start = real_stderr();

int capture_fd() {
  static const int fd = [] {
    const int f = memfd_create("soltran_fuzz_stderr", MFD_CLOEXEC);
    if (f < 0) std::abort();
    return f;
  }();
  return fd;
}

// The files the targets and the runs put in the directory.
const char* const kWorkFiles[] = {"deck.dat", "GLQ.PTS", "dialogue", "stdout", "stderr",
                                  "report.out"};

// A process of its own that removes the directory once the fuzzer has
// ended, however it ends (a finding aborts it): it waits for the end of a
// pipe whose other end only the fuzzer and its runs hold. It allocates
// nothing, since it is forked from a process that may have other threads.
void remove_when_gone(const char* dir) {
  int fds[2];
  if (pipe(fds) != 0) return;
  const pid_t pid = fork();
  if (pid != 0) {
    close(fds[0]);
    return;  // fds[1] stays open for the life of the fuzzer
  }
  close(fds[1]);
  for (char c;;) {
    const ssize_t n = read(fds[0], &c, 1);
    if (n == 0 || (n < 0 && errno != EINTR)) break;
  }
  for (const char* f : kWorkFiles) {
    char path[512];
    std::snprintf(path, sizeof path, "%s/%s", dir, f);
    unlink(path);
  }
  rmdir(dir);
  __real__exit(0);
}

void write_all(int fd, const char* p, size_t n) {
  while (n > 0) {
    const ssize_t w = write(fd, p, n);
    if (w <= 0) std::abort();
    p += w;
    n -= static_cast<size_t>(w);
  }
}

void child_sanitizer_death() { __real__exit(kSanitizerFinding); }

}  // namespace

int guarded_call(void (*body)(void*), void* arg) {
  sigjmp_buf landing;
  if (sigsetjmp(landing, 1) == 0) {
    g_landing = &landing;
    body(arg);
    g_landing = nullptr;
    fesetenv(FE_DFL_ENV);
    return kReturned;
  }
  // Back from a run end: the program's floating-point settings go with it.
  fesetenv(FE_DFL_ENV);
  return g_status;
}

const std::string& work_dir() {
  // Memory-backed when the machine has it: each input rewrites files there.
  static const std::string dir = [] {
    const char* base = std::getenv("TMPDIR");
    if (!base || !*base) base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    std::string pattern = std::string(base) + "/soltran_fuzz_XXXXXX";
    if (!mkdtemp(pattern.data())) std::abort();
    remove_when_gone(pattern.c_str());
    return pattern;
  }();
  return dir;
}

void write_bytes(const std::string& path, const uint8_t* data, size_t size) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) std::abort();
  write_all(fd, reinterpret_cast<const char*>(data), size);
  close(fd);
}

std::string read_bytes(const std::string& path) {
  std::string s;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return s;
  char buffer[4096];
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) s.append(buffer, n);
  close(fd);
  return s;
}

StderrCapture::StderrCapture() {
  real_stderr();
  const int fd = capture_fd();
  if (ftruncate(fd, 0) != 0 || lseek(fd, 0, SEEK_SET) != 0) std::abort();
  dup2(fd, 2);
}

StderrCapture::~StderrCapture() {
  if (active_) finish();
}

std::string StderrCapture::finish() {
  active_ = false;
  dup2(real_stderr(), 2);
  const int fd = capture_fd();
  std::string s;
  char buffer[1024];
  if (lseek(fd, 0, SEEK_SET) != 0) std::abort();
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) s.append(buffer, n);
  return s;
}

void say(const std::string& text) { write_all(real_stderr(), text.data(), text.size()); }

void start_forker(void (*body)()) {
  real_stderr();
  work_dir();
  g_counter_count = static_cast<size_t>(__stop___sancov_cntrs - __start___sancov_cntrs);
  void* p = mmap(nullptr, sizeof(SharedCoverage) + g_counter_count, PROT_READ | PROT_WRITE,
                 MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) std::abort();
  g_shared = static_cast<SharedCoverage*>(p);
  int request[2], answer[2];
  if (pipe2(request, O_CLOEXEC) != 0 || pipe2(answer, O_CLOEXEC) != 0) std::abort();
  const pid_t forker = fork();
  if (forker < 0) std::abort();
  if (forker > 0) {
    g_forker = forker;
    close(request[0]);
    close(answer[1]);
    g_request_fd = request[1];
    g_answer_fd = answer[0];
    return;
  }
  close(request[1]);
  close(answer[0]);
  // One byte asks for a run; the end of the pipe (the fuzzer has gone) ends
  // this process.
  for (char c; read(request[0], &c, 1) == 1;) {
    const pid_t pid = fork();
    if (pid < 0) {
      say("\n*** fork of a run failed: " + std::string(std::strerror(errno)) + "\n");
      std::abort();
    }
    if (pid == 0) {
      close(request[0]);
      close(answer[1]);
      g_in_child = true;
      // A sanitizer drops a report file it inherited from another process.
      __sanitizer_set_report_fd(reinterpret_cast<void*>(static_cast<intptr_t>(real_stderr())));
      __sanitizer_set_death_callback(child_sanitizer_death);
      // Only the child's own run is its coverage.
      std::memset(__start___sancov_cntrs, 0, g_counter_count);
      body();
      __real__exit(0);
    }
    int wstatus = 0;
    while (waitpid(pid, &wstatus, 0) < 0) {
    }
    if (write(answer[1], &wstatus, sizeof wstatus) != sizeof wstatus) break;
  }
  __real__exit(0);
}

int run_in_child() {
  g_shared->filled = 0;
  const char c = 1;
  int wstatus = 0;
  // The fuzzer's own timer interrupts the wait now and then.
  ssize_t sent, got;
  do {
    sent = write(g_request_fd, &c, 1);
  } while (sent < 0 && errno == EINTR);
  do {
    got = sent == 1 ? read(g_answer_fd, &wstatus, sizeof wstatus) : 0;
  } while (got < 0 && errno == EINTR);
  if (sent != 1 || got != sizeof wstatus) {
    int forker_status = 0;
    const pid_t gone = waitpid(g_forker, &forker_status, WNOHANG);
    say("\n*** the process that forks the runs has gone (wait status " +
        std::to_string(gone == g_forker ? forker_status : -1) + ")\n");
    std::abort();
  }
  if (g_shared->filled) {
    uint8_t* mine = __start___sancov_cntrs;
    const uint8_t* theirs = g_shared->counters;
    for (size_t i = 0; i < g_counter_count; ++i) {
      if (theirs[i] > mine[i]) mine[i] = theirs[i];
    }
  }
  return wstatus;
}

}  // namespace fuzz_support

using fuzz_support::g_counter_count;
using fuzz_support::g_in_child;
using fuzz_support::g_landing;
using fuzz_support::g_shared;
using fuzz_support::g_status;

extern "C" void __wrap__exit(int status) {
  if (sigjmp_buf* landing = g_landing) {
    g_landing = nullptr;
    g_status = status;
    siglongjmp(*landing, 1);
  }
  if (g_in_child && g_shared) {
    std::memcpy(g_shared->counters, __start___sancov_cntrs, g_counter_count);
    g_shared->filled = 1;
  }
  __real__exit(status);
}
