#include "records/units.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstring>

#include "records/run_end.h"

namespace records {
namespace {

constexpr int kDiskBuffer = 1024;
constexpr int kTerminalBuffer = 132;
// A terminal line longer than this, its line ending included, is refused.
constexpr int kTerminalLineLimit = 132;
// Columns of a console line kept for the fields; no read layout of the
// system reaches beyond column 80.
constexpr int kConsoleLineKept = 256;
constexpr int kQuestionReplyLimit = 80;
constexpr int kArgumentNameLimit = 79;

enum class Kind { kDisk, kTerminal };
// Where a terminal unit's bytes go. The printer and the auxiliary port have
// no device on this machine: their byte stream goes to standard output.
enum class Device { kStdout, kStderr, kNull };

struct Unit {
  bool connected = false;
  int number = 0;
  char name[kMaxNameLength + 1] = {};
  Kind kind = Kind::kDisk;
  Device device = Device::kStdout;
  bool reads_console = false;
  int fd = -1;
  bool has_identity = false;
  dev_t identity_dev = 0;
  ino_t identity_ino = 0;

  char out[kDiskBuffer] = {};
  int out_length = 0;
  int out_capacity = kDiskBuffer;
  bool writing = false;
  bool line_pending = false;
  // Where the records of a disk unit end, so that a write the file refuses
  // part-way can be cut back to whole records: the file offset of out[0],
  // the end of the last whole record already in the file, and the ends of
  // the records in the buffer (offsets into out; every record, CR LF
  // included, takes at least two bytes).
  long long out_base = 0;
  long long whole_end = 0;
  short record_end[kDiskBuffer / 2] = {};
  int record_ends = 0;

  unsigned char in[kDiskBuffer] = {};
  int in_pos = 0;
  int in_length = 0;
  long long consumed = 0;  // bytes of the file taken by the reader
  bool data_end = false;
  bool eof_mark = false;
  int records_begun = 0;
};

Unit g_units[kMaxConnectedUnits];

Unit make_console() {
  Unit u;
  u.connected = true;
  u.number = kConsole;
  std::memcpy(u.name, "CON", 4);
  u.kind = Kind::kTerminal;
  u.device = Device::kStdout;
  u.reads_console = true;
  u.out_capacity = kTerminalBuffer;
  return u;
}

Unit g_console = make_console();
int g_argc = 0;
char** g_argv = nullptr;
int g_next_argument = 1;
bool g_quiet = false;

// Standard input, shared by the console and the console devices.
unsigned char g_stdin[kDiskBuffer];
int g_stdin_pos = 0;
int g_stdin_length = 0;
bool g_stdin_end = false;
int g_stdin_lines = 0;  // line feeds taken from standard input

// The current console input line.
unsigned char g_line[kConsoleLineKept];
int g_line_length = 0;
int g_line_pos = 0;
int g_line_number = 0;

int stdin_getc() {
  if (g_stdin_pos == g_stdin_length) {
    if (g_stdin_end) return -1;
    ssize_t n;
    do {
      n = read(0, g_stdin, sizeof g_stdin);
    } while (n < 0 && errno == EINTR);
    if (n <= 0) {
      g_stdin_end = true;
      return -1;
    }
    g_stdin_pos = 0;
    g_stdin_length = static_cast<int>(n);
  }
  const unsigned char c = g_stdin[g_stdin_pos++];
  if (c == '\n' && g_stdin_lines < INT_MAX) ++g_stdin_lines;  // endless blank replies
  return c;
}

// Writes every byte or fails; `*written` tells how many reached the file.
bool write_all(int fd, const char* bytes, int length, int* error, int* written) {
  *written = 0;
  while (length > 0) {
    ssize_t n = write(fd, bytes, static_cast<size_t>(length));
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        // A stream left non-blocking by another program: wait until it
        // takes bytes again, as a blocking one would.
        pollfd p = {fd, POLLOUT, 0};
        if (poll(&p, 1, -1) >= 0 || errno == EINTR) continue;
      }
      *error = errno;
      return false;
    }
    bytes += n;
    length -= static_cast<int>(n);
    *written += static_cast<int>(n);
  }
  return true;
}

int write_failure_code(int error) {
  return (error == ENOSPC || error == EDQUOT || error == EFBIG) ? kWriteNoSpace
                                                                 : kWriteAccessRefused;
}

