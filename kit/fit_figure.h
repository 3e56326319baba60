// The figure of a fit (--plot): which curves it shows and their dense
// evaluation, worked out from the fit's result, and its file, written
// under a temporary name and renamed when complete.
#ifndef KIT_FIT_FIGURE_H_
#define KIT_FIT_FIGURE_H_

#include <string>

#include "kit/fit.h"
#include "kit/fit_bands.h"
#include "plot/figure_module.h"
#include "plot/fit_figure.h"
#include "plot/output_file.h"

namespace kit {

// Points of a dense fitted curve, over 0 to the largest observed time
// (breakthrough curves) or x-coordinate (profiles).
constexpr std::size_t kFitCurvePoints = 400;

// The page: breakthrough curves, one a well, when the observations have at
// most plot::kMaxFitSeries x-coordinates or at least as many times;
// otherwise profiles, one a time. Beyond plot::kMaxFitSeries groups, that
// many spread over the range get a curve and the rest are points only.
// With `bands`, each curve has its confidence and prediction bands at that
// level. Throws kit::Error (status 1) when a point of a curve is not
// representable.
plot::FitPage fit_page(const FitResult& result, const BandTable* bands = nullptr);

class FigureFile {
 public:
  // Throws kit::Error (status 2) for a name that is not .svg, .png or .pdf;
  // status 3 when the figure module is missing or the plotting library
  // cannot draw the format.
  explicit FigureFile(const std::string& path);
  // Works out the page (every value of it); throws kit::Error (status 1)
  // when a value is not representable, status 2 for a label too long to
  // draw.
  void prepare(const FitResult& result, const BandTable* bands = nullptr);
  // Draws the prepared page into the file; throws kit::Error (status 1)
  // when the file cannot be written.
  void write();

 private:
  std::string path_;
  plot::Format format_ = plot::Format::kSvg;
  plot::FitPage page_;
  const plot::FigureModule* figures_ = nullptr;
};

}  // namespace kit

#endif  // KIT_FIT_FIGURE_H_
