// The uncertainty subcommand's tables as CSV and JSON: the Monte Carlo
// summary at every output (C at each (x, t), or the arrival time of a level
// at each x), Sobol indices and Morris effects of one output.
#ifndef KIT_UNCERTAINTY_OUTPUT_H_
#define KIT_UNCERTAINTY_OUTPUT_H_

#include <cstdint>
#include <string>
#include <vector>

#include "kit/uncertainty_plume.h"
#include "uncertainty/monte_carlo.h"
#include "uncertainty/morris.h"
#include "uncertainty/sobol.h"

namespace kit {

// What was run, for the JSON form.
struct RunInfo {
  std::uint64_t samples = 0;
  std::uint64_t seed = 0;
  bool lhs = false;
  std::vector<std::string> parameters;
};

// The outputs of a Monte Carlo summary: C at (x[i], t[j]) for i * t.size()
// + j, or with `level` set the arrival time of that level at x[i] (t empty);
// of a plume, output k at receptor k of `plume` (x, y, z where 3-D, and t
// or the level), and x and t unused.
struct SummaryLayout {
  std::vector<double> x, t;
  const PlumeReceptors* plume = nullptr;
  bool arrival = false;
  double level = 0.0;
  // The peak of a pulse instead: outputs 2 i (its time) and 2 i + 1 (C
  // there) at x[i] or receptor i, rows named t_peak and c_peak.
  bool peak = false;
  std::vector<double> percentiles;
  std::vector<double> thresholds;
};

std::string summary_csv(const uncertainty::Summary& s, const SummaryLayout& layout);
std::string summary_json(const uncertainty::Summary& s, const SummaryLayout& layout,
                         const RunInfo& info);

// `output` names the output the indices are of ("C at x = 10, t = 20").
std::string sobol_csv(const uncertainty::SobolResult& r, const std::vector<std::string>& names);
std::string sobol_json(const uncertainty::SobolResult& r, const RunInfo& info,
                       const std::string& output, double level);
std::string morris_csv(const uncertainty::MorrisResult& r, const std::vector<std::string>& names);
std::string morris_json(const uncertainty::MorrisResult& r, const RunInfo& info,
                        const std::string& output);

}  // namespace kit

#endif  // KIT_UNCERTAINTY_OUTPUT_H_
