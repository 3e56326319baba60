/*
 * Exercises the reader on real files: sizes at and just over the limit, then paths that must be
 * refused with an exact message. The refusals run in a child process, which hands its result back
 * through its exit status and its standard output.
 */
#include "plot/input_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "testing/child.h"
#include "testing/scratch_dir.h"

namespace plot {
namespace {

using InputFile = testing_support::ScratchDirTest;

TEST_F(InputFile, RegularFilesAreReadWholeUpToTheLimit) {
  testing_support::write_file(at("ten"), "0123456789");
  std::string bytes, reason;
  ASSERT_TRUE(read_input_file(at("ten"), bytes, reason, 10)) << reason;
  EXPECT_EQ(bytes, "0123456789");
  // `bytes` still holds the ten digits of the read above, so finding it empty afterwards shows
  // that a refusal clears it.
  EXPECT_FALSE(read_input_file(at("ten"), bytes, reason, 9));
  EXPECT_EQ(reason, "it is larger than 9 bytes, the most an input file may hold");
  EXPECT_EQ(bytes, "");
  testing_support::write_file(at("empty"), "");
  // An empty file is a success with no bytes, not an error.
  EXPECT_TRUE(read_input_file(at("empty"), bytes, reason));
  EXPECT_EQ(byte_limit_text(kMaxInputBytes), "64 MiB");
}

TEST_F(InputFile, WhatIsNotARegularFileIsNamed) {
  ASSERT_EQ(mkdir(at("dir").c_str(), 0755), 0);
  ASSERT_EQ(mkfifo(at("fifo").c_str(), 0644), 0);
  const struct {
    std::string path;
    const char* reason;
  } cases[] = {
      {at("missing"), "No such file or directory"},
      {at("dir"), "it is a directory"},
      {at("fifo"), "it is a FIFO, not a regular file"},
      {"/dev/zero", "it is a character device, not a regular file"},
  };
  for (const auto& k : cases) {
    // In a child with an alarm: an open that waits for a FIFO's writer
    // ends the child by the signal instead of hanging the test.
    const testing_support::ChildResult r = testing_support::run_in_child([&] {
      alarm(10);
      std::string bytes, reason;
      const bool read = read_input_file(k.path, bytes, reason);
      std::string checked;
      const bool check = check_input_file(k.path, checked);
      std::fputs((reason + "|" + checked).c_str(), stdout);
      // _exit() does not flush stdio buffers, so without this the parent could receive no text.
      std::fflush(stdout);
      // Status 0 means that both functions refused the path.
      _exit(read || check ? 1 : 0);
    });
    EXPECT_EQ(r.status, 0) << k.path;
    EXPECT_EQ(r.out, std::string(k.reason) + "|" + k.reason) << k.path;
  }
}

}  // namespace
}  // namespace plot
