/*
 * Writes a finished text to standard output or to a named file, and refuses an output that is one
 * of the inputs. A file goes through plot::PendingOutput: create, write, close, then commit, or
 * discard when writing or closing fails. Failures to write become Error exceptions whose text is
 * built from errno.
 */
#include "kit/output.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "kit/error.h"
#include "plot/output_file.h"

namespace kit {
namespace {

bool write_all(int fd, std::string_view bytes) {
  const char* p = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    const ssize_t n = write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    p += n;
    left -= static_cast<size_t>(n);
  }
  return true;
}

// Reads errno, so it has to run before another call can change it.
std::string failure(const std::string& path) {
  return "cannot write '" + path + "': " + std::strerror(errno);
}

}  // namespace

void emit(const std::string& path, std::string_view bytes) {
  if (path.empty() || path == "-") {
    if (!write_all(1, bytes)) throw Error(kValueStatus, failure("standard output"));
    return;
  }
  plot::PendingOutput output;
  if (!output.create(path)) throw Error(kUsageStatus, failure(path));
  const int fd = output.release_fd();
  const bool written = write_all(fd, bytes);
  const int write_errno = errno;
  const bool closed = close(fd) == 0;
  if (!written || !closed) {
    // close may have replaced the errno of a failed write, so the saved one is put back. The
    // message is made before discard(), which could change errno again.
    errno = written ? errno : write_errno;
    const std::string message = failure(path);
    output.discard();
    throw Error(kValueStatus, message);
  }
  if (!output.commit()) throw Error(kValueStatus, failure(path));
}

void refuse_input_as_output(const std::string& output, const std::vector<NamedInput>& inputs) {
  if (output.empty() || output == "-") return;
  struct stat out;
  // A device or a FIFO can be both read and written (/dev/null, a terminal).
  if (stat(output.c_str(), &out) != 0 || !S_ISREG(out.st_mode)) return;
  for (const NamedInput& input : inputs) {
    struct stat in;
    if (input.path.empty() || stat(input.path.c_str(), &in) != 0) continue;
    // Device and inode identify the file itself, so a link or another spelling of the path is
    // caught too.
    if (in.st_dev == out.st_dev && in.st_ino == out.st_ino) {
      usage_error("output '" + output + "' is the " + input.what + " itself");
    }
  }
}

}  // namespace kit
