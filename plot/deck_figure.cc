/*
 * Turns a computed deck into figure data: trimmed texts, the deck's coordinates and times, and a
 * function that computes curve values on request. The stored concentrations are not used here. The
 * evaluator captures the boundary code and parameters by value, not the record, so later changes
 * to the record do not reach it.
 */
#include "plot/deck_figure.h"

#include <algorithm>

#include "plot/texts.h"
#include "solutions/evaluate.h"

namespace plot {
namespace {

using driver::kLabel;

std::string label(const char* unit) { return trimmed(unit, kLabel); }

}  // namespace

std::vector<std::string> deck_title_lines(const DeckRun& run) {
  std::vector<std::string> lines;
  // The limit counts kept lines, so a blank line early in the title lets a later one in.
  for (int k = 0; k < run.title_count && lines.size() < 4; ++k) {
    std::string line = trimmed(run.title[k], records::kTitleLength);
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

std::vector<std::string> deck_caption_lines(const DeckRun& run) {
  const driver::RunRecord& r = run.record;
  constexpr const char* kGap = "     ";
  return {caption_item("C0", r.C0, label(r.CUNIT)) + kGap + caption_item("VX", r.VX, label(r.VUNIT)) +
              kGap + caption_item("DX", r.DX, label(r.DUNIT)),
          caption_item("DK", r.DK, label(r.KUNIT)) + kGap +
              "Plot scaling factor XSCLP = " + plain_number(r.XSCLP)};
}

GridEvaluation deck_evaluation(const driver::RunRecord& record) {
  const int32_t IBC = record.IBC;
  const solutions::Parameters parameters = {record.DK, record.DX, record.VX};
  return [IBC, parameters](const std::vector<double>& x, const std::vector<double>& t,
                           std::vector<double>& c_rel, std::string& error) {
    // Sized and zeroed before the code is tested, so the early return still delivers a full grid.
    c_rel.assign(x.size() * t.size(), 0.0);
    if (IBC != 1 && IBC != 3) return true;
    const solutions::Boundary boundary =
        IBC == 1 ? solutions::Boundary::kFirstType : solutions::Boundary::kThirdType;
    std::vector<solutions::Status> status(c_rel.size());
    solutions::evaluate_grid(boundary, parameters, x.data(), x.size(), t.data(), t.size(),
                             c_rel.data(), status.data());
    const auto bad = std::find_if(status.begin(), status.end(),
                                  [](solutions::Status s) { return s != solutions::Status::kOk; });
    if (bad == status.end()) return true;
    // The grid runs through all x for one time before the next: with three x, index 4 is x[1] at
    // t[1]. An empty grid has no bad status, so x.size() is not zero here.
    const std::size_t k = static_cast<std::size_t>(bad - status.begin());
    error = "C/C0 at x = " + plain_number(x[k % x.size()]) + ", t = " +
            plain_number(t[k / x.size()]) + " cannot be evaluated (" +
            solutions::status_text(*bad) + ")";
    return false;
  };
}

FigureData figure_of_deck(const DeckRun& run) {
  const driver::RunRecord& r = run.record;
  FigureData data;
  data.title = deck_title_lines(run);
  data.boundary = boundary_text(r.IBC);
  data.caption = deck_caption_lines(run);
  // A count of zero or below leaves the vector empty; a negative one would put the range's end
  // before its start.
  if (r.NX > 0) data.x.assign(r.X, r.X + r.NX);
  if (r.NT > 0) data.t.assign(r.T, r.T + r.NT);
  data.evaluate = deck_evaluation(r);
  data.length_unit = label(r.XUNIT);
  data.time_unit = label(r.TUNIT);
  data.no_x_note = "NO X-COORDINATES (NX = " + std::to_string(r.NX) + ")";
  data.no_t_note = "NO TIME VALUES (NT = " + std::to_string(r.NT) + ")";
  return data;
}

}  // namespace plot
