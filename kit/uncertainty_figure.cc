#include "kit/uncertainty_figure.h"

#include <cerrno>
#include <cstring>

#include "kit/cli.h"
#include "kit/error.h"
#include "kit/number_text.h"
#include "plot/figure_data.h"
#include "plot/figure_loader.h"
#include "plot/texts.h"

namespace kit {
namespace {

constexpr std::size_t kCaptionWidth = 96;

std::string with_unit(const std::string& label, const std::string& unit) {
  return unit.empty() ? label : label + " (" + unit + ")";
}

}  // namespace

void check_exceedance_map(const Case& c, const std::vector<double>& thresholds) {
  if (thresholds.size() != 1)
    usage_error("--figure maps the probability of exceeding one --threshold; give one value");
  if (c.t.size() != 1) usage_error("--t: the exceedance map is drawn at one time; give one value");
  if (c.x.size() < 2 || c.plume.y.size() < 2)
    usage_error(std::string(c.x.size() < 2 ? "--x" : "--y") +
                ": the exceedance map needs at least 2 values");
  if (c.plume.z.size() > 1) usage_error("--z: the exceedance map is drawn at one depth");
}

plot::MapFigure exceedance_map(const Case& c, const uncertainty::Summary& s, double threshold,
                               const RunInfo& info) {
  plot::MapFigure f;
  for (const std::string& line : c.title) {
    if (line.find_first_not_of(' ') != std::string::npos) f.title.push_back(line);
  }
  f.title.push_back("Probability that C exceeds " + shortest(threshold) +
                    (c.conc_unit.empty() ? "" : " " + c.conc_unit));
  const PlumeSource source = *c.plume.source;
  f.subtitle = std::string(plume_source_name(source)) + " source, plan at t = " +
               shortest(c.t[0]) + (c.time_unit.empty() ? "" : " " + c.time_unit);
  if (three_dimensional(source))
    f.subtitle += ", z = " + shortest(c.plume.z.empty() ? 0.0 : c.plume.z[0]);
  f.x_label = with_unit("x-coordinate", c.length_unit);
  f.y_label = with_unit("y-coordinate", c.length_unit);
  f.value_label = "P(C > " + shortest(threshold) + ")";
  f.x = c.x;
  f.y = c.plume.y;
  // One threshold: exceedance[k] is receptor k's, y outer and x inner as
  // the map wants.
  f.values = s.exceedance;
  if (!mass_rate_source(source) && c.plume.source_width) {
    f.source_x = {0, 0};
    f.source_y = {-*c.plume.source_width / 2, *c.plume.source_width / 2};
  }
  std::vector<std::string> items = {
      "REALIZATIONS = " + std::to_string(info.samples), "SEED = " + std::to_string(info.seed),
      std::string("SAMPLING = ") + (info.lhs ? "LATIN HYPERCUBE" : "RANDOM")};
  std::string uncertain = "UNCERTAIN:";
  for (const std::string& name : info.parameters) uncertain += " " + name;
  items.push_back(uncertain);
  f.caption = plot::caption_rows(items, kCaptionWidth);
  return f;
}

MapFile::MapFile(const std::string& path) : path_(path) {
  if (!plot::format_of(path, format_))
    usage_error("--figure " + path + ": the figure's name must end in .svg, .png or .pdf");
  std::string error;
  // The plotting library is loaded only for a figure.
  figures_ = plot::figure_module(error);
  if (!figures_) throw Error(kPlotLibraryStatus, "--figure " + path + ": " + error);
  figures_->set_library_exit_report(std::string(kProgramName) + ": error: ", kPlotLibraryStatus,
                                    plot::discard_pending_output);
  if (!figures_->device_available(format_, error))
    throw Error(kPlotLibraryStatus, "--figure " + path + ": " + error);
}

void MapFile::write(const plot::MapFigure& map) const {
  plot::MapPlan plan;
  std::string error;
  if (!plot::plan_map(map, plan, error)) usage_error("--figure " + path_ + ": " + error);
  if (!plot::all_drawable(plot::map_texts(plan), error))
    usage_error("--figure " + path_ + ": " + error);
  plot::PendingOutput output;
  if (!output.create(path_))
    throw Error(kValueStatus, "cannot write '" + path_ + "': " + std::strerror(errno));
  const plot::DrawOutcome outcome = figures_->draw_map_page(plan, format_, output.fd());
  if (outcome.kind == plot::DrawOutcome::Kind::kWriteFailed)
    throw Error(kValueStatus, "cannot write '" + path_ + "': " + std::strerror(outcome.write_error));
  if (outcome.kind == plot::DrawOutcome::Kind::kLibraryFailed)
    throw Error(kPlotLibraryStatus, "--figure " + path_ + ": " + outcome.library_error);
  if (!output.commit())
    throw Error(kValueStatus, "cannot write '" + path_ + "': " + std::strerror(errno));
}

}  // namespace kit
