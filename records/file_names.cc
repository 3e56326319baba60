/*
 * Turns the text a unit is opened with into a trimmed name and decides whether it stands for a
 * standard device. Arguments pass through trim_name on their way out, and device_of compares stems
 * through same_name_ignoring_case. The only changing state is the caller's CommandLine, whose
 * index moves on with each argument taken.
 */
#include "records/file_names.h"

#include <cstring>

namespace records {

void trim_name(const char* name, int length, int limit, char* out) {
  int begin = 0;
  while (begin < length && name[begin] == ' ') ++begin;
  int end = length;
  while (end > begin && name[end - 1] == ' ') --end;
  int n = end - begin;
  if (n > limit) n = limit;
  std::memcpy(out, name + begin, static_cast<size_t>(n));
  out[n] = '\0';
}

bool same_name_ignoring_case(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b) {
    char x = *a >= 'a' && *a <= 'z' ? static_cast<char>(*a - 32) : *a;
    char y = *b >= 'a' && *b <= 'z' ? static_cast<char>(*b - 32) : *b;
    if (x != y) return false;
  }
  // Equal here only if both names reached their NUL together.
  return *a == *b;
}

bool device_of(const char* name, Device* device, bool* reads_console) {
  int length = static_cast<int>(std::strlen(name));
  const char* dot = std::strrchr(name, '.');
  if (dot) length = static_cast<int>(dot - name);
  // Keeps the copy within stem, whose fifth byte stays NUL to end the text. "nul.a.b" has a stem
  // of length 5 and is refused here.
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
    if (same_name_ignoring_case(stem, e.name)) {
      *device = e.device;
      *reads_console = e.console;
      return true;
    }
  }
  return false;
}

void take_argument_name(CommandLine& arguments, char* out) {
  out[0] = '\0';
  if (arguments.next >= arguments.argc) return;
  const char* arg = arguments.argv[arguments.next++];
  const int length = static_cast<int>(std::strlen(arg));
  // The cut to 79 comes before the trimming, so leading blanks count towards the 79.
  trim_name(arg, length < kArgumentNameLimit ? length : kArgumentNameLimit, kArgumentNameLimit,
            out);
}

}  // namespace records
