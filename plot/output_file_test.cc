/*
 * Exercises the output side of the plot code on real files: how a name yields a format and a
 * directory, how links and special files resolve, and how a pending output is committed, discarded
 * or cleaned up. Tests that touch the disk work in a temporary directory of their own, and most
 * compare its full listing, so a leftover temporary file fails them. Cases that end in a signal
 * run in a child process, which reports back through its end status and through what it left on
 * disk. The order under test is create, write, then commit; leaving out the commit must undo the
 * create.
 */
#include "plot/output_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "testing/child.h"

namespace {

using testing_support::directory_entries;

TEST(PlotOutputFile, FormatFollowsTheExtension) {
  struct Case {
    const char* name;
    bool known;
    plot::Format format;
  };
  using F = plot::Format;
  // Only a whole extension after a non-empty base name counts: ".svg" and "d/.png" are names
  // without one, "x.svg/y" has its dot in the directory part, and "x.svgz" merely begins like a
  // known one. The format given for unknown names is filler, since it is compared only when
  // `known` is true.
  for (const Case& c :
       {Case{"a.svg", true, F::kSvg}, Case{"A.SVG", true, F::kSvg},
        Case{"d/a.b.png", true, F::kPng}, Case{"x.Pdf", true, F::kPdf},
        Case{"x.csv", false, F::kSvg}, Case{"x.txt", false, F::kSvg}, Case{"x", false, F::kSvg},
        Case{"x.svg/y", false, F::kSvg}, Case{".svg", false, F::kSvg},
        Case{"d/.png", false, F::kSvg}, Case{"x.svgz", false, F::kSvg}}) {
    plot::Format f = plot::Format::kSvg;
    EXPECT_EQ(plot::format_of(c.name, f), c.known) << c.name;
    if (c.known) {
      EXPECT_EQ(f, c.format) << c.name;
    }
  }
  EXPECT_EQ(plot::directory_of("f.svg"), ".");
  // The root keeps its slash; cutting the name at its last slash alone would leave an empty
  // string.
  EXPECT_EQ(plot::directory_of("/f.svg"), "/");
  EXPECT_EQ(plot::directory_of("a/b/f.svg"), "a/b");
}

// The target ends in .csv, which format_of does not know: create takes a name without regard to
// its format.
TEST(PlotOutputFile, TemporaryBesideTheTargetUntilCommitted) {
  const std::string dir = testing_support::make_temp_dir();
  const std::string target = dir + "/f.csv";
  testing_support::write_file(target, "old");
  {
    plot::PendingOutput out;
    ASSERT_TRUE(out.create(target));
    // Searching backwards from position 0 can match only at the start, so this checks the prefix:
    // the target's directory, a dot, the old name and another dot.
    EXPECT_EQ(out.temporary_name().rfind(dir + "/.f.csv.", 0), 0u);
    testing_support::write_file(out.temporary_name(), "new");
    // Until the commit, a reader of the target sees the old content whole, while the directory
    // holds both files.
    EXPECT_EQ(testing_support::read_file(target), "old");
    EXPECT_EQ(directory_entries(dir).size(), 2u);
    ASSERT_TRUE(out.commit());
  }
  EXPECT_EQ(testing_support::read_file(target), "new");
  EXPECT_EQ(directory_entries(dir), std::vector<std::string>{"f.csv"});

  // Not committed: the temporary file goes, the target stays.
  {
    plot::PendingOutput out;
    ASSERT_TRUE(out.create(target));
    testing_support::write_file(out.temporary_name(), "partial");
  }
  EXPECT_EQ(testing_support::read_file(target), "new");
  EXPECT_EQ(directory_entries(dir), std::vector<std::string>{"f.csv"});
  {
    plot::PendingOutput out;
    ASSERT_TRUE(out.create(target));
    plot::discard_pending_output();
    EXPECT_EQ(directory_entries(dir), std::vector<std::string>{"f.csv"});
    // The global discard has already removed the file, so commit has nothing to put in place and
    // must report failure instead of claiming the target was replaced.
    EXPECT_FALSE(out.commit());
  }

  plot::PendingOutput missing;
  errno = 0;
  EXPECT_FALSE(missing.create(dir + "/no/such/dir/f.svg"));
  EXPECT_EQ(errno, ENOENT);
  std::filesystem::remove_all(dir);
}

// A fatal signal while the temporary file exists removes it and still ends
// the process by that signal; a signal the caller ignores stays ignored.
TEST(PlotOutputFile, SignalRemovesTheTemporaryFile) {
  const std::string dir = testing_support::make_temp_dir();
  for (const int signal_number : {SIGHUP, SIGINT, SIGQUIT, SIGTERM}) {
    const testing_support::ChildResult r = testing_support::run_in_child([&] {
      const rlimit no_core = {0, 0};  // SIGQUIT would dump one
      setrlimit(RLIMIT_CORE, &no_core);
      plot::PendingOutput out;
      // The exit codes tell the failures apart: 20 when create failed, 21 when the process
      // outlived the signal. _exit runs no destructors, so a file that is gone was removed by the
      // signal cleanup and not by ~PendingOutput.
      if (!out.create(dir + "/f.svg")) _exit(20);
      testing_support::write_file(out.temporary_name(), "partial");
      raise(signal_number);
      _exit(21);
    });
    // Death by a signal is reported as 1000 plus its number, so SIGTERM (15) gives 1015 and cannot
    // be confused with an exit code.
    EXPECT_EQ(r.status, 1000 + signal_number) << strsignal(signal_number);
    EXPECT_EQ(directory_entries(dir), std::vector<std::string>{}) << strsignal(signal_number);
  }
  const testing_support::ChildResult ignored = testing_support::run_in_child([&] {
    // Set before create, so that create meets a signal already ignored. The raise below must then
    // return with the temporary file intact, or the commit fails and the child exits with 22.
    std::signal(SIGHUP, SIG_IGN);
    plot::PendingOutput out;
    if (!out.create(dir + "/f.svg")) _exit(20);
    raise(SIGHUP);
    if (!out.commit()) _exit(22);
  });
  EXPECT_EQ(ignored.status, 0);
  EXPECT_EQ(directory_entries(dir), std::vector<std::string>{"f.svg"});
  std::filesystem::remove_all(dir);
}

// A crash while the temporary file exists (a fault inside a library, an
// abort) removes it too, and the process still dies of the fault.
TEST(PlotOutputFile, CrashRemovesTheTemporaryFile) {
  const std::string dir = testing_support::make_temp_dir();
  struct Crash {
    int signal_number;
    void (*crash)();
  };
  // The first entry is a real fault, made through a volatile pointer so that the store is not
  // optimised away. The last is only raised, so a handler that cleaned up and simply returned
  // would let the child run on to exit code 21.
  const Crash crashes[] = {
      {SIGSEGV, [] { *static_cast<volatile int*>(nullptr) = 1; }},
      {SIGABRT, [] { std::abort(); }},
      {SIGBUS, [] { raise(SIGBUS); }},
  };
  for (const Crash& c : crashes) {
    SCOPED_TRACE(strsignal(c.signal_number));
    if (testing_support::sanitizer_takes(c.signal_number)) continue;
    const testing_support::ChildResult r = testing_support::run_in_child([&] {
      const rlimit no_core = {0, 0};
      setrlimit(RLIMIT_CORE, &no_core);
      plot::PendingOutput out;
      if (!out.create(dir + "/f.svg")) _exit(20);
      c.crash();
      _exit(21);
    });
    EXPECT_EQ(r.status, 1000 + c.signal_number);
    EXPECT_EQ(directory_entries(dir), std::vector<std::string>{});
  }
  std::filesystem::remove_all(dir);
}

// Links are followed to the file they lead to; what is not a regular file is
// written in place; a directory or a loop is no output.
TEST(PlotOutputFile, TargetOfAName) {
  const std::string dir = testing_support::make_temp_dir();
  ASSERT_EQ(mkdir((dir + "/d").c_str(), 0755), 0);
  testing_support::write_file(dir + "/d/f.csv", "x");
  ASSERT_EQ(symlink("d/f.csv", (dir + "/rel").c_str()), 0);
  // A chain of two links: abs holds the full path of rel, which in turn holds a path relative to
  // its own directory.
  ASSERT_EQ(symlink((dir + "/rel").c_str(), (dir + "/abs").c_str()), 0);
  // A relative link counts from the directory that holds it, so this one leads to d/g.csv, which
  // does not exist and would be created there.
  ASSERT_EQ(symlink("g.csv", (dir + "/d/dangling").c_str()), 0);
  ASSERT_EQ(symlink("loop", (dir + "/loop").c_str()), 0);
  ASSERT_EQ(mkfifo((dir + "/fifo").c_str(), 0600), 0);
  struct Case {
    std::string name;
    bool ok;
    std::string path;
    bool in_place;
    int error;
  };
  // Following stops at a name under /proc: /dev/stdout becomes /proc/self/fd/1 and goes no
  // further, whatever the descriptor is open on. `path` and `in_place` are compared only for names
  // that resolve, `error` only for those that do not.
  const std::vector<Case> cases = {
      {dir + "/new.csv", true, dir + "/new.csv", false, 0},
      {dir + "/rel", true, dir + "/d/f.csv", false, 0},
      {dir + "/abs", true, dir + "/d/f.csv", false, 0},
      {dir + "/d/dangling", true, dir + "/d/g.csv", false, 0},
      {dir + "/fifo", true, dir + "/fifo", true, 0},
      {"/dev/null", true, "/dev/null", true, 0},
      {"/dev/stdout", true, "/proc/self/fd/1", true, 0},
      {"/proc/self/fd/2", true, "/proc/self/fd/2", true, 0},
      {dir + "/loop", false, "", false, ELOOP},
      {dir + "/d", false, "", false, EISDIR},
      {dir + "/d/f.csv/x", false, "", false, ENOTDIR},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    plot::OutputTarget target;
    errno = 0;
    ASSERT_EQ(plot::resolve_output(c.name, target), c.ok);
    if (c.ok) {
      EXPECT_EQ(target.path, c.path);
      EXPECT_EQ(target.in_place, c.in_place);
    } else {
      EXPECT_EQ(errno, c.error);
    }
  }
  std::filesystem::remove_all(dir);
}

// Written in place: no temporary file, the descriptor is the target's, and
// committing only closes it.
TEST(PlotOutputFile, InPlaceTargetHasNoTemporary) {
  const std::string dir = testing_support::make_temp_dir();
  ASSERT_EQ(mkfifo((dir + "/fifo").c_str(), 0600), 0);
  // Opened for reading and writing, which on Linux does not wait for a peer and gives the FIFO a
  // reader before create opens it for output. O_NONBLOCK makes the read below fail instead of
  // hanging if nothing was written.
  const int reader = open((dir + "/fifo").c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  {
    plot::PendingOutput out;
    ASSERT_TRUE(out.create(dir + "/fifo"));
    EXPECT_TRUE(out.in_place());
    EXPECT_EQ(out.temporary_name(), "");
    ASSERT_EQ(write(out.fd(), "abc", 3), 3);
    EXPECT_TRUE(out.commit());
  }
  char got[8] = {};
  // The three bytes are still there after commit closed the writing descriptor, because `reader`
  // keeps the FIFO open. The zeroed buffer ends the string after them.
  EXPECT_EQ(read(reader, got, sizeof got), 3);
  EXPECT_EQ(std::string(got), "abc");
  close(reader);
  EXPECT_EQ(directory_entries(dir), std::vector<std::string>{"fifo"});
  std::filesystem::remove_all(dir);
}

// The temporary file's name stays within the longest name a directory
// takes, however long the final name.
TEST(PlotOutputFile, TemporaryNameFitsBesideTheLongestName) {
  const std::string dir = testing_support::make_temp_dir();
  // A name may have 255 bytes. The leading dot and 247 bytes of the final name use 248, leaving 7
  // for the rest, so 247 is the longest name kept whole and 248 the first to be shortened.
  for (const size_t length : {1u, 247u, 248u, 255u}) {
    SCOPED_TRACE(length);
    const std::string name = std::string(length, 'n');
    plot::PendingOutput out;
    ASSERT_TRUE(out.create(dir + "/" + name)) << std::strerror(errno);
    const std::string temporary = out.temporary_name().substr(dir.size() + 1);
    EXPECT_LE(temporary.size(), 255u);
    EXPECT_EQ(temporary.rfind("." + name.substr(0, std::min<size_t>(length, 247)), 0), 0u);
    // Only the temporary name is shortened; the commit still has to rename to the full one.
    ASSERT_TRUE(out.commit());
    std::remove((dir + "/" + name).c_str());
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
