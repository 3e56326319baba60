// The calculator's echo of the deck into its report: the title box, the
// banner and the input data, each written right after the deck records it
// shows have been read.
#ifndef DRIVER_REPORT_ECHO_H_
#define DRIVER_REPORT_ECHO_H_

#include "driver/deck_sequence.h"

namespace driver {

class ReportEcho final : public DeckObserver {
 public:
  explicit ReportEcho(int report_unit) : out_(report_unit) {}

  void title_begin() override;
  void title_line(const char line[records::kTitleLength]) override;
  // The box is closed also when the deck ends inside it, so the report
  // shows every title line read before the end-of-file report.
  void title_end(TitleEnd how) override;
  void control_read(const RunRecord& r) override;
  void parameters_read(const RunRecord& r) override;
  void x_list_read(const RunRecord& r) override;
  void t_list_read(const RunRecord& r) override;

 private:
  int out_;
};

}  // namespace driver

#endif  // DRIVER_REPORT_ECHO_H_
