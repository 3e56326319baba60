// Opening an input file the user named (a case, a deck, observations)
// without being stalled or swamped by what is not a file: a FIFO with no
// writer would block open() forever, and a device such as /dev/zero never
// ends. Only regular files are read, and a whole-file read is bounded.
#ifndef PLOT_INPUT_FILE_H_
#define PLOT_INPUT_FILE_H_

#include <cstddef>
#include <string>

namespace plot {

// The largest file read whole into memory: far beyond any real deck, case
// or observation file, and small enough to hold on any machine.
constexpr std::size_t kMaxInputBytes = std::size_t{64} << 20;

// Opens `path` read-only, without waiting for a writer, and makes sure it
// is a regular file. The descriptor (close-on-exec), or -1 with `reason`
// set: the system's message, or what the file is instead ("it is a
// directory", "it is a FIFO, not a regular file").
int open_input_file(const std::string& path, std::string& reason);

// The same check alone, for a file another reader opens by name.
bool check_input_file(const std::string& path, std::string& reason);

// The whole of the regular file at `path` into `bytes`. False with
// `reason` for a file that cannot be opened or read, is not a regular file,
// or holds more than `limit` bytes (checked again while reading, for a file
// that grows).
bool read_input_file(const std::string& path, std::string& bytes, std::string& reason,
                     std::size_t limit = kMaxInputBytes);

// "64 MiB" for kMaxInputBytes: a limit as messages and the manual say it.
std::string byte_limit_text(std::size_t limit);

}  // namespace plot

#endif  // PLOT_INPUT_FILE_H_
