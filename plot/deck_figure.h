// The figure of a deck: its title lines, boundary type, units and caption,
// its x-coordinates and times, and curves evaluated through the solution
// library with the deck's VX, DX and DK.
#ifndef PLOT_DECK_FIGURE_H_
#define PLOT_DECK_FIGURE_H_

#include "plot/deck_run.h"
#include "plot/figure_data.h"

namespace plot {

// The deck's non-blank title lines, trimmed, at most four of them.
std::vector<std::string> deck_title_lines(const DeckRun& run);

// The parameter caption: C0, VX, DX, then DK and the plot scaling factor
// XSCLP, in plain numbers with the deck's unit labels.
std::vector<std::string> deck_caption_lines(const DeckRun& run);

// C/C0 of the deck's boundary type at any points (zero everywhere for a
// code that selects no solution, as in the calculator's table).
GridEvaluation deck_evaluation(const driver::RunRecord& record);

FigureData figure_of_deck(const DeckRun& run);

}  // namespace plot

#endif  // PLOT_DECK_FIGURE_H_
