// The table of a column case (one the column solution evaluates): the
// table subcommand's layouts with the quadrature's error estimate beside
// each value, c_err, |C - exact| as estimated in C's units. Its points cost
// far more than the closed forms', so the whole table is evaluated on every
// core before a byte is written.
#ifndef KIT_COLUMN_TABLE_H_
#define KIT_COLUMN_TABLE_H_

#include <string>

#include "kit/case.h"
#include "kit/table.h"

namespace kit {

// As write_table for a case with derived.column: the long CSV x,t,c_rel,c,
// c_err; the wide CSV as the table's (C only); the JSON's lists with a
// "c_err" list and the case's column parameters; the text layout with a
// column C err. kNotRepresentable names the first failing point in
// times-outer order, and nothing is written then.
TableOutcome write_column_table(const Case& c, const Derived& derived, TableLayout layout,
                                const ByteSink& sink, std::string& error, unsigned threads = 0);

}  // namespace kit

#endif  // KIT_COLUMN_TABLE_H_
