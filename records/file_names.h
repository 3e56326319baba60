// The names units are opened with: a name as given, without its blanks at
// both ends; the standard devices a name stands for; and the command-line
// arguments that stand in for blank names.
#ifndef RECORDS_FILE_NAMES_H_
#define RECORDS_FILE_NAMES_H_

namespace records {

// Longest name kept for a unit (a command-line argument contributes at most
// 79 characters, a console reply at most 80).
constexpr int kMaxNameLength = 80;
constexpr int kArgumentNameLimit = 79;

// Copies the first `length` characters of `name` without the blanks at both
// ends, at most `limit` of them, into `out` (room for limit + 1), ended by NUL.
void trim_name(const char* name, int length, int limit, char* out);

// Whether two names are the same, letter case aside (the file system of the
// deck's home does not tell the cases apart).
bool same_name_ignoring_case(const char* a, const char* b);

// Where a terminal unit's bytes go. The printer and the auxiliary port have
// no device on this machine: their byte stream goes to standard output.
enum class Device { kStdout, kStderr, kNull };

// Whether `name` stands for a standard device (CON, USER, PRN, LPT1, COM1,
// AUX, LINE, ERR, NUL, in any letter case), judged by the name or its part
// before the last "."; if so, where its bytes go and whether it reads the
// console's input.
bool device_of(const char* name, Device* device, bool* reads_console);

// The program's arguments, each used at most once, in order, as the name of
// a unit opened with a blank name.
struct CommandLine {
  int argc = 0;
  char** argv = nullptr;
  int next = 1;
};

// Takes the next unused argument, at most 79 characters of it, without its
// blanks at both ends, into `out` (room for kMaxNameLength + 1). `out` is
// empty when no argument is left or the argument is blank; either way an
// argument that was there is used up.
void take_argument_name(CommandLine& arguments, char* out);

}  // namespace records

#endif  // RECORDS_FILE_NAMES_H_
