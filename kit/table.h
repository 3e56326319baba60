// The table subcommand: C/C0 and C at every (x, t) of a case, as CSV (long,
// or wide with one column per time), JSON or an aligned text table.
#ifndef KIT_TABLE_H_
#define KIT_TABLE_H_

#include <string>

#include "kit/case.h"
#include "kit/grid.h"

namespace kit {

// Header x,t,c_rel,c; one row per pair, times outer, x inner; LF ends.
std::string csv_table(const Case& c, const Grid& grid);
// Header x,t=<t1>,t=<t2>,...; one row per x of C.
std::string wide_csv_table(const Case& c, const Grid& grid);
// {"case": {...}, "x": [...], "t": [...], "c_rel": [[per x] per t], "c": [...]}
std::string json_table(const Case& c, const Derived& derived, const Grid& grid);
// Columns x, t, C/C0 and C, right-aligned, six significant digits, a blank
// line between times.
std::string text_table(const Case& c, const Grid& grid);

}  // namespace kit

#endif  // KIT_TABLE_H_
