// The command-line frame every subcommand shares: the case options (the
// positional CASE file and the options over it), -o FILE, and running the
// application with the error line and exit statuses.
#ifndef KIT_CLI_H_
#define KIT_CLI_H_

#include <CLI/CLI.hpp>
#include <string>
#include <utility>
#include <vector>

#include "kit/case.h"

namespace kit {

constexpr const char* kProgramName = "soltran-kit";

// A case and what the solution routines get from it, checked.
struct CheckedCase {
  Case c;
  Derived derived;
};

class CaseOptions {
 public:
  // Adds CASE, every case option and -o,--output to `command`. The object
  // must outlive the parse (the options write into it).
  explicit CaseOptions(CLI::App& command);
  CaseOptions(const CaseOptions&) = delete;
  CaseOptions& operator=(const CaseOptions&) = delete;

  // The case file read, the options given applied over it. Throws
  // kit::Error (status 2) naming the option or the file at fault.
  Case build() const;
  // build(), then derive(); throws kit::Error (status 2) on an input error.
  CheckedCase checked() const;
  // The -o file, or "" for standard output.
  const std::string& output() const { return output_; }
  // The positional CASE file, or "" when none was given.
  const std::string& case_file() const { return case_file_; }

 private:
  std::string case_file_;
  std::string output_;
  // Each case option with the text it was given.
  std::vector<std::pair<std::string, std::string>> values_;
  std::vector<CLI::Option*> options_;
  // The plume's flags (--water-table, --compare).
  std::vector<std::pair<const char*, CLI::Option*>> flags_;
};

// The application with every subcommand; `argv` as main got it. The
// returned status is the process's.
int run(int argc, char** argv);

}  // namespace kit

#endif  // KIT_CLI_H_
