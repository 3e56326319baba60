// -o FILE as a user meets it, through the program: a write that fails
// under a file-size limit, targets that are not regular files, links, an
// output that is one of the inputs, the mode and owner of a replaced file,
// long names, and --help/--version when standard output cannot be written.
#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "testing/child.h"
#include "testing/scratch_dir.h"

namespace {

using testing_support::ChildResult;
using testing_support::directory_entries;
using testing_support::read_file;
using testing_support::write_file;

const std::string kError = "soltran-kit: error: ";

ChildResult kit(const std::vector<std::string>& args, const std::string& cwd,
                const std::function<void()>& before_exec = {}) {
  return testing_support::run_program(KIT_PROGRAM_PATH, args, "", cwd, before_exec);
}

// The tracer column; its table over this grid is some 300 kB.
const char kCase[] =
    "boundary = \"first\"\nvelocity = 0.5\ndispersion = 1.25\nx = \"0:100:200\"\n"
    "t = \"1:50:20\"\n";

// Observations of that column for the fit (x, t, c).
std::string observations() {
  std::string csv = "x,t,c\n";
  const char* rows[] = {"25,20,0.09", "25,40,0.42", "25,60,0.71", "25,80,0.87",
                        "50,60,0.15", "50,90,0.45", "50,120,0.71", "50,150,0.86"};
  for (const char* row : rows) csv += std::string(row) + "\n";
  return csv;
}

class KitOutput : public testing_support::ScratchDirTest {
 protected:
  void SetUp() override {
    ScratchDirTest::SetUp();
    write_file(at("case.toml"), kCase);
    write_file(at("obs.csv"), observations());
  }
  // The run's output on standard output, for comparison with a file.
  std::string expected(const std::vector<std::string>& args) {
    const ChildResult r = kit(args, dir_);
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out;
  }
};

std::vector<std::string> with_output(std::vector<std::string> args, const std::string& output) {
  args.insert(args.end(), {"-o", output});
  return args;
}

const std::vector<std::string> kTable = {"table", "case.toml"};
const std::vector<std::string> kTimes = {"times", "case.toml", "--levels", "0.1,0.5,0.9"};
const std::vector<std::string> kFit = {"fit", "obs.csv", "case.toml", "--fit", "velocity"};

// Beyond a file-size limit every write fails; the signal that would kill the
// process is left at its default, as a shell leaves it. The run fails
// (status 1), leaves no temporary file, and an earlier file stays whole.
TEST_F(KitOutput, FileSizeLimitFailsTheRunAndLeavesNothing) {
  for (const auto& args : {kTable, kTimes, kFit}) {
    ASSERT_GT(expected(args).size(), 600u) << args[0];
    for (const bool earlier : {false, true}) {
      SCOPED_TRACE(args[0] + (earlier ? " over an earlier file" : " into a new file"));
      std::remove(at("out.txt").c_str());
      if (earlier) write_file(at("out.txt"), "earlier");
      const ChildResult r = kit(with_output(args, "out.txt"), dir_, [] {
        const rlimit limit = {512, 512};
        setrlimit(RLIMIT_FSIZE, &limit);
      });
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.err, kError + "cannot write 'out.txt': File too large\n");
      std::vector<std::string> entries = {"case.toml", "obs.csv"};
      if (earlier) entries.push_back("out.txt");
      EXPECT_EQ(directory_entries(dir_), entries);
      if (earlier) {
        EXPECT_EQ(read_file(at("out.txt")), "earlier");
      }
    }
  }
}

