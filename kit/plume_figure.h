// The figures of a plume for the plot subcommand, each evaluated exactly on
// every core, with a caption of the source and the aquifer: the profiles
// and breakthrough curves of C/C0 along one line parallel to the flow
// (y = Y0, z = Z0: the centre line by default) of a line or patch source;
// the plan-view map of C at one time and depth over the x and y lists; the
// vertical section (x-z, 3-D sources) at one time and y over the x and z
// lists. Receptors are drawn on the map and the section, and the lines can
// show the breakthrough curves at them.
#ifndef KIT_PLUME_FIGURE_H_
#define KIT_PLUME_FIGURE_H_

#include <memory>
#include <string>
#include <vector>

#include "kit/case.h"
#include "kit/plume_model.h"
#include "kit/plume_points.h"
#include "plot/figure_data.h"
#include "plot/figure_plan.h"
#include "plot/map_figure.h"

namespace kit {

enum class PlumeView { kLines, kMap, kSection };

// "lines", "map", "section"; false for another word.
bool parse_plume_view(const std::string& text, PlumeView& view);

struct PlumeReceptor {
  double x = 0, y = 0, z = 0;
  bool has_z = false;
};

// The receptors of --receptors "x:y[:z],...": finite numbers, z for a 3-D
// source only. Throws kit::Error (status 2) naming the option.
std::vector<PlumeReceptor> parse_receptors(const std::string& text, bool three_dimensional);

class PlumeFigure {
 public:
  // Checks the plume case `c` for a figure of `view` (a line or patch
  // source; lines: one y and one z; map: one t, one z, at least 2 x and 2 y;
  // section: a patch, one t, one y, at least 2 x and 2 z); throws kit::Error
  // (status 2) naming the option at fault. `c` must outlive the object.
  explicit PlumeFigure(const Case& c, PlumeView view = PlumeView::kLines);

  // The lines: what the figure shows; its evaluation refers to this object.
  // A value short of the tolerance fails the evaluation, naming the point.
  plot::FigureData data() const;

  // The map or the section, every value evaluated (with the kit's progress
  // bar when it takes long), C in the case's concentration unit. Throws
  // kit::Error: status 2 for a receptor outside the map, 1 naming the
  // first point short of the tolerance.
  plot::MapFigure map(bool log_levels, const std::vector<PlumeReceptor>& receptors) const;

  // The lines' breakthrough panel of `plan` (planned from data()) redrawn at
  // the receptors instead: C/C0 at each over the panel's times, the curves
  // R1, R2, ... (at most plot::kMaxBreakthroughCurves; a 3-D source's
  // receptor without a z at the line's), the vertical axis widened to them.
  // Throws kit::Error: status 2 for too many receptors or one outside the
  // model, 1 naming the first value short of the tolerance.
  void receptor_breakthrough(const std::vector<PlumeReceptor>& receptors,
                             plot::FigurePlan& plan) const;

  const PlumeModel& model() const { return model_; }

 private:
  std::vector<std::string> caption() const;

  const Case& c_;
  PlumeView view_;
  PlumeModel model_;
  std::unique_ptr<PlumePoints> points_;
  double y_ = 0.0, z_ = 0.0;
};

}  // namespace kit

#endif  // KIT_PLUME_FIGURE_H_
