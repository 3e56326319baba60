// The deck's title lines, centred in the asterisk box of the report.
#ifndef DRIVER_TITLE_BLOCK_H_
#define DRIVER_TITLE_BLOCK_H_

namespace driver {

// The 60 characters of the text line for one title line: trailing blanks
// trimmed, then centred with any odd spare blank on the right.
void centre_title(const char line[60], char out[60]);

}  // namespace driver

#endif  // DRIVER_TITLE_BLOCK_H_
