// The reader streams: a deck whose every line is 100 MB long, answered with
// a console reply of 100 MB, is read with the memory of a short deck. The
// program is started through soltran_peak_rss, which measures the peak
// resident set size of a process not forked from this (large) test.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "testing/child.h"

namespace {

using testing_support::read_file;
using testing_support::write_file;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

constexpr long kLine = 100L << 20;  // 100 MB
constexpr long kPeakLimitKb = 16L << 10;
// The reader holds one record buffer; what the long lines may add on top of
// the short deck's peak is the noise of a process's start.
constexpr long kGrowthLimitKb = 1L << 10;

// The deck's lines as a run reads them; every column after these is never
// examined (titles stop at 60, records at their last field).
const std::vector<std::string> kDeck = {
    "STREAMED DECK, EVERY LINE OF WHICH IS ONE HUNDRED MEGABYTES",
    "=",
    "   3   3   2   0",
    "MG/L      M/DAY     M**2/DAY  1/DAY     M         DAYS      ",
    "     250.0       0.5       2.5      0.01       1.0",
    "       0.0      10.0      20.0",
    "      30.0      60.0",
};

// Appends `text`, then `fill` up to `length` bytes, then CR LF.
void write_line(int fd, const std::string& text, char fill, long length) {
  ASSERT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  std::string chunk(1 << 20, fill);
  for (long left = length - static_cast<long>(text.size()); left > 0;) {
    const long n = left < static_cast<long>(chunk.size()) ? left : static_cast<long>(chunk.size());
    ASSERT_EQ(write(fd, chunk.data(), n), n);
    left -= n;
  }
  ASSERT_EQ(write(fd, "\r\n", 2), 2);
}

struct Measured {
  int status = -1;
  long peak_kb = -1;
  std::string out, err, report;
};

// Runs the program in `dir` under soltran_peak_rss, standard input from the
// file `in`.
Measured run_measured(const std::string& dir, const std::string& in) {
  const std::string figure = dir + "/peak", out = dir + "/stdout", err = dir + "/stderr";
  const pid_t pid = fork();
  if (pid == 0) {
    const int i = open(in.c_str(), O_RDONLY);
    const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (i < 0 || o < 0 || e < 0 || dup2(i, 0) < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0 ||
        chdir(dir.c_str()) != 0) {
      _exit(250);
    }
    const char* argv[] = {PEAK_RSS_PATH, figure.c_str(), PROGRAM_PATH, nullptr};
    execv(argv[0], const_cast<char**>(argv));
    _exit(251);
  }
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  Measured r;
  r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 1000 + WTERMSIG(wstatus);
  const std::string peak = read_file(figure);
  if (!peak.empty()) r.peak_kb = std::stol(peak);
  r.out = read_file(out);
  r.err = read_file(err);
  r.report = read_file(dir + "/report.out");
  for (const std::string& f : {figure, out, err, dir + "/report.out"}) unlink(f.c_str());
  return r;
}

TEST(StreamingMemory, HundredMegabyteLinesAreReadWithBoundedMemory) {
  const std::string dir = testing_support::make_temp_dir();
  const std::string deck = dir + "/deck.dat", in = dir + "/stdin";

  // The short deck first: the same records without the long tails.
  std::string short_deck;
  for (const std::string& line : kDeck) short_deck += line + "\r\n";
  write_file(deck, short_deck);
  write_file(in, "deck.dat\r\nreport.out\r\n");
  const Measured small = run_measured(dir, in);
  ASSERT_EQ(small.status, 0) << small.err;

  // Every line 100 MB: the title's columns after 60, the end line's after 1
  // and each record's after its last field hold text the reader must skip.
  {
    const int fd = open(deck.c_str(), O_WRONLY | O_TRUNC);
    ASSERT_GE(fd, 0);
    const char fills[] = {'T', 'X', '9', 'L', '7', '5', '3'};
    for (size_t k = 0; k < kDeck.size(); ++k) {
      // The fill starts past every column read.
      std::string text = kDeck[k];
      if (k == 0) text.resize(60, ' ');
      if (k >= 2) text.resize(80, ' ');
      write_line(fd, text, fills[k], kLine);
    }
    close(fd);
    // The reply: the name, then blanks to 100 MB (only 50 columns count).
    const int r = open(in.c_str(), O_WRONLY | O_TRUNC);
    ASSERT_GE(r, 0);
    write_line(r, "deck.dat", ' ', kLine);
    ASSERT_EQ(write(r, "report.out\r\n", 12), 12);
    close(r);
  }
  struct stat st;
  ASSERT_EQ(stat(deck.c_str(), &st), 0);
  const Measured big = run_measured(dir, in);
  unlink(deck.c_str());
  unlink(in.c_str());
  rmdir(dir.c_str());

  EXPECT_EQ(big.status, 0) << big.err;
  EXPECT_EQ(big.err, "");
  EXPECT_EQ(big.out, small.out);
  // The long tails change nothing in the report.
  EXPECT_EQ(big.report, small.report);
  EXPECT_NE(small.report.find("STREAMED DECK"), std::string::npos);

  ASSERT_GT(small.peak_kb, 0);
  ASSERT_GT(big.peak_kb, 0);
  std::cout << "peak resident set: short deck " << small.peak_kb << " KB, deck of "
            << (st.st_size >> 20) << " MB with 100 MB lines " << big.peak_kb << " KB"
            << (kSanitized ? " (sanitizer build)" : "") << "\n";
  RecordProperty("peak_kb_short_deck", static_cast<int>(small.peak_kb));
  RecordProperty("peak_kb_long_lines", static_cast<int>(big.peak_kb));
  EXPECT_LE(big.peak_kb - small.peak_kb, kGrowthLimitKb);
  // The sanitizers' shadow memory is theirs, not the reader's.
  if (!kSanitized) {
    EXPECT_LT(big.peak_kb, kPeakLimitKb);
  }
}

}  // namespace
