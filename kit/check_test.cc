// The deck checker, in two ways. Its explanation of four decks, written out
// by hand: a control record typed in free format, a letter O for a zero, a
// deck cut short and a clean deck. And its agreement with the calculator on
// every deck of driver/testdata and on decks made for the warnings: the
// values the calculator's own reader stores (read in a child process,
// since the reader ends the process on a bad field), and the exit status,
// error code and field place of the real program's run.
#include "kit/check.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "driver/deck_sequence.h"
#include "driver/run_record.h"
#include "gtest/gtest.h"
#include "kit/arithmetic_test_support.h"
#include "records/units.h"
#include "testing/child.h"

namespace kit {
namespace {

using testing_support::read_file;
using testing_support::write_file;

// ---------------------------------------------------------------------------
// The explanation, exact.

const char kLabels[] = "MG/L      M/DAY     M**2/DAY  1/DAY     METERS    DAYS\n";
const char kLabelLines[] =
    "line 4: unit labels (six texts, 10 columns each)\n"
    "  columns 1-10: CUNIT = \"MG/L      \"\n"
    "  columns 11-20: VUNIT = \"M/DAY     \"\n"
    "  columns 21-30: DUNIT = \"M**2/DAY  \"\n"
    "  columns 31-40: KUNIT = \"1/DAY     \"\n"
    "  columns 41-50: XUNIT = \"METERS    \"\n"
    "  columns 51-54: TUNIT = \"DAYS      \"\n";

// The same deck through the program, as a user checks a deck file: the
// explanation on standard output, nothing on standard error, the outcome
// in the exit status.
void expect_program_explains(const std::string& deck, const std::string& explanation,
                             int status) {
  // A directory of its own serves as the child's working directory, so the deck can be named by
  // the short relative name that ends up in messages.
  const std::string dir = testing_support::make_temp_dir();
  write_file(dir + "/deck.dat", deck);
  const testing_support::ChildResult r =
      testing_support::run_program(KIT_PROGRAM_PATH, {"check", "deck.dat"}, "", dir);
  // These are EXPECT checks, not ASSERT: a mismatch must not return early, or the temporary
  // directory would be left behind.
  EXPECT_EQ(r.out, explanation);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, status);
  // The file has to go first, because rmdir removes only an empty directory.
  std::remove((dir + "/deck.dat").c_str());
  rmdir(dir.c_str());
}

TEST(CheckText, CleanDeck) {
  const std::string deck = std::string("A CLEAN DECK\n=\n   1   3   2   0\n") + kLabels +
                           "      10.0       0.6       1.5       0.0       1.0\n"
                           "       0.0       1.5      4.25\n"
                           "       2.0       6.5\n";
  // The same expected text is used twice, once for the library call and once for the whole
  // program, so the command cannot add or lose a byte unnoticed.
  const DeckCheck c = check_deck_bytes(deck);
  const std::string expected =
    std::string("line 1: title line 1: \"A CLEAN DECK\"\n"
                "line 2: \"=\" in column 1: the end of the title block\n"
                "line 3: control record (four integers, 4 columns each)\n"
                "  columns 1-4 \"   1\": IBC = 1, first-type boundary (the concentration "
                "C0 held at x = 0)\n"
                "  columns 5-8 \"   3\": NX = 3, the number of x-coordinates\n"
                "  columns 9-12 \"   2\": NT = 2, the number of times\n"
                "  columns 13-16 \"   0\": IPLOT = 0, no plot notices\n") +
        kLabelLines +
        "line 5: parameters (five reals, 10 columns each)\n"
        "  columns 1-10 \"      10.0\": C0 = 10 MG/L, boundary concentration\n"
        "  columns 11-20 \"       0.6\": VX = 0.6 M/DAY, velocity\n"
        "  columns 21-30 \"       1.5\": DX = 1.5 M**2/DAY, dispersion\n"
        "  columns 31-40 \"       0.0\": DK = 0 1/DAY, decay rate\n"
        "  columns 41-50 \"       1.0\": XSCLP = 1, plot scaling factor\n"
        "line 6: x-coordinates X(1)-X(3)\n"
        "  columns 1-10 \"       0.0\": X(1) = 0\n"
        "  columns 11-20 \"       1.5\": X(2) = 1.5\n"
        "  columns 21-30 \"      4.25\": X(3) = 4.25\n"
        "line 7: times T(1)-T(2)\n"
        "  columns 1-10 \"       2.0\": T(1) = 2\n"
        "  columns 11-20 \"       6.5\": T(2) = 6.5\n"
        "computation: the first-type solution at 3 x-coordinates and 2 times\n"
        "result: the calculator completes the run (exit status 0)\n";
  EXPECT_EQ(c.explanation, expected);
  EXPECT_EQ(c.status(), 0);
  expect_program_explains(deck, expected, 0);
}

// Numbers typed with single blanks between them run together in the fixed
// fields: IBC = 360, and NX = 10 takes the time record as the x-list's
// second record.
TEST(CheckText, FreeFormatControlRecord) {
  const std::string deck = std::string("FREE FORMAT\n=\n3 60 10 1\n") + kLabels +
                           "      10.0       0.6       1.5       0.0       1.0\n"
                           "       0.0       1.5      4.25\n"
                           "      10.0\n";
  const DeckCheck c = check_deck_bytes(deck);
  const std::string expected =
    std::string("line 1: title line 1: \"FREE FORMAT\"\n"
                "line 2: \"=\" in column 1: the end of the title block\n"
                "line 3: control record (four integers, 4 columns each)\n"
                "  columns 1-4 \"3 60\": IBC = 360, no boundary type (1 is the first "
                "type, 3 the third type)\n"
                "  columns 5-8 \" 10 \": NX = 10, the number of x-coordinates\n"
                "  column 9 \"1\": NT = 1, the number of times\n"
                "  columns 13-16 (past the end of the line): IPLOT = 0, no plot "
                "notices\n"
                "warning: line 3, columns 1-16: the fixed 4-column fields read "
                "IBC = 360, NX = 10, NT = 1, IPLOT = 0, but the numbers in order are "
                "3, 60, 10, 1; right-justified in their fields: \"   3  60  10   1\"\n"
                "warning: line 3, columns 1-4: IBC = 360 is neither 1 nor 3: the "
                "calculator evaluates no solution and reports every concentration "
                "as 0\n") +
        kLabelLines +
        "line 5: parameters (five reals, 10 columns each)\n"
        "  columns 1-10 \"      10.0\": C0 = 10 MG/L, boundary concentration\n"
        "  columns 11-20 \"       0.6\": VX = 0.6 M/DAY, velocity\n"
        "  columns 21-30 \"       1.5\": DX = 1.5 M**2/DAY, dispersion\n"
        "  columns 31-40 \"       0.0\": DK = 0 1/DAY, decay rate\n"
        "  columns 41-50 \"       1.0\": XSCLP = 1, plot scaling factor\n"
        "line 6: x-coordinates X(1)-X(8)\n"
        "  columns 1-10 \"       0.0\": X(1) = 0\n"
        "  columns 11-20 \"       1.5\": X(2) = 1.5\n"
        "  columns 21-30 \"      4.25\": X(3) = 4.25\n"
        "  columns 31-40 (past the end of the line): X(4) = 0\n"
        "  columns 41-50 (past the end of the line): X(5) = 0\n"
        "  columns 51-60 (past the end of the line): X(6) = 0\n"
        "  columns 61-70 (past the end of the line): X(7) = 0\n"
        "  columns 71-80 (past the end of the line): X(8) = 0\n"
        "line 7: x-coordinates X(9)-X(10)\n"
        "  columns 1-10 \"      10.0\": X(9) = 10\n"
        "  columns 11-20 (past the end of the line): X(10) = 0\n"
        "error: the deck ends after line 7: the time record for T(1) is missing "
        "(run-time error F6501, end of file encountered)\n"
        "result: the calculator's run ends with run-time error F6501 (exit status 1)\n";
  EXPECT_EQ(c.explanation, expected);
  EXPECT_EQ(c.status(), 1);
  expect_program_explains(deck, expected, 1);
}

TEST(CheckText, LetterOForAZeroInARealField) {
  const std::string deck = std::string("LETTER O\n=\n   1   3   2   0\n") + kLabels +
                           "     1OO.0       0.6       1.5       0.0       1.0\n";
  const DeckCheck c = check_deck_bytes(deck);
  const std::string expected =
    std::string("line 1: title line 1: \"LETTER O\"\n"
                "line 2: \"=\" in column 1: the end of the title block\n"
                "line 3: control record (four integers, 4 columns each)\n"
                "  columns 1-4 \"   1\": IBC = 1, first-type boundary (the concentration "
                "C0 held at x = 0)\n"
                "  columns 5-8 \"   3\": NX = 3, the number of x-coordinates\n"
                "  columns 9-12 \"   2\": NT = 2, the number of times\n"
                "  columns 13-16 \"   0\": IPLOT = 0, no plot notices\n") +
        kLabelLines +
        "line 5: parameters (five reals, 10 columns each)\n"
        "  columns 1-10 \"     1OO.0\": C0 cannot be read\n"
        "error: line 5, columns 1-10: C0: run-time error F6103, invalid character in "
        "real field (\"1OO.0\"); a letter O stands where the digit 0 was meant\n"
        "result: the calculator's run ends with run-time error F6103 (exit status 1)\n";
  EXPECT_EQ(c.explanation, expected);
  EXPECT_EQ(c.status(), 1);
  expect_program_explains(deck, expected, 1);
  // The code is also a field of its own, which callers can use without searching the explanation.
  EXPECT_EQ(c.code, "F6103");
}

// Both x and time records are needed here, and only the x record is present. NT = 2 fits in one
// record of eight values, so the message names the whole missing record, T(1)-T(2), and not just
// the first time.
TEST(CheckText, DeckCutShort) {
  const std::string deck = std::string("CUT SHORT\n=\n   1   3   2   0\n") + kLabels +
                           "      10.0       0.6       1.5       0.0       1.0\n"
                           "       0.0       1.5      4.25\n";
  const DeckCheck c = check_deck_bytes(deck);
  const std::string expected =
    std::string("line 1: title line 1: \"CUT SHORT\"\n"
                "line 2: \"=\" in column 1: the end of the title block\n"
                "line 3: control record (four integers, 4 columns each)\n"
                "  columns 1-4 \"   1\": IBC = 1, first-type boundary (the concentration "
                "C0 held at x = 0)\n"
                "  columns 5-8 \"   3\": NX = 3, the number of x-coordinates\n"
                "  columns 9-12 \"   2\": NT = 2, the number of times\n"
                "  columns 13-16 \"   0\": IPLOT = 0, no plot notices\n") +
        kLabelLines +
        "line 5: parameters (five reals, 10 columns each)\n"
        "  columns 1-10 \"      10.0\": C0 = 10 MG/L, boundary concentration\n"
        "  columns 11-20 \"       0.6\": VX = 0.6 M/DAY, velocity\n"
        "  columns 21-30 \"       1.5\": DX = 1.5 M**2/DAY, dispersion\n"
        "  columns 31-40 \"       0.0\": DK = 0 1/DAY, decay rate\n"
        "  columns 41-50 \"       1.0\": XSCLP = 1, plot scaling factor\n"
        "line 6: x-coordinates X(1)-X(3)\n"
        "  columns 1-10 \"       0.0\": X(1) = 0\n"
        "  columns 11-20 \"       1.5\": X(2) = 1.5\n"
        "  columns 21-30 \"      4.25\": X(3) = 4.25\n"
        "error: the deck ends after line 6: the time record for T(1)-T(2) is missing "
        "(run-time error F6501, end of file encountered)\n"
        "result: the calculator's run ends with run-time error F6501 (exit status 1)\n";
  EXPECT_EQ(c.explanation, expected);
  EXPECT_EQ(c.status(), 1);
  expect_program_explains(deck, expected, 1);
}

// A deck that cannot be read at all is an input error: one line, status 2.
// With -o the explanation goes to the file and the status still tells the
// outcome.
TEST(CheckCommand, UnreadableDecksAndOutputFiles) {
  // Everything in this test shares one directory, and the children run inside it, so the names in
  // the messages are the bare ones typed as arguments.
  const std::string dir = testing_support::make_temp_dir();
  ASSERT_EQ(mkdir((dir + "/sub").c_str(), 0755), 0);
  // The two failures take different paths: the first name does not exist, while the second exists
  // but is not a regular file.
  for (const auto& [name, reason] : std::vector<std::pair<std::string, std::string>>{
           {"missing.dat", "No such file or directory"}, {"sub", "it is a directory"}}) {
    const testing_support::ChildResult r =
        testing_support::run_program(KIT_PROGRAM_PATH, {"check", name}, "", dir);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    // The command cuts the name and ": " off the text of check_deck and builds its own message
    // around the rest. For "missing.dat" that drops 11 + 2 = 13 characters; a change to the "PATH:
    // reason" form would show here as a damaged reason.
    EXPECT_EQ(r.err, "soltran-kit: error: cannot read deck '" + name + "': " + reason + "\n");
  }
  const std::string cut = std::string("CUT\n=\n   1   3   2   0\n") + kLabels;
  write_file(dir + "/cut.dat", cut);
  const testing_support::ChildResult r = testing_support::run_program(
      KIT_PROGRAM_PATH, {"check", "cut.dat", "-o", "cut.txt"}, "", dir);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  // The file must hold the same bytes as the library's explanation, while standard output stays
  // empty.
  EXPECT_EQ(read_file(dir + "/cut.txt"), check_deck_bytes(cut).explanation);
  std::remove((dir + "/cut.dat").c_str());
  std::remove((dir + "/cut.txt").c_str());
  rmdir((dir + "/sub").c_str());
  rmdir(dir.c_str());
}

// A title line is cut at column 60; "=" ends the block only in column 1;
// whatever follows the last time record is never read.
TEST(CheckText, TitleBlockAndLinesAfterTheDeck) {
  const std::string deck = std::string(60, 'T') + "XYZ\n  = NOT AN END LINE\n=END\n" +
                           "   1   1   1   0\n" + kLabels +
                           "      10.0       0.6       1.5       0.0       1.0\n"
                           "       1.0\n"
                           "       2.0\n"
                           "       3.0\n"
                           "\n";
  const DeckCheck c = check_deck_bytes(deck);
  // Only the title block is compared exactly: the text is cut where the control record's heading
  // begins.
  const std::string head = c.explanation.substr(0, c.explanation.find("line 4:"));
  EXPECT_EQ(head, "line 1: title line 1: \"" + std::string(60, 'T') + "\"\n" +
                      "  columns 61-63 are not read\n"
                      "line 2: title line 2: \"  = NOT AN END LINE\"\n"
                      "warning: line 2, column 3: \"=\" after leading blanks: an ordinary title "
                      "line; only \"=\" in column 1 ends the title block\n"
                      "line 3: \"=\" in column 1: the end of the title block\n");
  EXPECT_NE(c.explanation.find("line 8: times T(1)\n"
                               "  columns 1-10 \"       2.0\": T(1) = 2\n"
                               "lines 9-10 after the last time record: never read\n"),
            std::string::npos)
      << c.explanation;
  EXPECT_EQ(c.status(), 0);
}

// ---------------------------------------------------------------------------
// Agreement with the calculator.

// What the calculator's own reader stored, step by step, as text: one line
// per step it finished, doubles in hexadecimal so that every bit counts.
std::string hex(double v) {
  // The %a form is exact for a double, so two equal texts mean equal values, and 0 and -0 stay
  // apart. A decimal form with few digits could hide a difference in the last bits.
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, " %a", v);
  return buffer;
}

