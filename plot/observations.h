// Measured concentrations for a figure, from a CSV file: a header row that
// names the columns x, t and c (in any order, letter case and surrounding
// blanks ignored, other columns skipped), then one row per measurement; the
// forms other tools write are read as plot/csv_table.h describes.
#ifndef PLOT_OBSERVATIONS_H_
#define PLOT_OBSERVATIONS_H_

#include <string>
#include <vector>

#include "plot/figure_data.h"

namespace plot {

// Parses `text` (named `name` in messages) into `out`, each c divided by
// `c0` as the figure's axes show it. False, with `error` as "NAME, line N:
// ...", for what read_csv_table refuses, a negative x, or a C0 of 0.
bool parse_observations(const std::string& text, const std::string& name, double c0,
                        std::vector<Observation>& out, std::string& error);

// The same for the file at `path`; a file that cannot be read, is not a
// regular file or is larger than kMaxInputBytes is an error naming it.
bool read_observations(const std::string& path, double c0, std::vector<Observation>& out,
                       std::string& error);

}  // namespace plot

#endif  // PLOT_OBSERVATIONS_H_
