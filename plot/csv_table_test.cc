/*
 * Checks the quoting rule on its own, then the table's exact bytes by writing it to a temporary
 * file and reading it back.
 */
#include "plot/csv_table.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "gtest/gtest.h"

namespace {

plot::DeckRun run;

std::string csv_of(const plot::DeckRun& r) {
  std::FILE* f = std::tmpfile();
  EXPECT_TRUE(plot::write_csv(r, f));
  // A stream just written must be repositioned before it is read.
  std::rewind(f);
  std::string s;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) s.append(buffer, n);
  std::fclose(f);
  return s;
}

// Blanks fill the whole field and no NUL is written; the text must fit in kLabel characters.
void label(char* target, const char* text) {
  std::memset(target, ' ', driver::kLabel);
  std::memcpy(target, text, std::strlen(text));
}

TEST(PlotCsvTable, FieldsAreQuotedOnlyWhenTheyMustBe) {
  EXPECT_EQ(plot::csv_field("C (MG/L) AT T = 1.0000 DAYS"), "C (MG/L) AT T = 1.0000 DAYS");
  EXPECT_EQ(plot::csv_field("MG,L"), "\"MG,L\"");
  EXPECT_EQ(plot::csv_field("SAY \"HI\""), "\"SAY \"\"HI\"\"\"");
}

TEST(PlotCsvTable, HeaderCarriesTheUnitsAndCellsTheReportFields) {
  run = plot::DeckRun{};
  driver::RunRecord& r = run.record;
  r.NX = 2;
  r.NT = 2;
  label(r.CUNIT, "MG,L");
  label(r.XUNIT, "  M");
  label(r.TUNIT, "");
  r.X[0] = 0.0;
  r.X[1] = 12.5;
  r.T[0] = 0.5;
  r.T[1] = 3650.0;
  r.CONC[0][0] = 250.0;
  r.CONC[0][1] = -0.026485;
  // Ten million with five decimals takes 14 characters, two more than the field has.
  r.CONC[1][0] = 1.0e7;  // too wide for F12.5: asterisks, as the report shows it
  r.CONC[1][1] = 0.0;
  EXPECT_EQ(csv_of(run),
            "X (M),\"C (MG,L) AT T = .5000\",\"C (MG,L) AT T = 3650.0000\"\r\n"
            ".0000,250.00000,************\r\n"
            "12.5000,-.02649,.00000\r\n");

  // With counts of zero and below neither loop runs, leaving the X head and its line end.
  r.NX = 0;
  r.NT = -3;
  EXPECT_EQ(csv_of(run), "X (M)\r\n");
}

}  // namespace
