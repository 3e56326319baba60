// The table subcommand: C/C0 and C at every (x, t) of a case, as CSV (long,
// or wide with one column per time), JSON or an aligned text table. The
// table is evaluated, formatted and written a block of points at a time, on
// every core, so memory stays bounded whatever the size of the grid.
#ifndef KIT_TABLE_H_
#define KIT_TABLE_H_

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "kit/case.h"
#include "kit/grid.h"

namespace kit {

enum class TableLayout {
  // Header x,t,c_rel,c; one row per pair, times outer, x inner; LF ends.
  kCsv,
  // Header x,t=<t1>,t=<t2>,...; one row per x of C.
  kWideCsv,
  // {"case": {...}, "x": [...], "t": [...], "c_rel": [[per x] per t], "c": [...]}
  kJson,
  // Columns x, t, C/C0 and C, right-aligned, six significant digits, a
  // blank line between times.
  kText,
};

enum class TableOutcome { kWritten, kNotRepresentable, kWriteFailed };

// Receives the table's bytes in order; false when they could not be written.
using ByteSink = std::function<bool(std::string_view)>;

// Evaluates the case's grid and writes its table to `sink` (0 threads: one
// per processor; blocks of at most `block_points` points, 0: a size chosen
// for the grid). The bytes do not depend on either. kNotRepresentable: a
// value is not representable as a double; `error` names the first such
// point in times-outer order (as evaluate_case), and the sink has been
// given the table up to the first such point in the table's own order
// (nothing for the text layout, whose column widths need every value);
// without `cut_short` (a file that is removed on failure) the sink gets
// only the blocks before the one holding that point, so that a table
// failing in its first block touches no file at all.
// kWriteFailed: the sink refused, nothing more is written.
//
// The JSON and text layouts go over the grid twice (C/C0 before C; the
// text's widths before its rows): with a `scratch_directory` the values of
// the first pass are kept there, in an unnamed file that vanishes with the
// process, for the second to read back; without one, or when that file
// cannot be had or written, the second pass evaluates again (the same bits).
TableOutcome write_table(const Case& c, const Derived& derived, TableLayout layout,
                         const ByteSink& sink, std::string& error, unsigned threads = 0,
                         std::size_t block_points = 0,
                         const std::string& scratch_directory = "",
                         bool cut_short = true);

// What write_table's values cost apart from their text: the same blocks
// evaluated on the same threads, each block's first failing point looked
// for, nothing formatted or written (one pass, for every layout).
// kWritten when every point is representable, kNotRepresentable with
// `error` as write_table gives it otherwise.
TableOutcome evaluate_table(const Case& c, const Derived& derived, TableLayout layout,
                            std::string& error, unsigned threads = 0,
                            std::size_t block_points = 0);

}  // namespace kit

#endif  // KIT_TABLE_H_
