// The column options' parsers: inlet histories as text and as CSV files,
// and the column's numbers.
#include "kit/column_case.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/scratch_dir.h"

namespace kit {
namespace {

using testing_support::write_file;

// The accepted texts show that blanks around either number are allowed and that a concentration
// may be negative, while a time may not repeat. A trailing comma is refused as an empty pair, not
// ignored.
TEST(ColumnInlet, TextOfPairs) {
  const struct {
    const char* text;
    std::vector<InletStep> steps;  // empty: refused with `error`
    const char* error;
  } cases[] = {
      {"0:1", {{0, 1}}, ""},
      {"0:1,2.5:0.25, 4 : 0", {{0, 1}, {2.5, 0.25}, {4, 0}}, ""},
      {"1e-3:2,1:-0.5", {{1e-3, 2}, {1, -0.5}}, ""},
      {"", {}, "--inlet: '' is not a time:concentration pair"},
      {"0:1,", {}, "--inlet: '' is not a time:concentration pair"},
      {"0:1,1:0,1:2", {}, "--inlet: times must ascend, but 1 follows 1"},
      {"0:nan", {}, "--inlet: 'nan' is not a finite number"},
      {"1e999:1", {}, "--inlet: '1e999' is not a finite number"},
  };
  for (const auto& c : cases) {
    std::vector<InletStep> steps;
    std::string error;
    const bool ok = parse_inlet(c.text, steps, error);
    // An accepted text yields at least one step, so an empty expected list can stand for a
    // refusal.
    EXPECT_EQ(ok, !c.steps.empty()) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
    if (!ok) continue;
    // Stops the test on a wrong count, since the loop below indexes both lists by the size of one.
    ASSERT_EQ(steps.size(), c.steps.size()) << c.text;
    for (std::size_t k = 0; k < steps.size(); ++k) {
      EXPECT_EQ(steps[k].time, c.steps[k].time) << c.text;
      EXPECT_EQ(steps[k].value, c.steps[k].value) << c.text;
    }
  }
}

class ColumnInletFile : public testing_support::ScratchDirTest {};

// The expected line numbers count every line of the file: the stray second header is reported at
// 3. A count of 0 steps marks a refusal.
TEST_F(ColumnInletFile, RowsHeaderAndComments) {
  const std::string path = at("inlet.csv");
  const struct {
    const char* bytes;
    std::size_t steps;
    std::string error;  // after the path
  } cases[] = {
      {"t,c\n0,1\n3,0\n", 2, ""},
      {"# a record\n\n0,1\r\n3,0.5\r\n", 2, ""},
      {"0,1\n3,0,7\n", 0, ":2: a row is t,c (two columns)"},
      {"t,c\n0,1\nt,c\n", 0, ":3: 't' is not a finite number"},
      {"t,c\n", 0, "' holds no time:concentration pair"},
      {"0,1\n-1,0\n", 0, "': time -1 is below 0"},
  };
  for (const auto& c : cases) {
    // Each case overwrites the same file, so the cases must run one after another.
    write_file(path, c.bytes);
    std::vector<InletStep> steps;
    std::string error;
    const bool ok = read_inlet_file(path, steps, error);
    EXPECT_EQ(ok, c.steps > 0) << c.bytes;
    if (ok) {
      EXPECT_EQ(steps.size(), c.steps) << c.bytes;
    } else {
      // Looks for a fragment only, because the message also holds the scratch directory's path.
      EXPECT_NE(error.find(c.error), std::string::npos) << c.bytes << " -> " << error;
    }
  }
  std::vector<InletStep> steps;
  std::string error;
  EXPECT_FALSE(read_inlet_file(at("absent.csv"), steps, error));
  // Compares the beginning alone; the reason after the colon comes from the file reader and is
  // left open.
  EXPECT_EQ(error.rfind("cannot open inlet file '" + at("absent.csv") + "': ", 0), 0u) << error;
}

// The calls build on one ColumnCase, so the model set first is still there when
// uses_column_solution is asked.
TEST(ColumnOptions, WordsAndNumbers) {
  ColumnCase k;
  std::string error;
  EXPECT_TRUE(set_column_option(k, "model", "two-region", error));
  EXPECT_EQ(k.model, ColumnModel::kTwoRegion);
  EXPECT_TRUE(set_column_option(k, "beta", "0.25", error));
  // Comparing an optional with a number is true only if it is set, so this also proves that beta
  // was stored.
  EXPECT_EQ(k.beta, 0.25);
  EXPECT_TRUE(uses_column_solution(k));
  EXPECT_FALSE(set_column_option(k, "omega", "fast", error));
  EXPECT_EQ(error, "--omega 'fast' is not a finite number");
  // 1.0 passes the finite check, so the refusal comes from the name having no number field.
  EXPECT_FALSE(set_column_number(k, "model", 1.0, error));
  EXPECT_EQ(error, "--model takes a word, not a number");
  EXPECT_FALSE(uses_column_solution(ColumnCase{}));
}

}  // namespace
}  // namespace kit
