/*
 * Ends the run, either with a normal stop or with an error report on descriptor 2 and an error
 * status. The report functions compose their text in a Report, send it and call finish, which
 * closes the units and leaves the process, so none of them returns. Console and units are reached
 * only through the unit_services table, whose entries do nothing until set_unit_services replaces
 * them.
 */
#include "records/run_end.h"

#include <errno.h>
#include <unistd.h>

namespace records {
namespace {

// With these defaults a report can go out before any registration: its unit name is empty, and the
// message of stop_run is dropped.
void close_nothing(bool) {}
void flush_nothing() {}
const char* no_name(int) { return ""; }
bool no_pending_line() { return false; }
void discard_bytes(const char*, int) {}

// Constant-initialized, so a registration from another file's start-up code
// can come in any order.
constinit UnitServices unit_services = {&close_nothing, &flush_nothing, &no_name,
                                        &no_pending_line, &discard_bytes};


// Reports are assembled in a fixed buffer and written with one system call,
// so they stay whole even when raised from a signal handler. A report longer
// than the buffer goes out in pieces rather than being cut.
class Report {
 public:
  Report& text(const char* s) {
    while (*s) put(*s++);
    return *this;
  }
  Report& number(int value) {
    char digits[12];
    int n = 0;
    // Negating as unsigned avoids overflow for INT_MIN, whose magnitude 2147483648 takes 10 of the
    // 12 places.
    unsigned v = value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
    // Runs at least once, so 0 prints as "0"; digits come out lowest first and are put in reverse.
    do {
      digits[n++] = static_cast<char>('0' + v % 10);
      v /= 10;
    } while (v);
    if (value < 0) put('-');
    while (n > 0) put(digits[--n]);
    return *this;
  }
  void send() { drain(); }

 private:
  void put(char c) {
    // Drains only when the next byte has no room, so a report of exactly 512 bytes still goes out
    // whole.
    if (length_ == static_cast<int>(sizeof buffer_)) drain();
    buffer_[length_++] = c;
  }
  void drain() {
    // The console's bytes come first, in the order they were written.
    unit_services.flush_console();
    const char* p = buffer_;
    int left = length_;
    // A partial write continues from p and an interrupted one is repeated; any other failure drops
    // the rest, and the run still ends.
    while (left > 0) {
      ssize_t n = write(2, p, static_cast<size_t>(left));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      p += n;
      left -= static_cast<int>(n);
    }
    // Reset after a failed write too, so that put cannot run past the buffer.
    length_ = 0;
  }

