// The console and the terminal devices: how a record is shown on a terminal
// (its control character turned into line breaks), the lines of standard
// input that the console reads, and the question asked for a blank name.
// The state lives with the unit table; these routines work on the parts of
// it they are handed.
#ifndef RECORDS_CONSOLE_H_
#define RECORDS_CONSOLE_H_

#include "records/file_names.h"

namespace records {

// The console's own unit number; it is connected from the start.
constexpr int kConsole = -1;

constexpr int kTerminalBuffer = 132;
constexpr int kStandardInputBuffer = 1024;
// Columns of a console line kept for the fields; no read layout of the
// system reaches beyond column 80.
constexpr int kConsoleLineKept = 256;

// The output side of a terminal unit: the console, or a device opened by name.
struct Terminal {
  Device device = Device::kStdout;
  bool reads_console = false;
  // The console going away is no failure of the run's records: its bytes
  // are lost and the run goes on. A device unit is a run file of its own,
  // whose records are lost with the stream, so its failure is reported.
  bool is_console = false;
  char out[kTerminalBuffer] = {};
  int out_length = 0;
  // Set when a record has been shown and its line not yet ended.
  bool line_pending = false;
};

// Standard input, shared by the console and the devices that read it, and
// the console line being read.
struct ConsoleInput {
  unsigned char buffer[kStandardInputBuffer] = {};
  int pos = 0;
  int length = 0;
  bool ended = false;
  int lines = 0;  // line feeds taken from standard input

  unsigned char line[kConsoleLineKept] = {};
  int line_length = 0;
  int line_pos = 0;
  int line_number = 0;
};

// Output routines return 0, or the code of a write the stream refused (never
// for the console). Bytes wait in the buffer until it is full or flushed; at
// a refusal the rest of the bytes is not taken.
int terminal_append(Terminal& terminal, const char* bytes, int length);
int terminal_flush(Terminal& terminal);

// Shows one record (control character in column 1) and writes it out at
// once: the console and the devices on standard output or standard error
// share those streams, so their bytes keep the order of the statements.
int show_record(Terminal& terminal, const char* chars, int length);

// Ends a pending line with CR LF and clears the flag.
int end_pending_line(Terminal& terminal);

// Starts the next console line for `reader` (the console, or a device unit
// `unit` that reads it): ends the pending line of the reader, and of the
// console too, then reads the line. Returns false at the end of the console
// input: no more input, or a line ending in Ctrl+Z. A line longer than 132
// bytes typed on a terminal ends the run.
bool read_console_line(Terminal& reader, Terminal& console, ConsoleInput& input, int unit);
// The next byte of the console line; a line feed after its end.
int console_peek(const ConsoleInput& input);
void console_advance(ConsoleInput& input);
void console_skip_line(ConsoleInput& input);

// Asks on the console for the name of `unit` until the reply is not blank,
// and copies it without its blanks at both ends into `out` (room for
// kMaxNameLength + 1). The end of the input ends the run.
void ask_for_name(int unit, Terminal& console, ConsoleInput& input, char* out);

}  // namespace records

#endif  // RECORDS_CONSOLE_H_
