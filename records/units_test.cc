#include "records/units.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "records/layout.h"
#include "records/read.h"
#include "records/run_end.h"
#include "records/write.h"
#include "testing/child.h"
#include "testing/scratch_dir.h"

namespace records {
namespace {

using testing_support::ChildResult;
using testing_support::make_temp_dir;
using testing_support::read_file;
using testing_support::run_in_child;
using testing_support::write_file;

const char kQuestion[] = "File name missing or blank - please enter file name\r\nUNIT ";

std::string report(const char* code, const char* context, const std::string& name,
                   const char* message) {
  return std::string("\r\nrun-time error ") + code + ": " + context + "(" + name + ")\r\n- " +
         message + "\r\n";
}

void open_named(int unit, const std::string& name, OpenStatus status = OpenStatus::kUnknown) {
  open_unit(unit, name.c_str(), static_cast<int>(name.size()), status);
}

// One record made of a literal, written to `unit`.
void write_literal(int unit, const char* text) {
  const std::string notation = std::string("\"") + text + "\"";
  RuntimeLayout layout(notation.c_str());
  write_formatted(unit, layout, {});
}

// Reads one A50 reply from the console and shows it again, without its
// trailing blanks, as a free-form console line.
void echo_console_line() {
  constexpr Layout kName = compiled_layout<"A50">;
  char reply[51];
  read_formatted(kConsole, kName, {Target(reply, 50)});
  int n = 50;
  while (n > 0 && reply[n - 1] == ' ') --n;
  reply[n] = '\0';
  write_free_form(reply);
}

// Reads one console line and keeps nothing of it.
void read_console_line() {
  constexpr Layout kName = compiled_layout<"A50">;
  char reply[50];
  read_formatted(kConsole, kName, {Target(reply, 50)});
}

// Reads one record of a disk unit and keeps nothing of it.
void skip_one_record(int unit) {
  char text[4];
  read_formatted(unit, compiled_layout<"A4">, {Target(text, 4)});
}

bool exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// Files that hold the child's standard output and error.
struct Capture {
  std::string dir = make_temp_dir();
  std::string out = dir + "/stdout";
  std::string err = dir + "/stderr";

  void redirect(const std::string& cwd) const {
    int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(o, 1);
    dup2(e, 2);
    close(o);
    close(e);
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(250);
  }
  ChildResult finish(pid_t pid) const {
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    ChildResult r;
    r.out = read_file(out);
    r.err = read_file(err);
    r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 1000 + WTERMSIG(wstatus);
    std::remove(out.c_str());
    std::remove(err.c_str());
    rmdir(dir.c_str());
    return r;
  }
};

// Runs `body` with standard input a pipe that receives `chunks` one after
// another, each its own write, so a line may arrive in pieces.
ChildResult run_with_input_pipe(const std::function<void()>& body,
                                const std::vector<std::string>& chunks,
                                const std::string& cwd = "") {
  Capture capture;
  int p[2];
  if (pipe(p) != 0) std::abort();
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    close(p[1]);
    dup2(p[0], 0);
    close(p[0]);
    capture.redirect(cwd);
    body();
    _exit(0);
  }
  close(p[0]);
  struct sigaction ignore = {}, old = {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &old);
  for (const std::string& chunk : chunks) {
    if (write(p[1], chunk.data(), chunk.size()) < 0) break;  // the child has ended
    usleep(20000);
  }
  close(p[1]);
  sigaction(SIGPIPE, &old, nullptr);
  return capture.finish(pid);
}

// Runs `body` with standard input a terminal (without echo) that has
// received `input`; standard output and error are files.
ChildResult run_on_terminal(const std::function<void()>& body, const std::string& input) {
  Capture capture;
  int master = -1, slave = -1;
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) std::abort();
  termios mode;
  tcgetattr(slave, &mode);
  mode.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  tcsetattr(slave, TCSANOW, &mode);
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    close(master);
    dup2(slave, 0);
    close(slave);
    capture.redirect("");
    body();
    _exit(0);
  }
  close(slave);
  if (write(master, input.data(), input.size()) != static_cast<ssize_t>(input.size())) {
    std::abort();
  }
  ChildResult r = capture.finish(pid);
  close(master);
  return r;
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
  EXPECT_EQ(r.err, report("F6421", "WRITE", "locked.out", "write access refused"));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(read_file(at("locked.out")), "OLD REPORT\r\n");
}