// Reads and writes come character by character and record by record on the
// same unit, so the last unit found is tried first.
Unit* find(int number) {
  if (number == kConsole) return &g_console;
  static Unit* last = nullptr;
  if (last && last->connected && last->number == number) return last;
  for (Unit& u : g_units) {
    if (u.connected && u.number == number) return last = &u;
  }
  return nullptr;
}

// A disk file that refused part of a buffer is cut back to the end of its
// last whole record, so it never ends inside a record.
void cut_to_whole_records(Unit& u, int written) {
  long long end = u.whole_end;
  for (int k = u.record_ends - 1; k >= 0; --k) {
    if (u.record_end[k] <= written) {
      end = u.out_base + u.record_end[k];
      break;
    }
  }
  struct stat st;
  if (fstat(u.fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > end) {
    // Nothing more can be done for a file that refuses this too.
    (void)!ftruncate(u.fd, static_cast<off_t>(end));
  }
}

// Writes out the unit's buffer; returns 0 or the failure code.
int flush(Unit& u) {
  int length = u.out_length;
  u.out_length = 0;
  if (length == 0) return 0;
  int error = 0;
  int written = 0;
  if (u.kind == Kind::kTerminal) {
    if (u.device == Device::kNull) return 0;
    int fd = u.device == Device::kStderr ? 2 : 1;
    // The console going away is no failure of the run's records: its bytes
    // are lost and the run goes on. A device unit is a run file of its own,
    // whose records are lost with the stream, so its failure ends the run.
    if (!write_all(fd, u.out, length, &error, &written) && &u != &g_console) {
      return write_failure_code(error);
    }
    return 0;
  }
  if (!write_all(u.fd, u.out, length, &error, &written)) {
    cut_to_whole_records(u, written);
    u.record_ends = 0;
    return write_failure_code(error);
  }
  if (u.record_ends > 0) u.whole_end = u.out_base + u.record_end[u.record_ends - 1];
  u.record_ends = 0;
  u.out_base += length;
  return 0;
}

void fail_write(Unit& u, int code) {
  if (g_quiet) return;
  report_run_time_error(code, Statement::kWrite, u.number);
}

void append(Unit& u, const char* bytes, int length) {
  while (length > 0) {
    int room = u.out_capacity - u.out_length;
    int n = length < room ? length : room;
    std::memcpy(u.out + u.out_length, bytes, static_cast<size_t>(n));
    u.out_length += n;
    bytes += n;
    length -= n;
    if (u.out_length == u.out_capacity) {
      if (int code = flush(u)) fail_write(u, code);
    }
  }
}

// The first write after opening (or after reads) cuts the file where the
// write starts, so an old, longer report leaves nothing behind.
void start_writing(Unit& u) {
  u.writing = true;
  off_t at = static_cast<off_t>(u.consumed);
  u.out_base = u.whole_end = u.consumed;
  if (lseek(u.fd, at, SEEK_SET) < 0 && errno != ESPIPE) {
    fail_write(u, kWriteAccessRefused);
    return;
  }
  struct stat st;
  if (fstat(u.fd, &st) == 0 && S_ISREG(st.st_mode) && ftruncate(u.fd, at) != 0) {
    fail_write(u, write_failure_code(errno == EINVAL ? EBADF : errno));
  }
}

void show_terminal_record(Unit& u, const char* chars, int length) {
  char control = length > 0 ? chars[0] : ' ';
  static const char kNewPage[] = {13, 10, 12, 8, 32, 13};
  if (control == '1') {
    append(u, kNewPage, 6);
  } else if (control == '+') {
    append(u, "\r", 1);
  } else if (u.line_pending) {
    append(u, control == '0' ? "\r\n\r\n" : "\r\n", control == '0' ? 4 : 2);
  } else if (control == '0') {
    append(u, "\r\n", 2);
  }
  if (length > 1) append(u, chars + 1, length - 1);
  u.line_pending = true;
  // The console and the devices on standard output or standard error share
  // those streams: each record goes out at once so their bytes keep the
  // order of the statements that wrote them.
  if (int code = flush(u)) fail_write(u, code);
}

// Reads the next console line into g_line. Returns false at the end of the
// console input: no more input, or a line ending in Ctrl+Z.
bool read_console_line(Unit& u) {
  if (u.line_pending) append(u, "\r\n", 2);
  u.line_pending = false;
  if (int code = flush(u)) fail_write(u, code);
  if (&u != &g_console) {
    g_console.line_pending = false;
    flush(g_console);
  }
  g_line_length = 0;
  g_line_pos = 0;
  g_line_number = g_stdin_lines + 1;
  int c = stdin_getc();
  if (c < 0) return false;
  int total = 0;
  int last = -1;
  while (c >= 0 && c != '\n') {
    if (c != '\r') last = c;
    if (g_line_length < kConsoleLineKept) g_line[g_line_length++] = static_cast<unsigned char>(c);
    ++total;
    c = stdin_getc();
  }
  if (c == '\n') ++total;
  if (total > kTerminalLineLimit && isatty(0)) {
    report_run_time_error(kConsoleLineTooLong, Statement::kRead, u.number);
  }
  if (last == 26) return false;
  return true;
}

bool refill(Unit& u) {
  if (u.data_end) return false;
  ssize_t n;
  do {
    n = read(u.fd, u.in, sizeof u.in);
  } while (n < 0 && errno == EINTR);
  if (n < 0) report_run_time_error(kReadRefused, Statement::kRead, u.number);
  if (n == 0) {
    u.data_end = true;
    return false;
  }
  u.in_pos = 0;
  u.in_length = static_cast<int>(n);
  return true;
}

bool equal_ignoring_case(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b) {
    char x = *a >= 'a' && *a <= 'z' ? static_cast<char>(*a - 32) : *a;
    char y = *b >= 'a' && *b <= 'z' ? static_cast<char>(*b - 32) : *b;
    if (x != y) return false;
  }
  return *a == *b;
}

