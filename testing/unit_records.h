// Test support for the units: opening by a name held in a string, one
// literal record, and the expected texts of the failure reports and of the
// blank-name question.
#ifndef TESTING_UNIT_RECORDS_H_
#define TESTING_UNIT_RECORDS_H_

#include <sys/stat.h>

#include <string>

#include "records/layout.h"
#include "records/units.h"
#include "records/write.h"

namespace testing_support {

inline const char kBlankNameQuestion[] =
    "File name missing or blank - please enter file name\r\nUNIT ";

// A run-time error report as it reaches standard error.
inline std::string run_time_report(const char* code, const char* context, const std::string& name,
                                   const char* message) {
  return std::string("\r\nrun-time error ") + code + ": " + context + "(" + name + ")\r\n- " +
         message + "\r\n";
}

inline void open_named(int unit, const std::string& name,
                       records::OpenStatus status = records::OpenStatus::kUnknown) {
  records::open_unit(unit, name.c_str(), static_cast<int>(name.size()), status);
}

// One record made of a literal, written to `unit`.
inline void write_literal(int unit, const char* text) {
  const std::string notation = std::string("\"") + text + "\"";
  records::RuntimeLayout layout(notation.c_str());
  records::write_formatted(unit, layout, {});
}

inline bool exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

}  // namespace testing_support

#endif  // TESTING_UNIT_RECORDS_H_
