// The companion run as a command: on the example decks and on edge decks,
// its CSV against the calculator's own report, its SVG read back as XML,
// its PNG and PDF by their signatures; then its refusals and its help.
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "plot/figure.h"
#include "plot/style.h"
#include "plot/xml_test_support.h"
#include "testing/child.h"

namespace {

using testing_support::ChildResult;
using testing_support::read_file;
using testing_support::run_program;
using testing_support::write_file;

// The programs are run with a scratch directory as working directory, and
// interrupt_while_writing() calls chdir() before execl(), so a relative path here would be looked
// up in the scratch directory.
const std::string kPlot = PLOT_PROGRAM_PATH;
const std::string kMain = PROGRAM_PATH;
const std::string kSource = SOURCE_DIR;
const std::string kDriverDir = PLPLOT_DRIVER_DIR;

// A scratch directory, removed with everything in it at the end of its scope.
struct TempDir {
  TempDir() : path(testing_support::make_temp_dir()) {}
  ~TempDir() {
    // The error_code overload reports a failed removal without throwing; an exception leaving a
    // destructor would end the whole test process.
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  // A copy would remove the same directory a second time, and the first of the two to die would
  // take it away from the other.
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string path;
};

// Keeps empty pieces, so a text that ends in the separator gives an empty last piece: "a\r\nb\r\n"
// split at "\r\n" gives "a", "b" and "". csv_rows() relies on that piece to check the final line
// end. The separator must not be empty: the search would match at the same place for ever.
std::vector<std::string> split(const std::string& s, const std::string& sep) {
  std::vector<std::string> parts;
  size_t b = 0;
  for (;;) {
    const size_t e = s.find(sep, b);
    if (e == std::string::npos) {
      parts.push_back(s.substr(b));
      return parts;
    }
    parts.push_back(s.substr(b, e - b));
    b = e + sep.size();
  }
}

// Removes blanks only; tabs and carriage returns stay. A text of nothing but blanks gives "",
// which report_table() uses to reject lines without an x-coordinate.
std::string trim(const std::string& s) {
  const size_t b = s.find_first_not_of(' ');
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

using testing_support::directory_entries;

// Any failure of stat() counts as absent, and a symbolic link whose target is gone does too,
// because stat() follows links.
bool exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// The concentration table of a report, as the text of its fields: the
// times of every block's first page, the x-coordinates of the first block,
// and for each row the values of every block in order.
struct ReportTable {
  std::vector<std::string> times;
  std::vector<std::string> x;
  std::vector<std::vector<std::string>> c;  // c[row][time]
};

// Cuts the line into columns of `width` characters starting at `from`. The last column may be
// short, and a line that ends before `from` gives none. A line of 46 characters cut from 22 in
// twelves gives the columns at 22 and 34; blanks running past 46 would add an empty field.
std::vector<std::string> fields(const std::string& line, size_t from, size_t width) {
  std::vector<std::string> out;
  for (size_t p = from; p < line.size(); p += width) out.push_back(trim(line.substr(p, width)));
  return out;
}

// Every block but the first starts with a continued-page header, so a block
// is known to start where the previous one has all its NX rows.
ReportTable report_table(const std::string& report) {
  ReportTable t;
  const std::vector<std::string> lines = split(report, "\r\n");
  const std::string count_label = "NUMBER OF X-COORDINATES (NX) =";
  size_t nx = 0;
  // No table header has been seen while this is -1, and lines that look like rows are ignored
  // until then. `row` counts the rows of the current block across all its pages.
  int block = -1;
  size_t row = 0;
  bool block_start = false;
  for (size_t k = 0; k < lines.size(); ++k) {
    const std::string& line = lines[k];
    if (const size_t at = line.find(count_label); at != std::string::npos) {
      nx = static_cast<size_t>(std::stoi(line.substr(at + count_label.size())));
      continue;
    }
    if (line.find("SOLUTE CONCENTRATION AS A FUNCTION OF TIME") != std::string::npos) {
      // A header opens a block only at the start or when the current block already has its NX
      // rows. With NX = 60 and a page that ends after 50 rows, the next header finds row 50 < 60,
      // so counting goes on in the same block.
      block_start = block < 0 || row >= nx;
      if (block_start) {
        ++block;
        row = 0;
      }
      continue;
    }
    if (line.find("TIME VALUES, IN") != std::string::npos && k + 1 < lines.size()) {
      // Reading the times on continued pages as well would enter the same block's times more than
      // once and shift every later column of the comparison.
      if (block_start) {
        for (const std::string& f : fields(lines[k + 1], 21, 12)) t.times.push_back(f);
      }
      // The line with the time values has been dealt with together with its label, so it is
      // stepped over and not examined as a table row.
      ++k;
      continue;
    }
    // A table row: control blank, 5 blanks, X in F12.4, 2 blanks, "! ".
    if (block < 0 || line.size() < 21 || line[20] != '!' || line.substr(0, 6) != "      " ||
        trim(line.substr(6, 12)).empty()) {
      continue;
    }
    // The first block creates the rows; later blocks find them by index and append their values,
    // so each c[row] grows from left to right in the order of the times.
    if (block == 0) {
      t.x.push_back(trim(line.substr(6, 12)));
      t.c.emplace_back();
    }
    // A later block with more rows than the first has no place for the surplus, which is dropped
    // instead of being written past the end. The row is still counted, since the count decides
    // where the next block starts. Values begin at column 22, after the '!' in column 20 and one
    // blank.
    if (row < t.c.size()) {
      for (const std::string& f : fields(line, 22, 12)) t.c[row].push_back(f);
    }
    ++row;
  }
  return t;
}

// Reads quoted cells by the usual CSV rules: commas inside quotes belong to the cell, and a
// doubled quote stands for one. The record "5"" x",2 gives the cells 5" x and 2. Records are
// separated before quotes are looked at, so a cell holding a CR LF would be cut in two.
std::vector<std::vector<std::string>> csv_rows(const std::string& csv) {
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> lines = split(csv, "\r\n");
  // split() returns at least one piece, so back() is valid even for an empty file. EXPECT is used
  // because the ASSERT macros return without a value and so cannot stand in a function that
  // returns one.
  EXPECT_TRUE(lines.back().empty()) << "the last record must end with CR LF";
  lines.pop_back();
  for (const std::string& line : lines) {
    // Splitting at CR LF leaves a line feed without its carriage return inside a piece, where this
    // check finds it.
    EXPECT_EQ(line.find('\n'), std::string::npos);
    std::vector<std::string> row;
    std::string cell;
    bool quoted = false;
    for (size_t p = 0; p < line.size(); ++p) {
      const char c = line[p];
      if (quoted) {
        if (c == '"' && p + 1 < line.size() && line[p + 1] == '"') {
          cell += '"';
          ++p;
        } else if (c == '"') {
          quoted = false;
        } else {
          cell += c;
        }
      } else if (c == '"') {
        quoted = true;
      } else if (c == ',') {
        row.push_back(cell);
        cell.clear();
      } else {
        cell += c;
      }
    }
    // No comma follows the last cell, so it is added here. An empty line therefore counts as a
    // record with one empty cell.
    row.push_back(cell);
    rows.push_back(row);
  }
  return rows;
}

// Seven characters and the terminating zero fill the buffer exactly: 255, 0, 16 gives "#FF0010".
// The digits are upper case because the result is compared as text with the stroke attributes of
// the SVG.
std::string hex(const plot::Rgb& c) {
  char s[8];
  std::snprintf(s, sizeof s, "#%02X%02X%02X", c.r, c.g, c.b);
  return s;
}

// An input deck in its fixed columns; values in F10 fields, eight a line.
std::string deck_text(const std::string& title, int IBC, int NX, int NT, const char* params,
                      const std::vector<double>& x, const std::vector<double>& t) {
  std::string d = title + "\n=\n";
  char line[96];
  // The counts are written as given and not checked against the lists, so the caller has to keep
  // NX and NT equal to the sizes of `x` and `t`.
  std::snprintf(line, sizeof line, "%4d%4d%4d%4d\n", IBC, NX, NT, 0);
  d += line;
  d += "MG/L      M/DAY     M**2/DAY  1/DAY     M         DAYS      \n";
  d += std::string(params) + "\n";
  for (const std::vector<double>* list : {&x, &t}) {
    // An empty list still takes up one blank record, so a deck with NX = 0 has a line where the
    // x-coordinates would be.
    if (list->empty()) d += "\n";
    for (size_t k = 0; k < list->size(); ++k) {
      // Ten columns with three decimals hold values up to 999999.999. A larger one would widen its
      // field and push the rest of the record out of its columns.
      std::snprintf(line, sizeof line, "%10.3f", (*list)[k]);
      d += line;
      // A record ends after eight values or after the last one. With 16 values both conditions
      // hold at k = 15, but one line end is written, so no blank record follows.
      if (k % 8 == 7 || k + 1 == list->size()) d += "\n";
    }
  }
  return d;
}

std::vector<double> steps(int n, double first, double step) {
  std::vector<double> v;
  // Each value is computed from its index and not from the value before it, so rounding errors do
  // not add up. steps(5, 0, 10) gives 0, 10, 20, 30, 40, and n = 0 gives an empty list.
  for (int k = 0; k < n; ++k) v.push_back(first + step * k);
  return v;
}

struct DeckCase {
  // Also becomes the end of the test's name, so it must be unique and made of letters, digits and
  // underscores, as the test framework demands.
  const char* name;
  std::string text;
  int profile_curves;       // curves drawn in the profile panel
  int breakthrough_curves;  // and in the breakthrough panel
  const char* boundary;     // the boundary line of the title
  // A panel whose axis would hold a single value is left out.
  bool profile_panel = true;
  bool breakthrough_panel = true;
};

// The expected counts follow two rules: one profile curve per time, and one breakthrough curve per
// x-coordinate up to eight. 100 x-coordinates and 20 times thus give 20 and 8. A single time
// leaves no breakthrough panel and a single x-coordinate no profile panel, whereas an empty list
// keeps both panels and draws no curves in them.
std::vector<DeckCase> deck_cases() {
  // Five fields of ten characters, in the order of the unit record that deck_text() writes: 45
  // MG/L, 0.3 M/DAY, 1.2 M**2/DAY, 0.001 1/DAY and 1 M.
  const char* kThirdDecay = "      45.0       0.3       1.2     0.001       1.0";
  return {
      {"first_type", read_file(kSource + "/examples/first_type.dat"), 12, 8,
       "FIRST-TYPE BOUNDARY CONDITION AT X = 0.0"},
      {"third_type", read_file(kSource + "/examples/third_type.dat"), 10, 8,
       "THIRD-TYPE BOUNDARY CONDITION AT X = 0.0"},
      {"no_x", deck_text("NO X-COORDINATES", 1, 0, 3, kThirdDecay, {}, {10, 20, 30}), 0, 0,
       "FIRST-TYPE BOUNDARY CONDITION AT X = 0.0"},
      {"no_time", deck_text("NO TIMES", 3, 5, 0, kThirdDecay, steps(5, 0, 10), {}), 0, 0,
       "THIRD-TYPE BOUNDARY CONDITION AT X = 0.0"},
      {"one_time", deck_text("ONE TIME", 3, 12, 1, kThirdDecay, steps(12, 0, 5), {100}), 1, 0,
       "THIRD-TYPE BOUNDARY CONDITION AT X = 0.0", true, false},
      {"one_x", deck_text("ONE X", 1, 1, 5, kThirdDecay, {25}, steps(5, 10, 10)), 0, 1,
       "FIRST-TYPE BOUNDARY CONDITION AT X = 0.0", false, true},
      {"full_capacity",
       deck_text("FULL CAPACITY", 3, 100, 20, kThirdDecay, steps(100, 0, 3), steps(20, 20, 20)), 20,
       8, "THIRD-TYPE BOUNDARY CONDITION AT X = 0.0"},
      {"negative_velocity",
       deck_text("NEGATIVE VELOCITY", 3, 5, 2, "     100.0      -0.5       2.5       0.0       1.0",
                 steps(5, 0, 10), {10, 100}),
       2, 5, "THIRD-TYPE BOUNDARY CONDITION AT X = 0.0"},
      {"no_solution",
       deck_text("WELL #3 <ZERO> & 'CHECK'", 2, 6, 4, kThirdDecay, steps(6, 0, 10), {1, 2, 3, 4}),
       4, 6, "BOUNDARY CODE IBC = 2 SELECTS NO SOLUTION: EVERY CONCENTRATION IS ZERO"},
      {"zero_boundary_concentration",
       deck_text("ZERO C0", 1, 4, 2, "       0.0       0.5       2.5       0.0       1.0",
                 steps(4, 0, 10), {10, 20}),
       2, 4, "FIRST-TYPE BOUNDARY CONDITION AT X = 0.0"},
  };
}

// The test framework finds this by argument-dependent lookup, so it has to stay in the namespace
// of DeckCase. Without it, failure messages would show the parameter as raw bytes.
void PrintTo(const DeckCase& c, std::ostream* os) { *os << c.name; }

// Every test of every deck gets a fixture object of its own and with it a fresh directory, so the
// directory listings in the tests see only the files of one test.
class PlotDeckTest : public ::testing::TestWithParam<DeckCase> {
 protected:
  void SetUp() override {
    dir_ = scratch_.path;
    write_file(dir_ + "/deck.dat", GetParam().text);
  }

  // Runs the companion for `output` and expects a clean success.
  std::string run_companion(const std::string& output) {
    const ChildResult r = run_program(kPlot, {"deck.dat", output}, "", dir_);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    return read_file(dir_ + "/" + output);
  }

  TempDir scratch_;
  std::string dir_;
};

// The calculator runs on the same deck, with the two file names as its input, and its report is
// the reference. Fields are compared as text and not as numbers, so a difference in rounding or in
// the number of digits fails as well.
TEST_P(PlotDeckTest, CsvHoldsTheReportTableDigitForDigit) {
  const ChildResult main_run = run_program(kMain, {}, "deck.dat\nreport.out\n", dir_);
  ASSERT_EQ(main_run.status, 0) << main_run.err;
  const ReportTable table = report_table(read_file(dir_ + "/report.out"));
  const std::vector<std::vector<std::string>> rows = csv_rows(run_companion("table.csv"));

  ASSERT_FALSE(rows.empty());
  std::vector<std::string> header = {"X (M)"};
  for (const std::string& t : table.times) header.push_back("C (MG/L) AT T = " + t + " DAYS");
  EXPECT_EQ(rows[0], header);
  // This has to stop the test when it fails, because the loop below indexes `rows` by the rows of
  // the report. A deck without times passes with a header of one cell and rows that hold only
  // their x-coordinate.
  ASSERT_EQ(rows.size(), table.x.size() + 1);
  for (size_t j = 0; j < table.x.size(); ++j) {
    std::vector<std::string> expected = {table.x[j]};
    expected.insert(expected.end(), table.c[j].begin(), table.c[j].end());
    EXPECT_EQ(rows[j + 1], expected) << "row " << j + 1;
  }
  // Listing the directory also shows that the run left no temporary file beside the table.
  EXPECT_EQ(directory_entries(dir_),
            (std::vector<std::string>{"deck.dat", "report.out", "table.csv"}));
}

TEST_P(PlotDeckTest, SvgIsWellFormedWithItsCurvesLabelsTitleAndCaption) {
  const std::string svg = run_companion("figure.svg");
  plot_testing::XmlElement root;
  std::string error;
  ASSERT_TRUE(plot_testing::parse_xml(svg, root, error)) << error;
  EXPECT_EQ(root.name, "svg");

  std::vector<const plot_testing::XmlElement*> elements;
  plot_testing::collect(root, "text", elements);
  std::vector<std::string> texts;
  for (const auto* e : elements) texts.push_back(plot_testing::all_text(*e));
  auto count = [&](const std::string& text) {
    return std::count(texts.begin(), texts.end(), text);
  };
  auto count_prefix = [&](const std::string& prefix) {
    // rfind() with position 0 can match only at the very start, so this is a prefix test that does
    // not search the rest of the text. The same form is used throughout these tests.
    return std::count_if(texts.begin(), texts.end(),
                         [&](const std::string& t) { return t.rfind(prefix, 0) == 0; });
  };
  const DeckCase& deck = GetParam();
  EXPECT_EQ(count_prefix("t = "), deck.profile_curves);
  EXPECT_EQ(count_prefix("x = "), deck.breakthrough_curves);
  // The flags count as 0 or 1, so the label has to appear exactly once when the panel is drawn and
  // not at all when it is left out.
  EXPECT_EQ(count("x-coordinate (M)"), deck.profile_panel);
  EXPECT_EQ(count("Time (DAYS)"), deck.breakthrough_panel);
  // The two panels share this label, so it is expected twice with both drawn and once with either
  // left out.
  EXPECT_EQ(count("Relative concentration C/C0"), deck.profile_panel + deck.breakthrough_panel);
  EXPECT_EQ(count(deck.boundary), 1);
  EXPECT_EQ(count_prefix("C0 = "), 1);
  EXPECT_EQ(count_prefix("DK = "), 1);

  // Every curve has a colour of its own: the strokes are the ink, the grid
  // and exactly the colours of the curves drawn.
  std::set<std::string> expected = {hex(plot::kInk), hex(plot::kGrid)};
  for (int k = 0; k < deck.profile_curves; ++k) {
    expected.insert(hex(plot::curve_colour(plot::Panel::kProfiles, k, deck.profile_curves)));
  }
  for (int k = 0; k < deck.breakthrough_curves; ++k) {
    expected.insert(
        hex(plot::curve_colour(plot::Panel::kBreakthrough, k, deck.breakthrough_curves)));
  }
  // A set merges equal colours, so its size proves that the palette repeats none, nor the ink or
  // the grid: 20 and 8 curves need 30 entries. Without this check two curves of the same colour
  // would merge in both sets, and the comparison below would still hold.
  EXPECT_EQ(expected.size(), 2u + deck.profile_curves + deck.breakthrough_curves);
  std::vector<const plot_testing::XmlElement*> lines;
  plot_testing::collect(root, "polyline", lines);
  std::set<std::string> strokes;
  for (const auto* e : lines) {
    if (const std::string* s = e->attribute("stroke")) strokes.insert(*s);
  }
  EXPECT_EQ(strokes, expected);

  // Each panel's first curve (solid, so one polyline) is a dense curve,
  // not straight segments between the deck's own points.
  auto longest = [&](const plot::Rgb& colour) {
    // Several polylines can have the same colour, so the one with the most points is taken. Points
    // are counted as the pieces between blanks; a colour that is not found gives 0 and fails the
    // checks below.
    size_t most = 0;
    for (const auto* e : lines) {
      const std::string* s = e->attribute("stroke");
      const std::string* points = e->attribute("points");
      if (s && points && *s == hex(colour)) {
        most = std::max(most, split(*points, " ").size());
      }
    }
    return most;
  };
  if (deck.profile_curves > 0) {
    // A deck with five x-coordinates would give about five points if its values were simply
    // joined, far below this bound.
    EXPECT_GE(longest(plot::curve_colour(plot::Panel::kProfiles, 0, deck.profile_curves)), 200u);
  }
  if (deck.breakthrough_curves > 0) {
    EXPECT_GE(longest(plot::curve_colour(plot::Panel::kBreakthrough, 0, deck.breakthrough_curves)),
              200u);
  }
}

TEST_P(PlotDeckTest, PngAndPdfAreWholeFilesOfTheirType) {
  const std::string png = run_companion("figure.png");
  // The fixed offsets below, and those counted back from the end, need a file of some length, so a
  // short one ends the test here.
  ASSERT_GT(png.size(), 1000u);
  EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  // After the signature of eight bytes comes the first chunk: its length at 8, its type at 12 and
  // its data from 16 on. For IHDR the data begins with the width and then the height, four bytes
  // each.
  EXPECT_EQ(png.substr(12, 4), "IHDR");
  // Reads four bytes, the most significant first: 00 00 01 2C gives 300. The casts are needed
  // where char is signed, since a byte of 0x80 or more would otherwise be extended with ones and
  // spoil the higher bytes.
  auto be32 = [&](size_t at) {
    return (static_cast<unsigned char>(png[at]) << 24) |
           (static_cast<unsigned char>(png[at + 1]) << 16) |
           (static_cast<unsigned char>(png[at + 2]) << 8) | static_cast<unsigned char>(png[at + 3]);
  };
  EXPECT_EQ(be32(16), plot::kPngWidth);
  EXPECT_EQ(be32(20), plot::kPngHeight);
  // The closing chunk has no data, so its type is followed only by a checksum of four bytes and
  // starts eight bytes before the end. A file cut short fails here.
  EXPECT_EQ(png.substr(png.size() - 8, 4), "IEND");

  const std::string pdf = run_companion("figure.pdf");
  ASSERT_GT(pdf.size(), 1000u);
  EXPECT_EQ(pdf.substr(0, 5), "%PDF-");
  // The search starts eight bytes before the end and the marker takes five, so at most three
  // bytes, such as a line end, may follow it.
  EXPECT_NE(pdf.find("%%EOF", pdf.size() - 8), std::string::npos);
  // One page: one page object besides the page tree.
  int pages = 0;
  // The text searched for is also the beginning of "/Type /Pages", so each match is compared over
  // twelve characters and the page tree is not counted.
  for (size_t at = pdf.find("/Type /Page"); at != std::string::npos;
       at = pdf.find("/Type /Page", at + 1)) {
    pages += pdf.compare(at, 12, "/Type /Pages") != 0;
  }
  EXPECT_EQ(pages, 1);
}

INSTANTIATE_TEST_SUITE_P(PlotDecks, PlotDeckTest, ::testing::ValuesIn(deck_cases()),
                         [](const ::testing::TestParamInfo<DeckCase>& param_info) {
                           // Names the tests after their decks, so a failure reads no_x and not
                           // the index 2.
                           return std::string(param_info.param.name);
                         });

// The breakthrough curves of the example decks, chosen over the range.
TEST(PlotExampleLegend, BreakthroughCurvesAreSpreadOverTheXRange) {
  const TempDir scratch;
  const std::string& dir = scratch.path;
  const ChildResult r =
      run_program(kPlot, {kSource + "/examples/third_type.dat", "f.svg"}, "", dir);
  ASSERT_EQ(r.status, 0) << r.err;
  plot_testing::XmlElement root;
  std::string error;
  ASSERT_TRUE(plot_testing::parse_xml(read_file(dir + "/f.svg"), root, error)) << error;
  std::vector<const plot_testing::XmlElement*> elements;
  plot_testing::collect(root, "text", elements);
  std::vector<std::string> legend;
  for (const auto* e : elements) {
    const std::string t = plot_testing::all_text(*e);
    if (t.rfind("x = ", 0) == 0 || t.rfind("t = ", 0) == 0) legend.push_back(t);
  }
  // The texts are compared in the order they have in the SVG, the times first. The x values fit 60
  // coordinates 5 M apart, with both ends kept and the others at k * 59 / 7 rounded: k = 1 gives
  // 8.43, index 8 and 40 M; k = 2 gives 16.86, index 17 and 85 M.
  EXPECT_EQ(legend, (std::vector<std::string>{
                        "t = 15 DAYS", "t = 30 DAYS", "t = 60 DAYS", "t = 90 DAYS", "t = 120 DAYS",
                        "t = 180 DAYS", "t = 270 DAYS", "t = 365 DAYS", "t = 540 DAYS",
                        "t = 730 DAYS", "x = 0 M", "x = 40 M", "x = 85 M", "x = 125 M", "x = 170 M",
                        "x = 210 M", "x = 255 M", "x = 295 M"}));
  std::vector<std::string> texts;
  for (const auto* e : elements) texts.push_back(plot_testing::all_text(*e));
  for (const char* expected :
       {"NITRATE LEACHING BELOW A FIELD, SILT LOAM OVER SAND",
        "FLUX BOUNDARY AT X = 0, FIRST-ORDER DENITRIFICATION", "HALF-LIFE ABOUT 690 DAYS",
        "Concentration profiles", "Breakthrough curves at 8 of 60 x-coordinates",
        "C0 = 45 MG/L     VX = 0.3 M/DAY     DX = 1.2 M**2/DAY",
        "DK = 0.001 1/DAY     Plot scaling factor XSCLP = 1"}) {
    // Each line is searched for and the whole list is not compared, because the axis numbers and
    // the legend are text elements too.
    EXPECT_NE(std::find(texts.begin(), texts.end(), expected), texts.end()) << expected;
  }
}

// A title's own '#', '<' and '&' reach the picture as they stand.
TEST(PlotExampleLegend, TitleTextIsShownAsWritten) {
  const TempDir scratch;
  const std::string& dir = scratch.path;
  write_file(dir + "/deck.dat",
             deck_text("WELL #3 <ZERO> & 'CHECK'", 1, 2, 1,
                       "       1.0       0.5       2.5       0.0       1.0", {0, 10}, {10}));
  ASSERT_EQ(run_program(kPlot, {"deck.dat", "f.svg"}, "", dir).status, 0);
  const std::string svg = read_file(dir + "/f.svg");
  plot_testing::XmlElement root;
  std::string error;
  ASSERT_TRUE(plot_testing::parse_xml(svg, root, error)) << error;
  std::vector<const plot_testing::XmlElement*> elements;
  plot_testing::collect(root, "text", elements);
  int found = 0;
  // The title is compared after the XML has been parsed, so character references in the file do
  // not matter. '#' is tried because the plotting library uses it by default to start an escape
  // sequence in a text.
  for (const auto* e : elements) found += plot_testing::all_text(*e) == "WELL #3 <ZERO> & 'CHECK'";
  EXPECT_EQ(found, 1);
}

// Refusals: the companion's own, one line and status 2; the calculator's,
// byte for byte its report and status. Never an output file, never a
// temporary one left behind, and an existing output stays as it was.
class PlotRefusalTest : public ::testing::Test {
 protected:
  // The directory is shared by all the cases of one test, so whatever one run leaves behind is
  // still there when the test lists its contents.
  void SetUp() override { dir_ = scratch_.path; }
  TempDir scratch_;
  std::string dir_;
};

TEST_F(PlotRefusalTest, CommandLineAndFileErrorsAreOneLineWithStatusTwo) {
  write_file(dir_ + "/deck.dat", read_file(kSource + "/examples/first_type.dat"));
  mkdir((dir_ + "/sub").c_str(), 0755);
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const std::vector<Case> cases = {
      {{"missing.dat", "out.svg"},
       "soltran_plot: cannot open deck 'missing.dat': No such file or directory\n"},
      {{"deck.dat", "out.txt"},
       "soltran_plot: unknown output format for 'out.txt' (the extension must be .svg, .png, "
       ".pdf or .csv)\n"},
      {{"deck.dat", "out"},
       "soltran_plot: unknown output format for 'out' (the extension must be .svg, .png, .pdf "
       "or .csv)\n"},
      {{"sub", "out.svg"}, "soltran_plot: cannot open deck 'sub': not a regular file\n"},
      {{"deck.dat", "nowhere/out.svg"},
       "soltran_plot: cannot write 'nowhere/out.svg': No such file or directory\n"},
      {{"deck.dat", "deck.csv", "extra"},
       "soltran_plot: too many arguments: expected a deck file and an output file\n"},
      {{"deck.dat"}, "soltran_plot: expected a deck file and an output file (try --help)\n"},
      {{"--colour", "deck.dat", "out.svg"},
       "soltran_plot: unknown option '--colour' (try --help)\n"},
  };
  for (const Case& c : cases) {
    const ChildResult r = run_program(kPlot, c.args, "", dir_);
    EXPECT_EQ(r.status, 2) << c.err;
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, "");
  }
  // One listing after the loop covers all the runs, so a file left by any of them fails here.
  EXPECT_EQ(directory_entries(dir_), (std::vector<std::string>{"deck.dat", "sub"}));
}

TEST_F(PlotRefusalTest, OutputNamingTheDeckIsRefused) {
  write_file(dir_ + "/deck.csv", read_file(kSource + "/examples/first_type.dat"));
  // The two names differ as text but mean the same file, so comparing the arguments as strings
  // would not be enough for this refusal. The deck is called .csv so that the output has an
  // accepted extension and is not refused for its format.
  const ChildResult r = run_program(kPlot, {"deck.csv", "./deck.csv"}, "", dir_);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "soltran_plot: output './deck.csv' is the deck itself\n");
  EXPECT_EQ(read_file(dir_ + "/deck.csv"), read_file(kSource + "/examples/first_type.dat"));
}

TEST_F(PlotRefusalTest, DecksTheCalculatorRefusesEndWithItsReportAndStatus) {
  const std::string ok_params = "      45.0       0.3       1.2     0.001       1.0";
  struct Case {
    const char* what;
    std::string deck;
  };
  // The first two decks go one beyond what the full-capacity deck uses: 101 x-coordinates against
  // 100, and 21 times against 20.
  const std::vector<Case> cases = {
      {"NX beyond capacity",
       deck_text("TOO MANY", 3, 101, 1, ok_params.c_str(), steps(101, 0, 1), {10})},
      {"NT beyond capacity",
       deck_text("TOO MANY", 3, 2, 21, ok_params.c_str(), {0, 1}, steps(21, 1, 1))},
      {"letter in the control record", "T\n=\n   1  X5   1   0\n"},
      {"end inside the title block", "ONLY A TITLE\n"},
      {"end before the time records", "T\n=\n   1   2   2   0\nM\n       1.0\n       1.0\n"},
      {"zero dispersion (0 / 0)",
       deck_text("DX = 0", 1, 2, 1, "     100.0       0.5       0.0       0.0       1.0", {0, 10},
                 {10})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The calculator works in a directory of its own, so that its report.out does not turn up in
    // the companion's listing below.
    const TempDir main_scratch;
    const std::string& main_dir = main_scratch.path;
    write_file(main_dir + "/deck.dat", c.deck);
    const ChildResult main_run = run_program(kMain, {}, "deck.dat\nreport.out\n", main_dir);
    // Makes sure that the calculator really refuses the deck. If it accepted it, the comparisons
    // below would test a success and not a refusal.
    ASSERT_NE(main_run.status, 0);

    write_file(dir_ + "/deck.dat", c.deck);
    // out.svg exists before the runs and the other three outputs do not, so the loop covers both
    // keeping an old file and creating no new one.
    write_file(dir_ + "/out.svg", "earlier figure");
    for (const char* output : {"out.svg", "out.png", "out.pdf", "out.csv"}) {
      const ChildResult r = run_program(kPlot, {"deck.dat", output}, "", dir_);
      EXPECT_EQ(r.status, main_run.status) << output;
      EXPECT_EQ(r.err, main_run.err) << output;
      EXPECT_EQ(r.out, "") << output;
    }
    EXPECT_EQ(read_file(dir_ + "/out.svg"), "earlier figure");
    EXPECT_EQ(directory_entries(dir_), (std::vector<std::string>{"deck.dat", "out.svg"}));
  }
}

TEST(PlotInterface, HelpAndVersionGoToStandardOutput) {
  const ChildResult help = run_program(kPlot, {"--help"}, "", "");
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.err, "");
  EXPECT_EQ(help.out.rfind("Usage: soltran_plot [OPTION]... DECK OUTPUT\n", 0), 0u);
  for (const char* mention : {".svg", ".png", ".pdf", ".csv", "--version"}) {
    EXPECT_NE(help.out.find(mention), std::string::npos) << mention;
  }
  EXPECT_EQ(run_program(kPlot, {"-h"}, "", "").out, help.out);

  const ChildResult version = run_program(kPlot, {"--version"}, "", "");
  EXPECT_EQ(version.status, 0);
  // The number is written out here and not taken from SOLTRAN_VERSION, so this line has to change
  // together with the version.
  EXPECT_EQ(version.out, "soltran_plot 1.0.0\n");
  EXPECT_EQ(run_program(kPlot, {"-V"}, "", "").out, version.out);
}

TEST(PlotInterface, ADoubleDashLetsANameBeginWithADash) {
  const TempDir scratch;
  const std::string& dir = scratch.path;
  write_file(dir + "/-deck.dat", read_file(kSource + "/examples/first_type.dat"));
  const ChildResult r = run_program(kPlot, {"--", "-deck.dat", "-out.csv"}, "", dir);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(exists(dir + "/-out.csv"));
}

// The deck reader keeps 80 characters of a name; a longer path is read from
// its own directory, and a relative output name still means the caller's.
TEST(PlotInterface, DeckPathLongerThanTheReaderKeepsIsStillRead) {
  const TempDir scratch;
  const std::string& dir = scratch.path;
  std::string deep = dir;
  for (int k = 0; k < 4; ++k) {
    // Each level adds a slash and 20 letters. Four levels make 84 characters, so the path exceeds
    // the limit of 80 however short the name of the scratch directory is.
    deep += "/" + std::string(20, static_cast<char>('a' + k));
    ASSERT_EQ(mkdir(deep.c_str(), 0755), 0);
  }
  const std::string deck = deep + "/deck.dat";
  ASSERT_GT(deck.size(), 80u);
  write_file(deck, read_file(kSource + "/examples/first_type.dat"));
  const ChildResult r = run_program(kPlot, {deck, "table.csv"}, "", dir);
  ASSERT_EQ(r.status, 0) << r.err;
  // The table is looked for in the working directory of the run and not beside the deck, which
  // would be wrong if the companion changed directory and did not allow for it.
  EXPECT_EQ(read_file(dir + "/table.csv").rfind("X (M),C (MG/L) AT T = 30.0000 DAYS,", 0), 0u);

  // A file name alone beyond the limit cannot be read by the reader at all.
  const std::string long_name = std::string(81, 'd');
  write_file(dir + "/" + long_name, read_file(kSource + "/examples/first_type.dat"));
  const ChildResult named = run_program(kPlot, {long_name, "t.csv"}, "", dir);
  EXPECT_EQ(named.status, 2);
  EXPECT_EQ(named.err, "soltran_plot: deck file name '" + long_name +
                           "' is longer than the deck reader's 80 characters\n");
  EXPECT_FALSE(exists(dir + "/t.csv"));
}

TEST(PlotInterface, ReplacedOutputKeepsUsualPermissions) {
  const TempDir scratch;
  const std::string& dir = scratch.path;
  write_file(dir + "/deck.dat", read_file(kSource + "/examples/first_type.dat"));
  write_file(dir + "/f.svg", "earlier figure");
  ASSERT_EQ(run_program(kPlot, {"deck.dat", "f.svg"}, "", dir).status, 0);
  EXPECT_EQ(read_file(dir + "/f.svg").rfind("<?xml", 0), 0u);
  struct stat st;
  ASSERT_EQ(stat((dir + "/f.svg").c_str(), &st), 0);
  // umask() tells the current mask only by replacing it, so it is set to 0 and put back at once.
  // With a mask of 022 the file must have mode 0644. A temporary file from mkstemp() has mode 0600
  // and would fail here if it were renamed without a change of mode.
  const mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
  EXPECT_EQ(directory_entries(dir), (std::vector<std::string>{"deck.dat", "f.svg"}));
}

// Runs the companion in `cwd` after `prepare` has run in its process (an
// environment variable, a resource limit, a signal disposition), with
// `input` as its standard input.
ChildResult run_plot_prepared(const std::function<void()>& prepare,
                              const std::vector<std::string>& args, const std::string& input,
                              const std::string& cwd) {
  return testing_support::run_in_child(
      [&] {
        // Runs before execv(), which keeps the environment, the resource limits and ignored
        // signals, so what is prepared here reaches the companion and leaves the test process as
        // it was.
        prepare();
        // The pointers refer to the strings in kPlot and `args`, which live until execv() replaces
        // the process. The casts only satisfy its signature, as it does not change the strings,
        // and the list has to end with a null pointer.
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(kPlot.c_str()));
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(kPlot.c_str(), argv.data());
        // Reached only when execv() fails. _exit() skips the exit handlers and stream buffers
        // inherited from the test process, and 251 is a status that no test here expects.
        _exit(251);
      },
      input, cwd);
}