// The calculator's side and the checker's side both go through this function and the two after it,
// so a difference between the texts is a difference in the values and not in the formatting.
std::string control_line(int32_t IBC, int32_t NX, int32_t NT, int32_t IPLOT) {
  return "control " + std::to_string(IBC) + " " + std::to_string(NX) + " " + std::to_string(NT) +
         " " + std::to_string(IPLOT) + "\n";
}

// The brackets make a label's trailing blanks visible and keep neighbouring labels apart. XSCLP is
// a float; widening it to double for hex is exact, so its rounding to single precision is compared
// too.
std::string parameter_lines(const std::string labels[6], double C0, double VX, double DX,
                            double DK, float XSCLP) {
  std::string s = "labels";
  for (int k = 0; k < 6; ++k) s += " [" + labels[k] + "]";
  return s + "\nparameters" + hex(C0) + hex(VX) + hex(DX) + hex(DK) + hex(XSCLP) + "\n";
}

// With n = 0 the result is the bare name and a line end, which still shows that the step was
// reached.
std::string list_line(const char* name, const double* values, int32_t n) {
  std::string s = name;
  for (int32_t k = 0; k < n; ++k) s += hex(values[k]);
  return s + "\n";
}

// Writes one piece of text at the end of each reading step. When a read ends the process, the
// output stops after the last finished step, and that is what the checker's `reached` is compared
// with. The order of the lines must be the one in checker_values.
class DumpingObserver : public driver::DeckObserver {
 public:
  void title_line(const char*) override { ++titles_; }
  // The title lines are only counted as they come and the count is written once here, because the
  // checker keeps a number and not the texts.
  void title_end(driver::TitleEnd) override { put("titles " + std::to_string(titles_) + "\n"); }
  void control_read(const driver::RunRecord& r) override {
    put(control_line(r.IBC, r.NX, r.NT, r.IPLOT));
  }
  void parameters_read(const driver::RunRecord& r) override {
    // Each label is taken as exactly ten characters, so the length does not depend on a
    // terminating null and padding blanks are kept.
    const std::string labels[6] = {{r.CUNIT, 10}, {r.VUNIT, 10}, {r.DUNIT, 10},
                                   {r.KUNIT, 10}, {r.XUNIT, 10}, {r.TUNIT, 10}};
    put(parameter_lines(labels, r.C0, r.VX, r.DX, r.DK, r.XSCLP));
  }
  void x_list_read(const driver::RunRecord& r) override { put(list_line("x", r.X, r.NX)); }
  void t_list_read(const driver::RunRecord& r) override { put(list_line("t", r.T, r.NT)); }

