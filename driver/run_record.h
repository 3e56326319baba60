// Every value of a run, with its fixed capacities; zero at program start.
#ifndef DRIVER_RUN_RECORD_H_
#define DRIVER_RUN_RECORD_H_

#include <cstdint>

#include "records/run_files.h"

namespace driver {

constexpr int32_t kMaxX = 100;
constexpr int32_t kMaxT = 20;
constexpr int kLabel = 10;

struct RunRecord {
  int32_t IBC;
  int32_t NX;
  int32_t NT;
  int32_t IPLOT;
  char CUNIT[kLabel];
  char VUNIT[kLabel];
  char DUNIT[kLabel];
  char KUNIT[kLabel];
  char XUNIT[kLabel];
  char TUNIT[kLabel];
  double C0;
  double VX;
  double DX;
  double DK;
  float XSCLP;
  double X[kMaxX];
  double T[kMaxT];
  double CONC[kMaxT][kMaxX];  // CONC(j, i) is CONC[i - 1][j - 1]: x index fastest
  double CREL;
  float XPLOT[kMaxX];
  float CPLOT[kMaxX];
  float TPLOT;
};

extern RunRecord run_record;

// The unit numbers of the run files live with the records, where GLQPTS
// finds the report; the driver names them as its own.
using records::RunUnits;
using records::run_units;

}  // namespace driver

#endif  // DRIVER_RUN_RECORD_H_