TEST_F(UnitsTest, FullDiskIsReportedWhenTheBufferIsWritten) {
  const std::string full = report("F6422", "WRITE", "/dev/full", "no space left on device");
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
    EXPECT_EQ(r.err, report("F6422", "WRITE", "sized.out", "no space left on device"));
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(read_file(at("sized.out")), (before.substr(0, start) + all).substr(0, kept));
  }
}

struct DeviceCase {
  const char* name;
  char stream;  // 'o' standard output, 'e' standard error, 'n' nothing, 'f' a file
};

TEST_F(UnitsTest, DeviceNamesConnectStandardDevices) {
  const DeviceCase cases[] = {
      {"NUL", 'n'},  {"nul", 'n'},      {"Nul.dat", 'n'}, {"CON", 'o'},  {"user.x", 'o'},
      {"PRN", 'o'},  {"lpt1.txt", 'o'}, {"aux", 'o'},     {"COM1", 'o'}, {"Line", 'o'},
      {"ERR", 'e'},  {"NULL", 'f'},     {"x.NUL", 'f'},   {"CONS", 'f'}, {"NU", 'f'},
      {"NUL.", 'n'},
  };
  // Shown by the console rules: "1" starts a new page, the line then waits
  // for its ending, which the closing writes.
  const std::string shown = std::string("\r\n\f\b \r") + "PAGE\r\n";
  for (const DeviceCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = run_in_child(
        [&] {
          open_named(16, c.name);
          write_literal(16, "1PAGE");
          close_unit(16);
        },
        "", dir_);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, c.stream == 'o' ? shown : "");
    EXPECT_EQ(r.err, c.stream == 'e' ? shown : "");
    EXPECT_EQ(exists(at(c.name)), c.stream == 'f');
    if (c.stream == 'f') {
      EXPECT_EQ(read_file(at(c.name)), "1PAGE\r\n");
    }
    std::remove(at(c.name).c_str());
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
    EXPECT_EQ(r.err, report("F6413", "OPEN", second, "file already connected to another unit"));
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
  EXPECT_EQ(r.err, report("F6416", "OPEN", "missing.dat", "file not found"));
  EXPECT_EQ(r.status, 1);
  EXPECT_FALSE(exists(at("missing.dat")));
}

