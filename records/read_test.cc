/*
 * Runs formatted reads over files of known bytes and checks the values stored, the status returned
 * and, where a read ends the run, the exact report. Reads expected to come back go through
 * with_file in the test process, while those expected to end the run go through in_child, since
 * they would take the test process with them. Both helpers write the same file in the fixture's
 * temporary directory and open it as kUnit. Where one callback makes several reads their order
 * matters, because a later read starts at the record after the last one taken by the earlier.
 */
#include "records/read.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "records/layout.h"
#include "records/units.h"
#include "testing/child.h"

namespace records {
namespace {

using testing_support::make_temp_dir;
using testing_support::run_in_child;
using testing_support::write_file;

constexpr int kUnit = 31;
// The name also appears in the expected reports, so report() and the open in in_child have to use
// the same one.
const char kName[] = "deck.dat";

class ReadTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = make_temp_dir(); }
  void TearDown() override {
    // The file has to go first, because rmdir removes only an empty directory.
    std::remove((dir_ + "/" + kName).c_str());
    rmdir(dir_.c_str());
  }

  std::string path() const { return dir_ + "/" + kName; }

  // Runs `reads` on the unit connected to a file holding `bytes`.
  void with_file(const std::string& bytes, const std::function<void()>& reads) {
    write_file(path(), bytes);
    const std::string p = path();
    open_unit(kUnit, p.c_str(), static_cast<int>(p.size()), OpenStatus::kOld);
    reads();
    // Table-driven tests call this once for each case with the same unit number, so the unit is
    // released before the next case opens it.
    close_unit(kUnit);
  }

  // The same in a child whose working directory holds the file, for reads
  // that end the run.
  testing_support::ChildResult in_child(const std::string& bytes,
                                        const std::function<void()>& reads) {
    write_file(path(), bytes);
    // The parent writes the file before the child starts. The child gets empty standard input and
    // dir_ as its working directory, which is what lets it open the file by its bare name.
    return run_in_child(
        [&] {
          // The bare name is opened rather than path(), because the report quotes the name: the
          // expected text is READ(deck.dat), without a temporary directory that differs from run
          // to run.
          open_unit(kUnit, kName, static_cast<int>(std::strlen(kName)), OpenStatus::kOld);
          reads();
        },
        "", dir_);
  }

  std::string dir_;
};

// Builds the whole standard error text of a failed read on kName, from the leading line break to
// the last one. The tests compare for equality, so extra output or a changed line ending fails
// them too.
std::string report(const char* code, const char* message) {
  return std::string("\r\nrun-time error ") + code + ": READ(" + kName + ")\r\n- " + message +
         "\r\n";
}

struct IntegerCase {
  const char* what;
  std::string bytes;
  int32_t expected[4];
  int32_t next;  // first value of the following read
};

