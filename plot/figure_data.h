// What a figure shows, apart from where it came from: the texts, the
// case's own x and t, and a function that evaluates C/C0 on any grid. A
// deck and a case both describe a figure this way, and the figure code
// knows neither.
#ifndef PLOT_FIGURE_DATA_H_
#define PLOT_FIGURE_DATA_H_

#include <functional>
#include <string>
#include <vector>

namespace plot {

// C/C0 at every pair of x[j] and t[i], into c_rel[i * x.size() + j] (times
// outer, x inner, as the calculator's table). False, with `error` naming the
// first failing point, when a value is not representable.
using GridEvaluation = std::function<bool(const std::vector<double>& x,
                                          const std::vector<double>& t,
                                          std::vector<double>& c_rel, std::string& error)>;

// A measured point; `c_rel` is the measured concentration divided by C0,
// as the figure's axes show it.
struct Observation {
  double x;
  double t;
  double c_rel;
};

struct FigureData {
  std::vector<std::string> title;  // drawn as given, one line each
  std::string boundary;            // the line under the title
  std::vector<std::string> caption;
  std::vector<double> x;  // the case's x-coordinates, in its order
  std::vector<double> t;  // the case's times, in its order
  GridEvaluation evaluate;
  std::string length_unit;  // labels; blank for none
  std::string time_unit;
  std::vector<Observation> observations;
  bool log_time = false;  // a logarithmic time axis, drawing only t > 0
  // What a panel says when the case has no x-coordinates or no times.
  std::string no_x_note = "NO X-COORDINATES";
  std::string no_t_note = "NO TIME VALUES";
};

// "NAME = VALUE UNIT" for a caption, the unit left out when blank; VALUE as
// plain_number writes it.
std::string caption_item(const std::string& name, double value, const std::string& unit);

// The items on lines of at most `width` characters, five blanks between
// items; an item longer than `width` has a line of its own.
std::vector<std::string> caption_rows(const std::vector<std::string>& items, std::size_t width);

}  // namespace plot

#endif  // PLOT_FIGURE_DATA_H_
