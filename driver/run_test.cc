// Whole runs of the program, as a user makes them: a fresh directory holding
// the deck, the two file names typed on standard input, and afterwards the
// report, the console output, the error output and the exit status compared
// byte for byte with the fixtures in driver/testdata (made by
// make_expected.py there, from a model of the run independent of this code).
//
// A case <name> is the set of files <name>.*:
//   .dat     the deck, copied to deck.dat (absent: no deck in the directory)
//   .stdin   the console input
//   .args    command-line arguments, one a line (optional)
//   .setup   preparation of the directory, one step a line (optional):
//            "symlink NAME TARGET", "hardlink NAME TARGET", "fill NAME BYTES"
//   .report  the expected report.out (absent: no report.out may exist)
//   .stdout, .stderr, .status   the expected console, errors and exit status
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "testing/child.h"

namespace {

using testing_support::read_file;
using testing_support::write_file;

const std::string kData = std::string(SOURCE_DIR) + "/driver/testdata/";

bool exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// The cases, each with what it shows. The fixtures are made by
// make_expected.py; this list must name exactly the cases found there.
const char* const kCases[] = {
    // Complete runs.
    "first_type_pages",       // decay-free, NX 46 and NT 10: two pages in each of two blocks
    "third_type_capacity",    // decay form, NX 100 and NT 20 fill every capacity; plot notices
    "first_type_nx45",        // decay form, NX 45 and NT 9: a page header with no rows after it
    "high_peclet",            // third type at Peclet number 10^4: no overflow far from the boundary
    "nx0_plot",               // NX 0: one x line consumed unread, pages without rows, NT notices
    "nt0",                    // NT 0: one block without time columns, rows of x and "!" only
    "nt_minus8",              // NT -8: no table block at all, no notice
    "ibc2_plot",              // IBC 2: no boundary line, all zeros; CR LF replies
    "c0_zero_plot",           // C0 0 with plotting: zeros and notices, no 0/0
    "third_vx0_decay",        // third type, VX 0 with decay: zero, no division by VX
    "third_tiny_velocity",    // third type, VX 1e-308 with decay: zero, no overflowing U / VX
    "third_tiny_decay",       // third type, DK 1e-30: the decay-free values, no cancellation
    "report_replaced",        // an older, longer report.out leaves nothing behind
    "report_on_console",      // report named "con": shown on standard output by the console rules
    "report_on_null_device",  // report named "Nul.lst": discarded, no file
    "ibc0",                   // IBC 0, -1 or 4: no boundary line, all zeros, a complete run
    "ibc4_plot",
    "ibc_minus1",
    // Title block.
    "title_empty",
    "title_60_lines",
    "title_60_then_end",  // the end line after 60 titles is the control record: F6100
    "title_edges",        // centring, blank line, line over 60 columns, " =" is a title
    // Deck text.
    "deck_syntax",  // commas, radix integers, exponent forms, tabs, labels with leading
                    // blanks, CR LF line ends and a last line without a line feed
    "eof_empty_deck",
    "eof_in_title",
    "eof_before_control",
    "eof_before_labels",
    "eof_before_params",
    "eof_in_x_list",
    "eof_in_time_list",
    "bad_integer_digit",
    "bad_integer_point",
    "bad_real",
    "bad_real_two_points",
    "bad_real_after_comma",        // the field's columns end at the comma that ended it
    "bad_real_cut_by_line_end",    // columns up to the last character before CR LF
    "bad_real_second_x_record",    // the line of the list's second record
    "bad_xsclp_too_large",         // F6104 for the single-precision target
    // File names and opening.
    "missing_deck",
    "same_name",
    "same_name_other_case",
    "same_file_dot_path",
    "same_file_symlink",
    "same_file_hard_link",
    "names_from_arguments",
    "name_asked_again",
    "long_reply_cut",
    "no_console_input",
    "question_at_end_of_input",
    // Arithmetic failures at the first bad (x, t) pair.
    "t0_divide",
    "t0_x0_invalid",
    "dx0_divide",
    "dx_t_negative",
    "u_radicand_negative",
    // Decks beyond the fixed capacities.
    "nx_over_capacity",
    "nt_over_capacity",
    "nx_nt_over_capacity",         // both beyond: NX, read first, is the one named
    "nx_over_capacity_long_name",  // a 50-character deck name: the whole refusal, uncut
};

// The cases that have fixtures in the directory.
std::vector<std::string> fixture_names() {
  std::vector<std::string> names;
  if (DIR* dir = opendir(kData.c_str())) {
    while (dirent* e = readdir(dir)) {
      const std::string f = e->d_name;
      const std::string suffix = ".status";
      if (f.size() > suffix.size() &&
          f.compare(f.size() - suffix.size(), suffix.size(), suffix) == 0) {
        names.push_back(f.substr(0, f.size() - suffix.size()));
      }
    }
    closedir(dir);
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

// Where two byte strings first differ, as line number and both lines, so a
// failure reads like a diff of the report rather than two walls of bytes.
std::string first_difference(const std::string& expected, const std::string& actual) {
  size_t at = 0;
  while (at < expected.size() && at < actual.size() && expected[at] == actual[at]) ++at;
  if (at == expected.size() && at == actual.size()) return "";
  const size_t line_start = expected.rfind('\n', at == 0 ? 0 : at - 1);
  const size_t from = (line_start == std::string::npos || at == 0) ? 0 : line_start + 1;
  const auto line_at = [from](const std::string& s) {
    if (from >= s.size()) return std::string("<end>");
    size_t end = s.find('\n', from);
    return s.substr(from, end == std::string::npos ? std::string::npos : end - from + 1);
  };
  const long line_number = std::count(expected.begin(), expected.begin() + from, '\n') + 1;
  std::ostringstream out;
  out << "sizes " << expected.size() << " (expected) and " << actual.size()
      << " (actual); first difference at byte " << at << ", line " << line_number
      << "\n  expected: " << testing::PrintToString(line_at(expected))
      << "\n  actual:   " << testing::PrintToString(line_at(actual));
  return out.str();
}

void remove_tree(const std::string& dir) {
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      const std::string f = e->d_name;
      if (f != "." && f != "..") unlink((dir + "/" + f).c_str());
    }
    closedir(d);
  }
  rmdir(dir.c_str());
}

class RunFixture : public testing::TestWithParam<const char*> {};

TEST_P(RunFixture, MatchesExpectedBytes) {
  const std::string base = kData + std::string(GetParam());
  const std::string dir = testing_support::make_temp_dir();
  const std::string deck = exists(base + ".dat") ? read_file(base + ".dat") : "";
  if (exists(base + ".dat")) write_file(dir + "/deck.dat", deck);
  if (exists(base + ".setup")) {
    for (const std::string& step : lines_of(read_file(base + ".setup"))) {
      std::istringstream in(step);
      std::string kind, name, what;
      in >> kind >> name >> what;
      if (kind == "symlink") {
        ASSERT_EQ(symlink(what.c_str(), (dir + "/" + name).c_str()), 0) << step;
      } else if (kind == "hardlink") {
        ASSERT_EQ(link((dir + "/" + what).c_str(), (dir + "/" + name).c_str()), 0) << step;
      } else if (kind == "fill") {
        std::string old;
        for (int k = 0; old.size() < std::stoul(what); ++k) {
          old += "OLD REPORT LINE " + std::to_string(k) + "\r\n";
        }
        write_file(dir + "/" + name, old.substr(0, std::stoul(what)));
      } else {
        FAIL() << "unknown setup step: " << step;
      }
    }
  }
  const std::vector<std::string> args =
      exists(base + ".args") ? lines_of(read_file(base + ".args")) : std::vector<std::string>{};

  const testing_support::ChildResult r =
      testing_support::run_program(PROGRAM_PATH, args, read_file(base + ".stdin"), dir);

  EXPECT_EQ(r.status, std::stoi(read_file(base + ".status")));
  EXPECT_EQ(first_difference(read_file(base + ".stdout"), r.out), "") << "standard output";
  EXPECT_EQ(first_difference(read_file(base + ".stderr"), r.err), "") << "standard error";
  if (exists(base + ".report")) {
    ASSERT_TRUE(exists(dir + "/report.out")) << "no report written";
    EXPECT_EQ(first_difference(read_file(base + ".report"), read_file(dir + "/report.out")), "")
        << "report";
  } else {
    EXPECT_FALSE(exists(dir + "/report.out")) << "a report was created";
  }
  // The deck is only ever read, also when the report names the same file.
  if (exists(base + ".dat")) {
    EXPECT_EQ(read_file(dir + "/deck.dat"), deck) << "deck changed";
  }
  remove_tree(dir);
}

std::string case_label(const testing::TestParamInfo<const char*>& param) { return param.param; }

INSTANTIATE_TEST_SUITE_P(Run, RunFixture, testing::ValuesIn(kCases), case_label);

// The table and the fixture directory name the same cases, and each has
// its complete set of files, so no case is silently left out or compared
// against nothing.
TEST(RunFixtures, TableMatchesFixtureDirectory) {
  std::vector<std::string> listed(std::begin(kCases), std::end(kCases));
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, fixture_names());
  for (const std::string& name : listed) {
    for (const char* ext : {".stdin", ".stdout", ".stderr", ".status"}) {
      EXPECT_TRUE(exists(kData + name + ext)) << name << ext;
    }
  }
}

