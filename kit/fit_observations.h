// Observed concentrations to fit: a CSV file with a header naming the
// columns x, t and c (any order, letter case and surrounding blanks ignored,
// other columns skipped) and optionally weight, y and z (a plume's wells), then one row per
// measurement, in the forms plot/csv_table.h reads. c is the concentration
// itself, in the units of C0.
#ifndef KIT_FIT_OBSERVATIONS_H_
#define KIT_FIT_OBSERVATIONS_H_

#include <string>
#include <vector>

namespace kit {

struct ObservedPoint {
  double x;
  double t;
  double c;
  double weight = 1.0;  // the weight column's value; 1 without one
  double y = 0.0;       // a plume's monitoring wells: across the flow
  double z = 0.0;       // and the depth (3-D sources)
};

struct Observations {
  std::vector<ObservedPoint> points;
  bool has_weight = false;  // the header named a weight column
  bool has_y = false;       // ... a y column (a plume's records)
  bool has_z = false;       // ... a z column (a 3-D plume's)
};

// Parses `text` (named `name` in messages). False, with `error` as "NAME,
// line N: ...", for what plot::read_csv_table refuses, an x below 0 (but in
// a plume's records, with a y column), a time below 0, or a weight below 0.
bool parse_fit_observations(const std::string& text, const std::string& name,
                            Observations& out, std::string& error);

// The same for the file at `path`; a file that cannot be read, is not a
// regular file or is larger than plot::kMaxInputBytes is an error naming it.
bool read_fit_observations(const std::string& path, Observations& out, std::string& error);

}  // namespace kit

#endif  // KIT_FIT_OBSERVATIONS_H_
