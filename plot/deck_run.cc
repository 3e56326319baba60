#include "plot/deck_run.h"

#include <cstring>

#include "driver/compute.h"
#include "driver/deck_sequence.h"
#include "records/units.h"

namespace plot {
namespace {

constexpr int kDeckUnit = 15;

// The second pass of the computation, with C0 = 1, gives each CREL exactly
// (CREL x 1 is exact) without dividing CONC by a C0 that may be zero.
driver::RunRecord unit_boundary;

// Keeps the title lines and writes nothing.
class TitleCopy : public driver::DeckObserver {
 public:
  explicit TitleCopy(DeckRun& run) : run_(run) {}
  void title_begin() override { run_.title_count = 0; }
  void title_line(const char line[records::kTitleLength]) override {
    std::memcpy(run_.title[run_.title_count++], line, records::kTitleLength);
  }

 private:
  DeckRun& run_;
};

}  // namespace

void read_and_compute(const char* name, DeckRun& run) {
  driver::RunRecord& r = run.record;
  r = driver::RunRecord{};
  records::open_unit(kDeckUnit, name, static_cast<int>(std::strlen(name)),
                     records::OpenStatus::kOld);
  TitleCopy copy(run);
  driver::read_deck(kDeckUnit, r, copy);
  records::close_unit(kDeckUnit);

  unit_boundary = r;
  unit_boundary.C0 = 1.0;
  driver::compute_concentrations(r, /*plot_hand_off=*/false);
  driver::compute_concentrations(unit_boundary, /*plot_hand_off=*/false);
  std::memcpy(run.relative, unit_boundary.CONC, sizeof run.relative);
}

}  // namespace plot
