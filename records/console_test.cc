#include "records/console.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "records/layout.h"
#include "records/read.h"
#include "records/run_end.h"
#include "records/units.h"
#include "records/write.h"
#include "testing/child.h"
#include "testing/unit_records.h"

namespace records {
namespace {

using testing_support::ChildResult;
using testing_support::kBlankNameQuestion;
using testing_support::make_temp_dir;
using testing_support::open_named;
using testing_support::read_file;
using testing_support::run_in_child;
using testing_support::run_time_report;
using testing_support::write_literal;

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

TEST(ConsoleTest, EndOfInputWhileAskingForANameEndsTheRun) {
  auto r = run_in_child([] { open_named(15, ""); }, "  \r\n");
  const std::string question15 = std::string(kBlankNameQuestion) + "15? ";
  EXPECT_EQ(r.out, question15 + question15);
  EXPECT_EQ(r.err, run_time_report("F6501", "READ", "CON", "end of file encountered"));
  EXPECT_EQ(r.status, 1);
}

TEST(ConsoleTest, ConsoleRecordsTurnControlCharactersIntoLineBreaks) {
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

TEST(ConsoleTest, FreeFormLinesStartAtTheStartOfALine) {
  auto r = run_in_child([] {
    write_free_form("*** ONE ***");
    write_free_form("*** TWO ***");
    write_free_form("");
    write_free_form("three");
    flush_console();
  });
  EXPECT_EQ(r.out, "*** ONE ***\r\n*** TWO ***\r\n\r\nthree");
}

TEST(ConsoleTest, ConsoleLinesThroughAPipe) {
  const std::string wide(200, 'w');
  auto r = run_with_input_pipe([] { for (;;) echo_console_line(); },
                               {"first li", "ne\r\nsecond\n", wide + "\r\n", "last\x1a" "x\r\n",
                                "without ending"});
  EXPECT_EQ(r.out, "first line\r\nsecond\r\n" + std::string(50, 'w') +
                       "\r\nlast\x1a" "x\r\nwithout ending\r\n");
  EXPECT_EQ(r.err, run_time_report("F6501", "READ", "CON", "end of file encountered"));
  EXPECT_EQ(r.status, 1);
}

TEST(ConsoleTest, CtrlZAtTheEndOfAConsoleLineIsTheEndOfInput) {
  for (const char* line : {"name\x1a\r\n", "\x1a\n", "name\x1a"}) {
    auto r = run_with_input_pipe(
        [] {
          write_literal(kConsole, " ASK");
          echo_console_line();
        },
        {line});
    EXPECT_EQ(r.out, "ASK\r\n");
    EXPECT_EQ(r.err, run_time_report("F6501", "READ", "CON", "end of file encountered"));
    EXPECT_EQ(r.status, 1);
  }
}

TEST(ConsoleTest, TerminalLinesLongerThan132BytesEndTheRun) {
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
  EXPECT_EQ(too_long.err, run_time_report("F6407", "READ", "CON", "console line too long"));
  EXPECT_EQ(too_long.status, 1);

  // The end of terminal input (Ctrl+D at the start of a line).
  auto ended = run_on_terminal([] { echo_console_line(); }, "\x04");
  EXPECT_EQ(ended.err, run_time_report("F6501", "READ", "CON", "end of file encountered"));
  EXPECT_EQ(ended.status, 1);
}

// The return codes the unit table reports: a device on a stream that refuses
// its bytes fails (its line counts as shown, so the closing still ends it);
// the console on the same stream loses its bytes and goes on. A record longer than the
// terminal's buffer goes out whole and in order.
TEST(ConsoleTest, ADeviceFailsOnARefusingStreamTheConsoleGoesOn) {
  auto r = run_in_child([] {
    const int full = open("/dev/full", O_WRONLY);
    const int out = dup(1);
    dup2(full, 1);
    Terminal device;
    Terminal console;
    console.is_console = true;
    const int device_code = show_record(device, " LINE", 5);
    const int console_code = show_record(console, " LINE", 5);
    char text[64];
    const int n = std::snprintf(text, sizeof text, "%d %d %d %d|", device_code,
                                device.line_pending, console_code, console.line_pending);
    if (write(2, text, static_cast<size_t>(n)) != n) _exit(3);
    dup2(out, 1);
    std::string record = "0";
    for (int k = 0; k < 300; ++k) record += static_cast<char>('a' + k % 26);
    Terminal shown;
    shown.line_pending = true;
    const int shown_code = show_record(shown, record.data(), static_cast<int>(record.size()));
    const int ended = end_pending_line(shown);
    if (shown_code != 0 || ended != 0 || shown.line_pending) _exit(4);
    terminal_flush(shown);
  });
  std::string text;
  for (int k = 0; k < 300; ++k) text += static_cast<char>('a' + k % 26);
  EXPECT_EQ(r.err, std::to_string(kWriteNoSpace) + " 1 0 1|");
  EXPECT_EQ(r.out, "\r\n\r\n" + text + "\r\n");
  EXPECT_EQ(r.status, 0);
}

}  // namespace
}  // namespace records