 private:
  // Unbuffered: a failing read ends the process without flushing anything.
  static void put(const std::string& s) {
    // Writing straight to descriptor 1 puts the text out before the next field is tried. An
    // incomplete write ends the child at once, so no later step can follow a damaged line.
    if (write(1, s.data(), s.size()) != static_cast<ssize_t>(s.size())) _exit(250);
  }
  int titles_ = 0;
};

// The stages are compared with >=, which relies on DeckStage being declared in reading order.
// Labels and parameters form one stage: if the deck ends after the labels, or VX cannot be read,
// neither line is written. The title count has no condition, so it is expected even for a deck
// that ends inside its title block.
std::string checker_values(const DeckValues& v) {
  std::string s = "titles " + std::to_string(v.title_lines) + "\n";
  if (v.reached >= DeckStage::kControl) s += control_line(v.IBC, v.NX, v.NT, v.IPLOT);
  if (v.reached >= DeckStage::kParameters) {
    s += parameter_lines(v.labels, v.C0, v.VX, v.DX, v.DK, v.XSCLP);
  }
  if (v.reached >= DeckStage::kXList) {
    s += list_line("x", v.X.data(), static_cast<int32_t>(v.X.size()));
  }
  if (v.reached >= DeckStage::kTList) {
    s += list_line("t", v.T.data(), static_cast<int32_t>(v.T.size()));
  }
  return s;
}

