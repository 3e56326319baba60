#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include "driver/run.h"

int main(int argc, char** argv) {
  // A write the system refuses must reach the run's own error report, not
  // end the process by a signal: a report beyond the file-size limit fails
  // with EFBIG, and standard output without a reader with EPIPE.
  signal(SIGXFSZ, SIG_IGN);
  signal(SIGPIPE, SIG_IGN);
  // A standard stream closed at start is held by a stand-in that refuses
  // its direction (EBADF), so that no run file is opened in its place and
  // receives the console's bytes.
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) < 0) {
      int held = open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY);
      if (held >= 0 && held != fd) {
        dup2(held, fd);
        close(held);
      }
    }
  }
  driver::run(argc, argv);
}
