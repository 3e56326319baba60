// The fields of one line of a comma-separated observation file, as both the
// figures' observations and the fit's read them: split at every comma, each
// field without the blanks and tabs around it.
#ifndef PLOT_CSV_FIELDS_H_
#define PLOT_CSV_FIELDS_H_

#include <string>
#include <vector>

namespace plot {

// `s` without leading and trailing blanks and tabs.
std::string trim_blanks(const std::string& s);

// The trimmed fields of `line`: one more than its commas.
std::vector<std::string> csv_fields(const std::string& line);

// ASCII letters in lower case, for header names compared without case.
std::string lower_case(std::string s);

}  // namespace plot

#endif  // PLOT_CSV_FIELDS_H_
