// The [uncertain] and [correlation] tables: which keys are bounds and which
// a range, the fixed order of the parameters, and where the matrix's
// entries go.
#include "kit/uncertainty_case.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/child.h"
#include "testing/scratch_dir.h"

namespace {

// Each test writes a TOML text to case.toml in the scratch directory and reads it back with
// read_uncertain_case, so finding the file, parsing it and checking the tables are exercised
// together. The fixture's read passes on the result and leaves the case and the error with the
// test, which prints the error when a good text is refused. Good texts are checked by what the
// distributions compute (cdf, quantile) and by the Cholesky factor of the correlation; bad ones by
// a part of the message.
class UncertaintyCaseTest : public testing_support::ScratchDirTest {
 protected:
  bool read(const std::string& text, kit::UncertainCase& u, std::string& error) {
    testing_support::write_file(at("case.toml"), text);
    return kit::read_uncertain_case(at("case.toml"), u, error);
  }
};

TEST_F(UncertaintyCaseTest, LowAndHighBoundANormalButAreTheRangeOfAUniform) {
  kit::UncertainCase u;
  std::string error;
  ASSERT_TRUE(read("[uncertain]\n"
                   "velocity = {dist = \"normal\", mean = 1, sd = 1, low = 0.5, high = 2}\n"
                   "decay = {dist = \"uniform\", low = 0.5, high = 2}\n"
                   "c0 = {dist = \"log-uniform\", low = 1, high = 100}\n",
                   u, error))
      << error;
  ASSERT_EQ(u.parameters.size(), 3u);
  // The fixed order: velocity before decay before c0, whatever the file's.
  EXPECT_EQ(u.parameters[0].name, "velocity");
  EXPECT_EQ(u.parameters[1].name, "decay");
  EXPECT_EQ(u.parameters[2].name, "c0");
  const auto& normal = u.parameters[0].distribution;
  EXPECT_TRUE(normal.is_truncated());
  // Exact equality on purpose: without the truncation this normal would give about 0.31 here and
  // 0.84 at 2, so 0 and 1 can come only from the bounds.
  EXPECT_EQ(normal.cdf(0.5), 0.0);
  EXPECT_EQ(normal.cdf(2.0), 1.0);
  const auto& uniform = u.parameters[1].distribution;
  EXPECT_FALSE(uniform.is_truncated());
  // The middle of the range, (0.5 + 2) / 2.
  EXPECT_DOUBLE_EQ(uniform.quantile(0.5), 1.25);
  // The median of a log-uniform is the geometric mean of its ends, sqrt(1 * 100) = 10; a plain
  // uniform would give 50.5.
  EXPECT_NEAR(u.parameters[2].distribution.quantile(0.5), 10.0, 1e-12);
  EXPECT_FALSE(u.correlation);
}

// Listed in another order than the parameters', and with a parameter left
// out (independent): L L^T must be the matrix at the parameters' places.
TEST_F(UncertaintyCaseTest, TheMatrixGoesWhereItsNamesSay) {
  kit::UncertainCase u;
  std::string error;
  ASSERT_TRUE(read("[uncertain]\n"
                   "velocity = {dist = \"normal\", mean = 1, sd = 0.1}\n"
                   "retardation = {dist = \"uniform\", low = 1, high = 2}\n"
                   "c0 = {dist = \"uniform\", low = 1, high = 2}\n"
                   "[correlation]\nparameters = [\"c0\", \"velocity\"]\n"
                   "matrix = [[1, 0.3], [0.3, 1]]\n",
                   u, error))
      << error;
  ASSERT_TRUE(u.correlation);
  const auto& l = u.correlation->cholesky();
  // Three parameters make it 3 x 3, although the file's matrix names only two.
  ASSERT_EQ(l.size(), 9u);
  double r[9] = {};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) r[i * 3 + j] += l[i * 3 + k] * l[j * 3 + k];
  // velocity 0, retardation 1, c0 2.
  const double expected[9] = {1, 0, 0.3, 0, 1, 0, 0.3, 0, 1};
  // The file lists c0 first, yet its 0.3 with velocity must land at r[2] and r[6], while
  // retardation keeps a row of the identity.
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(r[i], expected[i], 1e-15) << i;
}

TEST_F(UncertaintyCaseTest, MalformedTablesNameTheFileAndLine) {
  const struct {
    const char* text;
    const char* message;
  } rows[] = {
      {"[uncertain]\nvelocity = 0.5\n", "case.toml:2: velocity: needs a table"},
      {"[uncertain]\nvelocity = {mean = 1, sd = 1}\n", "velocity: needs dist ="},
      {"[uncertain]\nvelocity = {dist = \"normal\", mean = \"a\", sd = 1}\n", "must be a number"},
      {"[uncertain]\nvelocity = {dist = \"normal\", mean = 1, sd = 1, mode = 2}\n",
       "'mode' does not belong here"},
      {"[uncertain]\nvelocity = {dist = \"normal\", mean = 1, sd = 1}\n[correlation]\n"
       "parameters = [\"velocity\"]\nmatrix = [[1, 0]]\n",
       "row 1 of the matrix needs 1 numbers"},
      {"[uncertain]\nvelocity = {dist = \"normal\", mean = 1, sd = 1}\n[correlation]\n"
       "parameters = [\"velocity\", \"velocity\"]\nmatrix = [[1, 0], [0, 1]]\n",
       "listed twice"},
      {"[uncertain]\nvelocity = {dist = \"normal\", mean = 1, sd = 1}\n[correlation]\n"
       "matrix = [[1]]\n",
       "needs parameters = [names]"},
  };
  for (const auto& row : rows) {
    // New for each row, so that a message left by an earlier row cannot satisfy this one.
    kit::UncertainCase u;
    std::string error;
    EXPECT_FALSE(read(row.text, u, error)) << row.text;
    // A search rather than equality, since the message starts with the scratch directory's path,
    // which changes.
    EXPECT_NE(error.find(row.message), std::string::npos) << row.text << " -> " << error;
  }
}

}  // namespace
