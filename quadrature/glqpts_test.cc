/*
 * Runs the Gauss-Legendre table loader on a private copy of the shipped point file and compares
 * the global arrays with the same records decoded by small helpers here. The fixture makes the
 * copy's directory current, because the loader opens GLQ.PTS by its bare name. Cases that end the
 * run, or whose streams matter, go through a child process and are judged by its status, output
 * and files. The arrays are global and outlive a test, so a test presets or loads them before it
 * compares.
 */
#include "quadrature/glqpts.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "records/layout.h"
#include "records/read.h"
#include "records/run_files.h"
#include "records/units.h"
#include "records/write.h"
#include "testing/child.h"

namespace {

using testing_support::read_file;
using testing_support::run_in_child;
using testing_support::write_file;

const std::string kShipped = std::string(SOURCE_DIR) + "/quadrature/GLQ.PTS";

// The file's records, split on line feeds with the carriage returns removed.
std::vector<std::string> file_records(const std::string& bytes) {
  // A final line feed closes the last record and adds no empty one: "A\r\nB\r\n" and "A\r\nB" both
  // give two records. Empty lines in between are kept, so index k is record k + 1.
  std::vector<std::string> out;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t lf = bytes.find('\n', start);
    std::string line = bytes.substr(start, lf == std::string::npos ? std::string::npos : lf - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out.push_back(line);
    if (lf == std::string::npos) break;
    start = lf + 1;
  }
  return out;
}

// Field f (0..3) of a record, read independently of the loader: D becomes E
// and blanks give zero.
double field(const std::string& record, int f) {
  // Field 2, for example, is columns 41 to 60. A record that ends before the field starts counts
  // as blank there.
  std::string text = record.size() > static_cast<size_t>(20 * f) ? record.substr(20 * f, 20) : "";
  std::string cleaned;
  for (char c : text) {
    if (c == ' ') continue;
    cleaned += (c == 'D' || c == 'd') ? 'E' : c;
  }
  return cleaned.empty() ? 0.0 : std::strtod(cleaned.c_str(), nullptr);
}

class GlqptsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testing_support::make_temp_dir();
    write_file(dir_ + "/GLQ.PTS", read_file(kShipped));
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    // Saved before the change of directory, since TearDown has to leave dir_ before deleting it.
    previous_ = here;
    ASSERT_EQ(chdir(dir_.c_str()), 0);
    lines_ = file_records(read_file(kShipped));
  }
  void TearDown() override {
    ASSERT_EQ(chdir(previous_.c_str()), 0);
    std::string command = "rm -rf " + dir_;
    ASSERT_EQ(std::system(command.c_str()), 0);
  }

  // The loaded arrays must hold record `first_root` onward as the Part's
  // mirrored layout: r, -r, ... and w, w, ...
  void expect_loaded(int N, int first_root_record) {
    // Eight positions per record, rounded up: N = 4 takes 1 record, 20 takes 3 and 60 takes 8. The
    // weights follow the roots in as many records again, so N = 20 from record 10 has roots in 10
    // to 12 and weights in 13 to 15.
    const int nrec = N / 8 + (N % 8 != 0);
    for (int i = 0; i < nrec; ++i) {
      for (int f = 0; f < 4; ++f) {
        const int odd = 8 * i + 2 * f;  // element of position 8i + 2f + 1
        const double r = field(lines_[first_root_record - 1 + i], f);
        const double w = field(lines_[first_root_record - 1 + nrec + i], f);
        ASSERT_EQ(quadrature::glq_tables.glq_roots[odd], r) << "N " << N << " position " << odd + 1;
        ASSERT_EQ(quadrature::glq_tables.glq_weights[odd], w) << "N " << N;
        // A last record that is partly blank still stores its blank fields, but their mirrored
        // partners beyond N are not written. With N = 4 the fields go to elements 0, 2, 4 and 6,
        // the partners only to 1 and 3.
        if (odd + 1 < N) {
          ASSERT_EQ(quadrature::glq_tables.glq_roots[odd + 1], -r);
          ASSERT_EQ(quadrature::glq_tables.glq_weights[odd + 1], w);
        }
      }
    }
  }

  std::string dir_;
  std::string previous_;
  std::vector<std::string> lines_;
};