  char buffer_[512];
  int length_ = 0;
};

[[noreturn]] void finish(int status) {
  // Must come first, because _exit runs no atexit functions or static destructors that could close
  // anything later.
  unit_services.close_all(false);
  _exit(status);
}

const char* statement_context(Statement statement) {
  switch (statement) {
    case Statement::kOpen:
      return ": OPEN(";
    case Statement::kClose:
      return ": CLOSE(";
    case Statement::kRead:
      return ": READ(";
    case Statement::kWrite:
      return ": WRITE(";
  }
  return ": ";
}

}  // namespace

// Returns null for a code without a text; run_time_report then leaves out both message and place.
const char* run_time_message(int code) {
  switch (code) {
    case kIntegerBadDigit:
      return "invalid digit or value out of range in integer field";
    case kIntegerBadCharacter:
      return "invalid character in integer field";
    case kRealSecondPoint:
      return "second decimal point in real field";
    case kRealLeftOver:
      return "invalid character in real field";
    case kRealTooLarge:
      return "real value too large";
    case kIntegerSecondHash:
      return "second radix mark in integer field";
    case kIntegerBadRadix:
      return "radix outside 2 to 36";
    case kReadAfterEndOfFile:
      return "read beyond end of file";
    case kConsoleLineTooLong:
      return "console line too long";
    case kOpenInvalidName:
      return "invalid file name";
    case kOpenAlreadyConnected:
      return "file already connected to another unit";
    case kOpenAccessRefused:
      return "access to file refused";
    case kOpenFileExists:
      return "file already exists";
    case kOpenNoSuchFile:
      return "file not found";
    case kOpenTooManyFiles:
      return "too many open files";
    case kOpenTooManyUnits:
      return "too many units connected";
    case kWriteAccessRefused:
      return "write access refused";
    case kWriteNoSpace:
      return "no space left on device";
    case kReadRefused:
      return "file system refused to read";
    case kEndOfFile:
      return "end of file encountered";
  }
  return nullptr;
}

void stop_run() {
  // An x87 fault still waiting for its delivery (a store that overflowed
  // with no x87 instruction after it) ends the run with its report, not
  // with a normal stop.
#if defined(__x86_64__) || defined(__i386__)
  asm volatile("fwait" ::: "memory");
#endif
  // Ending the pending line here leaves the flag set, so the console's own
  // closing ends one more line.
  if (unit_services.console_line_pending()) unit_services.console_raw("\r\n", 2);
  static const char kStop[] = "Stop - Program terminated.\r\n";
  // Sent through the console, not a Report, so it follows the program's own output; the length
  // excludes the terminating zero.
  unit_services.console_raw(kStop, sizeof kStop - 1);
  unit_services.close_all(true);
  // Comes after close_all, which can still add console bytes; _exit would not write them.
  unit_services.flush_console();
  _exit(0);
}

namespace {

[[noreturn]] void run_time_report(int code, Statement statement, int unit, const char* open_name,
                                  const FieldPlace* place) {
  Report r;
  r.text("\r\nrun-time error F").number(6000 + code).text(statement_context(statement));
  r.text(open_name ? open_name : unit_services.unit_name(unit)).text(")\r\n");
  if (const char* message = run_time_message(code)) {
    r.text("- ").text(message);
    if (place) {
      r.text(" (line ").number(place->line);
      if (place->last_column > place->first_column) {
        r.text(", columns ").number(place->first_column).text("-").number(place->last_column);
      } else {
        r.text(", column ").number(place->first_column);
      }
      r.text(")");
    }
  }
  r.text("\r\n");
  r.send();
  finish(1);
}

}  // namespace

void report_run_time_error(int code, Statement statement, int unit, const char* open_name) {
  run_time_report(code, statement, unit, open_name, nullptr);
}

void report_field_error(int code, int unit, const FieldPlace& place) {
  run_time_report(code, Statement::kRead, unit, nullptr, &place);
}

void report_arithmetic_error(int code) {
  const char* condition = code == kMathInvalid        ? "invalid"
                          : code == kMathDivideByZero ? "divide by 0"
                                                      : "overflow";
  Report r;
  r.text("\r\nrun-time error M").number(code).text(": MATH\r\n- floating-point error: ");
  r.text(condition).text("\r\n");
  r.send();
  // For a non-negative code the status lies between 128 and 227, within the 8 bits a parent
  // process receives; a code ending in 31 gives 159.
  finish(128 + code % 100);
}

void report_math_function_error(const char* function, int code) {
  // As in report_arithmetic_error, a code matching neither constant is reported as overflow.
  const char* condition = code == kMathDomain        ? ": DOMAIN error"
                          : code == kMathSingularity ? ": SING error"
                                                     : ": OVERFLOW error";
  Report r;
  r.text("\r\nrun-time error M").number(code).text(": MATH\r\n- ").text(function);
  r.text(condition).text("\r\n");
  r.send();
  finish(1);
}

void report_start_up_error(int code) {
  // Unlike run_time_message this has no null result: a code outside the three listed gets the
  // environment text.
  const char* message = code == 6000   ? "- stack overflow"
                        : code == 6002 ? "- floating point not loaded"
                        : code == 6003 ? "- integer divide by 0"
                                       : "- not enough space for environment";
  Report r;
  r.text("\r\nrun-time error R").number(code).text("\r\n").text(message).text("\r\n");
  r.send();
  finish(255);
}

// The context stands where the other reports print a letter and number. Both texts must be
// non-null, since Report::text reads them unchecked.
void report_refusal(const char* context, const char* message) {
  Report r;
  r.text("\r\nrun-time error ").text(context).text("\r\n- ").text(message).text("\r\n");
  r.send();
  finish(1);
}

// Copies the whole table, so the caller's object may go away afterwards. The entries are called
// without a null check, so each must point to a function.
void set_unit_services(const UnitServices& services) { unit_services = services; }

}  // namespace records
