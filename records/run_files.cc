#include "records/run_files.h"

namespace records {

RunUnits run_units;

}  // namespace records