// The largest deck in these tests, with x from 0 to 297 and times from 20 to 400, for tests that
// need a large output or one that takes a while to write.
std::string full_capacity_deck() {
  return deck_text("FULL CAPACITY", 3, 100, 20, "      45.0       0.3       1.2     0.001       1.0",
                   steps(100, 0, 3), steps(20, 20, 20));
}

std::vector<std::string> svg_texts(const std::string& svg, const char* anchor = nullptr) {
  plot_testing::XmlElement root;
  std::string error;
  // A file that cannot be parsed is recorded as a failure, but the function goes on and returns
  // whatever texts were found. A caller that compares the list then usually reports a second
  // failure.
  EXPECT_TRUE(plot_testing::parse_xml(svg, root, error)) << error;
  std::vector<const plot_testing::XmlElement*> elements;
  plot_testing::collect(root, "text", elements);
  std::vector<std::string> texts;
  for (const auto* e : elements) {
    const std::string* a = e->attribute("text-anchor");
    // Without an anchor every text is returned. With one, a text that has no text-anchor attribute
    // is left out, even if the SVG default would amount to the same.
    if (!anchor || (a && *a == anchor)) texts.push_back(plot_testing::all_text(*e));
  }
  return texts;
}

// A library without the device a figure needs (a drivers directory holding
// every driver but the cairo one, as with libplplot-dev alone, or none at
// all) refuses the figure before any file exists, in one line naming the
// package; it never asks on the terminal nor reads standard input, which
// here holds the answers a device prompt would take.
TEST_F(PlotRefusalTest, MissingPlottingDeviceIsNamedWithItsPackage) {
  // An empty path would make the listing below meaningless, so the test stops here if the build
  // gave no driver directory.
  ASSERT_FALSE(kDriverDir.empty());
  const std::string no_cairo = dir_ + "/drivers_without_cairo";
  const std::string none = dir_ + "/no_drivers";
  ASSERT_EQ(mkdir(no_cairo.c_str(), 0755), 0);
  ASSERT_EQ(mkdir(none.c_str(), 0755), 0);
  // Counts the links so that the two directories are known to differ. If every driver were
  // skipped, the first would be as empty as the second and the SVG case could not succeed.
  int linked = 0;
  for (const std::string& name : directory_entries(kDriverDir)) {
    if (name.rfind("cairo.", 0) == 0) continue;
    ASSERT_EQ(symlink((kDriverDir + "/" + name).c_str(), (no_cairo + "/" + name).c_str()), 0);
    ++linked;
  }
  ASSERT_GT(linked, 0);
  auto missing = [](const char* device, const char* extension, const char* package) {
    return std::string("soltran_plot: the plotting library has no ") + device + " device for " +
           extension + " output (install the Debian package " + package + ")\n";
  };
  struct Case {
    // A reference to one of the two paths above, which outlive the table. The cases can be copied
    // into the vector but not assigned.
    const std::string& drivers;
    const char* output;
    int status;
    std::string err;
  };
  const std::vector<Case> cases = {
      {no_cairo, "out.png", 3, missing("pngcairo", ".png", "plplot-driver-cairo")},
      {no_cairo, "out.pdf", 3, missing("pdfcairo", ".pdf", "plplot-driver-cairo")},
      {no_cairo, "out.svg", 0, ""},
      {none, "out.png", 3, missing("pngcairo", ".png", "plplot-driver-cairo")},
      {none, "out.svg", 3, missing("svg", ".svg", "libplplot17")},
      {none, "out.csv", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.drivers + " " + c.output);
    const TempDir work;
    write_file(work.path + "/deck.dat", read_file(kSource + "/examples/first_type.dat"));
    // The variable is set in the child only, so the cases do not affect one another. Status 3 sets
    // these refusals apart from the status 2 of command line and file errors.
    const ChildResult r = run_plot_prepared(
        [&] { setenv("PLPLOT_DRV_DIR", c.drivers.c_str(), 1); }, {"deck.dat", c.output},
        "\n\n\n\n\n\n", work.path);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, "");
    std::vector<std::string> expected = {"deck.dat"};
    if (c.status == 0) expected.push_back(c.output);
    EXPECT_EQ(directory_entries(work.path), expected);
    if (std::string(c.output) == "out.svg" && c.status == 0) {
      EXPECT_EQ(read_file(work.path + "/out.svg").rfind("<?xml", 0), 0u);
    }
  }
}

