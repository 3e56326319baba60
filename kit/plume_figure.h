// The figure of a plume for the plot subcommand: the profiles and
// breakthrough curves of C/C0 along one line parallel to the flow (y = Y0,
// z = Z0: the centre line by default) of a line or patch source, evaluated
// exactly on every core, with a caption of the source and the aquifer.
#ifndef KIT_PLUME_FIGURE_H_
#define KIT_PLUME_FIGURE_H_

#include <memory>

#include "kit/case.h"
#include "kit/plume_model.h"
#include "kit/plume_points.h"
#include "plot/figure_data.h"

namespace kit {

class PlumeFigure {
 public:
  // Checks the plume case `c` for a figure (a line or patch source, one y
  // and one z); throws kit::Error (status 2) naming the option at fault.
  // `c` must outlive the object.
  explicit PlumeFigure(const Case& c);

  // What the figure shows; its evaluation refers to this object. A value
  // short of the tolerance fails the evaluation, naming the point.
  plot::FigureData data() const;

  const PlumeModel& model() const { return model_; }

 private:
  const Case& c_;
  PlumeModel model_;
  std::unique_ptr<PlumePoints> points_;
  double y_ = 0.0, z_ = 0.0;
};

}  // namespace kit

#endif  // KIT_PLUME_FIGURE_H_
