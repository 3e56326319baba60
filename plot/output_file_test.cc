/*
 * Exercises the naming helpers and the life of a pending output: create makes a hidden temporary
 * file beside the target, then commit, discard, the destructor or a signal ends it. Directory
 * listings after each path show whether a temporary file was left behind. The signal cases run in
 * child processes, since the signal is meant to kill the process that receives it.
 */
#include "plot/output_file.h"

#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cerrno>
#include <csignal>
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
  // Only a dot inside the last path component counts, and not as its first character: "x.svg/y"
  // has its dot in the directory, while ".svg" and "d/.png" have nothing before it. Rows with
  // known false carry kSvg merely to fill the field.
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
  EXPECT_EQ(plot::directory_of("/f.svg"), "/");
  EXPECT_EQ(plot::directory_of("a/b/f.svg"), "a/b");
}

TEST(PlotOutputFile, TemporaryBesideTheTargetUntilCommitted) {
  const std::string dir = testing_support::make_temp_dir();
  const std::string target = dir + "/f.csv";
  testing_support::write_file(target, "old");
  {
    plot::PendingOutput out;
    ASSERT_TRUE(out.create(target));
    // rfind with position 0 tests for a prefix; the characters after it are chosen by mkostemp and
    // differ from run to run.
    EXPECT_EQ(out.temporary_name().rfind(dir + "/.f.csv.", 0), 0u);
    testing_support::write_file(out.temporary_name(), "new");
    EXPECT_EQ(testing_support::read_file(target), "old");
    // The two entries are the old target and the temporary file, so the target has not been
    // touched before the commit.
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
    // This reaches out through the global pointer that create set. It also clears the pending
    // state, so the commit below has nothing to rename and fails.
    plot::discard_pending_output();
    EXPECT_EQ(directory_entries(dir), std::vector<std::string>{"f.csv"});
    EXPECT_FALSE(out.commit());
  }

  plot::PendingOutput missing;
  // Cleared first, so that the ENOENT checked below must have been set by the failing create.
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
      // Exit codes tell the failures apart: 20 means create failed, 21 that the process outlived
      // the signal, and 22 below that the commit failed.
      if (!out.create(dir + "/f.svg")) _exit(20);
      testing_support::write_file(out.temporary_name(), "partial");
      raise(signal_number);
      _exit(21);
    });
    // A death by signal is expected as 1000 plus its number, for example 1015 for SIGTERM (15),
    // which cannot be confused with the exit codes above.
    EXPECT_EQ(r.status, 1000 + signal_number) << strsignal(signal_number);
    EXPECT_EQ(directory_entries(dir), std::vector<std::string>{}) << strsignal(signal_number);
  }
  const testing_support::ChildResult ignored = testing_support::run_in_child([&] {
    // Must come before create, which leaves a signal alone if it is already ignored when the
    // handlers are installed. The raise then returns and the commit goes through.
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

}  // namespace