// A file-size limit fails every write beyond it. Whether the limit's signal
// is ignored by the caller or not, the output is refused as not written,
// and neither it nor its temporary file is left; an earlier output stays.
TEST(PlotFileSizeLimit, OutputBeyondTheLimitIsRefusedAndLeavesNothing) {
  for (const std::string output : {"out.csv", "out.svg", "out.png", "out.pdf"}) {
    for (const bool ignored : {false, true}) {
      SCOPED_TRACE(output + (ignored ? ", SIGXFSZ ignored" : ", SIGXFSZ default"));
      const TempDir scratch;
      write_file(scratch.path + "/deck.dat", full_capacity_deck());
      write_file(scratch.path + "/" + output, "earlier");
      const ChildResult r = run_plot_prepared(
          [&] {
            // By default this signal ends the process at the first write beyond the limit; when it
            // is ignored, the write fails with EFBIG. An ignored signal stays ignored across
            // execv(), so the companion starts with either disposition.
            std::signal(SIGXFSZ, ignored ? SIG_IGN : SIG_DFL);
            // Small enough for all four formats. Even the table exceeds it: 100 rows of 21 cells
            // take 4200 bytes with a single digit and a separator each. Both the soft and the hard
            // limit are set.
            const rlimit limit = {4096, 4096};
            setrlimit(RLIMIT_FSIZE, &limit);
          },
          {"deck.dat", output}, "", scratch.path);
      // An exit status of 2 also shows that the companion was not killed by the signal in the
      // default case.
      EXPECT_EQ(r.status, 2);
      EXPECT_EQ(r.err, "soltran_plot: cannot write '" + output + "': File too large\n");
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(directory_entries(scratch.path), (std::vector<std::string>{"deck.dat", output}));
      // (At most the first bytes: a complete figure would flood the log.)
      EXPECT_EQ(read_file(scratch.path + "/" + output).substr(0, 32), "earlier");
    }
  }
}