// The device a name stands for, judged by the name or its part before the
// last ".", when that part has 3 or 4 characters.
bool device_of(const char* name, Device* device, bool* reads_console) {
  int length = static_cast<int>(std::strlen(name));
  const char* dot = std::strrchr(name, '.');
  if (dot) length = static_cast<int>(dot - name);
  if (length < 3 || length > 4) return false;
  char stem[5] = {};
  std::memcpy(stem, name, static_cast<size_t>(length));
  struct Entry {
    const char* name;
    Device device;
    bool console;
  };
  static const Entry kDevices[] = {
      {"CON", Device::kStdout, true},   {"USER", Device::kStdout, true},
      {"PRN", Device::kStdout, false},  {"LPT1", Device::kStdout, false},
      {"COM1", Device::kStdout, false}, {"AUX", Device::kStdout, false},
      {"LINE", Device::kStdout, false}, {"ERR", Device::kStderr, false},
      {"NUL", Device::kNull, false},
  };
  for (const Entry& e : kDevices) {
    if (equal_ignoring_case(stem, e.name)) {
      *device = e.device;
      *reads_console = e.console;
      return true;
    }
  }
  return false;
}

// Copies the name without blanks at both ends.
void trimmed_name(const char* name, int length, int limit, char* out) {
  int begin = 0;
  while (begin < length && name[begin] == ' ') ++begin;
  int end = length;
  while (end > begin && name[end - 1] == ' ') --end;
  int n = end - begin;
  if (n > limit) n = limit;
  std::memcpy(out, name + begin, static_cast<size_t>(n));
  out[n] = '\0';
}

void ask_for_name(int unit, char* out) {
  for (;;) {
    console_end_pending_line();
    char question[96];
    int n = 0;
    static const char kAsk[] = "File name missing or blank - please enter file name\r\nUNIT ";
    std::memcpy(question, kAsk, sizeof kAsk - 1);
    n = sizeof kAsk - 1;
    char digits[12];
    int d = 0;
    long long value = unit < 0 ? -static_cast<long long>(unit) : unit;
    do {
      digits[d++] = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value > 0);
    if (unit < 0) question[n++] = '-';
    while (d > 0) question[n++] = digits[--d];
    question[n++] = '?';
    question[n++] = ' ';
    console_raw(question, n);
    flush(g_console);
    char reply[kQuestionReplyLimit];
    int length = 0;
    int c = stdin_getc();
    if (c < 0) report_run_time_error(kEndOfFile, Statement::kRead, kConsole);
    while (c >= 0 && c != '\n') {
      if (c != '\r' && length < kQuestionReplyLimit) reply[length++] = static_cast<char>(c);
      c = stdin_getc();
    }
    g_console.line_pending = false;
    trimmed_name(reply, length, kQuestionReplyLimit, out);
    if (out[0] != '\0') return;
  }
}

