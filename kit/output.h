// A subcommand's finished output: to standard output, or with -o FILE into
// a file written under a temporary name in the same directory and renamed
// when complete, so a failed run leaves no partial file and an existing
// file stays as it was (a device, a FIFO or /dev/stdout is written in
// place); and the refusal of an output that is one of the run's inputs.
#ifndef KIT_OUTPUT_H_
#define KIT_OUTPUT_H_

#include <string>
#include <string_view>
#include <vector>

namespace kit {

// Writes `bytes` to `path` ("" or "-": standard output). Throws kit::Error:
// status 2 when the file cannot be created, 1 when writing fails.
void emit(const std::string& path, std::string_view bytes);

// An input file of the run and what to call it in a message.
struct NamedInput {
  const char* what;  // "case file", "observations file", ...
  std::string path;  // "" when not given
};

// Throws kit::Error (status 2) when `output` is an existing regular file
// that is one of `inputs` however it is named (a link, another path to it):
// replacing it would destroy what the run reads. Call before writing.
void refuse_input_as_output(const std::string& output, const std::vector<NamedInput>& inputs);

}  // namespace kit

#endif  // KIT_OUTPUT_H_