struct CalculatorRun {
  std::string values;  // what its reader stored
  int status = -1;     // the real program's exit status
  std::string code;    // "F6103", "M6104"; empty for a refusal or a normal stop
  std::string place;   // "line 5, columns 21-30" of a field it could not read
};

// Runs the calculator's code twice on one deck: first its reader alone, to get the stored values,
// then the whole program, to get the exit status and the message. Neither run alone shows both.
CalculatorRun run_calculator(const std::string& deck) {
  const std::string dir = testing_support::make_temp_dir();
  write_file(dir + "/deck.dat", deck);
  CalculatorRun run;
  // The child's exit status is not used, since a bad field or a short deck is an expected way for
  // it to end; only what it wrote before that counts.
  run.values = testing_support::run_in_child(
                   [] {
                     records::open_unit(15, "deck.dat", 8, records::OpenStatus::kOld);
                     auto* r = new driver::RunRecord{};
                     DumpingObserver observer;
                     driver::read_deck(15, *r, observer);
                   },
                   "", dir)
                   .out;
  // The program takes the deck name and the report name from standard input, one on each line;
  // both are relative to the temporary directory.
  const testing_support::ChildResult r =
      testing_support::run_program(PROGRAM_PATH, {}, "deck.dat\nreport.out\n", dir);
  run.status = r.status;
  // The code is the text between this marker and the next colon: "run-time error F6103: ..." gives
  // "F6103". When the marker does not occur, as for a refusal or a normal stop, the code stays
  // empty, which is what the checker stores in those cases.
  const std::string marker = "run-time error ";
  if (const std::size_t at = r.err.find(marker); at != std::string::npos) {
    const std::size_t start = at + marker.size();
    run.code = r.err.substr(start, r.err.find(':', start) - start);
  }
  if (const std::size_t at = r.err.find("(line "); at != std::string::npos) {
    run.place = r.err.substr(at + 1, r.err.find(')', at) - at - 1);
  }
  // A run that stops early may leave no report, so the results of the removals are not looked at.
  for (const char* f : {"/deck.dat", "/report.out"}) std::remove((dir + f).c_str());
  rmdir(dir.c_str());
  return run;
}

