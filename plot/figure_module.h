// The drawing of the figures, in a module of its own: the plotting library
// and everything it loads come into a process only when it opens this
// module, so the subcommands that draw nothing start without them. The
// module's one entry gives this table; the program and the module must be
// of the same build (the version and the table's size are compared).
#ifndef PLOT_FIGURE_MODULE_H_
#define PLOT_FIGURE_MODULE_H_

#include <cstddef>
#include <string>

#include "plot/bar_page.h"
#include "plot/figure.h"
#include "plot/fit_figure.h"
#include "plot/map_page.h"

namespace plot {

struct FigureModule {
  const char* version;  // SOLTRAN_VERSION of the module's build
  std::size_t size;     // sizeof(FigureModule) there
  // As the functions of the same names in figure.h, fit_figure.h,
  // map_page.h and bar_page.h; the
  // pending output is discarded through `discard` when the library ends
  // the process, since the program's pending output is not the module's.
  void (*set_library_exit_report)(const std::string& prefix, int status, void (*discard)());
  bool (*device_available)(Format format, std::string& error);
  DrawOutcome (*draw_figure)(const FigurePlan& plan, Format format, int fd);
  DrawOutcome (*draw_fit_page)(const FitPage& page, Format format, int fd);
  DrawOutcome (*draw_map_page)(const MapPlan& plan, Format format, int fd);
  DrawOutcome (*draw_bar_page)(const BarPage& page, Format format, int fd);
};

// The module's file name, and its entry (extern "C", so dlsym finds it by
// this name).
constexpr const char* kFigureModuleFile = "soltran-kit-figures.so";
constexpr const char* kFigureModuleEntry = "soltran_figure_module";
using FigureModuleEntry = const FigureModule* (*)();

}  // namespace plot

#endif  // PLOT_FIGURE_MODULE_H_
