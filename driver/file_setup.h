// The file-name dialogue and the opening of the two run files.
#ifndef DRIVER_FILE_SETUP_H_
#define DRIVER_FILE_SETUP_H_

namespace driver {

// Asks for both names, then opens the input deck (unit 15, must exist) and
// the report (unit 16, created or replaced).
void open_run_files();

}  // namespace driver

#endif  // DRIVER_FILE_SETUP_H_
