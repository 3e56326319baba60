// The figure of a plume's Monte Carlo run (--figure): the probability that
// C exceeds a threshold, mapped over the case's x-y grid at one time and
// depth, drawn as the plot subcommand draws a plume's map and written under
// a temporary name, renamed when complete.
#ifndef KIT_UNCERTAINTY_FIGURE_H_
#define KIT_UNCERTAINTY_FIGURE_H_

#include <string>
#include <vector>

#include "kit/case.h"
#include "kit/uncertainty_output.h"
#include "plot/figure_module.h"
#include "plot/map_figure.h"
#include "plot/output_file.h"
#include "uncertainty/monte_carlo.h"

namespace kit {

// Throws kit::Error (status 2) unless the plume case `c` (its source set)
// and the thresholds make a map: one threshold, one t, one z, at least 2 x
// and 2 y.
void check_exceedance_map(const Case& c, const std::vector<double>& thresholds);

// The map of summary `s` of the receptors of `c` (plume_receptors' order)
// with one threshold.
plot::MapFigure exceedance_map(const Case& c, const uncertainty::Summary& s, double threshold,
                               const RunInfo& info);

class MapFile {
 public:
  // Throws kit::Error (status 2) for a name that is not .svg, .png or .pdf;
  // status 3 when the figure module is missing or cannot draw the format.
  explicit MapFile(const std::string& path);
  // Plans and draws the map into the file; throws kit::Error (status 2)
  // for a text too long to draw, 1 when the file cannot be written.
  void write(const plot::MapFigure& map) const;

 private:
  std::string path_;
  plot::Format format_ = plot::Format::kSvg;
  const plot::FigureModule* figures_ = nullptr;
};

}  // namespace kit

#endif  // KIT_UNCERTAINTY_FIGURE_H_
