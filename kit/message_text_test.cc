/*
 * Checks the cutting and quoting of quote() and the NUL rewriting of printable(), first by direct
 * calls and then in the error lines of the real program. The later tests run the program at
 * KIT_PROGRAM_PATH in a scratch directory and compare its exit status and standard error in full.
 * Expected lines are exact, so a change of a message's wording has to be made here as well.
 */
#include "kit/message_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/child.h"
#include "testing/scratch_dir.h"

namespace kit {
namespace {

TEST(MessageText, QuotesShortTextsWhole) {
  EXPECT_EQ(quote(""), "''");
  EXPECT_EQ(quote("colour"), "'colour'");
  // The limit itself is still whole: quote() cuts from kQuotedLength + 1 bytes on.
  const std::string longest(kQuotedLength, 'k');
  EXPECT_EQ(quote(longest), "'" + longest + "'");
}

TEST(MessageText, CutsALongTextAndGivesItsLength) {
  const std::string key(10 * 1024 * 1024, 'k');
  const std::string q = quote(key);
  // The cut leaves 64 - 3 = 61 bytes, the three dots making up the rest, and the size given is
  // that of the uncut text.
  EXPECT_EQ(q, "'" + std::string(kQuotedLength - 3, 'k') + "...' (10485760 bytes)");
  EXPECT_LT(q.size(), 100u);
  // One byte over the limit is cut too.
  EXPECT_EQ(quote(std::string(kQuotedLength + 1, 'a')),
            "'" + std::string(kQuotedLength - 3, 'a') + "...' (65 bytes)");
}

// A cut never splits a UTF-8 character: the two-byte 'é' straddling the cut
// is left out whole.
TEST(MessageText, CutsBeforeACharacterNotInsideIt) {
  // 60 + 2 + 8 = 70 bytes. The cut starts at index 61, on the second byte of the character, and
  // steps back to 60.
  const std::string text = std::string(kQuotedLength - 4, 'a') + "\xC3\xA9" + "bbbbbbbb";
  EXPECT_EQ(quote(text), "'" + std::string(kQuotedLength - 4, 'a') + "...' (70 bytes)");
  // One byte earlier the character takes indexes 59 and 60, so the cut at 61 already falls on a
  // boundary and keeps it.
  const std::string whole = std::string(kQuotedLength - 5, 'a') + "\xC3\xA9" + "bbbbbbbb";
  EXPECT_EQ(quote(whole),
            "'" + std::string(kQuotedLength - 5, 'a') + "\xC3\xA9" + "...' (69 bytes)");
}

TEST(MessageText, WritesNulBytesSoTheLineGoesOn) {
  using namespace std::string_literals;
  // The s suffix keeps the bytes after the NUL; a plain literal would end there on its way to a
  // string_view.
  EXPECT_EQ(printable("c '1\0' is not a finite number"s), "c '1\\0' is not a finite number");
  EXPECT_EQ(printable("\0\0"s), "\\0\\0");
  EXPECT_EQ(printable("plain, tab\there"), "plain, tab\there");
}

}  // namespace
}  // namespace kit

namespace kit {
namespace {

class KitMessages : public testing_support::ScratchDirTest {
 protected:
  testing_support::ChildResult kit(const std::vector<std::string>& args) const {
    return testing_support::run_program(KIT_PROGRAM_PATH, args, "", dir_);
  }
};

const std::vector<std::string> kTracer = {"--boundary", "first", "--velocity", "0.5",
                                          "--dispersion", "1.25", "--x", "25"};

// The extra options come last, so a test can repeat one of kTracer's, as the second --velocity
// does below.
std::vector<std::string> table_with(std::vector<std::string> extra) {
  std::vector<std::string> args = {"table"};
  args.insert(args.end(), kTracer.begin(), kTracer.end());
  args.insert(args.end(), extra.begin(), extra.end());
  return args;
}

// A number takes one sign, and one too small for a double is said to be.
TEST_F(KitMessages, NumbersThatAreNoneOrUnderflowAreRefused) {
  const struct {
    std::vector<std::string> args;
    std::string line;
  } cases[] = {
      {table_with({"--t", "1", "--velocity", "+-0.5"}),
       "soltran-kit: error: --velocity must be a finite number, not '+-0.5'\n"},
      {table_with({"--t", "+-1"}),
       "soltran-kit: error: --t: list '+-1': '+-1' is not a finite number\n"},
      {table_with({"--t", "1", "--decay", "1e-400"}),
       "soltran-kit: error: --decay '1e-400' underflows: it is nearer 0 than the smallest "
       "double, 5e-324\n"},
      {table_with({"--t", "1e-400:1:3"}),
       "soltran-kit: error: --t: range '1e-400:1:3': '1e-400' underflows: it is nearer 0 than "
       "the smallest double, 5e-324\n"},
  };
  for (const auto& k : cases) {
    const testing_support::ChildResult r = kit(k.args);
    EXPECT_EQ(r.status, 2) << k.line;
    EXPECT_EQ(r.err, k.line);
    EXPECT_EQ(r.out, "");
  }
}

TEST_F(KitMessages, ALongUnknownKeyMakesAShortLine) {
  testing_support::write_file(at("case.toml"),
                              "boundary = \"first\"\n" + std::string(10 << 20, 'k') + " = 1\n");
  const testing_support::ChildResult r = kit({"table", "case.toml", "--t", "1"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "soltran-kit: error: case.toml:2: unknown key '" + std::string(61, 'k') +
                       "...' (10485760 bytes) (the keys are the long option names)\n");
}

// The line goes on past a NUL byte of the observations, which it shows as \0.
TEST_F(KitMessages, ANulByteOfTheInputIsShownNotObeyed) {
  using namespace std::string_literals;
  testing_support::write_file(at("obs.csv"), "x,t,c\n25,40,0\0.5\n"s);
  const std::vector<std::string> args = {"fit",        "obs.csv",      "--fit",
                                         "velocity",   "--boundary",   "first",
                                         "--velocity", "0.5",          "--dispersion",
                                         "1.25"};
  const testing_support::ChildResult r = kit(args);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "soltran-kit: error: obs.csv, line 2: c '0\\0.5' is not a finite number\n");
}

}  // namespace
}  // namespace kit
