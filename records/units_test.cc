#include "records/units.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "records/layout.h"
#include "records/read.h"
#include "records/run_end.h"
#include "records/write.h"
#include "testing/child.h"
#include "testing/scratch_dir.h"
#include "testing/unit_records.h"

namespace records {
namespace {

using testing_support::exists;
using testing_support::open_named;
using testing_support::read_file;
using testing_support::run_in_child;
using testing_support::run_time_report;
using testing_support::write_file;
using testing_support::write_literal;

// Reads one record of a disk unit and keeps nothing of it.
void skip_one_record(int unit) {
  char text[4];
  read_formatted(unit, compiled_layout<"A4">, {Target(text, 4)});
}

class UnitsTest : public testing_support::ScratchDirTest {};

TEST_F(UnitsTest, FirstWriteReplacesALongerFile) {
  const std::string old = std::string(5000, 'x') + "\r\n" + std::string(3000, 'y') + "\r\n";
  write_file(at("report.out"), old);
  // Opening and closing alone change nothing.
  open_named(30, at("report.out"));
  close_unit(30);
  EXPECT_EQ(read_file(at("report.out")), old);

  open_named(30, at("report.out"));
  write_literal(30, " NEW");
  close_unit(30);
  EXPECT_EQ(read_file(at("report.out")), " NEW\r\n");
}

// A write that follows reads cuts the file where the reads stopped.
TEST_F(UnitsTest, WriteAfterReadsCutsAtTheReadingPosition) {
  write_file(at("mixed.dat"), "L1\r\nL2\r\nL3\r\n");
  open_named(30, at("mixed.dat"), OpenStatus::kOld);
  char line[2];
  read_formatted(30, compiled_layout<"A2">, {Target(line, 2)});
  write_literal(30, " W");
  close_unit(30);
  EXPECT_EQ(std::string(line, 2), "L1");
  EXPECT_EQ(read_file(at("mixed.dat")), "L1\r\n W\r\n");
}

TEST_F(UnitsTest, RecordsReachTheFileThroughTheBufferInOrder) {
  constexpr Layout numbered = compiled_layout<R"(" ", I5, 40X, "|")">;
  open_named(30, at("long.out"));
  std::string expected;
  for (int32_t k = 1; k <= 300; ++k) {
    write_formatted(30, numbered, {k});
    char line[64];
    std::snprintf(line, sizeof line, " %5d%40s|\r\n", k, "");
    expected += line;
  }
  close_unit(30);
  EXPECT_EQ(read_file(at("long.out")), expected);
}

TEST_F(UnitsTest, UnknownStatusCreatesAnEmptyFileWithReadAndWritePermission) {
  open_named(30, at("new.out"));
  close_unit(30);
  struct stat st;
  ASSERT_EQ(stat(at("new.out").c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 0);
  EXPECT_EQ(st.st_mode & (S_IRUSR | S_IWUSR), static_cast<mode_t>(S_IRUSR | S_IWUSR));
}

// Makes the file refuse writing even to root: the immutable attribute where
// the file system has it, else (not root) the permission bits. Returns false
// when the file can still be opened for writing.
bool make_read_only(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY);
  int flags = 0;
  if (fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
    flags |= FS_IMMUTABLE_FL;
    ioctl(fd, FS_IOC_SETFLAGS, &flags);
  }
  if (fd >= 0) close(fd);
  chmod(path.c_str(), 0444);
  int probe = open(path.c_str(), O_WRONLY);
  if (probe >= 0) close(probe);
  return probe < 0;
}

void make_writable(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY);
  int flags = 0;
  if (fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_IMMUTABLE_FL)) {
    flags &= ~FS_IMMUTABLE_FL;
    ioctl(fd, FS_IOC_SETFLAGS, &flags);
  }
  if (fd >= 0) close(fd);
  chmod(path.c_str(), 0644);
}

