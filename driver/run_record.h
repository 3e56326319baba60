// Every value of a run, with its fixed capacities; zero at program start.
#ifndef DRIVER_RUN_RECORD_H_
#define DRIVER_RUN_RECORD_H_

#include <cstdint>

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

// The unit numbers of the run files.
struct RunUnits {
  int32_t input;
  int32_t report;
};

extern RunRecord run_record;
extern RunUnits run_units;

}  // namespace driver

#endif  // DRIVER_RUN_RECORD_H_
