// The unit numbers of the two run files, shared by the file setup that opens
// them and by any routine that writes to the run's report (GLQPTS).
#ifndef RECORDS_RUN_FILES_H_
#define RECORDS_RUN_FILES_H_

#include <cstdint>

namespace records {

struct RunUnits {
  int32_t input;
  int32_t report;
};

// Zero at program start; the file setup sets 15 and 16.
extern RunUnits run_units;

}  // namespace records

#endif  // RECORDS_RUN_FILES_H_