TEST_F(UnitsTest, ReadOnlyFileIsOpenedAndRefusesTheFirstWrite) {
  write_file(at("locked.out"), "OLD REPORT\r\n");
  if (!make_read_only(at("locked.out"))) {
    make_writable(at("locked.out"));
    GTEST_SKIP() << "no way to make a file refuse writing here";
  }
  auto r = run_in_child(
      [] {
        open_named(16, "locked.out");
        ::write(1, "opened|", 7);
        write_literal(16, " FIRST");
        ::write(1, "written", 7);
      },
      "", dir_);
  make_writable(at("locked.out"));
  EXPECT_EQ(r.out, "opened|");
  EXPECT_EQ(r.err, run_time_report("F6421", "WRITE", "locked.out", "write access refused"));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(read_file(at("locked.out")), "OLD REPORT\r\n");
}

TEST_F(UnitsTest, FullDiskIsReportedWhenTheBufferIsWritten) {
  const std::string full =
      run_time_report("F6422", "WRITE", "/dev/full", "no space left on device");
  // Small records wait in the buffer; the normal stop's closing fails.
  auto stopped = run_in_child([] {
    open_named(16, "/dev/full");
    for (int k = 0; k < 3; ++k) write_literal(16, " LINE");
    ::write(1, "written|", 8);
    stop_run();
  });
  EXPECT_EQ(stopped.out, "written|Stop - Program terminated.\r\n");
  EXPECT_EQ(stopped.err, full);
  EXPECT_EQ(stopped.status, 1);

  auto closed = run_in_child([] {
    open_named(16, "/dev/full");
    write_literal(16, " LINE");
    close_unit(16);
    ::write(1, "closed", 6);
  });
  EXPECT_EQ(closed.out, "");
  EXPECT_EQ(closed.err, full);
  EXPECT_EQ(closed.status, 1);

  // Ten records of 102 bytes fit the 1024-byte buffer; the eleventh fills it.
  auto filled = run_in_child([] {
    open_named(16, "/dev/full");
    const std::string text = " " + std::string(99, 'z');
    for (int k = 1; k <= 11; ++k) {
      write_literal(16, text.c_str());
      if (k == 10) ::write(1, "ten", 3);
    }
    ::write(1, "eleven", 6);
  });
  EXPECT_EQ(filled.out, "ten");
  EXPECT_EQ(filled.err, full);
  EXPECT_EQ(filled.status, 1);
}

// Records of different lengths, so that buffer ends fall inside records;
// the first is longer than 100 bytes.
std::vector<std::string> uneven_records(int count) {
  std::vector<std::string> records;
  for (int k = 0; k < count; ++k) {
    records.push_back(" R" + std::to_string(k) +
                      std::string(static_cast<size_t>((k * 37 + 119) % 120), '.'));
  }
  return records;
}

// Beyond the file-size limit a write fails with EFBIG (the program ignores
// SIGXFSZ at its start; the child does the same here): the run ends with
// F6422 and the file keeps exactly the records that fit whole, whether the
// file refused a whole buffer after an earlier one ended inside a record, or
// took part of a buffer. A write after reads is cut back no further than
// where the reads stopped.
TEST_F(UnitsTest, FileSizeLimitKeepsExactlyTheWholeRecords) {
  const std::vector<std::string> records = uneven_records(60);
  std::string all;
  std::vector<size_t> ends;
  for (const std::string& r : records) {
    all += r + "\r\n";
    ends.push_back(all.size());
  }
  ASSERT_GT(all.size(), 3000u);
  struct LimitCase {
    rlim_t limit;
    const char* before;  // the file's content before the run, read one record
  };
  // The limit holds for the child's captured standard error too: 100 bytes
  // leave room for the report there. At 100 not even the first record fits.
  const LimitCase cases[] = {
      {1024, ""},    {1500, ""},        {2048, ""},
      {700, ""},     {100, ""},         {ends[4], ""},
      {ends[4] + 1, ""}, {100, "READ\r\nOLD\r\n"}, {2000, "READ\r\nOLD\r\n"}};
  for (const LimitCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.limit) + (*c.before ? " after reads" : ""));
    const std::string before = c.before;
    write_file(at("sized.out"), before);
    const size_t start = before.empty() ? 0 : 6;  // past the record read
    auto r = run_in_child(
        [&] {
          signal(SIGXFSZ, SIG_IGN);
          const rlimit fsize = {c.limit, c.limit};
          if (setrlimit(RLIMIT_FSIZE, &fsize) != 0) _exit(252);
          open_named(16, "sized.out");
          if (start > 0) skip_one_record(16);
          for (const std::string& record : records) write_literal(16, record.c_str());
          stop_run();
        },
        "", dir_);
    size_t kept = start;
    for (size_t end : ends) {
      if (start + end <= c.limit) kept = start + end;
    }
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, run_time_report("F6422", "WRITE", "sized.out", "no space left on device"));
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(read_file(at("sized.out")), (before.substr(0, start) + all).substr(0, kept));
  }
}

