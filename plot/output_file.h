// The output file: its format from the name's extension, and its writing
// under a temporary name in the same directory, renamed into place only
// when complete, so a failed run never leaves a partial file behind. The
// name's symbolic links are followed first, so the link stays and its
// target is replaced; a target that is not a regular file (a device, a
// FIFO, /dev/stdout) is written in place. A signal that ends the process
// (hangup, interrupt, termination, a limit, a crash) removes the temporary
// file before the process dies of that signal.
#ifndef PLOT_OUTPUT_FILE_H_
#define PLOT_OUTPUT_FILE_H_

#include <string>

namespace plot {

enum class Format { kSvg, kPng, kPdf };

// The format named by the extension of `name` (letter case ignored).
bool format_of(const std::string& name, Format& format);

// The directory part of `name` ("." when it has none).
std::string directory_of(const std::string& name);

// Where output to a name goes.
struct OutputTarget {
  // The name with its symbolic links followed as far as they lead (a
  // dangling link leads to the file it would create).
  std::string path;
  // Written in place, with no temporary file: a device, a FIFO, a socket,
  // or a name under /proc (a descriptor such as /dev/stdout).
  bool in_place = false;
};

// False (errno set) when the name cannot be an output: a directory (EISDIR),
// a loop of links (ELOOP), a directory on the way that cannot be searched.
bool resolve_output(const std::string& name, OutputTarget& target);

class PendingOutput {
 public:
  PendingOutput() = default;
  PendingOutput(const PendingOutput&) = delete;
  PendingOutput& operator=(const PendingOutput&) = delete;
  // Removes the temporary file unless it was committed.
  ~PendingOutput();

  // Creates an empty temporary file beside the file `final_name` leads to,
  // with the mode and owner of the file it replaces, or else the
  // permissions a newly created file would get; or opens an in-place
  // target. False (errno set) on failure. One output is pending at a time:
  // the signal cleanup knows the latest.
  bool create(const std::string& final_name);
  // The temporary file ("" when written in place).
  const std::string& temporary_name() const { return temporary_; }
  // Written in place: no temporary file, nothing to rename.
  bool in_place() const { return in_place_; }
  // The open descriptor of the temporary file (-1 after release_fd).
  int fd() const { return fd_; }
  // Gives up the descriptor to a writer that closes it itself.
  int release_fd();
  // Closes the descriptor (unless released) and renames the temporary file
  // to the final name. False (errno set) on failure, the temporary file then
  // removed.
  bool commit();
  // Removes the temporary file.
  void discard();

 private:
  bool open_in_place();

  std::string final_;
  std::string temporary_;
  int fd_ = -1;
  bool pending_ = false;
  bool in_place_ = false;
};

// Removes the temporary file of the output being written, if any; for a
// failure that ends the process from inside a library.
void discard_pending_output();

}  // namespace plot

#endif  // PLOT_OUTPUT_FILE_H_
