// The entry of the figure module: its only exported symbol.
#include "plot/figure_module.h"

#include "soltran/version.h"

namespace {

// A function pointer carries no default arguments, so a caller through the table must name its own
// `discard`.
void set_exit_report(const std::string& prefix, int status, void (*discard)()) {
  plot::set_library_exit_report(prefix, status, discard);
}

bool device(plot::Format format, std::string& error) {
  return plot::device_available(format, error);
}

plot::DrawOutcome figure(const plot::FigurePlan& plan, plot::Format format, int fd) {
  return plot::draw_figure(plan, format, fd);
}

plot::DrawOutcome fit_page(const plot::FitPage& page, plot::Format format, int fd) {
  return plot::draw_fit_page(page, format, fd);
}

plot::DrawOutcome map_page(const plot::MapPlan& plan, plot::Format format, int fd) {
  return plot::draw_map_page(plan, format, fd);
}

plot::DrawOutcome bar_page(const plot::BarPage& page, plot::Format format, int fd) {
  return plot::draw_bar_page(page, format, fd);
}

// The initialisers are positional and must follow the member order of FigureModule; a member added
// there needs its wrapper at the same place here.
constexpr plot::FigureModule kModule = {SOLTRAN_VERSION, sizeof(plot::FigureModule),
                                        set_exit_report, device, figure, fit_page,
                                        map_page, bar_page};

}  // namespace

// C linkage and default visibility let dlsym find this name, which must stay equal to
// kFigureModuleEntry.
extern "C" __attribute__((visibility("default"))) const plot::FigureModule*
soltran_figure_module() {
  return &kModule;
}
