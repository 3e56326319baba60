#include "records/units.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "records/run_end.h"
#include "records/write_all.h"

namespace records {
namespace {

constexpr int kDiskBuffer = 1024;

enum class Kind { kDisk, kTerminal };

struct Unit {
  bool connected = false;
  int number = 0;
  char name[kMaxNameLength + 1] = {};
  Kind kind = Kind::kDisk;
  Terminal terminal;  // a terminal unit's output

  // A disk unit.
  int fd = -1;
  bool has_identity = false;
  dev_t identity_dev = 0;
  ino_t identity_ino = 0;

  char out[kDiskBuffer] = {};
  int out_length = 0;
  bool writing = false;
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

constexpr Unit console_unit() {
  Unit u;
  u.connected = true;
  u.number = kConsole;
  u.name[0] = 'C';
  u.name[1] = 'O';
  u.name[2] = 'N';
  u.kind = Kind::kTerminal;
  u.terminal.device = Device::kStdout;
  u.terminal.reads_console = true;
  u.terminal.is_console = true;
  return u;
}

// Every piece of state of the units, in one place.
struct UnitState {
  Unit console = console_unit();
  Unit table[kMaxConnectedUnits];
  // Reads and writes come character by character and record by record on
  // the same unit, so the last unit found is tried first.
  Unit* last_found = nullptr;
  ConsoleInput console_input;
  CommandLine command_line;
  // Set when the run ends on a failure: no unit reports anything any more.
  bool quiet = false;
};

// Constant-initialized: the console is connected before any code runs.
constinit UnitState g_state;

Unit* find(int number) {
  if (number == kConsole) return &g_state.console;
  Unit* last = g_state.last_found;
  if (last && last->connected && last->number == number) return last;
  for (Unit& u : g_state.table) {
    if (u.connected && u.number == number) return g_state.last_found = &u;
  }
  return nullptr;
}

bool reads_console(const Unit& u) { return u.kind == Kind::kTerminal && u.terminal.reads_console; }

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

// Writes out a disk unit's buffer; returns 0 or the failure code.
int flush_disk(Unit& u) {
  const int length = u.out_length;
  u.out_length = 0;
  if (length == 0) return 0;
  int error = 0;
  int written = 0;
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

int flush(Unit& u) {
  return u.kind == Kind::kTerminal ? terminal_flush(u.terminal) : flush_disk(u);
}

void fail_write(Unit& u, int code) {
  if (g_state.quiet) return;
  report_run_time_error(code, Statement::kWrite, u.number);
}

void append_disk(Unit& u, const char* bytes, int length) {
  while (length > 0) {
    int room = kDiskBuffer - u.out_length;
    int n = length < room ? length : room;
    std::memcpy(u.out + u.out_length, bytes, static_cast<size_t>(n));
    u.out_length += n;
    bytes += n;
    length -= n;
    if (u.out_length == kDiskBuffer) {
      if (int code = flush_disk(u)) fail_write(u, code);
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

void close_quietly(Unit& u) {
  if (u.kind == Kind::kTerminal && u.terminal.line_pending) {
    u.terminal.line_pending = false;
    // Byte by byte, so that a refused write loses only what it was handed
    // and the rest still goes out.
    terminal_append(u.terminal, "\r", 1);
    terminal_append(u.terminal, "\n", 1);
  }
  if (u.kind == Kind::kTerminal || u.writing) flush(u);
  if (u.fd >= 0) close(u.fd);
  u.fd = -1;
  if (&u != &g_state.console) u.connected = false;
}

}  // namespace

void set_command_line(int argc, char** argv) {
  g_state.command_line = CommandLine{argc, argv, 1};
}

void open_unit(int number, const char* given, int given_length, OpenStatus status) {
  char name[kMaxNameLength + 1];
  trim_name(given, given_length, kMaxNameLength, name);
  if (name[0] == '\0') {
    take_argument_name(g_state.command_line, name);
    if (name[0] == '\0') {
      ask_for_name(number, g_state.console.terminal, g_state.console_input, name);
    }
  }

  if (Unit* old = find(number); old && old != &g_state.console) close_unit(number);

  Device device = Device::kStdout;
  bool device_reads_console = false;
  const bool is_device = device_of(name, &device, &device_reads_console);

  struct stat st;
  const bool exists = !is_device && stat(name, &st) == 0;
  if (!is_device) {
    for (const Unit& u : g_state.table) {
      if (!u.connected || u.kind != Kind::kDisk) continue;
      if (same_name_ignoring_case(u.name, name) ||
          (exists && u.has_identity && u.identity_dev == st.st_dev &&
           u.identity_ino == st.st_ino)) {
        report_run_time_error(kOpenAlreadyConnected, Statement::kOpen, number, name);
      }
    }
  }

  int connected = 0;
  Unit* slot = nullptr;
  for (Unit& u : g_state.table) {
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
    u.terminal.device = device;
    u.terminal.reads_console = device_reads_console;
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
  if (!u || u == &g_state.console) return;
  Unit& unit = *u;
  if (unit.kind == Kind::kTerminal && unit.terminal.line_pending) {
    if (int code = terminal_append(unit.terminal, "\r\n", 2)) fail_write(unit, code);
  }
  int code = 0;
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
  if (!report_errors) g_state.quiet = true;
  for (Unit& u : g_state.table) {
    if (!u.connected) continue;
    if (g_state.quiet) {
      close_quietly(u);
    } else {
      close_unit(u.number);
    }
  }
  close_quietly(g_state.console);
}

void put_record(int number, const char* chars, int length) {
  Unit* u = find(number);
  if (!u) report_run_time_error(kWriteAccessRefused, Statement::kWrite, number);
  if (u->kind == Kind::kTerminal) {
    if (int code = show_record(u->terminal, chars, length)) fail_write(*u, code);
    return;
  }
  if (!u->writing) start_writing(*u);
  append_disk(*u, chars, length);
  append_disk(*u, "\r\n", 2);
  if (u->out_length == 0) {
    u->whole_end = u->out_base;  // the record ended the buffer just written
  } else {
    u->record_end[u->record_ends++] = static_cast<short>(u->out_length);
  }
}

void console_raw(const char* bytes, int length) {
  terminal_append(g_state.console.terminal, bytes, length);
}

void flush_console() { terminal_flush(g_state.console.terminal); }

bool console_line_pending() { return g_state.console.terminal.line_pending; }

const char* unit_name(int number) {
  if (number == kConsole) return "CON";
  Unit* u = find(number);
  return u ? u->name : "";
}

bool begin_record(int number) {
  Unit* u = find(number);
  if (!u) report_run_time_error(kReadRefused, Statement::kRead, number);
  if (reads_console(*u)) {
    return read_console_line(u->terminal, g_state.console.terminal, g_state.console_input,
                             u->number);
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
  if (reads_console(*u)) return console_peek(g_state.console_input);
  if (u->kind == Kind::kTerminal) return '\n';
  if (u->in_pos == u->in_length && !refill(*u)) return -1;
  return u->in[u->in_pos];
}

void advance_char(int number) {
  Unit* u = find(number);
  if (reads_console(*u)) {
    console_advance(g_state.console_input);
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
  if (reads_console(*u)) {
    console_skip_line(g_state.console_input);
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
  if (reads_console(*u)) return g_state.console_input.line_number;
  return u->records_begun;
}

namespace {

// The unit table's part of the run end, registered at start-up: every
// program that links the table (the calculator, the toolkit's deck reader, a test's
// child, a fuzz target) gets its units closed by every report.
const bool kRegistered = [] {
  set_unit_services({&close_all_units, &flush_console, &unit_name, &console_line_pending,
                     &console_raw});
  return true;
}();

}  // namespace

}  // namespace records