// ---------------------------------------------------------------------------
// Refused writes and lost streams, with the program started as a shell
// starts it (default signal actions), so a signal would end it as it would
// for a user.

const char kPrompts[] = "    TYPE IN INPUT FILE NAME\r\n    TYPE IN OUTPUT FILE NAME\r\n";

// The leading records of `report` (each ended by CR LF) that lie wholly
// within its first `limit` bytes.
std::string whole_records_within(const std::string& report, size_t limit) {
  size_t end = 0;
  for (size_t lf = report.find('\n'); lf != std::string::npos && lf < limit;
       lf = report.find('\n', lf + 1)) {
    end = lf + 1;
  }
  return report.substr(0, end);
}

class RunScratch : public testing::Test {
 protected:
  void SetUp() override { dir_ = testing_support::make_temp_dir(); }
  void TearDown() override { remove_tree(dir_); }
  std::string at(const std::string& name) const { return dir_ + "/" + name; }
  std::string dir_;
};

using RunSignals = RunScratch;

// A report beyond the file-size limit: the write fails with EFBIG instead of
// a signal ending the process, the run ends with F6422, and the file holds
// exactly the records that fit whole. 1024 is the size of the first buffer
// (the cut falls inside the file already written); 1500 is a write the file
// takes part of; 100 a part of the very first buffer.
TEST_F(RunSignals, FileSizeLimitEndsTheRunWithTheWholeRecordsKept) {
  const std::string expected = read_file(kData + "first_type_pages.report");
  write_file(at("deck.dat"), read_file(kData + "first_type_pages.dat"));
  for (rlim_t limit : {rlim_t{1024}, rlim_t{1500}, rlim_t{100}}) {
    SCOPED_TRACE(limit);
    ASSERT_GT(expected.size(), limit);
    const testing_support::ChildResult r = testing_support::run_program(
        PROGRAM_PATH, {}, "deck.dat\nreport.txt\n", dir_, [limit] {
          const rlimit fsize = {limit, limit};
          if (setrlimit(RLIMIT_FSIZE, &fsize) != 0) _exit(252);
        });
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "\r\nrun-time error F6422: WRITE(report.txt)\r\n- no space left on device\r\n");
    EXPECT_EQ(r.out, kPrompts);
    const std::string kept = read_file(at("report.txt"));
    EXPECT_EQ(first_difference(whole_records_within(expected, limit), kept), "");
    std::remove(at("report.txt").c_str());
  }
}

