// The one way a subcommand fails: a message for the error line on standard
// error and the exit status that goes with it.
#ifndef KIT_ERROR_H_
#define KIT_ERROR_H_

#include <stdexcept>
#include <string>

#include "kit/message_text.h"

namespace kit {

// A usage or input error: the command line, the case or its files.
constexpr int kUsageStatus = 2;
// A value that is not representable, or output that could not be written.
constexpr int kValueStatus = 1;
// The plotting library lacks the device a figure needs, or failed inside:
// the status the figures have always had for it.
constexpr int kPlotLibraryStatus = 3;

// The message is kept printable: what() is a C string, which a NUL byte of
// the input would end.
class Error : public std::runtime_error {
 public:
  Error(int status, const std::string& message)
      : std::runtime_error(printable(message)), status_(status) {}
  int status() const { return status_; }

 private:
  int status_;
};

[[noreturn]] inline void usage_error(const std::string& message) {
  throw Error(kUsageStatus, message);
}

// An outcome told by the exit status alone, once the output is written (a
// deck whose run would fail): an Error without a message, and no error line.
[[noreturn]] inline void quiet_status(int status) { throw Error(status, ""); }

}  // namespace kit

#endif  // KIT_ERROR_H_
