// The report's lines: each layout written once, next to the values that
// fill it.
#ifndef RECORDS_REPORT_H_
#define RECORDS_REPORT_H_

#include <cstdint>

namespace records {

// Title box.
void write_box_top(int unit);
void write_title_line(int unit, const char line[60]);
void write_box_close(int unit);

void write_banner(int unit);

// Echo of the input.
// The boundary-type line holding `text` (at most 100 characters).
void write_boundary_line(int unit, const char* text);
void write_count_lines(int unit, int32_t NX, int32_t NT);
void write_parameter_lines(int unit, double C0, const char* CUNIT, double VX, const char* VUNIT,
                           double DX, const char* DUNIT, double DK, const char* KUNIT,
                           float XSCLP);
void write_x_heading(int unit, const char* XUNIT);
void write_time_heading(int unit, const char* TUNIT);
// Eight values a line; a single line holding only the control character
// when n is 0 or less.
void write_value_list(int unit, const double* values, int32_t n);

// The concentration tables: blocks of nine times, 45 rows a page. CONC holds
// one column of `column_stride` values per time, x index fastest.
void write_concentration_tables(int unit, int32_t NX, int32_t NT, const double* X,
                                const double* T, const double* CONC, int column_stride,
                                const char* CUNIT, const char* XUNIT, const char* TUNIT);

}  // namespace records

#endif  // RECORDS_REPORT_H_