// Recognises the temporary file by its name, a dot, the output name and another dot, as in
// ".out.png." with anything after it. If the companion named it differently, the interrupt test
// would never catch a run and would fail for that reason.
bool temporary_present(const std::string& dir, const std::string& output) {
  for (const std::string& name : directory_entries(dir)) {
    if (name.rfind("." + output + ".", 0) == 0) return true;
  }
  return false;
}

// Starts the companion on `output` in `dir`, waits until its temporary file
// exists, stops it there and, with the file still present, sends
// `signal_number`. False when the run ended before it could be caught.
bool interrupt_while_writing(const std::string& dir, const std::string& output, int signal_number,
                             int& wstatus) {
  // Writes out pending output before the fork, so that the child does not hold a second copy of
  // it.
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    if (chdir(dir.c_str()) != 0) _exit(250);
    execl(kPlot.c_str(), kPlot.c_str(), "deck.dat", output.c_str(), static_cast<char*>(nullptr));
    _exit(251);
  }
  // 200000 nanoseconds, a fifth of a millisecond: short compared with the time a full figure
  // takes, so the temporary file is seen soon after it appears.
  const timespec pause = {0, 200000};
  for (;;) {
    if (temporary_present(dir, output)) {
      kill(pid, SIGSTOP);
      // WUNTRACED makes the call return when the child has stopped as well as when it has ended.
      // If it has ended, this call has already collected it, so the function can return without
      // waiting again.
      waitpid(pid, &wstatus, WUNTRACED);
      if (!WIFSTOPPED(wstatus)) return false;
      // The companion may have finished with its file between the first look and the stop. Now
      // that it is stopped the answer cannot change, so a second look settles it. When the file is
      // gone, the run is resumed, waited for and reported as not caught.
      if (!temporary_present(dir, output)) {
        kill(pid, SIGCONT);
        waitpid(pid, &wstatus, 0);
        return false;
      }
      // A signal sent to a stopped process stays pending and is delivered once it continues.
      // Sending it before SIGCONT means the companion gets no chance to finish its file first.
      kill(pid, signal_number);
      kill(pid, SIGCONT);
      waitpid(pid, &wstatus, 0);
      return true;
    }
    // WNOHANG gives 0 while the child runs and its pid once it has ended, in which case it has
    // been collected. Every way out of this function collects the child, so repeated attempts
    // leave no zombies.
    if (waitpid(pid, &wstatus, WNOHANG) == pid) return false;
    nanosleep(&pause, nullptr);
  }
}

