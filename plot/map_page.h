// The page of a map plan (map_figure.h) drawn with the plotting library:
// the title, the shaded field with its labelled contour lines, the source
// and the receptors, the axes, the colour bar, the caption.
#ifndef PLOT_MAP_PAGE_H_
#define PLOT_MAP_PAGE_H_

#include "plot/figure.h"
#include "plot/map_figure.h"

namespace plot {

// On the same terms as draw_figure.
DrawOutcome draw_map_page(const MapPlan& plan, Format format, int fd);

}  // namespace plot

#endif  // PLOT_MAP_PAGE_H_
