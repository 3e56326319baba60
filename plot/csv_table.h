// The concentration table as comma-separated values (RFC 4180, CR LF line
// ends): a header, then one row per x-coordinate in deck order. The first
// column is X in the report's F12.4 form; then one column per time value,
// headed "C (CUNIT) AT T = <time> TUNIT" with the time as the report's
// table shows it, holding CONC in the report's F12.5 form. Every number is
// the report's field without its padding blanks, so the two agree digit for
// digit (a value too wide for its field is asterisks in both).
#ifndef PLOT_CSV_TABLE_H_
#define PLOT_CSV_TABLE_H_

#include <cstdio>
#include <string>

#include "plot/deck_run.h"

namespace plot {

// A field as RFC 4180 writes it: quoted when it holds a comma, a quote or a
// line end, its quotes doubled.
std::string csv_field(const std::string& text);

// Writes the table; false when a write fails.
bool write_csv(const DeckRun& run, std::FILE* out);

}  // namespace plot

#endif  // PLOT_CSV_TABLE_H_
