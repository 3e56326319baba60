#include "driver/deck_sequence.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "records/units.h"
#include "testing/child.h"
#include "testing/scratch_dir.h"

namespace driver {
namespace {

using testing_support::run_in_child;
using testing_support::write_file;

constexpr int kUnit = 15;
const char kName[] = "deck.dat";

// Writes each call to standard output at once (the process may end in the
// next read), with what the run record holds at that moment: a step's
// observer must see its own record read and nothing of the next one.
class Recorder : public DeckObserver {
 public:
  void title_begin() override { say("begin"); }
  void title_line(const char line[records::kTitleLength]) override {
    say("line [" + std::string(line, records::kTitleLength) + "]");
  }
  void title_end(TitleEnd how) override {
    say(how == TitleEnd::kEndLine      ? "end line"
        : how == TitleEnd::kSixtyLines ? "end 60"
                                       : "end eof");
  }
  void control_read(const RunRecord& r) override { say("control " + snapshot(r)); }
  void parameters_read(const RunRecord& r) override { say("parameters " + snapshot(r)); }
  void x_list_read(const RunRecord& r) override { say("x " + snapshot(r)); }
  void t_list_read(const RunRecord& r) override { say("t " + snapshot(r)); }

 private:
  static std::string snapshot(const RunRecord& r) {
    char s[160];
    std::snprintf(s, sizeof s, "%d %d %d %d | %g %g [%.10s] [%.10s] | %g %g | %g %g", r.IBC, r.NX,
                  r.NT, r.IPLOT, r.C0, r.XSCLP, r.CUNIT, r.TUNIT, r.X[0], r.X[8], r.T[0], r.T[1]);
    return s;
  }
  static void say(const std::string& text) {
    const std::string line = text + "\n";
    if (::write(1, line.data(), line.size()) != static_cast<ssize_t>(line.size())) _exit(249);
  }
};

class DeckSequenceTest : public testing_support::ScratchDirTest {
 protected:
  // Reads a deck holding `bytes` in a child: the observer's calls on its
  // standard output, the report that ends a bad deck on its standard error.
  testing_support::ChildResult read_deck_holding(const std::string& bytes) {
    write_file(at(kName), bytes);
    return run_in_child(
        [] {
          records::open_unit(kUnit, kName, static_cast<int>(std::strlen(kName)),
                             records::OpenStatus::kOld);
          static RunRecord r;
          Recorder recorder;
          read_deck(kUnit, r, recorder);
          records::close_unit(kUnit);
        },
        "", dir_);
  }
};

std::string pad(const std::string& title) { return title + std::string(60 - title.size(), ' '); }

const char kEndOfFile[] =
    "\r\nrun-time error F6501: READ(deck.dat)\r\n- end of file encountered\r\n";

const std::string kHead = "TITLE ONE\r\n  TITLE TWO\r\n=\r\n";
const std::string kTitleCalls =
    "begin\nline [" + pad("TITLE ONE") + "]\nline [" + pad("  TITLE TWO") + "]\nend line\n";
const std::string kControl = "   3   9   2   1\r\n";
const std::string kParameters =
    "MG/L      M/DAY     M2/DAY    1/DAY     M         DAY       \r\n"
    "      25.0       0.5       1.2      0.01       0.1\r\n";
const std::string kXRecords =
    "       1.0       2.0       3.0       4.0       5.0       6.0"
    "       7.0       8.0\r\n       9.0\r\n";
const std::string kTList = "      10.0      20.0\r\n";

const std::string kAfterControl = "control 3 9 2 1 | 0 0 [] [] | 0 0 | 0 0\n";
const std::string kAfterParameters =
    "parameters 3 9 2 1 | 25 0.1 [MG/L      ] [DAY       ] | 0 0 | 0 0\n";
const std::string kAfterX = "x 3 9 2 1 | 25 0.1 [MG/L      ] [DAY       ] | 1 9 | 0 0\n";
const std::string kAfterT = "t 3 9 2 1 | 25 0.1 [MG/L      ] [DAY       ] | 1 9 | 10 20\n";

// Each step is observed right after its records are read and before the
// next read, so a deck that ends early has been observed up to the record
// it lacks.
TEST_F(DeckSequenceTest, EachStepIsObservedBeforeTheNextRead) {
  struct Case {
    const char* what;
    std::string deck;
    std::string calls;
    std::string err;
    int status;
  };
  const std::string complete = kHead + kControl + kParameters + kXRecords + kTList;
  const Case cases[] = {
      {"complete deck", complete,
       kTitleCalls + kAfterControl + kAfterParameters + kAfterX + kAfterT, "", 0},
      {"nothing after the last time record is read", complete + "NOT A NUMBER\r\n",
       kTitleCalls + kAfterControl + kAfterParameters + kAfterX + kAfterT, "", 0},
      {"empty deck", "", "begin\nend eof\n", kEndOfFile, 1},
      {"end of file inside the title block", "ONLY TITLE\r\n",
       "begin\nline [" + pad("ONLY TITLE") + "]\nend eof\n", kEndOfFile, 1},
      {"end of file before the control record", kHead, kTitleCalls, kEndOfFile, 1},
      {"end of file before the unit labels", kHead + kControl, kTitleCalls + kAfterControl,
       kEndOfFile, 1},
      {"end of file before the parameter record",
       kHead + kControl + kParameters.substr(0, kParameters.find('\n') + 1),
       kTitleCalls + kAfterControl, kEndOfFile, 1},
      {"end of file inside the x list",
       kHead + kControl + kParameters + kXRecords.substr(0, kXRecords.find('\n') + 1),
       kTitleCalls + kAfterControl + kAfterParameters, kEndOfFile, 1},
      {"end of file before the time list", kHead + kControl + kParameters + kXRecords,
       kTitleCalls + kAfterControl + kAfterParameters + kAfterX, kEndOfFile, 1},
  };
  for (const Case& c : cases) {
    const auto r = read_deck_holding(c.deck);
    EXPECT_EQ(r.out, c.calls) << c.what;
    EXPECT_EQ(r.err, c.err) << c.what;
    EXPECT_EQ(r.status, c.status) << c.what;
  }
}

// The refusal comes after the control record has been observed (the report
// shows the counts it refuses) and before anything else is read.
TEST_F(DeckSequenceTest, CountsBeyondCapacityAreRefusedAfterTheControlRecord) {
  struct Case {
    std::string control;
    std::string calls;
    std::string message;
  };
  const Case cases[] = {
      {"   1 101  20   0\r\n", "control 1 101 20 0 | 0 0 [] [] | 0 0 | 0 0\n",
       "number of x-coordinates NX = 101 exceeds the limit of 100"},
      {"   1 100  21   0\r\n", "control 1 100 21 0 | 0 0 [] [] | 0 0 | 0 0\n",
       "number of time values NT = 21 exceeds the limit of 20"},
      {"   1 200  30   0\r\n", "control 1 200 30 0 | 0 0 [] [] | 0 0 | 0 0\n",
       "number of x-coordinates NX = 200 exceeds the limit of 100"},
  };
  for (const Case& c : cases) {
    const auto r = read_deck_holding(kHead + c.control + kParameters + kXRecords + kTList);
    EXPECT_EQ(r.out, kTitleCalls + c.calls) << c.control;
    EXPECT_EQ(r.err, "\r\nrun-time error : READ(deck.dat)\r\n- " + c.message + "\r\n") << c.control;
    EXPECT_EQ(r.status, 1) << c.control;
  }
}

// The title block ends at an end line or after its 60th line; an end line
// after 60 titles is already the control record.
TEST_F(DeckSequenceTest, TitleBlockEndsAtTheEndLineOrAfterSixtyLines) {
  std::string sixty;
  std::string sixty_calls = "begin\n";
  for (int n = 1; n <= 60; ++n) {
    const std::string title = "T" + std::to_string(n);
    sixty += title + "\r\n";
    sixty_calls += "line [" + pad(title) + "]\n";
  }
  const std::string rest = kControl + kParameters + kXRecords + kTList;
  const std::string after = kAfterControl + kAfterParameters + kAfterX + kAfterT;

  auto r = read_deck_holding(sixty + rest);
  EXPECT_EQ(r.out, sixty_calls + "end 60\n" + after);
  EXPECT_EQ(r.status, 0);

  r = read_deck_holding("=\r\n" + rest);
  EXPECT_EQ(r.out, "begin\nend line\n" + after) << "empty title block";

  r = read_deck_holding(" =NOT AN END LINE\r\n=ANYTHING AFTER THE SIGN\r\n" + rest);
  EXPECT_EQ(r.out, "begin\nline [" + pad(" =NOT AN END LINE") + "]\nend line\n" + after)
      << "only column 1 makes an end line";

  r = read_deck_holding(sixty + "=\r\n" + rest);
  EXPECT_EQ(r.out, sixty_calls + "end 60\n") << "end line read as the control record";
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.err.find("READ(deck.dat)"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace driver