// Runs the program in `cwd` with its standard output a pipe whose reader
// takes the first `kept` bytes and then goes away; the replies reach
// standard input only after that, so every later console write finds no
// reader. With `kept` 0 the reader is gone before the program starts. The
// bytes the reader took come back in `*shown`.
testing_support::ChildResult run_with_reader_gone(const std::string& input, size_t kept,
                                                  const std::string& cwd, std::string* shown) {
  int out[2], in[2], back[2];
  if (pipe(out) != 0 || pipe(in) != 0 || pipe(back) != 0) std::abort();
  if (kept == 0) close(out[0]);
  std::fflush(nullptr);
  pid_t reader = fork();
  if (reader == 0) {
    close(out[1]);
    close(in[0]);
    close(back[0]);
    std::string got;
    char c;
    while (got.size() < kept && read(out[0], &c, 1) == 1) got += c;
    if (kept > 0) close(out[0]);
    const bool sent = write(in[1], input.data(), input.size()) ==
                      static_cast<ssize_t>(input.size());
    const bool returned = write(back[1], got.data(), got.size()) ==
                          static_cast<ssize_t>(got.size());
    _exit(sent && returned ? 0 : 2);
  }
  if (kept > 0) close(out[0]);
  close(in[1]);
  close(back[1]);
  const int program_in = in[0], program_out = out[1], from_reader = back[0];
  const testing_support::ChildResult r =
      testing_support::run_program(PROGRAM_PATH, {}, "", cwd, [&] {
        close(from_reader);
        dup2(program_in, 0);
        dup2(program_out, 1);
        close(program_in);
        close(program_out);
      });
  close(program_in);
  close(program_out);
  int wstatus = 0;
  waitpid(reader, &wstatus, 0);
  EXPECT_TRUE(WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 0) << "the reader failed";
  shown->clear();
  char buffer[256];
  for (ssize_t n; (n = read(from_reader, buffer, sizeof buffer)) > 0;) shown->append(buffer, n);
  close(from_reader);
  return r;
}

