// The table subcommand for a plume: C/C0, C and the error estimate of C at
// every (x, y, z, t) of the case (2-D sources: no z), as CSV or JSON. Every
// value is evaluated, on every core, before anything is written, so a
// table is written whole or not at all; a long one shows the progress bar.
#ifndef KIT_PLUME_TABLE_H_
#define KIT_PLUME_TABLE_H_

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "kit/case.h"
#include "kit/plume_model.h"

namespace kit {

class CaseOptions;

enum class PlumeTableFormat {
  // Header x,y,z,t,c_rel,c,c_err (2-D: no z); one row per point, t outermost,
  // then z, then y, x innermost. --approximation: x,y,z,t,c_rel,c (no
  // estimate); --compare adds c_domenico and domenico_rel_diff, the
  // approximation's (c_domenico - c) / c (0 where both are 0, empty where
  // only c is).
  kCsv,
  // {"case": {...}, "x": [...], "y": [...], "z": [...], "t": [...],
  //  "c_rel": [[[[per x] per y] per z] per t], "c": ..., "c_err": ...} with
  // the CSV's columns as arrays of the same nesting (2-D: no z level).
  kJson,
};

// The most points a plume table takes: it is held whole before it is
// written (about 30 bytes a point).
constexpr std::size_t kMaxPlumePoints = 10000000;

struct PlumeTableReport {
  // Values whose estimate did not reach the tolerance, and the first one in
  // the table's order ("x=.., y=.., z=.., t=..").
  std::size_t not_converged = 0;
  std::string first_not_converged;
  // The model refused a point it had taken (`error` names it).
  bool invalid = false;
};

// Receives the table's bytes in order; false when they could not be written.
using PlumeSink = std::function<bool(std::string_view)>;

// Evaluates the table of the checked plume case (`model` from derive_plume
// of `c`) on `threads` threads (0: one per processor) and writes it to
// `sink`. False when the room refuses the case or one of its points, when
// the table is too large or the model fails at a point (report.invalid):
// `error` says why and nothing is written; or when the sink refused
// (`error` empty).
bool write_plume_table(const Case& c, const PlumeModel& model, PlumeTableFormat format,
                       const PlumeSink& sink, PlumeTableReport& report, std::string& error,
                       unsigned threads = 0);

// The table subcommand on a plume case: `format` is csv or json, `wide`
// the --wide flag (a 1-D layout). Throws kit::Error as the subcommand
// fails: status 2 for the case, 1 for the output or for values that did not
// converge (the table is written then, their c_err saying how far they got).
void run_plume_table(const Case& c, const CaseOptions& options, const std::string& format,
                     bool wide);

}  // namespace kit

#endif  // KIT_PLUME_TABLE_H_
