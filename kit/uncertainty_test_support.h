// What the uncertainty subcommand's end-to-end tests share: a scratch
// directory with the kit run in it, and its CSV read back by column.
#ifndef KIT_UNCERTAINTY_TEST_SUPPORT_H_
#define KIT_UNCERTAINTY_TEST_SUPPORT_H_

#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "testing/child.h"
#include "testing/scratch_dir.h"

namespace kit_testing {

class UncertaintyRunTest : public testing_support::ScratchDirTest {
 protected:
  testing_support::ChildResult kit(const std::vector<std::string>& args) {
    return testing_support::run_program(KIT_PROGRAM_PATH, args, "", "");
  }
  std::string write_case(const std::string& name, const std::string& text) {
    const std::string path = at(name);
    testing_support::write_file(path, text);
    return path;
  }
};

// The CSV's rows as columns by name; a word (the parameter column) or an
// empty field reads as NaN.
inline std::map<std::string, std::vector<double>> csv_columns(const std::string& csv) {
  std::istringstream in(csv);
  std::string line;
  std::getline(in, line);
  std::vector<std::string> names;
  std::istringstream header(line);
  for (std::string name; std::getline(header, name, ',');) names.push_back(name);
  std::map<std::string, std::vector<double>> out;
  while (std::getline(in, line)) {
    std::istringstream row(line);
    std::string field;
    for (std::size_t i = 0; i < names.size() && std::getline(row, field, ','); ++i) {
      char* end = nullptr;
      const double v = std::strtod(field.c_str(), &end);
      out[names[i]].push_back(field.empty() || *end != '\0' ? NAN : v);
    }
  }
  return out;
}

}  // namespace kit_testing

#endif  // KIT_UNCERTAINTY_TEST_SUPPORT_H_
