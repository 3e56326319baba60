/*
 * Sends bytes to one descriptor: standard output, set in the constructor, or a pending file's,
 * obtained by the first write or by finish. fail records the reason and status, after which write
 * and finish return false at once. For a file, finish closes the descriptor and then commits,
 * while abandon discards the pending file.
 */
#include "kit/streamed_output.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "kit/error.h"

namespace kit {

StreamedOutput::StreamedOutput(std::string path)
    : path_(std::move(path)), to_stdout_(path_.empty() || path_ == "-") {
  if (to_stdout_) fd_ = 1;
}

bool StreamedOutput::fail(int status) {
  // errno is read here, so fail has to come before abandon, whose calls may overwrite it.
  message_ = "cannot write '" + (to_stdout_ ? std::string("standard output") : path_) +
             "': " + std::strerror(errno);
  status_ = status;
  failed_ = true;
  return false;
}

bool StreamedOutput::open() {
  if (fd_ >= 0) return true;
  if (!pending_.create(path_)) return fail(kUsageStatus);
  fd_ = pending_.fd();
  return true;
}

bool StreamedOutput::write(std::string_view bytes) {
  if (failed_) return false;
  if (!open()) return false;
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(fd_, p, left);
    // An interrupted call wrote nothing and is repeated unchanged; a short write, say 4096 of
    // 10000 bytes, leaves 5904 for the next turn.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      fail(kValueStatus);
      abandon();
      return false;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}

bool StreamedOutput::finish() {
  if (failed_) return false;
  if (to_stdout_) return true;
  if (!open()) return false;
  // The descriptor is the pending output's own: commit closes it, and a
  // failure to close (a delayed write error) must be seen before the rename.
  const int fd = pending_.release_fd();
  fd_ = -1;
  if (close(fd) != 0) {
    fail(kValueStatus);
    abandon();
    return false;
  }
  if (!pending_.commit()) return fail(kValueStatus);
  return true;
}

void StreamedOutput::abandon() {
  if (to_stdout_) return;
  pending_.discard();
  fd_ = -1;
}

}  // namespace kit