// Four I4 fields, then a second read of one I4 from the next record.
TEST_F(ReadTest, FieldsAreCutFromTheRecord) {
  constexpr Layout four = compiled_layout<"4I4">;
  constexpr Layout one = compiled_layout<"I4">;
  // Blanks and tabs take up columns but add no digits: "  1212   1 2   " is cut into "  12", "12
  // ", " 1 2" and a short blank rest, giving 12, 12, 12 and 0. In "   1,   2" the first field has
  // its four columns before the comma, so the comma makes the second field empty (0) and the third
  // reads 2.
  const IntegerCase cases[] = {
      {"whole columns", "   1  12 123  -4\r\n   7\r\n", {1, 12, 123, -4}, 7},
      {"blanks anywhere", "  1212   1 2   \r\n   7\r\n", {12, 12, 12, 0}, 7},
      {"tabs dropped", "\t1\t2 \t3\r\n7\r\n", {12, 3, 0, 0}, 7},
      {"a comma ends the field and is consumed", "1,10,5,0\r\n7\r\n", {1, 10, 5, 0}, 7},
      {"a comma right after four columns starts an empty field", "   1,   2\r\n7\r\n",
       {1, 0, 2, 0}, 7},
      {"a carriage return ends every later field", "  12\r3456\r\n7\r\n", {12, 0, 0, 0}, 7},
      {"a line feed alone ends the record", "  12\n3456\n7\n", {12, 0, 0, 0}, 3456},
      {"short record", "   5\r\n7\r\n", {5, 0, 0, 0}, 7},
      {"wholly blank record", "                \r\n7\r\n", {0, 0, 0, 0}, 7},
      {"empty record", "\r\n7\r\n", {0, 0, 0, 0}, 7},
      {"columns after the last field are never examined", "   1   2   3   4 1.5 x\r\n7\r\n",
       {1, 2, 3, 4}, 7},
      {"last line without a line feed", "   1\r\n   2   3", {1, 0, 0, 0}, 2},
  };
  for (const IntegerCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The tables expect 0 for blank and absent fields, so the targets start at -9; a field that
    // was skipped instead of read as zero would then show.
    int32_t v[4] = {-9, -9, -9, -9};
    int32_t next = -9;
    with_file(c.bytes, [&] {
      EXPECT_EQ(read_formatted(kUnit, four, {&v[0], &v[1], &v[2], &v[3]}), kReadComplete);
      // This second read shows where the first one left the unit: it has to start at the next line
      // even when the first line had columns to spare or ended early.
      EXPECT_EQ(read_formatted(kUnit, one, {&next}), kReadComplete);
    });
    for (int k = 0; k < 4; ++k) EXPECT_EQ(v[k], c.expected[k]) << "field " << k + 1;
    EXPECT_EQ(next, c.next);
  }
}

TEST_F(ReadTest, NineRealsTakeTheNinthFromTheFirstColumnsOfTheNextLine) {
  constexpr Layout reals = compiled_layout<"8F10.0">;
  double v[10] = {};
  with_file(
      "       1.0       2.0       3.0       4.0       5.0       6.0       7.0       8.0\r\n"
      "       9.0      99.0\r\n"
      "                                        \r\n"
      "      10.0\r\n",
      [&] {
        Reader reader(kUnit, reals, false);
        // The layout has eight fields, so the ninth get goes back to its start and takes a new
        // record, reading 9.0 from columns 1-10. The 99.0 after it is dropped by end().
        for (int k = 0; k < 9; ++k) reader.get(&v[k]);
        EXPECT_EQ(reader.end(), kReadComplete);
        // A wholly blank line gives zeros and is consumed.
        double blank[2] = {-1.0, -1.0};
        EXPECT_EQ(read_formatted(kUnit, reals, {&blank[0], &blank[1]}), kReadComplete);
        EXPECT_EQ(blank[0], 0.0);
        EXPECT_EQ(blank[1], 0.0);
        // Reading 10.0 here shows that the blank line was used up as one record, although only two
        // of its fields were asked for.
        EXPECT_EQ(read_formatted(kUnit, reals, {&v[9]}), kReadComplete);
      });
  for (int k = 0; k < 10; ++k) EXPECT_EQ(v[k], k + 1.0) << k;
}

// After "1.5," the second field takes columns 5-14 and the third 15-24.
TEST_F(ReadTest, ACommaShiftsTheFollowingFields) {
  constexpr Layout reals = compiled_layout<"8F10.0">;
  double v[4] = {-1, -1, -1, -1};
  // The first field stops at its comma after four columns. The next ten are "2.5      1", whose
  // inner blanks are dropped, so the digits join to 2.51. With fields fixed at columns 1-10 and
  // 11-20 the values would be cut in other places.
  with_file(std::string("1.5,") + "2.5      1" + "  7       " + "         3\r\n", [&] {
    read_formatted(kUnit, reals, {&v[0], &v[1], &v[2], &v[3]});
  });
  EXPECT_EQ(v[0], 1.5);
  EXPECT_EQ(v[1], 2.51);
  EXPECT_EQ(v[2], 7.0);
  EXPECT_EQ(v[3], 3.0);
}

