// Finding and opening the figure module (figure_module.h): beside the
// program in the build tree, in the library directory relative to the
// program once installed. The place is the program's own, never one
// from the environment.
#ifndef PLOT_FIGURE_LOADER_H_
#define PLOT_FIGURE_LOADER_H_

#include <string>
#include <vector>

#include "plot/figure_module.h"

namespace plot {

// The files tried, in order, for a program at `program` (an absolute path):
// `program`'s directory joined with `installed_dir` (the library
// directory relative to the programs' one), then the directory itself.
std::vector<std::string> figure_module_candidates(const std::string& program,
                                                  const std::string& installed_dir);

// The module of this process, opened on first use (later calls give the
// same). Null, with `error` naming where it was looked for and why it
// could not be used, when it is missing, cannot be loaded or is of
// another build.
const FigureModule* figure_module(std::string& error);

}  // namespace plot

#endif  // PLOT_FIGURE_LOADER_H_
