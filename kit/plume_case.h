// The plume's part of a case: the source downstream of which a 2-D or 3-D
// plume spreads (its kind and size, its mass rate or concentration, its
// decay), the aquifer's vertical extent, the transverse and vertical
// dispersivities, the y and z lists and the accuracy asked for. Empty
// (no source) in a case of the 1-D model; the kit's options and TOML keys
// fill it as they fill the rest of the case.
#ifndef KIT_PLUME_CASE_H_
#define KIT_PLUME_CASE_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kit {

enum class PlumeSource {
  kPoint,  // 3-D: a point at the origin releasing a mass rate
  kWell,   // 2-D: a fully penetrating well, a mass rate per unit thickness
  kLine,   // 2-D: a segment of width Y across the flow at x = 0, at C0
  kPatch,  // 3-D: a Y by Z rectangle in the plane x = 0, at C0
};

// Only the Domenico form so far.
enum class PlumeApproximation { kDomenico };

// The relative tolerance a value's error estimate is held to, unless told.
constexpr double kDefaultPlumeTolerance = 1e-10;
// Its range, (kMinPlumeTolerance, kMaxPlumeTolerance]: at the lower end
// double precision can barely show convergence, above the upper the
// estimate says too little.
constexpr double kMinPlumeTolerance = 1e-15;
constexpr double kMaxPlumeTolerance = 0.1;

struct PlumeCase {
  std::optional<PlumeSource> source;
  std::optional<double> source_width;             // Y (line, patch)
  std::optional<double> source_thickness;         // Z (patch)
  std::optional<double> mass_rate;                // M (point; well: per unit thickness)
  std::optional<double> porosity;                 // n (point, well)
  std::optional<double> aquifer_thickness;        // H (3-D)
  std::optional<bool> water_table;                // the top at z = 0 (3-D)
  std::optional<double> dispersivity_transverse;  // aT: Dy = aT |V| + DM
  std::optional<double> dispersivity_vertical;    // aV: Dz = aV |V| + DM (3-D)
  std::optional<double> source_decay;             // ks: the source depletes as exp(-ks t)
  std::vector<double> y;                          // empty: y = 0
  std::vector<double> z;                          // empty: z = 0 (3-D)
  std::optional<double> tolerance;                // relative, of each value
  std::optional<PlumeApproximation> approximation;
  std::optional<bool> compare;                    // the approximation beside the exact value
};

// The plume's option names (without their dashes), in the order of the
// help text.
extern const char* const kPlumeOptionNames[];
extern const int kPlumeOptionCount;

bool is_plume_option(std::string_view name);
// The options that are flags on the command line and booleans in TOML.
bool is_plume_flag(std::string_view name);
// The options that take a value list (y, z).
bool is_plume_list(std::string_view name);

// Sets plume option `name` from its text (a word, a number, a value list,
// or true/false for a flag); false with `error` naming the option.
bool set_plume_option(PlumeCase& p, std::string_view name, std::string_view text,
                      std::string& error);
// Sets a number-valued plume option; false for an option that takes a word.
bool set_plume_number(PlumeCase& p, std::string_view name, double value, std::string& error);
bool set_plume_flag(PlumeCase& p, std::string_view name, bool value);
void set_plume_list(PlumeCase& p, std::string_view name, std::vector<double> values);

// The first plume option given, or "" when none is (a 1-D case).
std::string first_plume_option(const PlumeCase& p);

const char* plume_source_name(PlumeSource source);  // "point", "well", "line", "patch"
// True for point and patch: a z coordinate and a vertical dispersion.
bool three_dimensional(PlumeSource source);
// True for point and well: a mass rate and a porosity instead of C0.
bool mass_rate_source(PlumeSource source);

}  // namespace kit

#endif  // KIT_PLUME_CASE_H_