int open_failure_code(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      return kOpenNoSuchFile;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
      return kOpenAccessRefused;
    case EEXIST:
      return kOpenFileExists;
    case EMFILE:
    case ENFILE:
      return kOpenTooManyFiles;
    default:
      return kOpenInvalidName;
  }
}

// Read and write, then read only, then write only.
int open_existing(const char* name, int* error) {
  static const int kModes[] = {O_RDWR, O_RDONLY, O_WRONLY};
  int first_error = 0;
  for (int mode : kModes) {
    int fd = open(name, mode | O_CLOEXEC | O_NOCTTY);
    struct stat st;
    if (fd >= 0 && fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
      // A directory opens for reading here, but it holds no records: it
      // refuses access like any file that cannot be opened.
      close(fd);
      *error = EISDIR;
      return -1;
    }
    if (fd >= 0) return fd;
    if (first_error == 0) first_error = errno;
    if (errno == ENOENT || errno == ENOTDIR || errno == EMFILE || errno == ENFILE ||
        errno == ENAMETOOLONG) {
      break;
    }
  }
  *error = first_error;
  return -1;
}

void close_quietly(Unit& u);

}  // namespace

void set_command_line(int argc, char** argv) {
  g_argc = argc;
  g_argv = argv;
  g_next_argument = 1;
}

