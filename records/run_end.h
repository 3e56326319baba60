// How a run ends: the normal stop and every failure report. Nothing else in
// the program prints a failure or ends the process.
#ifndef RECORDS_RUN_END_H_
#define RECORDS_RUN_END_H_

namespace records {

enum class Statement { kOpen, kClose, kRead, kWrite };

// Run-time error codes (reported as F followed by 6000 + code).
enum RunTimeCode : int {
  kIntegerBadDigit = 100,      // character above '9', or value beyond 32 bits
  kIntegerBadCharacter = 101,  // any other invalid character
  kRealSecondPoint = 102,
  kRealLeftOver = 103,
  kRealTooLarge = 104,
  kIntegerSecondHash = 302,
  kIntegerBadRadix = 303,
  kReadAfterEndOfFile = 405,
  kConsoleLineTooLong = 407,
  kOpenInvalidName = 412,
  kOpenAlreadyConnected = 413,
  kOpenAccessRefused = 414,
  kOpenFileExists = 415,
  kOpenNoSuchFile = 416,
  kOpenTooManyFiles = 417,
  kOpenTooManyUnits = 418,
  kWriteAccessRefused = 421,
  kWriteNoSpace = 422,
  kReadRefused = 500,
  kEndOfFile = 501,
};

// Arithmetic (M61xx) and math-function (M62xx) codes.
enum MathCode : int {
  kMathInvalid = 6101,
  kMathDivideByZero = 6103,
  kMathOverflow = 6104,
  kMathDomain = 6201,
  kMathSingularity = 6202,
  kMathFunctionOverflow = 6203,
};

// What the run end needs from the unit table: closing every unit, the
// console's bytes and a unit's name for the reports. The unit table
// registers its routines at start-up (set_unit_services); until then, or in
// a program without units, a report is written and the run ends with nothing
// to close. This side knows nothing of the table but these five entries.
struct UnitServices {
  // Closes every connected unit, the console last (see close_all_units).
  void (*close_all)(bool report_errors);
  // Writes out what the console holds.
  void (*flush_console)();
  // The name a unit was opened with ("CON" for the console).
  const char* (*unit_name)(int unit);
  // Whether a console line has been shown and not yet ended.
  bool (*console_line_pending)();
  // Bytes for the console, in order with its records.
  void (*console_raw)(const char* bytes, int length);
};
void set_unit_services(const UnitServices& services);

// The short English phrase shown after "- " for a run-time error code, or
// nullptr when the code has none.
const char* run_time_message(int code);

// Normal end: the stop message, every unit closed, exit status 0. A write
// failure met while closing ends the run with its report and status 1.
[[noreturn]] void stop_run();

// Reports a failed statement on `unit` and ends the run with status 1. For an
// open, `open_name` is the name being opened (the unit is not connected yet).
[[noreturn]] void report_run_time_error(int code, Statement statement, int unit,
                                        const char* open_name = nullptr);

// Where a field that could not be read stands: the line of the unit's file
// (record_number) and the first and last column the field took.
struct FieldPlace {
  int line;
  int first_column;
  int last_column;
};

// A read report whose message names the field's place:
// "- <message> (line 6, columns 11-20)", or "column 7" for a one-column field.
[[noreturn]] void report_field_error(int code, int unit, const FieldPlace& place);

// Floating-point fault of the run's arithmetic: M6101, M6103 or M6104, with
// exit status 128 + the last two digits of the code.
[[noreturn]] void report_arithmetic_error(int code);

// Domain or overflow error of exp, sqrt or pow; exit status 1.
[[noreturn]] void report_math_function_error(const char* function, int code);

// Start-up and internal failures (R6000, R6002, R6003, R6009); status 255.
[[noreturn]] void report_start_up_error(int code);

// A message in the layout of a run-time error report for a condition the
// program refuses on its own (a deck beyond the fixed capacities): status 1.
[[noreturn]] void report_refusal(const char* context, const char* message);

}  // namespace records

#endif  // RECORDS_RUN_END_H_
