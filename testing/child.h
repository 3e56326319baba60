// Test support: run a piece of the program, or the program itself, in a
// child process with its own standard input, output and error, so that runs
// that end the process (normally or through a report) can be checked byte
// for byte together with their exit status.
#ifndef TESTING_CHILD_H_
#define TESTING_CHILD_H_

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <algorithm>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "testing/program_emulator.h"

namespace testing_support {

// Built with AddressSanitizer: it takes SIGSEGV and SIGBUS for its own
// report, so a program's handlers for them are never installed there.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

inline bool sanitizer_takes(int signal_number) {
  return kAddressSanitizer && (signal_number == SIGSEGV || signal_number == SIGBUS);
}

struct ChildResult {
  std::string out;
  std::string err;
  int status = -1;  // the exit status, or 1000 + signal number
};

inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// The names in a directory, "." and ".." left out, sorted.
inline std::vector<std::string> directory_entries(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      const std::string n = e->d_name;
      if (n != "." && n != "..") names.push_back(n);
    }
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A fresh directory under the system's temporary directory.
inline std::string make_temp_dir() {
  char pattern[] = "/tmp/soltran_test_XXXXXX";
  const char* dir = mkdtemp(pattern);
  if (!dir) std::abort();
  return dir;
}

// Runs `body` in a child whose standard input holds `input`, with the
// working directory `cwd` (when not empty). A body that returns ends the
// child with status 0.
inline ChildResult run_in_child(const std::function<void()>& body, const std::string& input = "",
                                const std::string& cwd = "") {
  const std::string dir = make_temp_dir();
  const std::string in_path = dir + "/stdin", out_path = dir + "/stdout",
                    err_path = dir + "/stderr";
  write_file(in_path, input);
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    int in = open(in_path.c_str(), O_RDONLY);
    int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    close(in);
    close(out);
    close(err);
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(250);
    body();
    _exit(0);
  }
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  ChildResult r;
  r.out = read_file(out_path);
  r.err = read_file(err_path);
  r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 1000 + WTERMSIG(wstatus);
  std::remove(in_path.c_str());
  std::remove(out_path.c_str());
  std::remove(err_path.c_str());
  rmdir(dir.c_str());
  return r;
}

// True in a build for another processor, whose programs (the tests too) run
// under an emulator: qemu-user, for one, keeps the guest's address-space
// limits from the host.
inline bool programs_run_emulated() { return kProgramEmulator[0] != nullptr; }

// Runs the built program with `args` (after the program name) in `cwd`. It
// starts as a shell would start it: every signal at its default action and
// none blocked, whatever the test process has set. `before_exec`, when
// given, runs in the child just before the program replaces it (to set a
// limit, change a stream or drop privileges); it may end the child itself.
// In a build for another processor the program runs under the build's
// emulator (kProgramEmulator), which then stands before it in argv.
inline ChildResult run_program(const std::string& program, const std::vector<std::string>& args,
                               const std::string& input, const std::string& cwd,
                               const std::function<void()>& before_exec = {}) {
  return run_in_child(
      [&] {
        for (int sig = 1; sig < NSIG; ++sig) {
          if (sig != SIGKILL && sig != SIGSTOP) signal(sig, SIG_DFL);
        }
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        if (before_exec) before_exec();
        std::vector<char*> argv;
        for (const char* const* word = kProgramEmulator; *word; ++word) {
          argv.push_back(const_cast<char*>(*word));
        }
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(251);
      },
      input, cwd);
}

}  // namespace testing_support

#endif  // TESTING_CHILD_H_