// A target that is not a regular file is written in place: it stays what it
// was, and nothing is made beside it.
TEST_F(KitOutput, NonRegularTargetsAreWrittenInPlace) {
  const std::string table = expected(kTimes);

  // A link to this process's standard output: the output goes where the
  // descriptor writes (the caller's file, here).
  ASSERT_EQ(symlink("/proc/self/fd/1", at("to-stdout").c_str()), 0);
  const ChildResult through = kit(with_output(kTimes, "to-stdout"), dir_);
  EXPECT_EQ(through.status, 0) << through.err;
  EXPECT_EQ(through.out, table);

  // A FIFO with a reader.
  ASSERT_EQ(mkfifo(at("fifo").c_str(), 0644), 0);
  const int reader = open(at("fifo").c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  const ChildResult fifo = kit(with_output(kTimes, "fifo"), dir_);
  EXPECT_EQ(fifo.status, 0) << fifo.err;
  std::string got(table.size() + 1, '\0');
  const ssize_t n = read(reader, got.data(), got.size());
  close(reader);
  EXPECT_EQ(got.substr(0, n > 0 ? static_cast<size_t>(n) : 0), table);

  // Device nodes, where they can be made (the system's own are not put at
  // risk): the null device, and the full one whose writes fail (status 1).
  const bool devices = mknod(at("null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0 &&
                       mknod(at("full").c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0;
  if (devices) {
    const ChildResult null = kit(with_output(kTimes, "null"), dir_);
    EXPECT_EQ(null.status, 0) << null.err;
    const ChildResult full = kit(with_output(kTimes, "full"), dir_);
    EXPECT_EQ(full.status, 1);
    EXPECT_EQ(full.err, kError + "cannot write 'full': No space left on device\n");
  }
  struct stat st;
  ASSERT_EQ(lstat(at("to-stdout").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(lstat(at("fifo").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  std::vector<std::string> entries = {"case.toml", "fifo"};
  if (devices) {
    for (const char* node : {"full", "null"}) {
      ASSERT_EQ(lstat(at(node).c_str(), &st), 0);
      EXPECT_TRUE(S_ISCHR(st.st_mode)) << node;
    }
    entries = {"case.toml", "fifo", "full", "null"};
  }
  entries.insert(entries.end(), {"obs.csv", "to-stdout"});
  EXPECT_EQ(directory_entries(dir_), entries);
}

// A link is followed, not replaced: its target gets the output, in the
// target's own directory, and keeps its mode; a dangling link makes the file
// it names. A directory is refused.
TEST_F(KitOutput, LinksLeadToTheFileTheyName) {
  const std::string table = expected(kTimes);
  ASSERT_EQ(mkdir(at("sub").c_str(), 0755), 0);
  write_file(at("sub/real.csv"), "old");
  ASSERT_EQ(chmod(at("sub/real.csv").c_str(), 0600), 0);
  ASSERT_EQ(symlink("sub/real.csv", at("link.csv").c_str()), 0);
  ASSERT_EQ(symlink("link.csv", at("link2.csv").c_str()), 0);  // a chain, relative
  ASSERT_EQ(symlink("new.csv", at("sub/dangling.csv").c_str()), 0);
  ASSERT_EQ(symlink("loop.csv", at("loop.csv").c_str()), 0);

  const ChildResult r = kit(with_output(kTimes, "link2.csv"), dir_);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_file(at("sub/real.csv")), table);
  struct stat st;
  ASSERT_EQ(lstat(at("link.csv").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(lstat(at("link2.csv").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(stat(at("sub/real.csv").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);

  const ChildResult dangling = kit(with_output(kTimes, "sub/dangling.csv"), dir_);
  EXPECT_EQ(dangling.status, 0) << dangling.err;
  EXPECT_EQ(read_file(at("sub/new.csv")), table);
  EXPECT_EQ(directory_entries(at("sub")),
            (std::vector<std::string>{"dangling.csv", "new.csv", "real.csv"}));

  const ChildResult loop = kit(with_output(kTimes, "loop.csv"), dir_);
  EXPECT_EQ(loop.status, 2);
  EXPECT_EQ(loop.err, kError + "cannot write 'loop.csv': Too many levels of symbolic links\n");
  const ChildResult dir = kit(with_output(kTimes, "sub"), dir_);
  EXPECT_EQ(dir.status, 2);
  EXPECT_EQ(dir.err, kError + "cannot write 'sub': Is a directory\n");
  EXPECT_EQ(directory_entries(dir_),
            (std::vector<std::string>{"case.toml", "link.csv", "link2.csv", "loop.csv",
                                      "obs.csv", "sub"}));
}

// An output that is one of the run's inputs, by any name, is refused before
// anything is read or written (status 2): the input stays as it was.
TEST_F(KitOutput, AnInputIsNeverTheOutput) {
  write_file(at("deck.dat"), read_file(std::string(SOURCE_DIR) + "/examples/first_type.dat"));
  ASSERT_EQ(symlink("case.toml", at("case-link").c_str()), 0);
  ASSERT_EQ(link(at("obs.csv").c_str(), at("obs-hard.csv").c_str()), 0);
  struct Case {
    std::vector<std::string> args;
    const char* output;
    const char* line;
  };
  const std::vector<Case> cases = {
      {kTable, "case.toml", "output 'case.toml' is the case file itself"},
      {kTable, "./case.toml", "output './case.toml' is the case file itself"},
      {kTable, "case-link", "output 'case-link' is the case file itself"},
      {kTimes, "case.toml", "output 'case.toml' is the case file itself"},
      {{"table", "case-link"}, "case.toml", "output 'case.toml' is the case file itself"},
      {{"check", "deck.dat"}, "deck.dat", "output 'deck.dat' is the deck itself"},
      {kFit, "obs.csv", "output 'obs.csv' is the observations file itself"},
      {kFit, "obs-hard.csv", "output 'obs-hard.csv' is the observations file itself"},
      {kFit, "case.toml", "output 'case.toml' is the case file itself"},
  };
  const std::vector<std::string> entries = directory_entries(dir_);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " -o " + c.output);
    const ChildResult r = kit(with_output(c.args, c.output), dir_);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, kError + c.line + "\n");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(directory_entries(dir_), entries);
    EXPECT_EQ(read_file(at("case.toml")), kCase);
    EXPECT_EQ(read_file(at("obs.csv")), observations());
  }
  if (KIT_HAS_PLOT) {
    // The figure of a fit and the observations drawn on a plot are outputs too.
    write_file(at("obs.svg"), observations());
    const ChildResult fit = kit({"fit", "obs.svg", "case.toml", "--fit", "velocity", "--plot",
                                 "obs.svg"},
                                dir_);
    EXPECT_EQ(fit.status, 2);
    EXPECT_EQ(fit.err, kError + "output 'obs.svg' is the observations file itself\n");
    const ChildResult plot =
        kit({"plot", "case.toml", "--observations", "obs.svg", "-o", "obs.svg"}, dir_);
    EXPECT_EQ(plot.status, 2);
    EXPECT_EQ(plot.err, kError + "output 'obs.svg' is the observations file itself\n");
    EXPECT_EQ(read_file(at("obs.svg")), observations());
  }
}

// A replaced file keeps its mode, and its owner where the process may give
// it (root here); a new file gets the mode the umask leaves.
TEST_F(KitOutput, AReplacedFileKeepsItsModeAndOwner) {
  const std::string table = expected(kTimes);
  write_file(at("old.csv"), "old");
  ASSERT_EQ(chmod(at("old.csv").c_str(), 0640), 0);
  const bool root = geteuid() == 0;
  if (root) {
    ASSERT_EQ(chown(at("old.csv").c_str(), 65534, 65534), 0);
  }
  const ChildResult r = kit(with_output(kTimes, "old.csv"), dir_);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_file(at("old.csv")), table);
  struct stat st;
  ASSERT_EQ(stat(at("old.csv").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  if (root) {
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65534u);
  }
  const ChildResult fresh = kit(with_output(kTimes, "new.csv"), dir_, [] { umask(027); });
  EXPECT_EQ(fresh.status, 0) << fresh.err;
  ASSERT_EQ(stat(at("new.csv").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(st.st_uid, geteuid());
}

// Any name the file system takes is a valid output, up to its longest; the
// temporary name beside it is cut to fit.
TEST_F(KitOutput, NamesUpToTheLongestAreWritten) {
  const std::string table = expected(kTimes);
  for (const size_t length : {200u, 247u, 248u, 251u, 255u}) {
    SCOPED_TRACE(length);
    const std::string name = std::string(length - 4, 'n') + ".csv";
    const ChildResult r = kit(with_output(kTimes, name), dir_);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file(at(name)), table);
    // Again, over the file now there.
    const ChildResult again = kit(with_output(kTimes, name), dir_);
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(directory_entries(dir_), (std::vector<std::string>{"case.toml", name, "obs.csv"}));
    std::remove(at(name).c_str());
  }
  // A multi-byte character at the cut.
  const std::string wide = std::string(246, 'n') + "\xc3\xa9\xc3\xa9" + ".csv";  // 254 bytes
  const ChildResult r = kit(with_output(kTimes, wide), dir_);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_file(at(wide)), table);
  const ChildResult too_long = kit(with_output(kTimes, std::string(252, 'n') + ".csv"), dir_);
  EXPECT_EQ(too_long.status, 2);
  EXPECT_NE(too_long.err.find("File name too long"), std::string::npos) << too_long.err;
}

// --help and --version are the run's output: when it cannot be written the
// run fails (status 1) and says why.
TEST(KitHelpOutput, FailedWriteOfHelpOrVersionIsAnError) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--help"}, {"--version"}, {"table", "--help"}, {"fit", "--help"}}) {
    SCOPED_TRACE(args[0] + (args.size() > 1 ? " " + args[1] : ""));
    const ChildResult r = kit(args, "", [] {
      const int full = open("/dev/full", O_WRONLY);
      if (full < 0 || dup2(full, 1) < 0) _exit(253);
    });
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, kError + "cannot write 'standard output': No space left on device\n");
    const ChildResult ok = kit(args, "");
    EXPECT_EQ(ok.status, 0);
    EXPECT_NE(ok.out, "");
  }
}

// As an ordinary user, who cannot make a file in /dev: -o /dev/null and
// -o /dev/stdout are written as they are, and stay what they are.
TEST(KitOutputUnprivileged, DevicesAndStandardOutputAsOutput) {
  // The unprivileged user may not reach the build tree: it runs a copy of
  // the program from a directory of its own.
  const std::string bin_dir = testing_support::make_temp_dir();
  const std::string program = bin_dir + "/soltran-kit";
  write_file(program, read_file(KIT_PROGRAM_PATH));
  ASSERT_EQ(chmod(program.c_str(), 0755), 0);
  ASSERT_EQ(chmod(bin_dir.c_str(), 0755), 0);
  const std::vector<std::string> times = {"times", "--boundary", "first", "--velocity", "0.5",
                                          "--dispersion", "1.25", "--x", "10,20",
                                          "--levels", "0.5"};
  const auto unprivileged = [] {
    if (geteuid() != 0) return;  // unprivileged already
    if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0 ||
        geteuid() == 0) {
      _exit(252);
    }
  };
  const ChildResult plain = testing_support::run_program(program, times, "", "/", unprivileged);
  if (plain.status == 252) GTEST_SKIP() << "privileges cannot be dropped here";
  ASSERT_EQ(plain.status, 0) << plain.err;
  for (const char* output : {"/dev/null", "/dev/stdout", "/dev/fd/1"}) {
    SCOPED_TRACE(output);
    const ChildResult r = testing_support::run_program(
        program, with_output(times, output), "", "/", unprivileged);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, std::string(output) == "/dev/null" ? "" : plain.out);
  }
  struct stat st;
  ASSERT_EQ(stat("/dev/null", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
  std::remove(program.c_str());
  rmdir(bin_dir.c_str());
}

}  // namespace
