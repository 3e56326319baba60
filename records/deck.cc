/*
 * Reads each kind of input deck record by pairing a fixed column layout with the caller's
 * variables, in the order they are listed.
 */
#include "records/deck.h"

#include "records/layout.h"
#include "records/read.h"

namespace records {
namespace {

constexpr Layout kTitleLine = compiled_layout<"A60">;
// A layout may have more fields than a caller passes targets: the control record fills 4 of these
// 20.
constexpr Layout kControl = compiled_layout<"20I4">;
constexpr Layout kLabels = compiled_layout<"8A10">;
// A field without a decimal point is a whole number: "25" is 25.
constexpr Layout kReals = compiled_layout<"8F10.0">;

}  // namespace

bool read_title_line(int unit, char line[kTitleLength]) {
  return read_formatted(unit, kTitleLine, {Target(line, kTitleLength)}, true) == kReadComplete;
}

void read_control_record(int unit, int32_t& IBC, int32_t& NX, int32_t& NT, int32_t& IPLOT) {
  read_formatted(unit, kControl, {&IBC, &NX, &NT, &IPLOT});
}

void read_unit_labels(int unit, char* const labels[kLabelCount]) {
  read_formatted(unit, kLabels,
                 {Target(labels[0], kLabelLength), Target(labels[1], kLabelLength),
                  Target(labels[2], kLabelLength), Target(labels[3], kLabelLength),
                  Target(labels[4], kLabelLength), Target(labels[5], kLabelLength)});
}

void read_parameters(int unit, double& C0, double& VX, double& DX, double& DK, float& XSCLP) {
  read_formatted(unit, kReals, {&C0, &VX, &DX, &DK, &XSCLP});
}

void read_real_list(int unit, double* values, int32_t n) {
  // One Reader serves the whole list, so the layout continues across records: 10 values take two
  // records, eight and two.
  Reader reader(unit, kReals, false);
  for (int32_t k = 0; k < n; ++k) reader.get(values + k);
  reader.end();
}

}  // namespace records