TEST_F(GlqptsTest, FourPointsFillPositionsOneToSevenFromRecordsEightAndNine) {
  // Roots lie between -1 and 1, so a remaining 99 marks an element the loader did not touch.
  for (double& v : quadrature::glq_tables.glq_roots) v = 99.0;
  for (double& v : quadrature::glq_tables.glq_weights) v = 99.0;
  quadrature::GLQPTS(4);
  expect_loaded(4, 8);
  const double* r = quadrature::glq_tables.glq_roots;
  const double* w = quadrature::glq_tables.glq_weights;
  EXPECT_DOUBLE_EQ(r[0], 0.8611363115940526);
  EXPECT_EQ(r[1], -r[0]);
  // Element 2 is the weight of the second root pair; elements 0 and 1 share that of the first.
  EXPECT_DOUBLE_EQ(w[2], 0.6521451548625461);
  // The blank third and fourth fields land in positions 5 and 7 as zero;
  // positions 6 and 8 onward are not written.
  EXPECT_EQ(r[4], 0.0);
  EXPECT_EQ(r[6], 0.0);
  EXPECT_EQ(r[5], 99.0);
  EXPECT_EQ(r[7], 99.0);
  EXPECT_EQ(w[5], 99.0);
  EXPECT_EQ(r[8], 99.0);
}

TEST_F(GlqptsTest, TwoFiftySixPointsWriteEveryPosition) {
  for (double& v : quadrature::glq_tables.glq_roots) v = 99.0;
  quadrature::GLQPTS(256);
  expect_loaded(256, 58);
  // The weights of a rule on -1 to 1 add up to the interval's length, 2. This catches a wrong
  // table value, which the comparison with the file itself cannot.
  long double sum = 0.0L;
  for (int k = 0; k < 256; ++k) {
    ASSERT_NE(quadrature::glq_tables.glq_roots[k], 99.0) << k;
    sum += quadrature::glq_tables.glq_weights[k];
  }
  EXPECT_NEAR(static_cast<double>(sum), 2.0, 1e-14);
}

TEST_F(GlqptsTest, TwoCallsEachReadFromTheStartAndKeepUnwrittenPositions) {
  quadrature::GLQPTS(60);
  expect_loaded(60, 16);
  // N = 20 writes nothing above element 22, so element 50 must survive the next call.
  const double kept = quadrature::glq_tables.glq_roots[50];
  // The records for 20 points stand before those for 60, so this call succeeds only if the file is
  // read from its start again.
  quadrature::GLQPTS(20);
  expect_loaded(20, 10);
  EXPECT_EQ(quadrature::glq_tables.glq_roots[50], kept);
  quadrature::GLQPTS(104);
  expect_loaded(104, 32);
}

TEST_F(GlqptsTest, HeadingRecordsMayBeEmptyOrLong) {
  std::vector<std::string> lines = lines_;
  // Records 1 and 4 both stand before the first table, which begins at record 8; their content and
  // length must not matter.
  lines[0] = "";
  lines[3] = std::string(300, 'h');
  std::string bytes;
  for (const std::string& l : lines) bytes += l + "\r\n";
  write_file("GLQ.PTS", bytes);
  quadrature::GLQPTS(4);
  expect_loaded(4, 8);
}

// Called from a program of its own, GLQPTS uses unit 77 and leaves it
// closed; the caller's units keep their files, their reading positions,
// their buffered records and a pending terminal line.
TEST_F(GlqptsTest, TheCallersUnitsAreLeftAsTheyWere) {
  write_file(dir_ + "/in.dat", "FIRST\r\nSECOND\r\nTHIRD\r\n");
  auto r = run_in_child(
      [] {
        constexpr records::Layout six = records::compiled_layout<"A6">;
        const auto literal = [](int unit, const char* notation) {
          records::write_formatted(unit, records::RuntimeLayout(notation), {});
        };
        const auto file_size = [](const char* name) {
          struct stat st;
          return stat(name, &st) == 0 ? std::to_string(st.st_size) : std::string("none");
        };
        char first[6], second[6];
        records::open_unit(15, "in.dat", 6, records::OpenStatus::kOld);
        records::read_formatted(15, six, {records::Target(first, 6)});
        records::open_unit(16, "report.out", 10, records::OpenStatus::kUnknown);
        // These two records are still in the unit's buffer when GLQPTS runs. The size 0 expected
        // for report.out shows that the call did not force them out.
        literal(16, R"(" R1")");
        literal(16, R"(" R2")");
        records::open_unit(31, "ERR", 3, records::OpenStatus::kUnknown);
        // Leaves the line pending on standard error. The later "+" record then adds only a
        // carriage return, giving "E1\rE2"; a line ended by GLQPTS would show as an extra CR LF.
        literal(31, R"(" E1")");

        quadrature::GLQPTS(4);

        // Taken before the units are used again, so it shows their state just after the call.
        std::string seen = std::string("77[") + records::unit_name(77) + "] 15[" +
                           records::unit_name(15) + "] 16[" + records::unit_name(16) + "] 31[" +
                           records::unit_name(31) + "] report.out " + file_size("report.out");
        // Getting SECOND here shows that unit 15 kept its place after the first record.
        records::read_formatted(15, six, {records::Target(second, 6)});
        seen += " read[" + std::string(first, 6) + "|" + std::string(second, 6) + "]";
        literal(16, R"(" R3")");
        literal(31, R"("+E2")");
        // GLQ.PTS is no longer connected: another unit may open it.
        records::open_unit(40, "GLQ.PTS", 7, records::OpenStatus::kOld);
        records::close_unit(40);
        for (int unit : {15, 16, 31}) records::close_unit(unit);
        seen += quadrature::glq_tables.glq_roots[1] < 0.0 ? " loaded" : " not loaded";
        ::write(1, seen.data(), seen.size());
      },
      "", dir_);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "77[] 15[in.dat] 16[report.out] 31[ERR] report.out 0 read[FIRST |SECOND] loaded");
  EXPECT_EQ(r.err, "E1\rE2\r\n");
  EXPECT_EQ(read_file(dir_ + "/report.out"), " R1\r\n R2\r\n R3\r\n");
  EXPECT_EQ(read_file(dir_ + "/in.dat"), "FIRST\r\nSECOND\r\nTHIRD\r\n");
}

