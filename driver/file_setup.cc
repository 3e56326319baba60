/*
 * Holds the console dialogue and opens the files it names. Both names are read before either file
 * is opened, and the deck is opened before the report.
 */
#include "driver/file_setup.h"

#include "records/layout.h"
#include "records/read.h"
#include "records/run_files.h"
#include "records/units.h"
#include "records/write.h"

namespace driver {
namespace {

// Must agree with the A50 in kName: the names are passed on by this length, not by a terminator.
constexpr int kNameLength = 50;

constexpr records::Layout kAskInput = records::compiled_layout<R"(5X, "TYPE IN INPUT FILE NAME")">;
constexpr records::Layout kAskOutput =
    records::compiled_layout<R"(5X, "TYPE IN OUTPUT FILE NAME")">;
constexpr records::Layout kName = records::compiled_layout<"A50">;

}  // namespace

void open_run_files() {
  records::RunUnits& units = records::run_units;
  // Stored in the shared run_units, from which the opens below take their numbers.
  units.input = 15;
  units.report = 16;
  char input_name[kNameLength];
  char report_name[kNameLength];
  records::write_formatted(records::kConsole, kAskInput, {});
  records::read_formatted(records::kConsole, kName, {records::Target(input_name, kNameLength)});
  records::write_formatted(records::kConsole, kAskOutput, {});
  records::read_formatted(records::kConsole, kName, {records::Target(report_name, kNameLength)});
  records::open_unit(units.input, input_name, kNameLength, records::OpenStatus::kOld);
  records::open_unit(units.report, report_name, kNameLength, records::OpenStatus::kUnknown);
}

}  // namespace driver