void open_unit(int number, const char* given, int given_length, OpenStatus status) {
  char name[kMaxNameLength + 1];
  trimmed_name(given, given_length, kMaxNameLength, name);
  if (name[0] == '\0') {
    if (g_next_argument < g_argc) {
      const char* arg = g_argv[g_next_argument++];
      int length = static_cast<int>(std::strlen(arg));
      trimmed_name(arg, length < kArgumentNameLimit ? length : kArgumentNameLimit,
                   kArgumentNameLimit, name);
    }
    if (name[0] == '\0') ask_for_name(number, name);
  }

  if (Unit* old = find(number); old && old != &g_console) close_unit(number);

  Device device = Device::kStdout;
  bool reads_console = false;
  const bool is_device = device_of(name, &device, &reads_console);

  struct stat st;
  const bool exists = !is_device && stat(name, &st) == 0;
  if (!is_device) {
    for (const Unit& u : g_units) {
      if (!u.connected || u.kind != Kind::kDisk) continue;
      if (equal_ignoring_case(u.name, name) ||
          (exists && u.has_identity && u.identity_dev == st.st_dev &&
           u.identity_ino == st.st_ino)) {
        report_run_time_error(kOpenAlreadyConnected, Statement::kOpen, number, name);
      }
    }
  }

  int connected = 0;
  Unit* slot = nullptr;
  for (Unit& u : g_units) {
    if (u.connected) {
      ++connected;
    } else if (!slot) {
      slot = &u;
    }
  }
  if (connected >= kMaxConnectedUnits || !slot) {
    report_run_time_error(kOpenTooManyUnits, Statement::kOpen, number, name);
  }

  int fd = -1;
  if (!is_device) {
    if (std::memchr(given, '\0', static_cast<size_t>(given_length))) {
      report_run_time_error(kOpenInvalidName, Statement::kOpen, number, name);
    }
    int error = 0;
    fd = open_existing(name, &error);
    if (fd < 0 && error == ENOENT && status == OpenStatus::kUnknown) {
      fd = open(name, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
      if (fd < 0) error = errno;
    }
    if (fd < 0) report_run_time_error(open_failure_code(error), Statement::kOpen, number, name);
  }

  Unit& u = *slot;
  u = Unit();
  u.connected = true;
  u.number = number;
  std::memcpy(u.name, name, sizeof name);
  if (is_device) {
    u.kind = Kind::kTerminal;
    u.device = device;
    u.reads_console = reads_console;
    u.out_capacity = kTerminalBuffer;
  } else {
    u.kind = Kind::kDisk;
    u.fd = fd;
    struct stat opened;
    if (fstat(fd, &opened) == 0) {
      u.has_identity = true;
      u.identity_dev = opened.st_dev;
      u.identity_ino = opened.st_ino;
    }
  }
}

void close_unit(int number) {
  Unit* u = find(number);
  if (!u || u == &g_console) return;
  Unit& unit = *u;
  int code = 0;
  if (unit.kind == Kind::kTerminal && unit.line_pending) append(unit, "\r\n", 2);
  if (unit.kind == Kind::kTerminal || unit.writing) code = flush(unit);
  if (unit.fd >= 0) close(unit.fd);
  unit.fd = -1;
  if (code) {
    // Still connected, so the report names it; it is then closed quietly.
    fail_write(unit, code);
  }
  unit.connected = false;
}

void close_all_units(bool report_errors) {
  if (!report_errors) g_quiet = true;
  for (Unit& u : g_units) {
    if (!u.connected) continue;
    if (g_quiet) {
      close_quietly(u);
    } else {
      close_unit(u.number);
    }
  }
  close_quietly(g_console);
}

namespace {
void close_quietly(Unit& u) {
  if (u.kind == Kind::kTerminal && u.line_pending) {
    u.line_pending = false;
    const bool was_quiet = g_quiet;
    g_quiet = true;
    append(u, "\r\n", 2);
    g_quiet = was_quiet;
  }
  if (u.kind == Kind::kTerminal || u.writing) flush(u);
  if (u.fd >= 0) close(u.fd);
  u.fd = -1;
  if (&u != &g_console) u.connected = false;
}
}  // namespace

void put_record(int number, const char* chars, int length) {
  Unit* u = find(number);
  if (!u) report_run_time_error(kWriteAccessRefused, Statement::kWrite, number);
  if (u->kind == Kind::kTerminal) {
    show_terminal_record(*u, chars, length);
    return;
  }
  if (!u->writing) start_writing(*u);
  append(*u, chars, length);
  append(*u, "\r\n", 2);
  if (u->out_length == 0) {
    u->whole_end = u->out_base;  // the record ended the buffer just written
  } else {
    u->record_end[u->record_ends++] = static_cast<short>(u->out_length);
  }
}

void console_raw(const char* bytes, int length) { append(g_console, bytes, length); }

void console_end_pending_line() {
  if (g_console.line_pending) append(g_console, "\r\n", 2);
  g_console.line_pending = false;
}

void flush_console() { flush(g_console); }

bool console_line_pending() { return g_console.line_pending; }

const char* unit_name(int number) {
  if (number == kConsole) return "CON";
  Unit* u = find(number);
  return u ? u->name : "";
}

bool begin_record(int number) {
  Unit* u = find(number);
  if (!u) report_run_time_error(kReadRefused, Statement::kRead, number);
  if (u == &g_console || (u->kind == Kind::kTerminal && u->reads_console)) {
    return read_console_line(*u);
  }
  if (u->kind == Kind::kTerminal) return false;
  if (u->in_pos == u->in_length && !refill(*u)) {
    u->eof_mark = true;
    return false;
  }
  ++u->records_begun;
  return true;
}

int peek_char(int number) {
  Unit* u = find(number);
  if (u == &g_console || (u->kind == Kind::kTerminal && u->reads_console)) {
    return g_line_pos < g_line_length ? g_line[g_line_pos] : '\n';
  }
  if (u->kind == Kind::kTerminal) return '\n';
  if (u->in_pos == u->in_length && !refill(*u)) return -1;
  return u->in[u->in_pos];
}

void advance_char(int number) {
  Unit* u = find(number);
  if (u == &g_console || (u->kind == Kind::kTerminal && u->reads_console)) {
    if (g_line_pos < g_line_length) ++g_line_pos;
    return;
  }
  if (u->kind == Kind::kTerminal) return;
  if (u->in_pos < u->in_length) {
    ++u->in_pos;
    ++u->consumed;
  }
}

void end_record(int number) {
  Unit* u = find(number);
  if (u == &g_console || (u->kind == Kind::kTerminal && u->reads_console)) {
    g_line_pos = g_line_length;
    return;
  }
  if (u->kind == Kind::kTerminal) return;
  for (;;) {
    if (u->in_pos == u->in_length && !refill(*u)) return;
    const unsigned char* start = u->in + u->in_pos;
    const void* lf = std::memchr(start, '\n', static_cast<size_t>(u->in_length - u->in_pos));
    if (lf) {
      int n = static_cast<int>(static_cast<const unsigned char*>(lf) - start) + 1;
      u->in_pos += n;
      u->consumed += n;
      return;
    }
    u->consumed += u->in_length - u->in_pos;
    u->in_pos = u->in_length;
  }
}

bool at_end_of_file_mark(int number) {
  Unit* u = find(number);
  return u && u->kind == Kind::kDisk && u->eof_mark;
}

int record_number(int number) {
  Unit* u = find(number);
  if (!u) return 0;
  if (u == &g_console || (u->kind == Kind::kTerminal && u->reads_console)) return g_line_number;
  return u->records_begun;
}

}  // namespace records