// An interrupt or a termination while the figure is written (a PNG of a
// full deck takes a good part of a second) removes the temporary file, and
// the process still dies of that signal, as a shell expects (130, 143).
TEST(PlotInterrupt, SignalWhileWritingLeavesNothingBehind) {
  for (const int signal_number : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(strsignal(signal_number));
    const TempDir scratch;
    write_file(scratch.path + "/deck.dat", full_capacity_deck());
    bool caught = false;
    int wstatus = 0;
    for (int attempt = 0; attempt < 10 && !caught; ++attempt) {
      // A run that was not caught may have completed and replaced the file, so each attempt starts
      // by restoring the earlier content that is checked below.
      write_file(scratch.path + "/out.png", "earlier figure");
      caught = interrupt_while_writing(scratch.path, "out.png", signal_number, wstatus);
    }
    ASSERT_TRUE(caught) << "every run ended before its temporary file could be seen";
    // The wait status must show death by the signal itself. A process that cleaned up and called
    // exit(130) would look the same in a shell, which reports 128 plus the signal number, but
    // would fail here.
    EXPECT_TRUE(WIFSIGNALED(wstatus) && WTERMSIG(wstatus) == signal_number)
        << "wait status " << wstatus;
    EXPECT_EQ(directory_entries(scratch.path), (std::vector<std::string>{"deck.dat", "out.png"}));
    EXPECT_EQ(read_file(scratch.path + "/out.png"), "earlier figure");
  }
}

