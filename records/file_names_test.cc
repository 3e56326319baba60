/*
 * Checks the name rules at two levels. The first tests call the functions directly with tables of
 * names. The later ones open units in a child process, so that what reaches standard output,
 * standard error and the scratch directory can be compared with what each name should select. The
 * last test also feeds the child console input, to follow a blank name from the arguments to the
 * question put when they run out.
 */
#include "records/file_names.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "records/layout.h"
#include "records/units.h"
#include "records/write.h"
#include "testing/child.h"
#include "testing/scratch_dir.h"
#include "testing/unit_records.h"

namespace records {
namespace {

using testing_support::exists;
using testing_support::kBlankNameQuestion;
using testing_support::open_named;
using testing_support::read_file;
using testing_support::run_in_child;
using testing_support::write_literal;

class FileNamesTest : public testing_support::ScratchDirTest {};

std::string trimmed(const char* name, int length, int limit) {
  char out[kMaxNameLength + 1];
  // The filling holds no NUL, so the end of the returned string has to come from trim_name itself.
  std::memset(out, '#', sizeof out);
  trim_name(name, length, limit, out);
  return out;
}

TEST(TrimName, BlanksAtBothEndsGoInnerOnesStay) {
  struct Case {
    const char* name;
    int length;
    int limit;
    const char* expected;
  };
  const Case cases[] = {
      {"  deck.dat  ", 12, 80, "deck.dat"},
      {"my deck", 7, 80, "my deck"},
      {"", 0, 80, ""},
      {"     ", 5, 80, ""},
      {"ab  cd", 4, 80, "ab"},        // only the first `length` characters count
      {"  abcdef", 8, 3, "abc"},      // the limit applies after the leading blanks
      {"	x ", 3, 80, "	x"},         // only blanks are removed
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(trimmed(c.name, c.length, c.limit), c.expected);
  }
}

TEST(SameNameIgnoringCase, LettersOnlyMatchAcrossCase) {
  EXPECT_TRUE(same_name_ignoring_case("deck.dat", "DECK.DAT"));
  EXPECT_TRUE(same_name_ignoring_case("Deck.Dat", "dECK.dAT"));
  EXPECT_TRUE(same_name_ignoring_case("", ""));
  EXPECT_FALSE(same_name_ignoring_case("deck", "deck.dat"));
  EXPECT_FALSE(same_name_ignoring_case("deck.dat", "deck"));
  // '[' and '{' lie 32 apart like the letters but are not letters.
  EXPECT_FALSE(same_name_ignoring_case("a[", "a{"));
  // These are the characters just below 'A' and 'a', also 32 apart, so they test the lower edge of
  // the letter range as the brackets test the upper one.
  EXPECT_FALSE(same_name_ignoring_case("@", "`"));
}

TEST(DeviceOf, NamesAndTheirStreams) {
  struct Case {
    const char* name;
    bool is_device;
    Device device;
    bool reads_console;
  };
  const Case cases[] = {
      {"CON", true, Device::kStdout, true},    {"user", true, Device::kStdout, true},
      {"Con.txt", true, Device::kStdout, true}, {"PRN", true, Device::kStdout, false},
      {"lpt1", true, Device::kStdout, false},  {"COM1.x", true, Device::kStdout, false},
      {"aux", true, Device::kStdout, false},   {"LINE", true, Device::kStdout, false},
      {"err", true, Device::kStderr, false},   {"NUL", true, Device::kNull, false},
      {"nul.a.b", false, {}, false},           // the stem is all before the last "."
      {"CONS", false, {}, false},              {"NU", false, {}, false},
      {"x.NUL", false, {}, false},             {"LPT2", false, {}, false},
      {"", false, {}, false},                  {".CON", false, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both start values differ from what a row such as PRN expects (standard output, no console),
    // so that row passes only if device_of writes both results.
    Device device = Device::kNull;
    bool reads_console = true;
    ASSERT_EQ(device_of(c.name, &device, &reads_console), c.is_device);
    // For a name that is no device, the two results are not checked.
    if (c.is_device) {
      EXPECT_EQ(device, c.device);
      EXPECT_EQ(reads_console, c.reads_console);
    }
  }
}

TEST(TakeArgumentName, EachArgumentOnceInOrderThenNone) {
  static char prog[] = "prog";
  static char first[] = "  first.dat ";
  static char blank[] = "   ";
  // Static storage starts as zeros, so after 90 letters are set the last byte still ends the
  // string.
  static char wide[91];
  std::memset(wide, 'w', 90);
  char* argv[] = {prog, first, blank, wide, nullptr};
  CommandLine arguments{4, argv, 1};
  char name[kMaxNameLength + 1];
  take_argument_name(arguments, name);
  EXPECT_STREQ(name, "first.dat");
  take_argument_name(arguments, name);  // a blank argument is used up all the same
  EXPECT_STREQ(name, "");
  take_argument_name(arguments, name);
  EXPECT_EQ(std::string(name), std::string(79, 'w'));
  take_argument_name(arguments, name);
  EXPECT_STREQ(name, "");
  // The fourth call found nothing left and did not move the index: it went 1, 2, 3, 4 over the
  // three arguments and stays at argc.
  EXPECT_EQ(arguments.next, 4);

  // Here argc is 0 and next is 1, so the call returns before it touches the null argv.
  CommandLine none;  // no arguments given at all
  take_argument_name(none, name);
  EXPECT_STREQ(name, "");
}

struct DeviceCase {
  const char* name;
  char stream;  // 'o' standard output, 'e' standard error, 'n' nothing, 'f' a file
};

TEST_F(FileNamesTest, DeviceNamesConnectStandardDevices) {
  // "NULL" has a length that device_of accepts but matches no entry, so it becomes a file. "NUL."
  // loses its point, leaves the stem "NUL" and is the null device.
  const DeviceCase cases[] = {
      {"NUL", 'n'},  {"nul", 'n'},      {"Nul.dat", 'n'}, {"CON", 'o'},  {"user.x", 'o'},
      {"PRN", 'o'},  {"lpt1.txt", 'o'}, {"aux", 'o'},     {"COM1", 'o'}, {"Line", 'o'},
      {"ERR", 'e'},  {"NULL", 'f'},     {"x.NUL", 'f'},   {"CONS", 'f'}, {"NU", 'f'},
      {"NUL.", 'n'},
  };
  // Shown by the console rules: "1" starts a new page, the line then waits
  // for its ending, which the closing writes.
  const std::string shown = std::string("\r\n\f\b \r") + "PAGE\r\n";
  for (const DeviceCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = run_in_child(
        [&] {
          open_named(16, c.name);
          write_literal(16, "1PAGE");
          close_unit(16);
        },
        "", dir_);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, c.stream == 'o' ? shown : "");
    EXPECT_EQ(r.err, c.stream == 'e' ? shown : "");
    // A device name must leave no file of that name behind.
    EXPECT_EQ(exists(at(c.name)), c.stream == 'f');
    if (c.stream == 'f') {
      // In a file the leading "1" stays as data, whereas on a device it is turned into the page
      // control.
      EXPECT_EQ(read_file(at(c.name)), "1PAGE\r\n");
    }
    std::remove(at(c.name).c_str());
  }
}

TEST_F(FileNamesTest, BlankNamesTakeTheArgumentsInOrderThenAsk) {
  const std::string long_name(79, 'a');
  // Three arguments serve units 15, 16 and 18 in the order of opening, not of unit number. Unit 17
  // finds none left and asks. The first reply is blank, so the question is put again, and the
  // second reply gives third.dat.
  auto r = run_in_child(
      [] {
        static char prog[] = "prog";
        static char first[] = "first.dat";
        static char second[] = "  second.dat  ";
        static char third[91];
        std::memset(third, 'a', 90);
        static char* argv[] = {prog, first, second, third, nullptr};
        set_command_line(4, argv);
        open_named(15, "    ");
        open_named(16, "");
        open_named(18, " ");
        // Leaves a console line open, to show that it is ended before the question appears.
        write_literal(kConsole, " PENDING");
        open_named(17, "  ");
        constexpr Layout name_record = compiled_layout<R"(" ", A20)">;
        // Each unit writes its own name into its file, which ties the unit number to the name it
        // got. Unit 18 is left out because its 79 characters would not fit the 20-byte buffer.
        for (int unit : {15, 16, 17}) {
          char name[20];
          std::memset(name, ' ', sizeof name);
          // Copies the name without its NUL, so the rest of the field stays blank as A20 writes
          // it.
          std::memcpy(name, unit_name(unit), std::strlen(unit_name(unit)));
          write_formatted(unit, name_record, {Value(name, 20)});
          close_unit(unit);
        }
        close_unit(18);
        flush_console();
      },
      "   \r\n  third.dat \r\n", dir_);
  const std::string question17 = std::string(kBlankNameQuestion) + "17? ";
  EXPECT_EQ(r.out, "PENDING\r\n" + question17 + question17);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  // The record is one blank from the layout and then 20 columns: 9 for "first.dat" and 11 blanks.
  EXPECT_EQ(read_file(at("first.dat")), " first.dat" + std::string(11, ' ') + "\r\n");
  EXPECT_EQ(read_file(at("second.dat")), " second.dat" + std::string(10, ' ') + "\r\n");
  EXPECT_EQ(read_file(at("third.dat")), " third.dat" + std::string(11, ' ') + "\r\n");
  // The argument had 90 letters, and the file exists under the first 79.
  EXPECT_TRUE(exists(at(long_name)));
}

}  // namespace
}  // namespace records
