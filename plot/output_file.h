// The output file: its format from the name's extension, and its writing
// under a temporary name in the same directory, renamed into place only
// when complete, so a failed run never leaves a partial file behind. A
// hangup, interrupt, quit or termination signal removes the temporary file
// before the process dies of that signal.
#ifndef PLOT_OUTPUT_FILE_H_
#define PLOT_OUTPUT_FILE_H_

#include <string>

namespace plot {

enum class Format { kSvg, kPng, kPdf };

// The format named by the extension of `name` (letter case ignored).
bool format_of(const std::string& name, Format& format);

// The directory part of `name` ("." when it has none).
std::string directory_of(const std::string& name);

class PendingOutput {
 public:
  PendingOutput() = default;
  PendingOutput(const PendingOutput&) = delete;
  PendingOutput& operator=(const PendingOutput&) = delete;
  // Removes the temporary file unless it was committed.
  ~PendingOutput();

  // Creates an empty temporary file beside `final_name`, with the
  // permissions a newly created file would get. False (errno set) on failure.
  // One output is pending at a time: the signal cleanup knows the latest.
  bool create(const std::string& final_name);
  const std::string& temporary_name() const { return temporary_; }
  // The open descriptor of the temporary file (-1 after release_fd).
  int fd() const { return fd_; }
  // Gives up the descriptor to a writer that closes it itself.
  int release_fd();
  // Renames the temporary file to the final name. False (errno set) on
  // failure, the temporary file then removed.
  bool commit();
  // Removes the temporary file.
  void discard();

 private:
  std::string final_;
  std::string temporary_;
  int fd_ = -1;
  bool pending_ = false;
};

// Removes the temporary file of the output being written, if any; for a
// failure that ends the process from inside a library.
void discard_pending_output();

}  // namespace plot

#endif  // PLOT_OUTPUT_FILE_H_
