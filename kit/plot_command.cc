// The plot subcommand: the case's concentration profiles and breakthrough
// curves, drawn smooth from a dense evaluation on the kit's grid, with
// measured points where given, into an SVG, PNG or PDF file.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include "kit/case_figure.h"
#include "kit/case_sources.h"
#include "kit/cli.h"
#include "kit/commands.h"
#include "kit/error.h"
#include "kit/output.h"
#include "kit/plume_figure.h"
#include "plot/figure_loader.h"
#include "plot/figure_plan.h"
#include "plot/map_figure.h"
#include "plot/observations.h"
#include "plot/output_file.h"
#include "plot/texts.h"

namespace kit {
namespace {

struct PlotSettings {
  explicit PlotSettings(CLI::App& command) : case_options(command) {}
  CaseOptions case_options;
  std::string observations;
  bool log_time = false;
  std::string view = "lines";
  bool log_levels = false;
  std::string receptors;
  // Given on the command line, which wins over the case file's [plot] keys.
  CLI::Option* view_option = nullptr;
  CLI::Option* log_option = nullptr;
  CLI::Option* receptors_option = nullptr;
};

// The case file's [plot] keys where the command line did not give the option.
void apply_plot_keys(PlotSettings& settings) {
  PlotKeys keys;
  std::string error;
  if (!read_plot_keys(settings.case_options.case_file(), keys, error)) usage_error(error);
  if (keys.view && settings.view_option->count() == 0) settings.view = *keys.view;
  // A map's levels and receptors: a lines view asked for on the command line
  // leaves them unused rather than refused.
  if (settings.view == "lines") return;
  if (keys.log && settings.log_option->count() == 0) settings.log_levels = *keys.log;
  if (keys.receptors && settings.receptors_option->count() == 0) {
    settings.receptors = *keys.receptors;
  }
}

std::string quoted(const std::string& name) { return "'" + name + "'"; }

// Takes the error number as an argument because not every caller's cause is in errno: a directory
// is reported with EISDIR, and a failed drawing with the number it recorded.
std::string cannot_write(const std::string& output, int error) {
  return "cannot write " + quoted(output) + ": " + std::strerror(error);
}

// What can be found wrong with the output before the case is evaluated, so
// a long evaluation does not end in a refusal it could have begun with.
plot::Format check_output(const PlotSettings& settings) {
  const std::string& output = settings.case_options.output();
  if (output.empty() || output == "-") {
    usage_error("plot needs -o OUTPUT.svg, OUTPUT.png or OUTPUT.pdf");
  }
  plot::Format format = plot::Format::kSvg;
  if (!plot::format_of(output, format)) {
    usage_error("unknown output format for " + quoted(output) +
                " (the extension must be .svg, .png or .pdf; the values as CSV: table --wide)");
  }
  refuse_input_as_output(output, {{"case file", settings.case_options.case_file()},
                                  {"observations file", settings.observations}});
  plot::OutputTarget target;
  if (!plot::resolve_output(output, target)) usage_error(cannot_write(output, errno));
  // The temporary file goes where the links lead.
  const std::string dir = plot::directory_of(target.path);
  if (!target.in_place && access(dir.c_str(), W_OK | X_OK) != 0) {
    usage_error(cannot_write(output, errno));
  }
  return format;
}

// Draws a finished page into `output`, created only now.
template <typename Draw>
void write_page(const std::string& output, Draw draw) {
  plot::PendingOutput file;
  if (!file.create(output)) usage_error(cannot_write(output, errno));
  const plot::DrawOutcome drawn = draw(file.fd());
  if (drawn.kind == plot::DrawOutcome::Kind::kWriteFailed) {
    file.discard();
    throw Error(kValueStatus, cannot_write(output, drawn.write_error));
  }
  if (drawn.kind == plot::DrawOutcome::Kind::kLibraryFailed) {
    file.discard();
    throw Error(kPlotLibraryStatus, drawn.library_error);
  }
  if (!file.commit()) throw Error(kValueStatus, cannot_write(output, errno));
}

const plot::FigureModule& loaded_figures(plot::Format format) {
  std::string error;
  // The drawing, with the plotting library, is loaded only now.
  const plot::FigureModule* figures = plot::figure_module(error);
  if (!figures) throw Error(kPlotLibraryStatus, error);
  figures->set_library_exit_report(std::string(kProgramName) + ": error: ", kPlotLibraryStatus,
                                   plot::discard_pending_output);
  if (!figures->device_available(format, error)) throw Error(kPlotLibraryStatus, error);
  return *figures;
}

// A plume's map or section: every value evaluated before the output exists.
void run_map(const PlotSettings& settings, const Case& c, PlumeView view, plot::Format format) {
  if (!settings.observations.empty()) {
    usage_error("--observations: observations are drawn on the lines view (--view lines)");
  }
  if (settings.log_time) {
    usage_error("--log-time: the lines view's time axis; a map's levels take --log");
  }
  const PlumeFigure plume(c, view);
  check_figure_labels(c);
  const std::vector<PlumeReceptor> receptors =
      parse_receptors(settings.receptors, three_dimensional(plume.model().source));
  const plot::FigureModule& figures = loaded_figures(format);
  const plot::MapFigure map = plume.map(settings.log_levels, receptors);
  plot::MapPlan plan;
  std::string error;
  if (!plot::plan_map(map, plan, error)) throw Error(kValueStatus, error);
  if (!plot::all_drawable(plot::map_texts(plan), error)) usage_error(error);
  write_page(settings.case_options.output(),
             [&](int fd) { return figures.draw_map_page(plan, format, fd); });
}

void run_plot(PlotSettings& settings) {
  apply_plot_keys(settings);
  const plot::Format format = check_output(settings);
  PlumeView view = PlumeView::kLines;
  if (!parse_plume_view(settings.view, view)) {
    usage_error("--view: '" + settings.view + "' is not lines, map or section");
  }
  CheckedCase checked{settings.case_options.build(), {}};
  if (view != PlumeView::kLines) {
    if (!checked.c.plume.source) {
      usage_error("--view " + settings.view + ": a map or section is drawn of a plume (give "
                  "--source line or patch)");
    }
    run_map(settings, checked.c, view, format);
    return;
  }
  if (settings.log_levels) {
    usage_error("--log: the levels of a map or section (--view map or section); the lines "
                "view's time axis takes --log-time");
  }
  if (!settings.receptors.empty() && !checked.c.plume.source) {
    usage_error("--receptors: receptors are a plume's (give --source)");
  }
  if (!settings.receptors.empty() && !settings.observations.empty()) {
    usage_error("--receptors and --observations: the lines' breakthrough curves are drawn at "
                "the receptors or at the observations' x, not both");
  }
  std::unique_ptr<PlumeFigure> plume;
  if (checked.c.plume.source) {
    plume = std::make_unique<PlumeFigure>(checked.c);
  } else if (std::string derive_error; !derive(checked.c, checked.derived, derive_error)) {
    usage_error(derive_error);
  }
  check_figure_labels(checked.c);
  if (settings.log_time && !checked.c.t.empty() &&
      std::none_of(checked.c.t.begin(), checked.c.t.end(), [](double t) { return t > 0; })) {
    usage_error("--log-time needs a time above 0 (a logarithmic axis shows no time at or "
                "below 0)");
  }
  const std::vector<PlumeReceptor> receptors =
      plume ? parse_receptors(settings.receptors, three_dimensional(plume->model().source))
            : std::vector<PlumeReceptor>{};
  plot::FigureData data = plume ? plume->data() : figure_of_case(checked.c, checked.derived);
  data.log_time = settings.log_time;
  std::string error;
  if (!settings.observations.empty() &&
      !plot::read_observations(settings.observations, checked.c.c0, data.observations, error)) {
    usage_error(error);
  }
  const plot::FigureModule& figures = loaded_figures(format);
  // Every curve is evaluated before the output file exists.
  plot::FigurePlan plan;
  if (!plot::plan_figure(data, plan, error)) throw Error(kValueStatus, error);
  if (plume) plume->receptor_breakthrough(receptors, plan);
  if (!plot::all_drawable(plot::plan_texts(plan), error)) usage_error(error);
  write_page(settings.case_options.output(),
             [&](int fd) { return figures.draw_figure(plan, format, fd); });
}

}  // namespace

void add_plot_command(CLI::App& app) {
  CLI::App* command = app.add_subcommand(
      "plot", "concentration profiles and breakthrough curves as smooth curves, into -o "
              "OUTPUT.svg, .png or .pdf");
  auto settings = std::make_shared<PlotSettings>(*command);
  command
      ->add_option("--observations", settings->observations,
                   "measured concentrations to draw as points: a CSV file with columns x, t "
                   "and c (C, divided by C0 on the figure)")
      ->type_name("FILE.csv");
  command->add_flag("--log-time", settings->log_time,
                    "a logarithmic time axis (the breakthrough curves over the times above 0)");
  settings->view_option = command
      ->add_option("--view", settings->view,
                   "for a plume: lines (profiles and breakthrough curves of a line or patch "
                   "source along one line, the default), map (plan view of C at one --t and "
                   "--z over the --x and --y lists; any source, a point or well marked where "
                   "it stands) or section (x-z at one --t and --y over the --x and --z lists; "
                   "a point or patch)")
      ->type_name("lines|map|section");
  settings->log_option = command->add_flag("--log", settings->log_levels,
                    "a map's or section's levels on a log scale: 1, 2 and 5 per decade over "
                    "5 decades below the largest C");
  settings->receptors_option = command
      ->add_option("--receptors", settings->receptors,
                   "points drawn and labelled R1, R2, ... on a map (x:y) or section (x:y:z, "
                   "those with a z); with the lines of a plume, the breakthrough curves at "
                   "them (at most 8)")
      ->type_name("x:y[:z],...");
  command->footer(
      "Each curve is evaluated at 400 points over the case's range and passes through markers "
      "at the case's own x and t; at most 20 profiles and 8 breakthrough curves are drawn. A "
      "panel whose axis would hold one value is left out. Unit labels and title lines are "
      "drawn up to " + std::to_string(plot::kMaxLabelLength) + " characters; a longer one "
      "is refused.");
  command->callback([settings] { run_plot(*settings); });
}

}  // namespace kit
