#include "plot/output_file.h"

#include <fcntl.h>
#include <limits.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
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

// Signals sent to the process, and the faults a crash raises in the
// process itself. Both are held while the temporary file's name changes:
// a fault sent from outside (kill -SEGV) would otherwise find the file
// created but not yet marked, and leave it. The held stretches are a few
// system calls, where no fault of the process's own can arise.
constexpr int kCleanupSignals[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGTERM,
                                   SIGALRM, SIGXCPU, SIGXFSZ};
constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGABRT, SIGFPE, SIGILL, SIGTRAP, SIGSYS};

extern "C" void remove_temporary_and_reraise(int signal_number) {
  const int saved_errno = errno;
  if (g_temporary_exists) unlink(g_temporary_path);
  g_temporary_exists = 0;
  // Die of the signal itself, so the caller sees how the run ended. The
  // signal is held until the handler returns; a fault then recurs at its
  // instruction and ends the process with the default action.
  struct sigaction default_action;
  std::memset(&default_action, 0, sizeof default_action);
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  sigaction(signal_number, &default_action, nullptr);
  raise(signal_number);
  errno = saved_errno;
}

// A signal ignored by whoever started the process (nohup, a background
// job) stays ignored, and a fault another part of the process handles
// (a floating-point trap report, a sanitizer) keeps its handler.
void install_cleanup_handlers() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = remove_temporary_and_reraise;
  sigemptyset(&action.sa_mask);
  for (const int other : kCleanupSignals) sigaddset(&action.sa_mask, other);
  for (const int other : kFaultSignals) sigaddset(&action.sa_mask, other);
  for (const int signal_number : kCleanupSignals) {
    struct sigaction previous;
    if (sigaction(signal_number, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN) {
      continue;
    }
    sigaction(signal_number, &action, nullptr);
  }
  for (const int signal_number : kFaultSignals) {
    struct sigaction previous;
    if (sigaction(signal_number, nullptr, &previous) != 0 ||
        (previous.sa_flags & SA_SIGINFO) != 0 || previous.sa_handler != SIG_DFL) {
      continue;
    }
    sigaction(signal_number, &action, nullptr);
  }
}

// Holds the cleanup and fault signals for its lifetime.
class CleanupSignalsHeld {
 public:
  CleanupSignalsHeld() {
    sigset_t held;
    sigemptyset(&held);
    for (const int signal_number : kCleanupSignals) sigaddset(&held, signal_number);
    for (const int signal_number : kFaultSignals) sigaddset(&held, signal_number);
    sigprocmask(SIG_BLOCK, &held, &saved_);
  }
  ~CleanupSignalsHeld() { sigprocmask(SIG_SETMASK, &saved_, nullptr); }
  CleanupSignalsHeld(const CleanupSignalsHeld&) = delete;
  CleanupSignalsHeld& operator=(const CleanupSignalsHeld&) = delete;

 private:
  sigset_t saved_;
};

// The links a name may pass through before it is taken for a loop, as the
// kernel counts them.
constexpr int kMaxLinks = 40;

bool on_proc(const std::string& dir) {
  struct statfs fs;
  return statfs(dir.c_str(), &fs) == 0 && fs.f_type == PROC_SUPER_MAGIC;
}

// "/proc/<this process>/fd/N" (also as /proc/self/fd/N or /dev/fd/N): the
// descriptor N, or -1 for any other name.
int own_descriptor(const std::string& path) {
  const std::string dir = directory_of(path);
  const std::string base = path.substr(path.rfind('/') + 1);
  const bool number = !base.empty() && base.size() <= 9 &&
                      base.find_first_not_of("0123456789") == std::string::npos;
  if (!number) return -1;
  char* real = realpath(dir.c_str(), nullptr);
  if (!real) return -1;
  const bool own = std::string(real) == "/proc/" + std::to_string(getpid()) + "/fd";
  std::free(real);
  return own ? std::atoi(base.c_str()) : -1;
}

// The temporary file's name in `dir` for the final name `base`: ".BASE.XXXXXX",
// BASE cut (at a character's first byte) so the whole stays within the
// directory's limit on a name.
std::string temporary_pattern(const std::string& dir, const std::string& base) {
  long limit = pathconf(dir.empty() ? "." : dir.c_str(), _PC_NAME_MAX);
  if (limit <= 0) limit = NAME_MAX;
  constexpr size_t kAdded = 8;  // the leading dot, ".XXXXXX"
  size_t keep = base.size();
  if (keep + kAdded > static_cast<size_t>(limit)) {
    keep = static_cast<size_t>(limit) > kAdded ? static_cast<size_t>(limit) - kAdded : 0;
    while (keep > 0 && (static_cast<unsigned char>(base[keep]) & 0xC0) == 0x80) --keep;
  }
  return dir + "." + base.substr(0, keep) + ".XXXXXX";
}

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