// Standard output going away is no failure of the run's records: the report
// is complete, no signal ends the run and the status is that of a completed
// run. A 100 x 20 deck with plotting keeps the console busy to the end.
TEST_F(RunSignals, StandardOutputWithoutAReaderLeavesTheReportWhole) {
  write_file(at("big.dat"), read_file(kData + "third_type_capacity.dat"));
  const std::string first_prompt = "    TYPE IN INPUT FILE NAME\r\n";
  for (size_t kept : {first_prompt.size(), size_t{0}}) {
    SCOPED_TRACE(kept == 0 ? "reader gone before the start" : "reader gone after one prompt");
    std::string shown;
    const testing_support::ChildResult r =
        run_with_reader_gone("big.dat\nbig.out\n", kept, dir_, &shown);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(shown, first_prompt.substr(0, kept));
    EXPECT_EQ(first_difference(read_file(kData + "third_type_capacity.report"),
                               read_file(at("big.out"))),
              "");
    std::remove(at("big.out").c_str());
  }
}

// A report unit on a device of standard output or standard error is lost
// with its stream: the first record the stream refuses ends the run with
// F6421 (no reader, closed stream) or F6422 (full device), every unit is
// closed, no stop message, status 1. A closed stream is held by a stand-in,
// so no run file takes its place.
TEST_F(RunSignals, DeviceReportOnALostStreamEndsTheRun) {
  write_file(at("deck.dat"), read_file(kData + "first_type_pages.dat"));
  enum Loss { kNoReader, kFull, kClosed };
  struct LostStreamCase {
    const char* report_name;
    int fd;
    Loss loss;
    const char* err;  // nullptr: standard error itself is lost
  };
  const LostStreamCase cases[] = {
      {"CON", 1, kNoReader,
       "\r\nrun-time error F6421: WRITE(CON)\r\n- write access refused\r\n"},
      {"prn.lst", 1, kNoReader,
       "\r\nrun-time error F6421: WRITE(prn.lst)\r\n- write access refused\r\n"},
      {"CON", 1, kFull,
       "\r\nrun-time error F6422: WRITE(CON)\r\n- no space left on device\r\n"},
      {"CON", 1, kClosed,
       "\r\nrun-time error F6421: WRITE(CON)\r\n- write access refused\r\n"},
      {"ERR", 2, kNoReader, nullptr},
      {"ERR", 2, kClosed, nullptr},
  };
  for (const LostStreamCase& c : cases) {
    SCOPED_TRACE(std::string(c.report_name) + " on fd " + std::to_string(c.fd) + " loss " +
                 std::to_string(c.loss));
    const testing_support::ChildResult r = testing_support::run_program(
        PROGRAM_PATH, {}, std::string("deck.dat\n") + c.report_name + "\n", dir_, [&c] {
          int lost = -1;
          if (c.loss == kNoReader) {
            int p[2];
            if (pipe(p) != 0) _exit(252);
            close(p[0]);
            lost = p[1];
          } else if (c.loss == kFull) {
            lost = open("/dev/full", O_WRONLY);
          }
          if (lost >= 0) {
            dup2(lost, c.fd);
            close(lost);
          } else {
            close(c.fd);
          }
        });
    EXPECT_EQ(r.status, 1);
    if (c.err) {
      EXPECT_EQ(r.err, c.err);
    }
    EXPECT_EQ(r.out, c.fd == 1 ? "" : kPrompts);
    EXPECT_EQ(read_file(at("deck.dat")), read_file(kData + "first_type_pages.dat"));
    EXPECT_EQ(testing_support::directory_entries(dir_), std::vector<std::string>{"deck.dat"});
  }
}