// Both panels show relative concentrations: their vertical axes read 0 to 1
// however large or small C0 is (the CSV carries C0 x C/C0, the figure not).
TEST(PlotAxes, RelativeConcentrationAxesReadZeroToOneWhateverC0Is) {
  const std::vector<std::string> zero_to_one = {"0.0", "0.2", "0.4", "0.6", "0.8", "1.0"};
  std::vector<std::string> both_panels = zero_to_one;
  both_panels.insert(both_panels.end(), zero_to_one.begin(), zero_to_one.end());
  for (const char* params : {"     250.0       0.5       2.5       0.0       1.0",
                             "     0.004       0.5       2.5       0.0       1.0"}) {
    SCOPED_TRACE(params);
    const TempDir scratch;
    write_file(scratch.path + "/deck.dat",
               deck_text("C0 SCALE", 1, 6, 3, params, steps(6, 0, 10), {10, 50, 200}));
    ASSERT_EQ(run_program(kPlot, {"deck.dat", "f.svg"}, "", scratch.path).status, 0);
    // The numbers of the vertical axes are the texts anchored at their end. The whole list is
    // compared, so it must hold six numbers for each panel and no other text with that anchor.
    EXPECT_EQ(svg_texts(read_file(scratch.path + "/f.svg"), "end"), both_panels);
  }
}