bool resolve_output(const std::string& name, OutputTarget& target) {
  std::string path = name;
  for (int links = 0;; ++links) {
    // A name under /proc is a descriptor or a kernel setting, never a
    // place for a new file.
    if (on_proc(directory_of(path))) {
      target = {path, true};
      return true;
    }
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) {
      if (errno != ENOENT) return false;
      target = {path, false};  // a new file (its directory is checked on creation)
      return true;
    }
    if (S_ISDIR(st.st_mode)) {
      errno = EISDIR;
      return false;
    }
    if (!S_ISLNK(st.st_mode)) {
      target = {path, !S_ISREG(st.st_mode)};
      return true;
    }
    if (links == kMaxLinks) {
      errno = ELOOP;
      return false;
    }
    char link[PATH_MAX];
    const ssize_t n = readlink(path.c_str(), link, sizeof link);
    if (n < 0) return false;
    if (static_cast<size_t>(n) == sizeof link) {
      errno = ENAMETOOLONG;
      return false;
    }
    const std::string to(link, static_cast<size_t>(n));
    const size_t slash = path.rfind('/');
    path = to[0] == '/' || slash == std::string::npos ? to : path.substr(0, slash + 1) + to;
  }
}

PendingOutput::~PendingOutput() { discard(); }

bool PendingOutput::create(const std::string& final_name) {
  discard();
  OutputTarget target;
  if (!resolve_output(final_name, target)) return false;
  final_ = target.path;
  if (target.in_place) return open_in_place();

  const size_t slash = final_.rfind('/');
  const std::string dir = slash == std::string::npos ? "" : final_.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? final_ : final_.substr(slash + 1);
  const std::string pattern = temporary_pattern(dir, base);
  if (pattern.size() >= sizeof g_temporary_path) {
    errno = ENAMETOOLONG;
    return false;
  }
  struct stat existing;
  const bool replaces = stat(final_.c_str(), &existing) == 0 && S_ISREG(existing.st_mode);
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
  if (replaces) {
    // The new file takes the place of the old one with its owner (where
    // this process may give it) and its mode, as an edit in place would.
    if ((existing.st_uid != geteuid() || existing.st_gid != getegid()) &&
        fchown(fd, existing.st_uid, existing.st_gid) != 0 &&
        fchown(fd, static_cast<uid_t>(-1), existing.st_gid) != 0) {
      // Owned by this process, then: the mode below still holds.
    }
    fchmod(fd, existing.st_mode & 07777);
  } else {
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
  }
  temporary_ = g_temporary_path;
  fd_ = fd;
  pending_ = true;
  return true;
}

bool PendingOutput::open_in_place() {
  const int own = own_descriptor(final_);
  int fd = -1;
  if (own >= 0) {
    // Where the descriptor already writes, at its offset and in its mode
    // (appending, say), as a shell's redirection to /dev/stdout does.
    fd = fcntl(own, F_DUPFD_CLOEXEC, 0);
  } else {
    struct stat st;
    const bool regular = stat(final_.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    fd = open(final_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | (regular ? O_TRUNC : 0));
  }
  if (fd < 0) return false;
  temporary_.clear();
  fd_ = fd;
  pending_ = true;
  in_place_ = true;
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
  if (in_place_) {
    // Nothing to rename; a failed close is a failed write (a device or a
    // network file reports it there).
    const bool closed = fd_ < 0 || close(fd_) == 0;
    fd_ = -1;
    pending_ = false;
    in_place_ = false;
    return closed;
  }
  if (fd_ >= 0) {
    const bool closed = close(fd_) == 0;
    fd_ = -1;
    if (!closed) {
      const int error = errno;
      discard();
      errno = error;
      return false;
    }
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
  if (pending_ && !in_place_) {
    const CleanupSignalsHeld held;
    unlink(temporary_.c_str());
    if (g_pending == this) g_temporary_exists = 0;
  }
  pending_ = false;
  in_place_ = false;
  if (g_pending == this) g_pending = nullptr;
}

void discard_pending_output() {
  if (g_pending) g_pending->discard();
}

}  // namespace plot
