/*
 * Turns a case and its derived values into the data a figure is drawn from. figure_of_case brings
 * it together: it takes the trimmed title lines, a boundary text and the caption, copies the axes
 * and units, and attaches a callback that computes curves when the figure asks for them. The
 * caption draws its units from caption_units and is packed into rows by the plot library.
 * check_figure_labels stands apart: nothing here calls it, so a caller runs it itself before
 * drawing.
 */
#include "kit/case_figure.h"

#include "kit/error.h"
#include "kit/grid.h"
#include "kit/number_text.h"
#include "plot/texts.h"

namespace kit {
namespace {

// A quotient needs both parts, so one missing unit gives no label at all instead of a half such as
// "/d".
std::string per_time(const std::string& numerator, const std::string& time_unit) {
  if (numerator.empty() || time_unit.empty()) return "";
  return numerator + "/" + time_unit;
}

// At most four title lines that are not blank, as the figure has room for.
std::vector<std::string> title_lines(const Case& c) {
  std::vector<std::string> lines;
  for (const std::string& line : c.title) {
    // Only blanks count as padding: in "  Run 1  " the first kept character is at 2 and the last
    // at 6, so five are kept.
    const std::size_t first = line.find_first_not_of(' ');
    if (first == std::string::npos) continue;
    lines.push_back(line.substr(first, line.find_last_not_of(' ') - first + 1));
    // Blank lines were passed over before this count and use up none of the four places.
    if (lines.size() == 4) break;
  }
  return lines;
}

std::string worked_out(const std::string& name, double value, const std::string& unit) {
  const std::string s = name + " = " + rounded(value, 6);
  return unit.empty() ? s : s + " " + unit;
}

}  // namespace

CaptionUnits caption_units(const Case& c) {
  const std::string& length = c.length_unit;
  // With cm and h these are cm/h, cm^2/h and 1/h; with h alone only the rate gets a label. The
  // case's own labels then replace them one by one.
  CaptionUnits units = {per_time(length, c.time_unit),
                        per_time(length.empty() ? "" : length + "^2", c.time_unit),
                        c.time_unit.empty() ? "" : "1/" + c.time_unit};
  if (!c.velocity_unit.empty()) units.velocity = c.velocity_unit;
  if (!c.dispersion_unit.empty()) units.dispersion = c.dispersion_unit;
  if (!c.decay_unit.empty()) units.rate = c.decay_unit;
  return units;
}

std::vector<std::string> case_caption_lines(const Case& c, const Derived& d) {
  using plot::caption_item;
  const CaptionUnits units = caption_units(c);
  std::vector<std::string> items = {caption_item("C0", c.c0, c.conc_unit),
                                    caption_item("V", *c.velocity, units.velocity)};
  // A dispersivity marks D as worked out: its inputs are listed first and D follows with its
  // formula. Without one, D is shown as a given value.
  if (c.dispersivity) {
    items.push_back(caption_item("A", *c.dispersivity, c.length_unit));
    if (c.diffusion) items.push_back(caption_item("DM", *c.diffusion, units.dispersion));
    items.push_back(
        worked_out(c.diffusion ? "D = A |V| + DM" : "D = A |V|", d.D, units.dispersion));
  } else {
    items.push_back(caption_item("D", d.D, units.dispersion));
  }
  std::string decay = caption_item("L", c.decay, units.rate);
  // Which phase decays matters only with sorption (mu = L or L R); a phase
  // chosen is said all the same.
  if (c.decay != 0.0 && (c.retardation != 1.0 || c.decay_phase == DecayPhase::kBoth)) {
    decay += c.decay_phase == DecayPhase::kDissolved ? " (dissolved phase decays)"
                                                     : " (both phases decay)";
  }
  items.push_back(decay);
  if (c.retardation != 1.0) {
    items.push_back(caption_item("R", c.retardation, ""));
  }
  if (c.pulse) items.push_back(caption_item("pulse T0", *c.pulse, c.time_unit));
  std::vector<std::string> lines = plot::caption_rows(items, kCaptionWidth);
  if (c.retardation != 1.0) {
    // What the solution routines get: the velocity and dispersion of the
    // solute, slowed by R.
    const std::vector<std::string> derived = plot::caption_rows(
        {worked_out("VX = V/R", d.parameters.VX, units.velocity),
         worked_out("DX = D/R", d.parameters.DX, units.dispersion),
         worked_out("DK = mu/R", d.parameters.DK, units.rate)},
        kCaptionWidth);
    // Packed by a separate call, the slowed values start on a row of their own below the given
    // ones.
    lines.insert(lines.end(), derived.begin(), derived.end());
  }
  return lines;
}

// Lengths are taken as stored, before title_lines trims or drops anything, so a blank or a fifth
// title line counts too. A label exactly at the limit passes, and the first one over it ends the
// check.
void check_figure_labels(const Case& c) {
  const struct {
    const char* option;
    const std::string& label;
  } labels[] = {{"--length-unit", c.length_unit}, {"--time-unit", c.time_unit},
                {"--conc-unit", c.conc_unit}};
  for (const auto& l : labels) {
    if (l.label.size() > plot::kMaxLabelLength) {
      usage_error(std::string(l.option) + " is " + std::to_string(l.label.size()) +
                  " characters long: a figure draws unit labels of at most " +
                  std::to_string(plot::kMaxLabelLength));
    }
  }
  // A deck's own labels and title lines are short fields; a case file's
  // could be any length.
  for (const std::string* label : {&c.velocity_unit, &c.dispersion_unit, &c.decay_unit}) {
    if (label->size() > plot::kMaxLabelLength) {
      usage_error("a unit label of " + std::to_string(label->size()) +
                  " characters: a figure draws unit labels of at most " +
                  std::to_string(plot::kMaxLabelLength));
    }
  }
  for (const std::string& line : c.title) {
    if (line.size() > plot::kMaxLabelLength) {
      usage_error("a title line of " + std::to_string(line.size()) +
                  " characters: a figure draws title lines of at most " +
                  std::to_string(plot::kMaxLabelLength));
    }
  }
}

plot::FigureData figure_of_case(const Case& c, const Derived& d) {
  plot::FigureData data;
  data.title = title_lines(c);
  data.boundary = plot::boundary_text(d.boundary == solutions::Boundary::kFirstType ? 1 : 3);
  data.caption = case_caption_lines(c, d);
  data.x = c.x;
  data.t = c.t;
  data.length_unit = c.length_unit;
  data.time_unit = c.time_unit;
  data.evaluate = [&c, &d](const std::vector<double>& x, const std::vector<double>& t,
                           std::vector<double>& c_rel, std::string& error) {
    // Only x and t are replaced, and in a copy: the caller's case keeps the points its markers
    // stand on.
    Case points = c;
    points.x = x;
    points.t = t;
    Grid grid;
    // On failure c_rel is left as the caller passed it.
    if (!evaluate_case(points, d, grid, error)) return false;
    c_rel = std::move(grid.c_rel);
    return true;
  };
  return data;
}

}  // namespace kit