TEST_F(ReadTest, TextFieldsKeepEveryCharacter) {
  char a[8], b[4], c[10], d[5];
  // Commas and tabs, which end a numeric field or are dropped from it, are plain characters in a
  // text field. The literal is split after \x1a because B is a hexadecimal digit and would
  // otherwise be taken into the escape.
  with_file(
      " a,\tb  x\r\n"
      "0123456789\r\n"
      "abcd\r\n"
      "A\x1a"
      "B\r\n",
      [&] {
        read_formatted(kUnit, compiled_layout<"A8">, {Target(a, 8)});
        // Wider than its text: the last columns are kept.
        read_formatted(kUnit, compiled_layout<"A10">, {Target(b, 4)});
        // A short line pads with blanks; narrower than its text: blanks too.
        read_formatted(kUnit, compiled_layout<"A4">, {Target(c, 10)});
        // The byte 26 is an ordinary character of a disk file.
        read_formatted(kUnit, compiled_layout<"A5">, {Target(d, 5)});
      });
  // The targets carry no terminating null, so the strings are built with explicit lengths.
  EXPECT_EQ(std::string(a, 8), " a,\tb  x");
  EXPECT_EQ(std::string(b, 4), "6789");
  EXPECT_EQ(std::string(c, 10), "abcd      ");
  EXPECT_EQ(std::string(d, 5), "A\x1a" "B  ");
}

TEST_F(ReadTest, ReversionRunsOverSeveralRecords) {
  constexpr Layout pair = compiled_layout<"2I4">;
  int32_t v[6] = {};
  with_file("   1   2   9\r\n   3   4\r\n   5\r\n   6\r\n", [&] {
    // Five targets on a layout of two fields take three records: 1 and 2, then 3 and 4, then 5.
    // The 9 is passed over when the layout starts again on the next record, and the following read
    // begins at the fourth line with 6.
    read_formatted(kUnit, pair, {&v[0], &v[1], &v[2], &v[3], &v[4]});
    read_formatted(kUnit, pair, {&v[5]});
  });
  const int32_t expected[] = {1, 2, 3, 4, 5, 6};
  for (int k = 0; k < 6; ++k) EXPECT_EQ(v[k], expected[k]) << k;
}

TEST_F(ReadTest, EndOfFileStatusThenReadAfterEndOfFile) {
  constexpr Layout title = compiled_layout<"A6">;
  char t[6];
  with_file("TITLE1\r\n", [&] {
    EXPECT_EQ(read_formatted(kUnit, title, {Target(t, 6)}, true), kReadComplete);
    // Overwrites the title just read, so that the check below can tell an untouched target from
    // one filled again with the same text.
    std::memcpy(t, "keep  ", 6);
    EXPECT_EQ(read_formatted(kUnit, title, {Target(t, 6)}, true), kReadEndOfFile);
  });
  EXPECT_EQ(std::string(t, 6), "keep  ");

  // Targets filled before the end keep their values, the others their old.
  double v[9];
  for (double& x : v) x = -1.0;
  with_file("1,2,3,4,5,6,7,8,99\r\n", [&] {
    constexpr Layout list = compiled_layout<"8F3.0">;
    Reader reader(kUnit, list, true);
    // Commas end the first eight fields. The ninth get starts the layout again on a new record and
    // meets the end of the file, so 99 is not read and v[8] keeps -1. The result of get is ignored
    // here because end() reports the same condition.
    for (double& x : v) reader.get(&x);
    EXPECT_EQ(reader.end(), kReadEndOfFile);
  });
  for (int k = 0; k < 8; ++k) EXPECT_EQ(v[k], k + 1.0) << k;
  EXPECT_EQ(v[8], -1.0);

  // The unit is now marked: the next read ends the run, wanted or not.
  for (bool wanted : {true, false}) {
    auto r = in_child("TITLE1\r\n", [&] {
      char x[6];
      read_formatted(kUnit, title, {Target(x, 6)}, true);
      read_formatted(kUnit, title, {Target(x, 6)}, true);
      // The first read takes the only record and the second returns the end-of-file status. This
      // third one ends the run even when wanted is true, with F6405 instead of the F6501 of a
      // first meeting with the end.
      read_formatted(kUnit, title, {Target(x, 6)}, wanted);
    });
    EXPECT_EQ(r.err, report("F6405", "read beyond end of file"));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
  }
}

