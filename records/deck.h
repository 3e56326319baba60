// The input deck's record kinds, each read from the current position of its
// unit and consuming whole lines (at least one).
#ifndef RECORDS_DECK_H_
#define RECORDS_DECK_H_

#include <cstdint>

namespace records {

constexpr int kTitleLength = 60;
constexpr int kLabelLength = 10;
constexpr int kLabelCount = 6;

// One title line of 60 characters; returns false at the end of the file.
bool read_title_line(int unit, char line[kTitleLength]);

// IBC, NX, NT, IPLOT.
void read_control_record(int unit, int32_t& IBC, int32_t& NX, int32_t& NT, int32_t& IPLOT);

// CUNIT, VUNIT, DUNIT, KUNIT, XUNIT, TUNIT, as they stand, into the six
// 10-character texts `labels` points to.
void read_unit_labels(int unit, char* const labels[kLabelCount]);

void read_parameters(int unit, double& C0, double& VX, double& DX, double& DK, float& XSCLP);

// n values, eight per record; one record is consumed when n is 0 or less.
void read_real_list(int unit, double* values, int32_t n);

}  // namespace records

#endif  // RECORDS_DECK_H_
