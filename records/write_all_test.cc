/*
 * Runs write_all against real descriptors that refuse or delay bytes, and checks which run-time
 * code each errno value is sorted into.
 */
#include "records/write_all.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "records/run_end.h"

namespace records {
namespace {

TEST(WriteFailureCode, SpaceFailuresApartFromEveryOtherRefusal) {
  for (int error : {ENOSPC, EDQUOT, EFBIG}) {
    EXPECT_EQ(write_failure_code(error), kWriteNoSpace) << error;
  }
  for (int error : {EBADF, EACCES, EPIPE, EIO, EPERM, 0}) {
    EXPECT_EQ(write_failure_code(error), kWriteAccessRefused) << error;
  }
}

TEST(WriteAll, AFullDeviceRefusesAndTakesNothing) {
  int fd = open("/dev/full", O_WRONLY);
  ASSERT_GE(fd, 0);
  int error = 0;
  // Starting at -1 shows that write_all itself sets the count to 0 when nothing is taken.
  int written = -1;
  EXPECT_FALSE(write_all(fd, "abc", 3, &error, &written));
  EXPECT_EQ(error, ENOSPC);
  EXPECT_EQ(written, 0);
  close(fd);
}

TEST(WriteAll, APipeWithoutReaderRefuses) {
  struct sigaction ignore = {}, old = {};
  // By default SIGPIPE would kill the test process before write could return EPIPE; the old action
  // is put back at the end.
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &old);
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  close(p[0]);
  int error = 0;
  int written = -1;
  EXPECT_FALSE(write_all(p[1], "abc", 3, &error, &written));
  EXPECT_EQ(error, EPIPE);
  EXPECT_EQ(written, 0);
  close(p[1]);
  sigaction(SIGPIPE, &old, nullptr);
}

// A stream left non-blocking: more bytes than the pipe holds, read slowly on
// the other side, all arrive in order and the write reports success.
TEST(WriteAll, ANonBlockingStreamWaitsUntilEveryByteIsTaken) {
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  ASSERT_EQ(fcntl(p[1], F_SETFL, fcntl(p[1], F_GETFL) | O_NONBLOCK), 0);
  // Far more than a Linux pipe holds by default (64 KiB), and the repeating alphabet exposes lost
  // or reordered pieces.
  std::string bytes(300000, '\0');
  for (size_t k = 0; k < bytes.size(); ++k) bytes[k] = static_cast<char>('a' + k % 26);
  std::string received;
  std::thread reader([&] {
    // The pause lets the pipe fill up, so the writer meets EAGAIN and has to poll.
    usleep(50000);
    char chunk[4096];
    ssize_t n;
    while ((n = read(p[0], chunk, sizeof chunk)) > 0) {
      received.append(chunk, static_cast<size_t>(n));
    }
  });
  int error = 0;
  int written = 0;
  const bool ok = write_all(p[1], bytes.data(), static_cast<int>(bytes.size()), &error, &written);
  // The reader's loop ends only when read returns 0, which needs the write end closed; joining
  // first would hang.
  close(p[1]);
  reader.join();
  close(p[0]);
  EXPECT_TRUE(ok);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(written, static_cast<int>(bytes.size()));
  EXPECT_EQ(received, bytes);
}

}  // namespace
}  // namespace records