std::string checker_place(const DeckCheck& c) {
  if (c.ending != DeckEnding::kFieldError) return "";
  const FieldColumns& f = c.field;
  std::string s = "line " + std::to_string(f.line) + ", ";
  if (f.last_column > f.first_column) {
    return s + "columns " + std::to_string(f.first_column) + "-" + std::to_string(f.last_column);
  }
  return s + "column " + std::to_string(f.first_column);
}

// Holds the checker to the calculator on stored values, exit status, code and place. The last
// check is about the checker's own status, which is only 0 or 1: an exit status of 132 from an
// arithmetic fault must become 1.
void expect_agreement(const std::string& deck) {
  const DeckCheck c = check_deck_bytes(deck);
  const CalculatorRun run = run_calculator(deck);
  EXPECT_EQ(checker_values(c.values), run.values) << c.explanation;
  EXPECT_EQ(c.exit_status, run.status) << c.explanation;
  EXPECT_EQ(c.code, run.code) << c.explanation;
  EXPECT_EQ(checker_place(c), run.place) << c.explanation;
  EXPECT_EQ(c.status(), run.status == 0 ? 0 : 1);
}

const std::string kData = std::string(SOURCE_DIR) + "/driver/testdata/";

TEST(CheckAgreement, EveryTestDeckReadsAndEndsAsInTheCalculator) {
  KIT_SKIP_WITHOUT_CALCULATOR_ARITHMETIC();
  const std::vector<std::string> names = testing_support::directory_entries(kData);
  int decks = 0;
  for (const std::string& name : names) {
    // The length is tested first because size() - 4 is unsigned and would wrap around for a
    // shorter name.
    if (name.size() < 4 || name.compare(name.size() - 4, 4, ".dat") != 0) continue;
    SCOPED_TRACE(name);
    expect_agreement(read_file(kData + name));
    ++decks;
  }
  EXPECT_GE(decks, 50);  // the fixture directory was found and read
}

