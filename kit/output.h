// A subcommand's finished output: to standard output, or with -o FILE into
// a file written under a temporary name in the same directory and renamed
// when complete, so a failed run leaves no partial file and an existing
// file stays as it was.
#ifndef KIT_OUTPUT_H_
#define KIT_OUTPUT_H_

#include <string>
#include <string_view>

namespace kit {

// Writes `bytes` to `path` ("" or "-": standard output). Throws kit::Error:
// status 2 when the file cannot be created, 1 when writing fails.
void emit(const std::string& path, std::string_view bytes);

}  // namespace kit

#endif  // KIT_OUTPUT_H_