TEST_F(ReadTest, FailuresEndTheRunWithTheirReport) {
  struct FailureCase {
    const char* what;
    std::string bytes;
    const char* layout;
    int targets;
    bool real;
    std::string err;
  };
  // In the first case the single line gives 1 and, being short, 0; the third target needs a second
  // record, and the file has none. In the reversion case the reported line is 2, the record that
  // held the bad field, not the one where the read began.
  const FailureCase cases[] = {
      {"end of file, status not wanted", "   1\r\n", "2I4", 3, false,
       report("F6501", "end of file encountered")},
      {"empty file", "", "I4", 1, false, report("F6501", "end of file encountered")},
      {"point in an integer field", "   7 1.5\r\n", "2I4", 2, false,
       report("F6101", "invalid character in integer field (line 1, columns 5-8)")},
      {"letter in an integer field", "  1A\r\n", "I4", 1, false,
       report("F6100",
              "invalid digit or value out of range in integer field (line 1, columns 1-4)")},
      {"bad field met through reversion", "   1\r\n  1A\r\n", "I4", 2, false,
       report("F6100",
              "invalid digit or value out of range in integer field (line 2, columns 1-4)")},
      {"characters left over in a real field", "      1.5X\r\n", "F10.0", 1, true,
       report("F6103", "invalid character in real field (line 1, columns 1-10)")},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.what);
    auto r = in_child(c.bytes, [&] {
      // Reader keeps a reference to the layout, so the layout is a named object declared before
      // it; a temporary is rejected at compile time. The layout text comes from the table, hence
      // the run-time form.
      const RuntimeLayout layout(c.layout);
      Reader reader(kUnit, layout, false);
      int32_t i = 0;
      double x = 0.0;
      for (int k = 0; k < c.targets; ++k) {
        if (c.real) {
          reader.get(&x);
        } else {
          reader.get(&i);
        }
      }
      reader.end();
      ::write(1, "returned", 8);
    });
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.status, 1);
    // The child writes "returned" straight to standard output if the reads come back, so empty
    // output shows that the run ended inside them.
    EXPECT_EQ(r.out, "");
  }
}