TEST_F(UnitsTest, ADirectoryIsRefused) {
  ASSERT_EQ(mkdir(at("folder").c_str(), 0755), 0);
  for (OpenStatus status : {OpenStatus::kOld, OpenStatus::kUnknown}) {
    auto r = run_in_child([&] { open_named(15, "folder", status); }, "", dir_);
    EXPECT_EQ(r.err, report("F6414", "OPEN", "folder", "access to file refused"));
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
  EXPECT_EQ(r.err, report("F6418", "OPEN", "u22", "too many units connected"));
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(exists(at("u21")));
  EXPECT_FALSE(exists(at("u22")));
}

TEST_F(UnitsTest, BlankNamesTakeTheArgumentsInOrderThenAsk) {
  const std::string long_name(79, 'a');
  auto r = run_in_child(
      [] {
        static char prog[] = "prog";
        static char first[] = "first.dat";
        static char second[] = "  second.dat  ";
        static char third[91];
        std::memset(third, 'a', 90);
        static char* argv[] = {prog, first, second, third, nullptr};
        set_command_line(4, argv);
        open_named(15, "    ");
        open_named(16, "");
        open_named(18, " ");
        write_literal(kConsole, " PENDING");
        open_named(17, "  ");
        constexpr Layout name_record = compiled_layout<R"(" ", A20)">;
        for (int unit : {15, 16, 17}) {
          char name[20];
          std::memset(name, ' ', sizeof name);
          std::memcpy(name, unit_name(unit), std::strlen(unit_name(unit)));
          write_formatted(unit, name_record, {Value(name, 20)});
          close_unit(unit);
        }
        close_unit(18);
        flush_console();
      },
      "   \r\n  third.dat \r\n", dir_);
  const std::string question17 = std::string(kQuestion) + "17? ";
  EXPECT_EQ(r.out, "PENDING\r\n" + question17 + question17);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(read_file(at("first.dat")), " first.dat" + std::string(11, ' ') + "\r\n");
  EXPECT_EQ(read_file(at("second.dat")), " second.dat" + std::string(10, ' ') + "\r\n");
  EXPECT_EQ(read_file(at("third.dat")), " third.dat" + std::string(11, ' ') + "\r\n");
  EXPECT_TRUE(exists(at(long_name)));
}

TEST_F(UnitsTest, EndOfInputWhileAskingForANameEndsTheRun) {
  auto r = run_in_child([] { open_named(15, ""); }, "  \r\n");
  const std::string question15 = std::string(kQuestion) + "15? ";
  EXPECT_EQ(r.out, question15 + question15);
  EXPECT_EQ(r.err, report("F6501", "READ", "CON", "end of file encountered"));
  EXPECT_EQ(r.status, 1);
}

TEST_F(UnitsTest, ConsoleRecordsTurnControlCharactersIntoLineBreaks) {
  auto r = run_in_child(
      [] {
        write_literal(kConsole, " A");   // nothing pending yet
        write_literal(kConsole, "0B");   // pending: two line endings
        write_literal(kConsole, "+C");   // carriage return only
        write_literal(kConsole, "1D");   // new page
        write_literal(kConsole, " E");   // pending: one line ending
        constexpr Layout empty_records = compiled_layout<"/">;
        write_formatted(kConsole, empty_records, {});  // two empty records
        read_console_line();             // ends the pending line first
        write_literal(kConsole, "0F");   // after a read: one line ending
        read_console_line();
        write_literal(kConsole, " G");   // after a read: nothing
        read_console_line();
        write_literal(kConsole, "1H");
        read_console_line();
        write_literal(kConsole, "+I");
        read_console_line();
        write_literal(kConsole, "XJ");   // any other character acts as a blank
        write_literal(kConsole, "XK");
        flush_console();
      },
      "r1\r\nr2\r\nr3\r\nr4\r\nr5\r\n");
  const std::string page = "\r\n\f\b \r";
  EXPECT_EQ(r.out, "A" "\r\n\r\nB" "\rC" + page + "D" + "\r\nE" + "\r\n\r\n" + "\r\n" +
                       "\r\nF" + "\r\n" + "G" + "\r\n" + page + "H" + "\r\n" + "\rI" +
                       "\r\n" + "J" + "\r\nK");
  EXPECT_EQ(r.status, 0);
}

TEST_F(UnitsTest, FreeFormLinesStartAtTheStartOfALine) {
  auto r = run_in_child([] {
    write_free_form("*** ONE ***");
    write_free_form("*** TWO ***");
    write_free_form("");
    write_free_form("three");
    flush_console();
  });
  EXPECT_EQ(r.out, "*** ONE ***\r\n*** TWO ***\r\n\r\nthree");
}

TEST_F(UnitsTest, ConsoleLinesThroughAPipe) {
  const std::string wide(200, 'w');
  auto r = run_with_input_pipe([] { for (;;) echo_console_line(); },
                               {"first li", "ne\r\nsecond\n", wide + "\r\n", "last\x1a" "x\r\n",
                                "without ending"});
  EXPECT_EQ(r.out, "first line\r\nsecond\r\n" + std::string(50, 'w') +
                       "\r\nlast\x1a" "x\r\nwithout ending\r\n");
  EXPECT_EQ(r.err, report("F6501", "READ", "CON", "end of file encountered"));
  EXPECT_EQ(r.status, 1);
}

TEST_F(UnitsTest, CtrlZAtTheEndOfAConsoleLineIsTheEndOfInput) {
  for (const char* line : {"name\x1a\r\n", "\x1a\n", "name\x1a"}) {
    auto r = run_with_input_pipe(
        [] {
          write_literal(kConsole, " ASK");
          echo_console_line();
        },
        {line});
    EXPECT_EQ(r.out, "ASK\r\n");
    EXPECT_EQ(r.err, report("F6501", "READ", "CON", "end of file encountered"));
    EXPECT_EQ(r.status, 1);
  }
}

TEST_F(UnitsTest, TerminalLinesLongerThan132BytesEndTheRun) {
  // 131 characters and the line feed fit.
  auto fits = run_on_terminal(
      [] {
        echo_console_line();
        flush_console();
      },
      std::string(131, 'k') + "\n");
  EXPECT_EQ(fits.out, std::string(50, 'k'));
  EXPECT_EQ(fits.err, "");
  EXPECT_EQ(fits.status, 0);

  auto too_long = run_on_terminal([] { echo_console_line(); }, std::string(132, 'k') + "\n");
  EXPECT_EQ(too_long.out, "");
  EXPECT_EQ(too_long.err, report("F6407", "READ", "CON", "console line too long"));
  EXPECT_EQ(too_long.status, 1);

  // The end of terminal input (Ctrl+D at the start of a line).
  auto ended = run_on_terminal([] { echo_console_line(); }, "\x04");
  EXPECT_EQ(ended.err, report("F6501", "READ", "CON", "end of file encountered"));
  EXPECT_EQ(ended.status, 1);
}

}  // namespace
}  // namespace records