// The test decks damaged at random (a byte changed to one that matters to
// the field rules, dropped or doubled, the deck cut anywhere), each held
// against the calculator: the reader's corners are where the two could part.
TEST(CheckAgreement, DamagedTestDecksReadAndEndAsInTheCalculator) {
  KIT_SKIP_WITHOUT_CALCULATOR_ARITHMETIC();
  std::vector<std::string> decks;
  for (const std::string& name : testing_support::directory_entries(kData)) {
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".dat") == 0) {
      decks.push_back(read_file(kData + name));
    }
  }
  // This must end the test at once: with no decks the choice below would take a remainder by zero.
  ASSERT_FALSE(decks.empty());
  static const char kBytes[] = " ,.+-EeDd#Oo0123456789\t\r\n=A";
  // A fixed starting value gives the same sequence of numbers in each run, so a failure can be
  // repeated.
  uint64_t state = 0x6b1d2c3e4f5a6978ULL;
  // A linear congruential generator modulo 2^64; the unsigned overflow is intended and well
  // defined. The low bits of such a generator repeat after short periods, so the top 31 bits are
  // used. The argument must not be zero.
  const auto next = [&state](uint64_t n) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return (state >> 33) % n;
  };
  for (int k = 0; k < 200; ++k) {
    std::string deck = decks[next(decks.size())];
    // One to three changes are made. The loop stops when the deck has become empty, since there is
    // no position left to choose and next(0) would divide by zero.
    for (int change = 1 + static_cast<int>(next(3)); change > 0 && !deck.empty(); --change) {
      const std::size_t at = next(deck.size());
      // Out of eight equally likely numbers, three replace a byte, two drop one, two double one
      // and one cuts the deck. Dropping or doubling shifts the rest of the line by a column, which
      // moves digits into neighbouring fields.
      switch (next(8)) {
        case 0:
        case 1:
        case 2:
          // The - 1 leaves out the null that ends the string literal.
          deck[at] = kBytes[next(sizeof kBytes - 1)];
          break;
        case 3:
        case 4:
          deck.erase(at, 1);
          break;
        case 5:
        case 6:
          deck.insert(at, 1, deck[at]);
          break;
        default:
          // Keeps the first `at` bytes, so the cut can fall inside a record or a field, and at = 0
          // leaves an empty deck.
          deck.resize(at);
      }
    }
    // The damaged deck exists nowhere else, so a failure has to print it, with its control
    // characters escaped.
    SCOPED_TRACE(testing::PrintToString(deck));
    expect_agreement(deck);
  }
}

// Decks for the warnings, each with the warning lines it must give (none
// for an empty text), and each held against the calculator too.
struct WarningCase {
  // Serves both as the printed description and, through warning_label, as the test's name, so the
  // texts must stay different after that conversion.
  const char* what;
  const char* control;
  const char* parameters;
  const char* x;
  const char* t;
  // The complete warning lines in order, joined by line ends, with none after the last.
  const char* warning;
};