// A field that cannot be read is named by its line in the file and the
// columns it took: w columns, fewer when the line ends first, up to and
// including the comma that ended it.
TEST_F(ReadTest, FieldErrorsNameTheirLineAndColumns) {
  struct ReadStep {
    const char* layout;
    const char* targets;  // I integer, F double, S single, A text of 60
  };
  struct PlaceCase {
    const char* what;
    std::string bytes;
    // One entry per read, carried out in order on the same open unit; only the last is expected to
    // fail.
    std::vector<ReadStep> reads;
    const char* code;
    const char* message;
    const char* place;
  };
  const char* const kBadDigit = "invalid digit or value out of range in integer field";
  const char* const kBadCharacter = "invalid character in integer field";
  const char* const kBadReal = "invalid character in real field";
  const std::string reals8 =
      "       1.0       2.0       3.0       4.0       5.0       6.0       7.0       8.0\r\n";
  // The columns follow from the widths and commas. In "1,22,1#1,4" the first two fields take
  // columns 1-2 and 3-5, so the third has 6-9 with its comma. In "      1.0       ..5" the second
  // field starts at column 11 and the line ends after column 19. The value 1.0E39 would fit a
  // double but exceeds the largest float, about 3.4E38, so it fails only through the S target.
  const PlaceCase cases[] = {
      {"first field", "  1A   2\r\n", {{"20I4", "II"}}, "F6100", kBadDigit,
       "line 1, columns 1-4"},
      {"middle field", "   1   2 1.5   4\r\n", {{"20I4", "IIII"}}, "F6101", kBadCharacter,
       "line 1, columns 9-12"},
      {"after two commas, its own comma included", "1,22,1#1,4\r\n", {{"20I4", "IIII"}},
       "F6303", "radix outside 2 to 36", "line 1, columns 6-9"},
      {"second radix mark", "   08#1#1\r\n", {{"20I4", "II"}}, "F6302",
       "second radix mark in integer field", "line 1, columns 5-8"},
      {"cut by the line end, the carriage return not counted", "      1.0       ..5\r\n",
       {{"8F10.0", "FF"}}, "F6102", "second decimal point in real field",
       "line 1, columns 11-19"},
      {"cut by the end of a last line without a line feed", "   1.5X", {{"8F10.0", "F"}},
       "F6103", kBadReal, "line 1, columns 1-7"},
      {"a field of one column", "1,X\r\n", {{"20I4", "II"}}, "F6100", kBadDigit,
       "line 1, column 3"},
      {"tabs are columns", "\t1.5X\t\r\n", {{"8F10.0", "F"}}, "F6103", kBadReal,
       "line 1, columns 1-6"},
      {"second record of a list", reals8 + "       9.0     9.9.9\r\n",
       {{"8F10.0", "FFFFFFFFFF"}}, "F6103", kBadReal, "line 2, columns 11-20"},
      {"a title block before the control record",
       "FIRST TITLE\r\n\r\nTHIRD TITLE\r\n=\r\n   1   3   2 1+1\r\n",
       {{"A60", "A"}, {"A60", "A"}, {"A60", "A"}, {"A60", "A"}, {"20I4", "IIII"}}, "F6101",
       kBadCharacter, "line 5, columns 13-16"},
      {"single-precision target too large",
       "      10.0       0.6       1.1       0.0    1.0E39\r\n", {{"8F10.0", "FFFFS"}}, "F6104",
       "real value too large", "line 1, columns 41-50"},
      {"quadrature record, third field",
       "heading\r\n" + std::string(40, ' ') + " .5D0X               .25D0\r\n",
       {{"A1", "A"}, {"4D20.0", "FFFF"}}, "F6103", kBadReal, "line 2, columns 41-60"},
  };
  for (const PlaceCase& c : cases) {
    SCOPED_TRACE(c.what);
    auto r = in_child(c.bytes, [&] {
      for (const ReadStep& step : c.reads) {
        const RuntimeLayout layout(step.layout);
        Reader reader(kUnit, layout, false);
        int32_t i = 0;
        double x = 0.0;
        float f = 0.0f;
        char text[60];
        for (const char* t = step.targets; *t; ++t) {
          if (*t == 'I') reader.get(&i);
          if (*t == 'F') reader.get(&x);
          if (*t == 'S') reader.get(&f);
          if (*t == 'A') reader.get(Target(text, 60));
        }
        reader.end();
      }
      ::write(1, "returned", 8);
    });
    EXPECT_EQ(r.err, report(c.code, (std::string(c.message) + " (" + c.place + ")").c_str()));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
  }
}

// Read from the console, the line is that of standard input, counted from
// its start: a file-name reply asked for is a line too. Reports without a
// field name no place.
TEST_F(ReadTest, ConsoleFieldErrorsNameTheLineOfStandardInput) {
  auto r = run_in_child(
      [] {
        open_unit(kUnit, "", 0, OpenStatus::kOld);  // blank name: asked for, "con" given
        int32_t v[2];
        read_formatted(kUnit, compiled_layout<"20I4">, {&v[0], &v[1]});
        read_formatted(kUnit, compiled_layout<"20I4">, {&v[0], &v[1]});
      },
      "con\n   1   2\n   3 4.5\n");
  EXPECT_EQ(r.err,
            "\r\nrun-time error F6101: READ(con)\r\n"
            "- invalid character in integer field (line 3, columns 5-8)\r\n");
  EXPECT_EQ(r.status, 1);

  // kConsole is read here without being opened first, and its report shows the name as CON. The
  // second read finds no line left and ends the run, as the end-of-file status was not asked for.
  auto end = run_in_child(
      [] {
        int32_t v;
        read_formatted(kConsole, compiled_layout<"I4">, {&v});
        read_formatted(kConsole, compiled_layout<"I4">, {&v});
      },
      "   1\n");
  EXPECT_EQ(end.err, "\r\nrun-time error F6501: READ(CON)\r\n- end of file encountered\r\n");
  EXPECT_EQ(end.status, 1);
}

}  // namespace
}  // namespace records
