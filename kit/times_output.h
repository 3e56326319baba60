// The characteristic times as the times subcommand writes them: CSV,
// JSON and an aligned text table, rows in the order given (x outer, levels
// inner). Every text ends with a line end (LF).
#ifndef KIT_TIMES_OUTPUT_H_
#define KIT_TIMES_OUTPUT_H_

#include <optional>
#include <span>
#include <string>

namespace kit {

struct TimesRow {
  double x;
  double level;
  std::optional<double> rise;  // none: never reached
  std::optional<double> fall;  // none: continuous injection, or never reached
};

struct PeakRow {
  double x;
  // None where C/C0 is 0 (below the smallest double) at every time: no
  // time stands out, and the largest value, c_rel_peak, is 0.
  std::optional<double> t_peak;
  double c_rel_peak;
};

// Unit labels for the text table's header; an empty label is left out.
struct TextUnits {
  std::string length;
  std::string time;
};

// Header x,level,t_rise,t_fall; an empty field where there is no time.
// Numbers in their shortest form.
std::string times_csv(std::span<const TimesRow> rows);
// Header x,t_peak,c_rel_peak; an empty t_peak where there is no peak.
std::string peaks_csv(std::span<const PeakRow> rows);

// {"times":[{"x":..,"level":..,"t_rise":..,"t_fall":..},...]}, null where
// there is no time.
std::string times_json(std::span<const TimesRow> rows);
// {"peaks":[{"x":..,"t_peak":..,"c_rel_peak":..},...]}, t_peak null where
// there is no peak.
std::string peaks_json(std::span<const PeakRow> rows);

// Right-aligned columns, seven significant digits, "-" where there is no
// time.
std::string times_text(std::span<const TimesRow> rows, const TextUnits& units);
std::string peaks_text(std::span<const PeakRow> rows, const TextUnits& units);

}  // namespace kit

#endif  // KIT_TIMES_OUTPUT_H_
