/*
 * Writes the report of a solute-transport run to a numbered unit. The layouts are compile-time
 * constants in which the first character of a line is its carriage control: "1" starts a page, "0"
 * skips a line and a blank moves to the next. Fixed sets of values go through write_formatted;
 * values taken from an array go one by one into a Writer, which then needs end. No state is kept
 * between calls, so the caller decides the order of the sections.
 */
#include "records/report.h"

#include "records/layout.h"
#include "records/write.h"

namespace records {
namespace {

constexpr int kLabel = 10;
// Must agree with the repeat counts in kTimeValues and kRow, and with the 108 dashes of kFrame: 9
// fields of 12.
constexpr int kTimesPerBlock = 9;
constexpr int kRowsPerPage = 45;
constexpr int kRowsPerGroup = 5;

constexpr Layout kBoxTop =
    compiled_layout<R"~("1", /, /, /, /, /, /, /, /, /, /, " ", 16X, 68("*"))~">;
// Both lines match the 68 asterisks of the box: 1 + 66 + 1, and 1 + 3 + 60 + 3 + 1.
constexpr Layout kTitlePair =
    compiled_layout<R"~(" ", 16X, "*", 66X, "*", /, " ", 16X, "*", 3X, 60A1, 3X, "*")~">;
constexpr Layout kBoxClose = compiled_layout<
    R"~(" ", 16X, "*", 66X, "*", /, " ", 16X, "*", 66X, "*", /, " ", 16X, 68("*"), /, "1")~">;

constexpr Layout kBanner = compiled_layout<
    R"~(/, /, /, /, /, " ", 30X, "ANALYTICAL SOLUTION TO THE ONE-DIMENSIONAL", /, )~"
    R"~(" ", 28X, "ADVECTIVE-DISPERSIVE SOLUTE TRANSPORT EQUATION", /, )~"
    R"~(" ", 38X, "FOR A SEMI-INFINITE SYSTEM", /, /, )~"
    R"~(" ", 35X, "PROGRAM WRITTEN BY J.R. TOLVAN", /, )~"
    R"~(" ", 39X, "NORTHFIELD HYDROLOGICS", /, )~"
    R"~(" ", 38X, "HYDRAULIC MODELING GROUP", /, /, /, )~"
    R"~("0", 40X, "INPUT DATA", /, " ", 40X, 10("-"))~">;

// The boundary-type text comes from the caller's table of boundary types;
// one A1 field per character ends the line right after the text.
constexpr Layout kBoundaryLine = compiled_layout<R"~("0", 25X, 100A1)~">;
constexpr Layout kCounts =
    compiled_layout<R"~("0", 25X, "NUMBER OF X-COORDINATES (NX) = ", I4, /, )~"
                    R"~(" ", 25X, "NUMBER OF TIME VALUES (NT) = ", I4)~">;
constexpr Layout kParameters = compiled_layout<
    R"~("0", 25X, "SOLUTE CONCENTRATION ON MODEL BOUNDARY (C0) =", 1P, E13.6, 1X, A10, /, )~"
    R"~(" ", 25X, "GROUND-WATER VELOCITY IN X-DIRECTION (VX) =", 1P, E13.6, 1X, A10, /, )~"
    R"~(" ", 25X, "DISPERSION IN THE X-DIRECTION (DX) =", 1P, E13.6, 1X, A10, /, )~"
    R"~(" ", 25X, "FIRST-ORDER SOLUTE DECAY RATE (DK) =", 1P, E13.6, 1X, A10, /, )~"
    R"~(" ", 25X, "PLOT SCALING FACTOR (XSCLP) =", 1P, E13.6)~">;
// The dashes underline the whole heading: 68 characters of text plus the 10 of the label.
constexpr Layout kXHeading =
    compiled_layout<R"~("0", 25X, "X-COORDINATES AT WHICH SOLUTE CONCENTRATIONS ", )~"
                    R"~("WILL BE CALCULATED, IN ", A10, /, " ", 25X, 78("-"), /)~">;
constexpr Layout kTimeHeading =
    compiled_layout<R"~("0", 25X, "TIMES AT WHICH SOLUTE CONCENTRATIONS ", )~"
                    R"~("WILL BE CALCULATED, IN ", A10, /, " ", 25X, 70("-"), /)~">;
constexpr Layout kValueList = compiled_layout<R"~(" ", 5X, 8F12.4)~">;

constexpr Layout kFirstPageHeader =
    compiled_layout<R"~("1", /, "0", 15X, "SOLUTE CONCENTRATION AS A FUNCTION OF TIME", /, )~"
                    R"~("0", 25X, "TIME VALUES, IN ", A10)~">;
constexpr Layout kContinuedPageHeader = compiled_layout<
    R"~("1", /, "0", 15X, "SOLUTE CONCENTRATION AS A FUNCTION OF TIME =", 5X, "(CONTINUED)", /, )~"
    R"~("0", 25X, "TIME VALUES, IN ", A10)~">;
constexpr Layout kTimeValues = compiled_layout<R"~(" ", 20X, 9F12.4)~">;
// The bar belongs in column 21, as in kRow (after 1 + 5 + 12 + 2 characters) and kSeparator.
constexpr Layout kFrame = compiled_layout<
    R"~(" ", 19X, "*", 108("-"), /, )~"
    R"~(" ", 4X, "X-COORDINATE,", 2X, "!", 44X, "SOLUTE CONCENTRATION, IN ", A10, /, )~"
    R"~(" ", 4X, "IN ", A10, 2X, "!", /, " ", 19X, "!")~">;
// The first time in kTimeValues ends in column 33 with 4 decimals, the first concentration here in
// column 34 with 5, so both have their decimal point in column 29.
constexpr Layout kRow = compiled_layout<R"~(" ", 5X, F12.4, 2X, "! ", 9F12.5)~">;
constexpr Layout kSeparator = compiled_layout<R"~(" ", 19X, "!")~">;

// The length is ten whatever the text holds, so shorter unit names must come padded with blanks.
Value label(const char* text) { return Value(text, kLabel); }

void write_page_header(int unit, bool first, const char* TUNIT) {
  write_formatted(unit, first ? kFirstPageHeader : kContinuedPageHeader, {label(TUNIT)});
}

void write_time_values(int unit, const double* times, int count) {
  Writer writer(unit, kTimeValues);
  for (int k = 0; k < count; ++k) writer.put(times[k]);
  writer.end();
}

void write_frame(int unit, const char* CUNIT, const char* XUNIT) {
  write_formatted(unit, kFrame, {label(CUNIT), label(XUNIT)});
}

}  // namespace

void write_box_top(int unit) { write_formatted(unit, kBoxTop, {}); }

void write_title_line(int unit, const char line[60]) {
  Writer writer(unit, kTitlePair);
  // Characters are taken by position: the line needs no terminator but must hold all 60.
  for (int p = 0; p < 60; ++p) writer.put(Value(line + p, 1));
  writer.end();
}

void write_box_close(int unit) { write_formatted(unit, kBoxClose, {}); }

void write_banner(int unit) { write_formatted(unit, kBanner, {}); }

void write_boundary_line(int unit, const char* text) {
  Writer writer(unit, kBoundaryLine);
  for (const char* c = text; *c != '\0'; ++c) writer.put(Value(c, 1));
  writer.end();
}

void write_count_lines(int unit, int32_t NX, int32_t NT) {
  write_formatted(unit, kCounts, {NX, NT});
}

void write_parameter_lines(int unit, double C0, const char* CUNIT, double VX, const char* VUNIT,
                           double DX, const char* DUNIT, double DK, const char* KUNIT,
                           float XSCLP) {
  // The order must follow the fields of kParameters, each number before its label; XSCLP has no
  // label.
  write_formatted(unit, kParameters,
                  {C0, label(CUNIT), VX, label(VUNIT), DX, label(DUNIT), DK, label(KUNIT), XSCLP});
}

void write_x_heading(int unit, const char* XUNIT) {
  write_formatted(unit, kXHeading, {label(XUNIT)});
}

void write_time_heading(int unit, const char* TUNIT) {
  write_formatted(unit, kTimeHeading, {label(TUNIT)});
}

void write_value_list(int unit, const double* values, int32_t n) {
  Writer writer(unit, kValueList);
  for (int32_t k = 0; k < n; ++k) writer.put(values[k]);
  writer.end();
}

void write_concentration_tables(int unit, int32_t NX, int32_t NT, const double* X,
                                const double* T, const double* CONC, int column_stride,
                                const char* CUNIT, const char* XUNIT, const char* TUNIT) {
  // The block count truncates toward zero, so NT from -7 to 0 still gives
  // one block without time columns.
  const int32_t blocks = (NT - 1) / kTimesPerBlock + 1;
  for (int32_t k = 1; k <= blocks; ++k) {
    // Only the first page of the first block has the plain heading; later blocks and page breaks
    // use the continued one.
    write_page_header(unit, k == 1, TUNIT);
    const int32_t first = kTimesPerBlock * (k - 1);
    const int32_t left = NT - first;
    // With NT = 20 there are 19 / 9 + 1 = 3 blocks, and the last has first = 18 and count = 2.
    const int32_t count = left < kTimesPerBlock ? left : kTimesPerBlock;
    write_time_values(unit, T + first, count);
    write_frame(unit, CUNIT, XUNIT);
    for (int32_t j = 1; j <= NX; ++j) {
      Writer row(unit, kRow);
      row.put(X[j - 1]);
      for (int32_t c = 0; c < count; ++c) {
        // Widening the time index first forms the product in long. With a stride of 100, the first
        // time of block 2 at j = 3 is element 9 * 100 + 2 = 902.
        row.put(CONC[static_cast<long>(first + c) * column_stride + (j - 1)]);
      }
      row.end();
      // Tested before the group rule because 45 is also a multiple of 5: row 45 is followed by a
      // page header instead of a separator, even when it is the last row.
      if (j % kRowsPerPage == 0) {
        write_page_header(unit, false, TUNIT);
        write_time_values(unit, T + first, count);
        write_frame(unit, CUNIT, XUNIT);
      } else if (j % kRowsPerGroup == 0) {
        write_formatted(unit, kSeparator, {});
      }
    }
  }
}

}  // namespace records
