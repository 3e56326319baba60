// The figures of a Monte Carlo run (--figure): of a plume, the probability
// that C exceeds a threshold mapped over the case's x-y grid at one time
// and depth, drawn as the plot subcommand draws a plume's map; of the 1-D
// model, the median of C with the band between the lowest and highest
// percentiles over dense breakthrough curves or profiles. Each is written
// under a temporary name, renamed when complete.
#ifndef KIT_UNCERTAINTY_FIGURE_H_
#define KIT_UNCERTAINTY_FIGURE_H_

#include <cstdint>
#include <string>
#include <vector>

#include "kit/case.h"
#include "kit/uncertainty_output.h"
#include "plot/bar_page.h"
#include "plot/figure_module.h"
#include "plot/fit_figure.h"
#include "plot/map_figure.h"
#include "plot/output_file.h"
#include "uncertainty/monte_carlo.h"
#include "uncertainty/morris.h"
#include "uncertainty/sobol.h"

namespace kit {

// Throws kit::Error (status 2) unless the plume case `c` (its source set)
// and the thresholds make a map: one threshold, one t, one z, at least 2 x
// and 2 y.
void check_exceedance_map(const Case& c, const std::vector<double>& thresholds);

// The map of summary `s` of the receptors of `c` (plume_receptors' order)
// with one threshold.
plot::MapFigure exceedance_map(const Case& c, const uncertainty::Summary& s, double threshold,
                               const RunInfo& info);

// The curves of a 1-D band figure: breakthrough curves at each x (at most
// plot::kMaxFitSeries, spread over the list) over kBandPoints times from 0
// to the last t when the case has at most that many x or at least as many
// t as x; otherwise profiles at each t over as many x from 0 to the last.
constexpr std::size_t kBandPoints = 200;
// The bands are of the first this many realizations (all of a smaller run).
constexpr std::uint64_t kBandRealizations = 10000;
struct BandCurves {
  bool breakthrough = true;
  std::vector<double> x, t;  // the model's points: C at (x[i], t[j]), i * t.size() + j
};
BandCurves band_curves(const Case& c);

// The page of summary `s` of `curves` with the percentiles low, 50 and
// high (in that order in the summary), of the first info.samples of `total`
// realizations.
plot::FitPage band_page(const Case& c, const BandCurves& curves, const uncertainty::Summary& s,
                        double low, double high, const RunInfo& info, std::uint64_t total);

// Histograms of arrival times or peaks: the bins of each chosen output's
// values (`values` realization by realization, `outputs` a realization)
// as a density, shaded under its step line, all on kHistogramBins bins over
// the range of the chosen outputs' values. `which` picks at most
// plot::kMaxFitSeries outputs, `legends` names them.
constexpr std::size_t kHistogramBins = 40;
struct Histograms {
  std::string title;       // what the values are
  std::string axis_label;  // with its unit
  std::vector<std::size_t> which;
  std::vector<std::string> legends;
};
plot::FitPage histogram_page(const Case& c, const Histograms& h, const std::vector<double>& values,
                             std::size_t outputs, const RunInfo& info);

// The tornado figure of Sobol indices (first-order and total, with their
// bootstrap intervals) or Morris effects (mu* and sigma) of `output`: one
// row a parameter, the largest total (or mu*) at the top.
plot::BarPage sobol_page(const Case& c, const uncertainty::SobolResult& r, const RunInfo& info,
                         const std::string& output, double level);
plot::BarPage morris_page(const Case& c, const uncertainty::MorrisResult& r, const RunInfo& info,
                          const std::string& output);

class UncertaintyFigure {
 public:
  // Throws kit::Error (status 2) for a name that is not .svg, .png or .pdf;
  // status 3 when the figure module is missing or cannot draw the format.
  explicit UncertaintyFigure(const std::string& path);
  // Plans and draws the map or the page into the file; throws kit::Error
  // (status 2) for a text too long to draw, 1 when the file cannot be
  // written.
  void write(const plot::MapFigure& map) const;
  void write(const plot::FitPage& page) const;
  void write(const plot::BarPage& page) const;

 private:
  template <typename Draw>
  void draw(Draw draw) const;

  std::string path_;
  plot::Format format_ = plot::Format::kSvg;
  const plot::FigureModule* figures_ = nullptr;
};

}  // namespace kit

#endif  // KIT_UNCERTAINTY_FIGURE_H_