// ---------------------------------------------------------------------------
// Access refused at the opening, with the program run by an unprivileged
// user (root reads and writes whatever it likes).

using RunUnprivileged = RunScratch;

TEST_F(RunUnprivileged, RefusedAccessEndsTheRunAtTheOpening) {
  const std::string deck = read_file(kData + "first_type_pages.dat");
  const std::string old_report = "OLD REPORT\r\n";
  struct AccessCase {
    const char* what;
    const char* stdin_text;
    mode_t deck_mode;
    const char* refused;
  };
  const AccessCase cases[] = {
      {"deck mode 000", "deck.dat\nreport.out\n", 0000, "deck.dat"},
      {"report in a directory without write access", "deck.dat\nreport.out\n", 0644,
       "report.out"},
      {"existing report mode 000", "deck.dat\nold.out\n", 0644, "old.out"},
  };
  // The unprivileged user may not reach the build tree (a clone under
  // /root, say): it runs a copy of the program from a directory of its own.
  const std::string bin_dir = testing_support::make_temp_dir();
  const std::string program = bin_dir + "/soltran";
  write_file(program, read_file(PROGRAM_PATH));
  ASSERT_EQ(chmod(program.c_str(), 0755), 0);
  ASSERT_EQ(chmod(bin_dir.c_str(), 0755), 0);
  for (const AccessCase& c : cases) {
    SCOPED_TRACE(c.what);
    write_file(at("deck.dat"), deck);
    write_file(at("old.out"), old_report);
    ASSERT_EQ(chmod(at("deck.dat").c_str(), c.deck_mode), 0);
    ASSERT_EQ(chmod(at("old.out").c_str(), 0000), 0);
    // Readable and searchable, but no new file can be made in it.
    ASSERT_EQ(chmod(dir_.c_str(), 0555), 0);
    const testing_support::ChildResult r =
        testing_support::run_program(program, {}, c.stdin_text, dir_, [] {
          if (geteuid() != 0) return;  // unprivileged already
          if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0 ||
              geteuid() == 0) {
            _exit(252);
          }
        });
    chmod(dir_.c_str(), 0700);
    chmod(at("deck.dat").c_str(), 0644);
    chmod(at("old.out").c_str(), 0644);
    if (r.status == 252) GTEST_SKIP() << "privileges cannot be dropped here";
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, std::string("\r\nrun-time error F6414: OPEN(") + c.refused +
                         ")\r\n- access to file refused\r\n");
    EXPECT_EQ(r.out, kPrompts);
    EXPECT_EQ(testing_support::directory_entries(dir_),
              (std::vector<std::string>{"deck.dat", "old.out"}));
    EXPECT_EQ(read_file(at("deck.dat")), deck);
    EXPECT_EQ(read_file(at("old.out")), old_report);
  }
  std::remove(program.c_str());
  rmdir(bin_dir.c_str());
}

}  // namespace
