// The figure of a case, for the figure library: the title lines and the
// boundary, a caption in plain numbers with units (and the retardation, the
// pulse and the decaying phase where they matter), the case's own x and t
// for the markers, and every curve evaluated on the kit's parallel grid with
// the case's conventions (retardation, decay phase, pulse, t <= 0).
#ifndef KIT_CASE_FIGURE_H_
#define KIT_CASE_FIGURE_H_

#include <string>
#include <vector>

#include "kit/case.h"
#include "plot/figure_data.h"

namespace kit {

// Caption lines hold at most this many characters (a line of the page).
constexpr std::size_t kCaptionWidth = 72;

// The units of the caption's quantities: a deck's own labels, or else
// composed from the case's length and time units (V in L/T, D and DM in
// L^2/T, L in 1/T); "" where a label is missing.
struct CaptionUnits {
  std::string velocity, dispersion, rate;
};
CaptionUnits caption_units(const Case& c);

// C0, V, D (with A and DM when D comes from them) and L; R, and the routines'
// VX, DX and DK, when R is not 1; the decaying phase when L is not 0 and R is
// not 1 or both phases are chosen; the pulse when there is one. Values as
// given in plain numbers, values worked out (D from A, VX, DX, DK) to six
// significant digits.
std::vector<std::string> case_caption_lines(const Case& c, const Derived& d);

// Throws a usage error (status 2) naming the option of a unit label longer
// than a figure draws (plot::kMaxLabelLength).
void check_figure_labels(const Case& c);

// `c` must have passed derive() into `d`; both must outlive the result,
// whose evaluation refers to them.
plot::FigureData figure_of_case(const Case& c, const Derived& d);

}  // namespace kit

#endif  // KIT_CASE_FIGURE_H_
