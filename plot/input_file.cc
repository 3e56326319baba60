/*
 * Turns a path into an open descriptor or a bounded string, and a refusal into a phrase in
 * `reason` that a caller can put after the file's name. Both check_input_file and read_input_file
 * go through open_input_file, so they refuse the same kinds of file in the same words. The type is
 * taken from the open descriptor, not from the path, so it belongs to the very file that is then
 * read.
 */
#include "plot/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace plot {
namespace {

std::string kind_of(mode_t mode) {
  if (S_ISDIR(mode)) return "it is a directory";
  if (S_ISFIFO(mode)) return "it is a FIFO, not a regular file";
  if (S_ISCHR(mode)) return "it is a character device, not a regular file";
  if (S_ISBLK(mode)) return "it is a block device, not a regular file";
  if (S_ISSOCK(mode)) return "it is a socket, not a regular file";
  return "it is not a regular file";
}

std::string too_large(std::size_t limit) {
  return "it is larger than " + byte_limit_text(limit) + ", the most an input file may hold";
}

}  // namespace

std::string byte_limit_text(std::size_t limit) {
  // Only whole multiples of 1 MiB are shortened: 67108864 gives "64 MiB", but 1572864 stays
  // "1572864 bytes" rather than being rounded.
  if (limit >= (std::size_t{1} << 20) && limit % (std::size_t{1} << 20) == 0) {
    return std::to_string(limit >> 20) + " MiB";
  }
  return std::to_string(limit) + " bytes";
}

int open_input_file(const std::string& path, std::string& reason) {
  // O_NONBLOCK: a FIFO opens at once instead of waiting for a writer, and
  // is then refused by its type. A regular file ignores the flag.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    reason = std::strerror(errno);
    return -1;
  }
  struct stat st;
  if (fstat(fd, &st) != 0) {
    // Taken before close(), which may itself change errno.
    reason = std::strerror(errno);
    close(fd);
    return -1;
  }
  if (!S_ISREG(st.st_mode)) {
    reason = kind_of(st.st_mode);
    close(fd);
    return -1;
  }
  return fd;
}

bool check_input_file(const std::string& path, std::string& reason) {
  const int fd = open_input_file(path, reason);
  if (fd < 0) return false;
  close(fd);
  return true;
}

bool read_input_file(const std::string& path, std::string& bytes, std::string& reason,
                     std::size_t limit) {
  bytes.clear();
  const int fd = open_input_file(path, reason);
  if (fd < 0) return false;
  struct stat st;
  // Refuses an oversized file before any memory is reserved for it; a size equal to the limit
  // passes.
  if (fstat(fd, &st) == 0 && static_cast<unsigned long long>(st.st_size) > limit) {
    close(fd);
    reason = too_large(limit);
    return false;
  }
  bytes.reserve(static_cast<std::size_t>(st.st_size));
  char buffer[65536];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      reason = std::strerror(errno);
      close(fd);
      bytes.clear();
      return false;
    }
    // Tested before the append, so `bytes` never holds more than `limit`, even when the file has
    // grown since fstat.
    if (bytes.size() + static_cast<std::size_t>(n) > limit) {
      close(fd);
      bytes.clear();
      // clear() alone would keep the capacity, which can be close to the limit by now.
      bytes.shrink_to_fit();
      reason = too_large(limit);
      return false;
    }
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  close(fd);
  return true;
}

}  // namespace plot
