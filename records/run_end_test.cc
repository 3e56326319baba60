/*
 * Checks what a run leaves behind when it ends, whether by the stop or by a report. The functions
 * under test do not return, so each such ending happens in a child process. The parent then
 * compares the child's standard output, standard error and exit status, and the files left in the
 * scratch directory, byte for byte. The cases write through the real unit table, so they also
 * cover the closing of units that each ending sets off.
 */
#include "records/run_end.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>

#include "records/float_check.h"
#include "records/layout.h"
#include "records/read.h"
#include "records/units.h"
#include "records/write.h"
#include "solutions/checked_math.h"
#include "testing/child.h"
#include "testing/scratch_dir.h"

namespace records {
namespace {

using testing_support::make_temp_dir;
using testing_support::read_file;
using testing_support::run_in_child;
using testing_support::write_file;

const char kStop[] = "Stop - Program terminated.\r\n";

// The length excludes the terminating NUL, because open_unit refuses a disk name with a NUL inside
// the given length. With the default status a missing file is created; with kOld it is not.
void open_named(int unit, const char* name, OpenStatus status = OpenStatus::kUnknown) {
  open_unit(unit, name, static_cast<int>(std::strlen(name)), status);
}

// Writes one record from a layout that is a single quoted literal and takes no values. The first
// character is carriage control on a terminal but data in a disk file: " ASK" shows as "ASK" on
// the console, while " ONE" is stored with its blank.
void write_literal(int unit, const char* text) {
  const std::string notation = std::string("\"") + text + "\"";
  RuntimeLayout layout(notation.c_str());
  write_formatted(unit, layout, {});
}

class RunEndTest : public testing_support::ScratchDirTest {};

TEST_F(RunEndTest, StopMessageAfterAnEndedOrAPendingLine) {
  auto plain = run_in_child([] { stop_run(); });
  EXPECT_EQ(plain.out, kStop);
  EXPECT_EQ(plain.err, "");
  EXPECT_EQ(plain.status, 0);

  // The pending line is ended before the message, and the console's own
  // closing ends one more line.
  auto pending = run_in_child([] {
    write_free_form("*** NOTICE 1 ***");
    write_free_form("*** NOTICE 2 ***");
    stop_run();
  });
  // The last CR LF comes from close_quietly, which finds line_pending still set on the console. In
  // the plain child no record was shown, so nothing follows the message.
  EXPECT_EQ(pending.out, "*** NOTICE 1 ***\r\n*** NOTICE 2 ***\r\n" + std::string(kStop) + "\r\n");
  EXPECT_EQ(pending.status, 0);

  // A console read clears the flag: no extra line ending.
  auto after_read = run_in_child(
      [] {
        write_literal(kConsole, " ASK");
        char reply[4];
        read_formatted(kConsole, compiled_layout<"A4">, {Target(reply, 4)});
        stop_run();
      },
      "yes\r\n");
  EXPECT_EQ(after_read.out, "ASK\r\n" + std::string(kStop));
}

// Every unit still connected is closed once: buffered records reach their
// file, a terminal unit's pending line is ended once, and a unit closed
// before the stop is not closed again.
TEST_F(RunEndTest, StopClosesEveryConnectedUnitOnce) {
  auto r = run_in_child(
      [] {
        open_named(16, "report.out");
        // These records take 6 + 6 + 8 = 20 bytes with their line endings, far below the 1024-byte
        // buffer, so they reach the file only if the stop closes the unit.
        for (const char* line : {" ONE", " TWO", " THREE"}) write_literal(16, line);
        open_named(30, "ERR");
        write_literal(30, " E1");
        // ERR and err.x both reach standard error. Devices skip the check for a name already
        // connected, so two units can share it, each with its own pending line.
        open_named(31, "err.x");
        write_literal(31, " E2");
        close_unit(31);
        stop_run();
      },
      "", dir_);
  EXPECT_EQ(r.out, kStop);
  // Each record reaches standard error when it is written; each unit then
  // ends its own pending line once: 31 at its close, 30 at the stop.
  EXPECT_EQ(r.err, "E1E2\r\n\r\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(read_file(at("report.out")), " ONE\r\n TWO\r\n THREE\r\n");
}

// A failure keeps every record written before it, buffered ones included,
// and prints no stop message.
TEST_F(RunEndTest, ReportsCloseTheUnitsAndKeepTheRecords) {
  // The file must exist, since kOld does not create it, and must be empty, so that the first read
  // already meets the end.
  write_file(at("empty.dat"), "");
  struct FailureCase {
    const char* what;
    std::function<void()> failure;
    std::string err;
    int status;
  };
  const FailureCase cases[] = {
      {"read past the end",
       [] {
         open_named(15, "empty.dat", OpenStatus::kOld);
         int32_t v;
         read_formatted(15, compiled_layout<"I4">, {&v});
       },
       "\r\nrun-time error F6501: READ(empty.dat)\r\n- end of file encountered\r\n", 1},
      {"arithmetic fault",
       [] {
         install_fault_handlers();
         // volatile keeps the division from being worked out at compile time; it has to fault
         // while the child runs. The status is 128 + 01 = 129.
         volatile double zero = 0.0;
         volatile double r = zero / zero;
         (void)r;
       },
       "\r\nrun-time error M6101: MATH\r\n- floating-point error: invalid\r\n", 129},
      {"math function",
       [] {
         // The fault handlers are installed here too, yet the expected report is the function's
         // own M6201 with status 1, not M6101 with 129.
         install_fault_handlers();
         (void)solutions::checked_sqrt(-1.0L);
       },
       "\r\nrun-time error M6201: MATH\r\n- sqrt: DOMAIN error\r\n", 1},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.what);
    auto r = run_in_child(
        [&] {
          open_named(16, "report.out");
          write_literal(16, "1FIRST");
          write_literal(16, " SECOND");
          c.failure();
          // Reached only if the failure wrongly returned; the extra record and the stop message
          // would then show up in the checks below.
          write_literal(16, " AFTER");
          stop_run();
        },
        "", dir_);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(read_file(at("report.out")), "1FIRST\r\n SECOND\r\n");
  }
}

// A failure met while the units are closed at the end of a run is not
// reported a second time; the units after it are still closed.
TEST_F(RunEndTest, NoSecondReportForFailuresWhileClosing) {
  const std::string full =
      "\r\nrun-time error F6422: WRITE(/dev/full)\r\n- no space left on device\r\n";
  const std::string end_of_file =
      "\r\nrun-time error F6501: READ(CON)\r\n- end of file encountered\r\n";
  for (bool stop : {true, false}) {
    SCOPED_TRACE(stop ? "normal stop" : "report");
    auto r = run_in_child(
        [&] {
          // The four bytes of this record stay in the buffer, so the device refuses them only when
          // the unit is closed. Unit 17 takes a later slot in the table and is therefore closed
          // after the failure.
          open_named(16, "/dev/full");
          write_literal(16, " A");
          open_named(17, "report.out");
          write_literal(17, " KEPT");
          if (stop) stop_run();
          report_run_time_error(kEndOfFile, Statement::kRead, kConsole);
        },
        "", dir_);
    EXPECT_EQ(r.err, stop ? full : end_of_file);
    EXPECT_EQ(r.status, 1);
    // The stop message is out before the units are closed, so it stands even though the run then
    // ends with status 1.
    EXPECT_EQ(r.out, stop ? kStop : "");
    EXPECT_EQ(read_file(at("report.out")), " KEPT\r\n");
  }
}

struct ReportCase {
  const char* what;
  std::function<void()> report;
  const char* err;
  int status;
};

// The F number is 6000 plus the code, so 416 gives F6416. An arithmetic fault exits with 128 plus
// the last two digits, so M6103 gives 131. A code without a message, such as 999, leaves the
// second line empty.
TEST_F(RunEndTest, EveryReportKindHasItsLayoutAndStatus) {
  const ReportCase cases[] = {
      {"open", [] { report_run_time_error(kOpenNoSuchFile, Statement::kOpen, 15, "deck.dat"); },
       "\r\nrun-time error F6416: OPEN(deck.dat)\r\n- file not found\r\n", 1},
      {"console read", [] { report_run_time_error(kEndOfFile, Statement::kRead, kConsole); },
       "\r\nrun-time error F6501: READ(CON)\r\n- end of file encountered\r\n", 1},
      {"write on a unit",
       [] {
         // The unit must be connected first: the report takes the name from the unit table, which
         // has only an empty string for an unknown unit. An open report is handed its name
         // instead.
         open_named(16, "NUL");
         report_run_time_error(kWriteNoSpace, Statement::kWrite, 16);
       },
       "\r\nrun-time error F6422: WRITE(NUL)\r\n- no space left on device\r\n", 1},
      {"close", [] { report_run_time_error(kWriteAccessRefused, Statement::kClose, kConsole); },
       "\r\nrun-time error F6421: CLOSE(CON)\r\n- write access refused\r\n", 1},
      {"code without a message", [] { report_run_time_error(999, Statement::kRead, kConsole); },
       "\r\nrun-time error F6999: READ(CON)\r\n\r\n", 1},
      {"invalid", [] { report_arithmetic_error(kMathInvalid); },
       "\r\nrun-time error M6101: MATH\r\n- floating-point error: invalid\r\n", 129},
      {"divide", [] { report_arithmetic_error(kMathDivideByZero); },
       "\r\nrun-time error M6103: MATH\r\n- floating-point error: divide by 0\r\n", 131},
      {"overflow", [] { report_arithmetic_error(kMathOverflow); },
       "\r\nrun-time error M6104: MATH\r\n- floating-point error: overflow\r\n", 132},
      {"exp", [] { report_math_function_error("exp", kMathFunctionOverflow); },
       "\r\nrun-time error M6203: MATH\r\n- exp: OVERFLOW error\r\n", 1},
      {"pow", [] { report_math_function_error("pow", kMathDomain); },
       "\r\nrun-time error M6201: MATH\r\n- pow: DOMAIN error\r\n", 1},
      {"stack", [] { report_start_up_error(6000); },
       "\r\nrun-time error R6000\r\n- stack overflow\r\n", 255},
      {"floating point", [] { report_start_up_error(6002); },
       "\r\nrun-time error R6002\r\n- floating point not loaded\r\n", 255},
      {"integer divide", [] { report_start_up_error(6003); },
       "\r\nrun-time error R6003\r\n- integer divide by 0\r\n", 255},
      {"environment", [] { report_start_up_error(6009); },
       "\r\nrun-time error R6009\r\n- not enough space for environment\r\n", 255},
      {"refusal", [] { report_refusal(": READ(deck.dat)", "too many values"); },
       "\r\nrun-time error : READ(deck.dat)\r\n- too many values\r\n", 1},
  };
  for (const ReportCase& c : cases) {
    SCOPED_TRACE(c.what);
    // A pending console line is still ended when the units are closed.
    auto r = run_in_child([&] {
      write_literal(kConsole, " LINE");
      c.report();
    });
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, "LINE\r\n");
  }
}

// No buffer cuts a report, however long: a refusal of several hundred
// characters reaches standard error whole, with its line ending.
TEST_F(RunEndTest, ALongReportIsNotCut) {
  std::string message;
  // Numbered parts make a lost or repeated stretch visible. The loop ends after "part 178 ", at
  // 1501 characters.
  for (int k = 0; message.size() < 1500; ++k) message += "part " + std::to_string(k) + " ";
  const std::string context = ": READ(" + std::string(80, 'n') + ")";
  auto r = run_in_child([&] {
    write_literal(kConsole, " BEFORE");
    report_refusal(context.c_str(), message.c_str());
  });
  EXPECT_EQ(r.err, "\r\nrun-time error " + context + "\r\n- " + message + "\r\n");
  EXPECT_EQ(r.out, "BEFORE\r\n");
  EXPECT_EQ(r.status, 1);
}

TEST_F(RunEndTest, EveryReachableCodeHasAMessage) {
  // Kept by hand in step with RunTimeCode; a code added there is checked only once it is listed
  // here too.
  const int codes[] = {100, 101, 102, 103, 104, 302, 303, 405, 407, 412,
                       413, 414, 415, 416, 417, 418, 421, 422, 500, 501};
  for (int code : codes) {
    const char* message = run_time_message(code);
    // ASSERT leaves the test at a null message, before strlen could be given it.
    ASSERT_NE(message, nullptr) << code;
    EXPECT_GT(std::strlen(message), 5u) << code;
  }
}

}  // namespace
}  // namespace records