const WarningCase kWarningCases[] = {
    {"numbers merely not right-justified read as written", "1   3   2   0   ",
     "      10.0       0.6       1.5       0.0       1.0", "       0.0       1.5      4.25",
     "       2.0       6.5", ""},
    {"left-justified numbers with a comment after them", " 1   1   1   0  COMMENT 7",
     "      10.0       0.6       1.5       0.0       1.0", "       1.0", "       2.0", ""},
    {"numbers run together", "1 3 2 0", "      10.0       0.6       1.5       0.0       1.0",
     "       0.0", "       1.0",
     "warning: line 3, columns 1-16: the fixed 4-column fields read IBC = 13, NX = 20, "
     "NT = 0, IPLOT = 0, but the numbers in order are 1, 3, 2, 0; right-justified in their "
     "fields: \"   1   3   2   0\"\n"
     "warning: line 3, columns 1-4: IBC = 13 is neither 1 nor 3: the calculator evaluates no "
     "solution and reports every concentration as 0"},
    {"an x-coordinate too wide for F12.4", "   1   2   1   0",
     "      10.0       0.6       1.5       0.0       1.0", "       0.0  12345678", "       1.0",
     "warning: line 6, columns 11-20: X(2) = 12345678 prints as ************ in the report: "
     "F12.4 holds -999999.9999 to 9999999.9999"},
    {"a time that F12.4 still holds", "   1   1   1   0",
     "      10.0       0.6       1.5       0.0       1.0", "       1.0", "9999999.99", ""},
    {"a time of 1e7", "   1   1   2   0", "      10.0       0.6       1.5       0.0       1.0",
     "       1.0", "       1.0    1.0E+7",
     "warning: line 7, columns 11-20: T(2) = 1e+07 prints as ************ in the report: "
     "F12.4 holds -999999.9999 to 9999999.9999"},
    {"C0 of 1e6 at the boundary", "   1   2   1   0",
     "    1.0E+6       0.6       1.5       0.0       1.0", "       0.0     100.0", "       1.0",
     "warning: line 5, columns 1-10: C0 = 1e+06: 1 of 2 concentrations prints as "
     "************ in the report (F12.5 holds -99999.99999 to 999999.99999), the first "
     "1e+06 at X(1) = 0 (line 6, columns 1-10), T(1) = 1 (line 7, columns 1-10)"},
    {"C0 just below 1e6", "   1   1   1   0", "  999999.0       0.6       1.5       0.0       1.0",
     "       0.0", "       1.0", ""},
    {"a zero time", "   1   1   1   0", "      10.0       0.6       1.5       0.0       1.0",
     "       1.0", "       0.0",
     "warning: line 7, columns 1-10: T(1) = 0: the solutions need t > 0, and the calculator "
     "evaluates them without a test"},
    {"a zero time that no solution meets", "   2   1   1   0",
     "      10.0       0.6       1.5       0.0       1.0", "       1.0", "       0.0",
     "warning: line 3, columns 1-4: IBC = 2 is neither 1 nor 3: the calculator evaluates no "
     "solution and reports every concentration as 0"},
    {"a negative dispersion", "   3   1   1   0",
     "      10.0       0.6      -1.5       0.0       1.0", "       1.0", "       1.0",
     "warning: line 5, columns 21-30: DX = -1.5: the solutions need DX > 0, and the "
     "calculator evaluates them without a test"},
    {"growth that overflows the concentration", "   1   1   1   0",
     "   1.0E308       1.0       1.0      -0.2       1.0", "      10.0", "     100.0", ""},
    {"an x-coordinate beyond single precision, plotted", "   1   1   1   1",
     "       1.0       1.0       1.0       0.0       1.0", "    1.0E40", "       1.0",
     "warning: line 6, columns 1-10: X(1) = 1e+40 prints as ************ in the report: "
     "F12.4 holds -999999.9999 to 9999999.9999"},
    {"a time beyond single precision, plotted, no x-coordinates", "   1   0   1   1",
     "       1.0       1.0       1.0       0.0       1.0", "", "    1.0E40",
     "warning: line 7, columns 1-10: T(1) = 1e+40 prints as ************ in the report: "
     "F12.4 holds -999999.9999 to 9999999.9999"},
    {"an x-coordinate beyond single precision, not plotted", "   1   1   1   0",
     "       1.0       1.0       1.0       0.0       1.0", "    1.0E40", "       1.0",
     "warning: line 6, columns 1-10: X(1) = 1e+40 prints as ************ in the report: "
     "F12.4 holds -999999.9999 to 9999999.9999"},
    {"a decay rate with no real root", "   1   1   1   0",
     "       1.0       1.0       1.0      -1.0       1.0", "       1.0", "       1.0", ""},
};

// GoogleTest finds this by argument-dependent lookup, so it has to be in the namespace of
// WarningCase; without it the parameter would be printed as raw bytes.
void PrintTo(const WarningCase& w, std::ostream* os) { *os << w.what; }

class CheckWarnings : public testing::TestWithParam<WarningCase> {};

