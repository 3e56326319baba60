#include "records/write_all.h"

#include <errno.h>
#include <poll.h>
#include <unistd.h>

#include "records/run_end.h"

namespace records {

bool write_all(int fd, const char* bytes, int length, int* error, int* written) {
  *written = 0;
  while (length > 0) {
    ssize_t n = write(fd, bytes, static_cast<size_t>(length));
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        // A stream left non-blocking by another program: wait until it
        // takes bytes again, as a blocking one would.
        pollfd p = {fd, POLLOUT, 0};
        if (poll(&p, 1, -1) >= 0 || errno == EINTR) continue;
      }
      *error = errno;
      return false;
    }
    bytes += n;
    length -= static_cast<int>(n);
    *written += static_cast<int>(n);
  }
  return true;
}

int write_failure_code(int error) {
  return (error == ENOSPC || error == EDQUOT || error == EFBIG) ? kWriteNoSpace
                                                                 : kWriteAccessRefused;
}

}  // namespace records
