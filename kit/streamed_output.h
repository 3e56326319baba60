// A subcommand's output written as it is produced: to standard output, or
// with -o FILE into a temporary file in the same directory, created at the
// first write and renamed into place by finish(), so that a run that fails
// on the way leaves no file behind and an existing one as it was.
#ifndef KIT_STREAMED_OUTPUT_H_
#define KIT_STREAMED_OUTPUT_H_

#include <string>
#include <string_view>

#include "plot/output_file.h"

namespace kit {

class StreamedOutput {
 public:
  // "" or "-": standard output.
  explicit StreamedOutput(std::string path);
  StreamedOutput(const StreamedOutput&) = delete;
  StreamedOutput& operator=(const StreamedOutput&) = delete;

  // Writes all of `bytes`. False on failure, with message() and status()
  // set; every later call then fails too.
  bool write(std::string_view bytes);
  // Puts the file in place (created empty if nothing was written). False on
  // failure, as write.
  bool finish();
  // The temporary file removed; for a run that failed on the way.
  void abandon();

  // "cannot write 'PATH': reason".
  const std::string& message() const { return message_; }
  // kit::kUsageStatus when the file could not be created, kValueStatus
  // when writing failed.
  int status() const { return status_; }

 private:
  bool open();
  bool fail(int status);

  std::string path_;
  bool to_stdout_;
  plot::PendingOutput pending_;
  int fd_ = -1;
  bool failed_ = false;
  std::string message_;
  int status_ = 0;
};

}  // namespace kit

#endif  // KIT_STREAMED_OUTPUT_H_