TEST_P(CheckWarnings, WarnsAndAgreesWithTheCalculator) {
  const WarningCase& w = GetParam();
  const std::string deck = std::string("WARNINGS\n=\n") + w.control + "\n" + kLabels +
                           w.parameters + "\n" + w.x + "\n" + w.t + "\n";
  const DeckCheck c = check_deck_bytes(deck);
  std::string warnings;
  // The line end in front of the pattern limits matches to the start of a line. After a match `at`
  // is moved to the "w", so the line end that closes this warning is still ahead and can begin the
  // match of a warning directly below it.
  for (std::size_t at = 0; (at = c.explanation.find("\nwarning: ", at)) != std::string::npos;) {
    ++at;
    warnings += (warnings.empty() ? "" : "\n") +
                c.explanation.substr(at, c.explanation.find('\n', at) - at);
  }
  EXPECT_EQ(warnings, w.warning) << c.explanation;
  // The skip comes after the check of the warning texts, so those are checked in any case and only
  // the comparison with the calculator is left out.
  KIT_SKIP_WITHOUT_CALCULATOR_ARITHMETIC();
  expect_agreement(deck);
}

// GoogleTest accepts only letters, digits and underscores here and needs each name to be unique.
// Everything but lower-case letters and digits becomes an underscore, capitals too: "too wide for
// F12.4" gives "too_wide_for__12_4".
std::string warning_label(const testing::TestParamInfo<WarningCase>& info) {
  std::string name;
  for (const char* p = info.param.what; *p; ++p) {
    name += (*p >= 'a' && *p <= 'z') || (*p >= '0' && *p <= '9') ? *p : '_';
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(Decks, CheckWarnings, testing::ValuesIn(kWarningCases), warning_label);

// The verdicts of a failing run name the point and the code.
TEST(CheckVerdict, ArithmeticFailureNamesThePointAndTheCode) {
  // The concentration would be 1e308 times 15.826..., about 1.58e309, above the largest double of
  // about 1.8e308. The factor is printed with all its digits, so this text also depends on the
  // exact result of the computation.
  const std::string deck = std::string("GROWTH\n=\n   1   1   1   0\n") + kLabels +
                           "   1.0E308       1.0       1.0      -0.2       1.0\n"
                           "      10.0\n"
                           "     100.0\n";
  const DeckCheck c = check_deck_bytes(deck);
  EXPECT_NE(c.explanation.find(
                "error: line 5, columns 1-10: C0 = 1e+308 times C/C0 = 15.826164151622475 at "
                "X(1) = 10 (line 6, columns 1-10), T(1) = 100 (line 7, columns 1-10) is too "
                "large for a double: run-time error M6104, floating-point error: overflow\n"
                "result: the calculator's run ends with run-time error M6104 (exit status "
                "132)\n"),
            std::string::npos)
      << c.explanation;
}

TEST(CheckVerdict, CountsBeyondTheCapacitiesAreRefusedAfterTheControlRecord) {
  const DeckCheck c = check_deck_bytes("=\n   1 101  21   0\nNOT READ\n");
  EXPECT_EQ(c.ending, DeckEnding::kCapacity);
  EXPECT_EQ(c.explanation.substr(c.explanation.find("warning:")),
            "warning: line 2, columns 5-8: NX = 101 exceeds the capacity of 100 x-coordinates\n"
            "warning: line 2, columns 9-12: NT = 21 exceeds the capacity of 20 times\n"
            "result: the calculator refuses the deck after line 2: number of x-coordinates "
            "NX = 101 exceeds the limit of 100 (exit status 1)\n");
}

// The same string is passed to each call, so the exact comparisons also show that check_deck
// replaces the old content and does not append to it.
TEST(CheckFile, UnreadableDeckIsStatusTwo) {
  std::string out;
  EXPECT_EQ(check_deck("/nonexistent/deck.dat", out), 2);
  EXPECT_EQ(out, "/nonexistent/deck.dat: No such file or directory");
  const std::string dir = testing_support::make_temp_dir();
  EXPECT_EQ(check_deck(dir, out), 2);
  EXPECT_EQ(out, dir + ": it is a directory");
  // A deck that is short wherever it may be: no title lines, an empty label record and a parameter
  // record that ends at column 30, so DK and XSCLP read as 0. It still counts as complete, because
  // missing columns are blank and only missing records are an error.
  write_file(dir + "/deck.dat",
             "=\n   1   1   1   0\n\n       1.0       1.0       1.0\n       1.0\n       1.0\n");
  EXPECT_EQ(check_deck(dir + "/deck.dat", out), 0);
  EXPECT_NE(out.find("result: the calculator completes the run (exit status 0)\n"),
            std::string::npos);
  std::remove((dir + "/deck.dat").c_str());
  rmdir(dir.c_str());
}

}  // namespace
}  // namespace kit