TEST_F(UnitsTest, AFileConnectedTwiceEndsTheRun) {
  write_file(at("deck.dat"), "DECK\r\n");
  ASSERT_EQ(symlink("deck.dat", at("link.dat").c_str()), 0);
  ASSERT_EQ(link(at("deck.dat").c_str(), at("hard.dat").c_str()), 0);
  const std::string names[] = {"deck.dat", "DECK.DAT", "Deck.Dat", "./deck.dat",
                               "link.dat", "hard.dat", at("deck.dat")};
  for (const std::string& second : names) {
    SCOPED_TRACE(second);
    auto r = run_in_child(
        [&] {
          open_named(15, "deck.dat", OpenStatus::kOld);
          open_named(16, "  " + second + "  ");
          ::write(1, "opened", 6);
        },
        "", dir_);
    EXPECT_EQ(r.err,
              run_time_report("F6413", "OPEN", second, "file already connected to another unit"));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
  }
  EXPECT_EQ(read_file(at("deck.dat")), "DECK\r\n");
  EXPECT_FALSE(exists(at("DECK.DAT")));
  EXPECT_FALSE(exists(at("Deck.Dat")));
  // Devices are not files: two units may share one.
  auto r = run_in_child([] {
    open_named(15, "NUL");
    open_named(16, "nul");
  });
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
}

TEST_F(UnitsTest, MissingOldFileEndsTheRunAndCreatesNothing) {
  auto r = run_in_child(
      [] {
        static char prog[] = "prog";
        static char arg[] = "missing.dat";
        static char* argv[] = {prog, arg, nullptr};
        set_command_line(2, argv);
        open_named(15, "   ", OpenStatus::kOld);
      },
      "", dir_);
  EXPECT_EQ(r.err, run_time_report("F6416", "OPEN", "missing.dat", "file not found"));
  EXPECT_EQ(r.status, 1);
  EXPECT_FALSE(exists(at("missing.dat")));
}

TEST_F(UnitsTest, ADirectoryIsRefused) {
  ASSERT_EQ(mkdir(at("folder").c_str(), 0755), 0);
  for (OpenStatus status : {OpenStatus::kOld, OpenStatus::kUnknown}) {
    auto r = run_in_child([&] { open_named(15, "folder", status); }, "", dir_);
    EXPECT_EQ(r.err, run_time_report("F6414", "OPEN", "folder", "access to file refused"));
    EXPECT_EQ(r.status, 1);
  }
}

TEST_F(UnitsTest, AtMostTwentyUnitsBesidesTheConsole) {
  auto r = run_in_child(
      [] {
        for (int unit = 1; unit <= 20; ++unit) open_named(unit, "u" + std::to_string(unit));
        close_unit(5);
        open_named(21, "u21");
        ::write(1, "twenty|", 7);
        open_named(22, "u22");
        ::write(1, "twenty-one", 10);
      },
      "", dir_);
  EXPECT_EQ(r.out, "twenty|");
  EXPECT_EQ(r.err, run_time_report("F6418", "OPEN", "u22", "too many units connected"));
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(exists(at("u21")));
  EXPECT_FALSE(exists(at("u22")));
}

}  // namespace
}  // namespace records
