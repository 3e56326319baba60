/*
 * Fills a PlumeCase one named option at a time and answers questions about option names and source
 * kinds. Text enters through set_plume_option, which picks a parser by name and hands flags, lists
 * and numbers to the typed setters; a caller that already holds a typed value can use those
 * setters directly. Option names are passed without the leading dashes, which are added only in
 * error messages. Setting an option again replaces its earlier value, and a refused value leaves
 * the case unchanged.
 */
#include "kit/plume_case.h"

#include <cmath>
#include <iterator>

#include "kit/message_text.h"
#include "kit/number_text.h"
#include "kit/value_list.h"

namespace kit {

// A new numeric option needs an entry here, in the chain in set_plume_number and in the table in
// first_plume_option. If it is missing from the chain, its value is refused as if the option took
// a word.
const char* const kPlumeOptionNames[] = {
    "source",          "source-width", "source-thickness",        "mass-rate",
    "porosity",        "aquifer-thickness", "water-table",        "dispersivity-transverse",
    "dispersivity-vertical", "source-decay", "y",                 "z",
    "tolerance",       "approximation", "compare"};
const int kPlumeOptionCount = static_cast<int>(std::size(kPlumeOptionNames));

bool is_plume_option(std::string_view name) {
  for (const char* known : kPlumeOptionNames) {
    if (name == known) return true;
  }
  return false;
}

bool is_plume_flag(std::string_view name) { return name == "water-table" || name == "compare"; }

bool is_plume_list(std::string_view name) { return name == "y" || name == "z"; }

// These spellings serve for reading too: set_plume_option compares its text with them. The empty
// string is reached only by a value outside the four enumerators.
const char* plume_source_name(PlumeSource source) {
  switch (source) {
    case PlumeSource::kPoint:
      return "point";
    case PlumeSource::kWell:
      return "well";
    case PlumeSource::kLine:
      return "line";
    case PlumeSource::kPatch:
      return "patch";
  }
  return "";
}

bool three_dimensional(PlumeSource source) {
  return source == PlumeSource::kPoint || source == PlumeSource::kPatch;
}

// Together with three_dimensional this tells the four kinds apart: point is true for both, patch
// only for three_dimensional, well only here, and line for neither.
bool mass_rate_source(PlumeSource source) {
  return source == PlumeSource::kPoint || source == PlumeSource::kWell;
}

// Finiteness is the only test of the value; sign and range are not looked at. It comes before the
// name lookup, so a NaN is reported as such whatever the name.
bool set_plume_number(PlumeCase& p, std::string_view name, double value, std::string& error) {
  if (!std::isfinite(value)) {
    error = "--" + std::string(name) + " must be a finite number";
    return false;
  }
  std::optional<double>* field = name == "source-width"              ? &p.source_width
                                 : name == "source-thickness"        ? &p.source_thickness
                                 : name == "mass-rate"               ? &p.mass_rate
                                 : name == "porosity"                ? &p.porosity
                                 : name == "aquifer-thickness"       ? &p.aquifer_thickness
                                 : name == "dispersivity-transverse" ? &p.dispersivity_transverse
                                 : name == "dispersivity-vertical"   ? &p.dispersivity_vertical
                                 : name == "source-decay"            ? &p.source_decay
                                 : name == "tolerance"               ? &p.tolerance
                                                                     : nullptr;
  if (field) {
    *field = value;
    return true;
  }
  // A single number is a valid list: 5 for y replaces the whole of y with one element.
  if (is_plume_list(name)) {
    set_plume_list(p, name, {value});
    return true;
  }
  error = "--" + std::string(name) +
          (is_plume_flag(name) ? " is a flag (true or false), not a number"
                               : " takes a word, not a number");
  return false;
}

// Returns false for any other name without writing a message, so the caller must supply one.
bool set_plume_flag(PlumeCase& p, std::string_view name, bool value) {
  if (name == "water-table") {
    p.water_table = value;
  } else if (name == "compare") {
    p.compare = value;
  } else {
    return false;
  }
  return true;
}

// Any name but y writes to z, so check is_plume_list first, as both callers here do.
void set_plume_list(PlumeCase& p, std::string_view name, std::vector<double> values) {
  (name == "y" ? p.y : p.z) = std::move(values);
}

bool set_plume_option(PlumeCase& p, std::string_view name, std::string_view text,
                      std::string& error) {
  const std::string option = "--" + std::string(name);
  if (name == "source") {
    for (PlumeSource s : {PlumeSource::kPoint, PlumeSource::kWell, PlumeSource::kLine,
                          PlumeSource::kPatch}) {
      if (text == plume_source_name(s)) {
        p.source = s;
        return true;
      }
    }
    error = option + " must be point, well, line or patch, not " + quote(text);
    return false;
  }
  if (name == "approximation") {
    if (text != "domenico") {
      error = option + " must be domenico, not " + quote(text);
      return false;
    }
    p.approximation = PlumeApproximation::kDomenico;
    return true;
  }
  if (is_plume_flag(name)) {
    if (text != "true" && text != "false") {
      error = option + " must be true or false, not " + quote(text);
      return false;
    }
    return set_plume_flag(p, name, text == "true");
  }
  if (is_plume_list(name)) {
    std::vector<double> values;
    // The parser writes its message into error, and the option name is then put in front of it.
    if (!parse_value_list(text, values, error)) {
      error = option + ": " + error;
      return false;
    }
    set_plume_list(p, name, std::move(values));
    return true;
  }
  // Must come before the number is read; otherwise a misspelt option would draw a complaint about
  // its value rather than its name.
  if (!is_plume_option(name)) {
    error = "unknown case option " + option;
    return false;
  }
  double value = 0.0;
  const RealText what = read_real(text, value);
  // Underflow has its own wording because text such as 1e-400 does spell a finite number, so the
  // general message below would mislead.
  if (what == RealText::kUnderflows) {
    error = option + " " + quote(text) + " " + refusal(what);
    return false;
  }
  if (what != RealText::kNumber) {
    error = option + " must be a finite number, not " + quote(text);
    return false;
  }
  return set_plume_number(p, name, value, error);
}

// Returns the first option present, in the order of kPlumeOptionNames, or an empty string if none
// is. Presence counts, not value: water-table set to false or source-decay set to 0 is still
// given, while an empty y or z list is not.
std::string first_plume_option(const PlumeCase& p) {
  const struct {
    bool given;
    const char* name;
  } options[] = {{p.source.has_value(), "source"},
                 {p.source_width.has_value(), "source-width"},
                 {p.source_thickness.has_value(), "source-thickness"},
                 {p.mass_rate.has_value(), "mass-rate"},
                 {p.porosity.has_value(), "porosity"},
                 {p.aquifer_thickness.has_value(), "aquifer-thickness"},
                 {p.water_table.has_value(), "water-table"},
                 {p.dispersivity_transverse.has_value(), "dispersivity-transverse"},
                 {p.dispersivity_vertical.has_value(), "dispersivity-vertical"},
                 {p.source_decay.has_value(), "source-decay"},
                 {!p.y.empty(), "y"},
                 {!p.z.empty(), "z"},
                 {p.tolerance.has_value(), "tolerance"},
                 {p.approximation.has_value(), "approximation"},
                 {p.compare.has_value(), "compare"}};
  for (const auto& o : options) {
    if (o.given) return o.name;
  }
  return "";
}

}  // namespace kit