TEST_F(GlqptsTest, AnyOtherNWritesTheMessageAndStops) {
  // A value between the valid ones, zero, one above the largest and a negative one.
  for (int N : {5, 0, 512, -4}) {
    auto r = run_in_child([&] {
      records::run_units.report = 16;
      records::open_unit(16, "report.out", 10, records::OpenStatus::kUnknown);
      quadrature::GLQPTS(N);
    }, "", dir_);
    // An invalid N is an orderly stop with status 0, unlike the file failures below, which end
    // with 1.
    EXPECT_EQ(r.status, 0) << N;
    EXPECT_EQ(r.out, "Stop - Program terminated.\r\n") << N;
    EXPECT_EQ(r.err, "") << N;
    // The leading 0 is the control character, which a disk file keeps as text. Reading the file
    // after the child has ended also shows that the stop wrote out the buffered report.
    EXPECT_EQ(read_file(dir_ + "/report.out"),
              "0                    *****  ERROR IN ROUTINE GLQPTS  *****\r\n"
              "                     NO. OF ROOTS SPECIFIED MUST EQUAL 4,20,60,104 OR 256\r\n")
        << N;
  }
}

TEST_F(GlqptsTest, FileFailuresEndTheRun) {
  struct Case {
    const char* name;
    std::string file;  // empty: no file at all
    int N;
    const char* err;
  };
  std::string bytes = read_file(kShipped);
  std::vector<std::string> lines = file_records(bytes);
  std::string short_file;
  // N = 60 needs records 16 to 31, so a file of 30 records runs out at the very last weight
  // record.
  for (int k = 0; k < 30; ++k) short_file += lines[k] + "\r\n";
  std::string bad = bytes;
  // Three characters replace three, so the field keeps its columns and only its content is at
  // fault. This is the first root of N = 4, in record 8.
  bad.replace(bad.find(".8611363115940526D0"), 3, ".8X");
  // The third weight of N = 20 (record 13, columns 41-60) spoiled.
  std::string bad_weight;
  for (size_t k = 0; k < lines.size(); ++k) {
    std::string line = lines[k];
    // Index 12 is record 13 and index 45 is column 46, inside the third field.
    if (k == 12) line[45] = '#';
    bad_weight += line + "\r\n";
  }
  // The first case pairs a missing file with N = 5: the open error must appear, which shows that
  // the file is opened before N is checked.
  const Case cases[] = {
      {"missing, even for an invalid N", "", 5,
       "\r\nrun-time error F6416: OPEN(GLQ.PTS)\r\n- file not found\r\n"},
      {"short", short_file, 60,
       "\r\nrun-time error F6501: READ(GLQ.PTS)\r\n- end of file encountered\r\n"},
      {"bad field", bad, 4,
       "\r\nrun-time error F6103: READ(GLQ.PTS)\r\n"
       "- invalid character in real field (line 8, columns 1-20)\r\n"},
      {"bad weight", bad_weight, 20,
       "\r\nrun-time error F6103: READ(GLQ.PTS)\r\n"
       "- invalid character in real field (line 13, columns 41-60)\r\n"},
  };
  for (const Case& c : cases) {
    // Clears the fixture's copy or the previous case's file, so that an empty text really means a
    // missing file.
    std::remove((dir_ + "/GLQ.PTS").c_str());
    if (!c.file.empty()) write_file(dir_ + "/GLQ.PTS", c.file);
    auto r = run_in_child([&] { quadrature::GLQPTS(c.N); }, "", dir_);
    EXPECT_EQ(r.status, 1) << c.name;
    EXPECT_EQ(r.err, c.err) << c.name;
    EXPECT_EQ(r.out, "") << c.name;
  }
}

}  // namespace
