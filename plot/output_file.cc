#include "plot/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace plot {
namespace {

PendingOutput* g_pending = nullptr;

// The temporary file as the signal handler sees it: its name in a fixed
// buffer (mkostemp fills it in place) and a flag that is set only while the
// file exists. Both change only with the cleanup signals held, so the
// handler never sees a half-written name nor unlinks a name it did not create.
char g_temporary_path[4096];
volatile sig_atomic_t g_temporary_exists = 0;

constexpr int kCleanupSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM};

extern "C" void remove_temporary_and_reraise(int signal_number) {
  if (g_temporary_exists) unlink(g_temporary_path);
  g_temporary_exists = 0;
  // Die of the signal itself, so the caller sees how the run ended.
  struct sigaction default_action;
  std::memset(&default_action, 0, sizeof default_action);
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  sigaction(signal_number, &default_action, nullptr);
  raise(signal_number);
}

// A signal ignored by whoever started the process (nohup, a background
// job) stays ignored.
void install_cleanup_handlers() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  for (const int signal_number : kCleanupSignals) {
    struct sigaction previous;
    if (sigaction(signal_number, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN) {
      continue;
    }
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = remove_temporary_and_reraise;
    sigemptyset(&action.sa_mask);
    for (const int other : kCleanupSignals) sigaddset(&action.sa_mask, other);
    sigaction(signal_number, &action, nullptr);
  }
}

// Holds the cleanup signals for its lifetime.
class CleanupSignalsHeld {
 public:
  CleanupSignalsHeld() {
    sigset_t held;
    sigemptyset(&held);
    for (const int signal_number : kCleanupSignals) sigaddset(&held, signal_number);
    sigprocmask(SIG_BLOCK, &held, &saved_);
  }
  ~CleanupSignalsHeld() { sigprocmask(SIG_SETMASK, &saved_, nullptr); }
  CleanupSignalsHeld(const CleanupSignalsHeld&) = delete;
  CleanupSignalsHeld& operator=(const CleanupSignalsHeld&) = delete;

 private:
  sigset_t saved_;
};

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool format_of(const std::string& name, Format& format) {
  const size_t slash = name.rfind('/');
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
  // A name that is only an extension (".svg") names a hidden file, not a format.
  if (dot == (slash == std::string::npos ? 0 : slash + 1)) return false;
  std::string ext;
  for (size_t k = dot + 1; k < name.size(); ++k) ext += lower(name[k]);
  if (ext == "svg") {
    format = Format::kSvg;
  } else if (ext == "png") {
    format = Format::kPng;
  } else if (ext == "pdf") {
    format = Format::kPdf;
  } else {
    return false;
  }
  return true;
}

std::string directory_of(const std::string& name) {
  const size_t slash = name.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return name.substr(0, slash);
}

PendingOutput::~PendingOutput() { discard(); }

bool PendingOutput::create(const std::string& final_name) {
  discard();
  final_ = final_name;
  const size_t slash = final_name.rfind('/');
  const std::string dir = slash == std::string::npos ? "" : final_name.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? final_name : final_name.substr(slash + 1);
  const std::string pattern = dir + "." + base + ".XXXXXX";
  if (pattern.size() >= sizeof g_temporary_path) {
    errno = ENAMETOOLONG;
    return false;
  }
  install_cleanup_handlers();
  int fd = -1;
  {
    const CleanupSignalsHeld held;
    std::memcpy(g_temporary_path, pattern.c_str(), pattern.size() + 1);
    fd = mkostemp(g_temporary_path, O_CLOEXEC);
    if (fd < 0) return false;
    g_temporary_exists = 1;
    g_pending = this;
  }
  const mode_t mask = umask(0);
  umask(mask);
  fchmod(fd, 0666 & ~mask);
  temporary_ = g_temporary_path;
  fd_ = fd;
  pending_ = true;
  return true;
}

int PendingOutput::release_fd() {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

bool PendingOutput::commit() {
  if (!pending_) {
    errno = ENOENT;
    return false;
  }
  if (fd_ >= 0) {
    close(fd_);
    fd_ = -1;
  }
  {
    const CleanupSignalsHeld held;
    if (std::rename(temporary_.c_str(), final_.c_str()) != 0) {
      const int error = errno;
      discard();
      errno = error;
      return false;
    }
    if (g_pending == this) g_temporary_exists = 0;
  }
  pending_ = false;
  if (g_pending == this) g_pending = nullptr;
  return true;
}

void PendingOutput::discard() {
  if (fd_ >= 0) {
    close(fd_);
    fd_ = -1;
  }
  if (pending_) {
    const CleanupSignalsHeld held;
    unlink(temporary_.c_str());
    if (g_pending == this) g_temporary_exists = 0;
    pending_ = false;
  }
  if (g_pending == this) g_pending = nullptr;
}

void discard_pending_output() {
  if (g_pending) g_pending->discard();
}

}  // namespace plot
