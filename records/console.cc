/*
 * Turns records into terminal output and standard input into console lines. Output passes from
 * show_record through terminal_append into a small buffer that terminal_flush writes out. Input
 * passes through input_getc, either into the line that console_peek and console_advance walk, or
 * straight into the reply of ask_for_name. The line_pending flag ties both sides together: a shown
 * record leaves its line open, and the next record or read decides how it ends.
 */
#include "records/console.h"

#include <errno.h>
#include <unistd.h>

#include <climits>
#include <cstring>

#include "records/run_end.h"
#include "records/write_all.h"

namespace records {
namespace {

// A terminal line longer than this, its line ending included, is refused.
constexpr int kTerminalLineLimit = 132;
constexpr int kQuestionReplyLimit = kMaxNameLength;

// Returns a byte as 0 to 255, so that byte 255 differs from the -1 for the end. The end is
// remembered: after it, or after a read error, standard input is not read again.
int input_getc(ConsoleInput& in) {
  if (in.pos == in.length) {
    if (in.ended) return -1;
    ssize_t n;
    do {
      n = read(0, in.buffer, sizeof in.buffer);
    } while (n < 0 && errno == EINTR);
    if (n <= 0) {
      in.ended = true;
      return -1;
    }
    in.pos = 0;
    in.length = static_cast<int>(n);
  }
  const unsigned char c = in.buffer[in.pos++];
  if (c == '\n' && in.lines < INT_MAX) ++in.lines;  // endless blank replies
  return c;
}

}  // namespace

int terminal_flush(Terminal& t) {
  const int length = t.out_length;
  // Emptied before the write, so bytes of a refused write are not sent again by a later flush.
  t.out_length = 0;
  if (length == 0 || t.device == Device::kNull) return 0;
  const int fd = t.device == Device::kStderr ? 2 : 1;
  int error = 0;
  int written = 0;
  if (!write_all(fd, t.out, length, &error, &written) && !t.is_console) {
    return write_failure_code(error);
  }
  return 0;
}

// Flushing as soon as the buffer is full leaves room for at least one byte on return, which the
// loop needs to advance. From an empty buffer, 300 bytes go out as 132 and 132, and 36 wait.
int terminal_append(Terminal& t, const char* bytes, int length) {
  while (length > 0) {
    const int room = kTerminalBuffer - t.out_length;
    const int n = length < room ? length : room;
    std::memcpy(t.out + t.out_length, bytes, static_cast<size_t>(n));
    t.out_length += n;
    bytes += n;
    length -= n;
    if (t.out_length == kTerminalBuffer) {
      if (int code = terminal_flush(t)) return code;
    }
  }
  return 0;
}

int show_record(Terminal& t, const char* chars, int length) {
  // A record without characters acts as one with a blank in column 1.
  const char control = length > 0 ? chars[0] : ' ';
  static const char kNewPage[] = {13, 10, 12, 8, 32, 13};
  int code = 0;
  if (control == '1') {
    // The array has no terminating zero, so its length is given.
    code = terminal_append(t, kNewPage, 6);
  } else if (control == '+') {
    code = terminal_append(t, "\r", 1);
  } else if (t.line_pending) {
    // Line ends are written before the next record, not after the current one; that is what lets
    // "+" return to the same line.
    code = terminal_append(t, control == '0' ? "\r\n\r\n" : "\r\n", control == '0' ? 4 : 2);
  } else if (control == '0') {
    code = terminal_append(t, "\r\n", 2);
  }
  if (code) return code;
  if (length > 1) {
    if (int text_code = terminal_append(t, chars + 1, length - 1)) return text_code;
  }
  // Set before the flush, so a line whose bytes are refused still counts as shown and is ended on
  // closing.
  t.line_pending = true;
  return terminal_flush(t);
}

int end_pending_line(Terminal& t) {
  const int code = t.line_pending ? terminal_append(t, "\r\n", 2) : 0;
  t.line_pending = false;
  return code;
}

bool read_console_line(Terminal& reader, Terminal& console, ConsoleInput& in, int unit) {
  // A refusal is reported with the line still pending, as it stood.
  if (reader.line_pending) {
    if (int code = terminal_append(reader, "\r\n", 2)) {
      report_run_time_error(code, Statement::kWrite, unit);
    }
  }
  reader.line_pending = false;
  // Prompt text must be out before the read waits for an answer.
  if (int code = terminal_flush(reader)) report_run_time_error(code, Statement::kWrite, unit);
  if (&reader != &console) {
    console.line_pending = false;
    terminal_flush(console);
  }
  in.line_length = 0;
  in.line_pos = 0;
  // Taken before reading, while the count still excludes this line's own line feed.
  in.line_number = in.lines + 1;
  int c = input_getc(in);
  if (c < 0) return false;
  int total = 0;
  int last = -1;
  while (c >= 0 && c != '\n') {
    // Skipping the carriage return lets a Ctrl+Z just before CR LF count as the line's last byte.
    if (c != '\r') last = c;
    // Bytes past the kept columns are still read, so the next call starts on a new line.
    if (in.line_length < kConsoleLineKept) {
      in.line[in.line_length++] = static_cast<unsigned char>(c);
    }
    ++total;
    c = input_getc(in);
  }
  // The line feed counts too: 131 characters and a line feed make 132 and pass, one more is
  // refused. Piped input has no such limit.
  if (c == '\n') ++total;
  if (total > kTerminalLineLimit && isatty(0)) {
    report_run_time_error(kConsoleLineTooLong, Statement::kRead, unit);
  }
  return last != 26;
}

int console_peek(const ConsoleInput& in) {
  // Keeps giving a line feed however often it is asked, since console_advance stops at the end.
  return in.line_pos < in.line_length ? in.line[in.line_pos] : '\n';
}

void console_advance(ConsoleInput& in) {
  if (in.line_pos < in.line_length) ++in.line_pos;
}

void console_skip_line(ConsoleInput& in) { in.line_pos = in.line_length; }

void ask_for_name(int unit, Terminal& console, ConsoleInput& in, char* out) {
  for (;;) {
    end_pending_line(console);
    // The text takes 58 bytes, the number at most 11 with its sign, and "? " two more: 71 in all.
    char question[96];
    static const char kAsk[] = "File name missing or blank - please enter file name\r\nUNIT ";
    std::memcpy(question, kAsk, sizeof kAsk - 1);
    int n = sizeof kAsk - 1;
    char digits[12];
    int d = 0;
    // Widened first, because the lowest int has no positive counterpart.
    long long value = unit < 0 ? -static_cast<long long>(unit) : unit;
    do {
      digits[d++] = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value > 0);
    if (unit < 0) question[n++] = '-';
    while (d > 0) question[n++] = digits[--d];
    question[n++] = '?';
    question[n++] = ' ';
    terminal_append(console, question, n);
    terminal_flush(console);
    char reply[kQuestionReplyLimit];
    int length = 0;
    int c = input_getc(in);
    if (c < 0) report_run_time_error(kEndOfFile, Statement::kRead, kConsole);
    while (c >= 0 && c != '\n') {
      // An overlong reply is cut, but its rest is consumed so it cannot answer the next question.
      if (c != '\r' && length < kQuestionReplyLimit) reply[length++] = static_cast<char>(c);
      c = input_getc(in);
    }
    console.line_pending = false;
    trim_name(reply, length, kQuestionReplyLimit, out);
    if (out[0] != '\0') return;
  }
}

}  // namespace records
