// The unit table: the console, disk files and the standard devices, their
// buffers, opening and closing, and all the state of the units. Records
// reach a unit through put_record and are read back character by character
// through the input cursor below. The console's display and input rules and
// the rules for names are in console.h and file_names.h.
#ifndef RECORDS_UNITS_H_
#define RECORDS_UNITS_H_

#include "records/console.h"
#include "records/file_names.h"

namespace records {

// Units besides the console that may be connected at once.
constexpr int kMaxConnectedUnits = 20;

enum class OpenStatus { kUnknown, kOld };

// Command-line arguments that may serve as file names for blank names, in
// order, each at most once.
void set_command_line(int argc, char** argv);

// Connects `unit` to the file (or device) named by the first `length`
// characters of `name`, blanks at both ends removed; failures end the run.
void open_unit(int unit, const char* name, int length, OpenStatus status);

// Writes out the buffer, ends a pending terminal line, closes the file and
// disconnects the unit. A unit that is not connected is left alone.
void close_unit(int unit);

// Closes every connected unit, the console last. With `report_errors`, the
// first write failure is reported (and ends the run after the remaining units
// are closed silently); otherwise failures are ignored and no unit reports
// anything any more.
void close_all_units(bool report_errors);

// Hands one finished output record (control character in column 1) to the
// unit: a disk file stores it followed by CR LF; a terminal shows it.
void put_record(int unit, const char* chars, int length);

// Writes raw bytes to standard output in order with the console's records.
void console_raw(const char* bytes, int length);
// Whether a console line has been shown and not yet ended.
bool console_line_pending();
// Writes out what the console holds, so standard output is up to date.
void flush_console();

// The name a unit was opened with ("CON" for the console), for reports.
const char* unit_name(int unit);

// Input cursor of a unit. begin_record starts the next record and returns
// false when the end of the file is met there (the caller decides between
// the end-of-file status and the report); a disk unit is then marked.
// Inside a record, peek returns the next byte (carriage return and line feed
// included: the reader stops its fields there and never advances past them),
// or -1 at the end of the data after a last line without a line feed.
bool begin_record(int unit);
int peek_char(int unit);
void advance_char(int unit);
// Skips the rest of the current record, line feed included.
void end_record(int unit);
// Whether a disk unit is marked at end-of-file (the next read is F6405).
bool at_end_of_file_mark(int unit);
// The line the reader is in, for reports: the number of the record last
// begun on a disk unit, counted from 1 at the start of its file; for the
// console and the devices that read it, the line of standard input, counted
// from its start (the file-name replies are lines too).
int record_number(int unit);

}  // namespace records

#endif  // RECORDS_UNITS_H_