// The breakthrough panel names a selection only when there is one.
TEST(PlotAxes, BreakthroughTitleTellsWhenOnlySomeXAreDrawn) {
  struct Case {
    int nx;
    const char* title;
  };
  // 8 and 9 lie on either side of the limit: eight x-coordinates are all drawn, nine are the first
  // to need a selection. With one x-coordinate the profile panel is left out, but the breakthrough
  // title stays the same.
  for (const Case& c : {Case{1, "Breakthrough curves"}, Case{5, "Breakthrough curves"},
                        Case{8, "Breakthrough curves"},
                        Case{9, "Breakthrough curves at 8 of 9 x-coordinates"}}) {
    SCOPED_TRACE(c.nx);
    const TempDir scratch;
    write_file(scratch.path + "/deck.dat",
               deck_text("TITLE", 3, c.nx, 2, "      45.0       0.3       1.2     0.001       1.0",
                         steps(c.nx, 0, 10), {10, 50}));
    ASSERT_EQ(run_program(kPlot, {"deck.dat", "f.svg"}, "", scratch.path).status, 0);
    std::vector<std::string> titles;
    for (const std::string& t : svg_texts(read_file(scratch.path + "/f.svg"))) {
      if (t.rfind("Breakthrough", 0) == 0) titles.push_back(t);
    }
    // The list must have exactly one entry, so a title that is absent or drawn twice fails as
    // well.
    EXPECT_EQ(titles, std::vector<std::string>{c.title});
  }
}

// Names up to the deck reader's 80 characters are read as given, longer
// paths from their own directory.
TEST(PlotInterface, DeckNamesAtTheReaderLimitAreRead) {
  // The lengths are 80, 80 and 81. The first two just fit, one of them with a directory in it. The
  // third is one too long as a path, but its file name of 77 characters fits once it is read from
  // its own directory.
  for (const std::string& name :
       {std::string(80, 'd'), "sub/" + std::string(76, 'e'), "sub/" + std::string(77, 'e')}) {
    SCOPED_TRACE(name.size());
    const TempDir scratch;
    ASSERT_EQ(mkdir((scratch.path + "/sub").c_str(), 0755), 0);
    write_file(scratch.path + "/" + name, read_file(kSource + "/examples/first_type.dat"));
    const ChildResult r = run_program(kPlot, {name, "t.csv"}, "", scratch.path);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(read_file(scratch.path + "/t.csv").rfind("X (M),C (MG/L) AT T = 30.0000 DAYS,", 0),
              0u);
  }
}

}  // namespace
