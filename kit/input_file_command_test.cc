// The subcommands' input files as users hand them over: a FIFO nobody
// writes to, a device that never ends, a directory, a file too large to
// hold, and observation files as spreadsheets and R write them.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "testing/child.h"
#include "testing/scratch_dir.h"

namespace {

using testing_support::ChildResult;
using testing_support::read_file;
using testing_support::write_file;

class KitInputFiles : public testing_support::ScratchDirTest {
 protected:
  // The program in the scratch directory. A read that waits for a FIFO's
  // writer or never ends is stopped by the alarm (status 1014), so the
  // test fails instead of hanging.
  ChildResult kit(const std::vector<std::string>& args) const {
    return testing_support::run_program(KIT_PROGRAM_PATH, args, "", dir_, [] { alarm(20); });
  }

  void SetUp() override {
    ScratchDirTest::SetUp();
    ASSERT_EQ(mkfifo(at("fifo").c_str(), 0644), 0);
    ASSERT_EQ(mkfifo(at("fifo.toml").c_str(), 0644), 0);
    ASSERT_EQ(mkdir(at("dir").c_str(), 0755), 0);
    write_file(at("case.toml"),
               "boundary = \"first\"\nvelocity = 1\ndispersion = 1\nx = [1]\nt = [1]\n");
  }
};

TEST_F(KitInputFiles, WhatIsNotARegularFileIsRefusedAtOnceWithStatusTwo) {
  const std::string fifo = "it is a FIFO, not a regular file";
  const std::string device = "it is a character device, not a regular file";
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  std::vector<Case> cases = {
      {{"table", "fifo"}, "cannot open case 'fifo': " + fifo},
      {{"table", "fifo.toml"}, "cannot open case 'fifo.toml': " + fifo},
      {{"times", "/dev/zero", "--peak"}, "cannot open case '/dev/zero': " + device},
      {{"check", "fifo"}, "cannot read deck 'fifo': " + fifo},
      {{"check", "/dev/zero"}, "cannot read deck '/dev/zero': " + device},
      {{"check", "dir"}, "cannot read deck 'dir': it is a directory"},
      {{"fit", "fifo", "case.toml", "--fit", "velocity"},
       "cannot read observations 'fifo': " + fifo},
      {{"fit", "/dev/zero", "case.toml", "--fit", "velocity"},
       "cannot read observations '/dev/zero': " + device},
      {{"fit", "dir", "case.toml", "--fit", "velocity"},
       "cannot read observations 'dir': it is a directory"},
  };
  if (KIT_HAS_PLOT) {
    cases.push_back({{"plot", "case.toml", "--observations", "fifo", "-o", "f.svg"},
                     "cannot read observations 'fifo': " + fifo});
    cases.push_back({{"plot", "case.toml", "--observations", "/dev/zero", "-o", "f.svg"},
                     "cannot read observations '/dev/zero': " + device});
    cases.push_back({{"plot", "fifo", "-o", "f.svg"}, "cannot open case 'fifo': " + fifo});
  }
  for (const Case& k : cases) {
    const ChildResult r = kit(k.args);
    EXPECT_EQ(r.status, 2) << k.args[0] << " " << k.args[1];
    EXPECT_EQ(r.err, "soltran-kit: error: " + k.error + "\n");
    EXPECT_EQ(r.out, "");
  }
  EXPECT_EQ(testing_support::directory_entries(dir_),
            (std::vector<std::string>{"case.toml", "dir", "fifo", "fifo.toml"}));
}

TEST_F(KitInputFiles, FilesBeyondTheLimitAreRefusedUnread) {
  // Sparse: 64 MiB and one byte that take no room on the disk.
  for (const char* name : {"big", "big.toml"}) {
    ASSERT_EQ(truncate((write_file(at(name), "x"), at(name)).c_str(), (64 << 20) + 1), 0);
  }
  const std::string over = "it is larger than 64 MiB, the most an input file may hold";
  const struct {
    std::vector<std::string> args;
    std::string error;
  } cases[] = {
      {{"check", "big"}, "cannot read deck 'big': " + over},
      {{"table", "big.toml"}, "cannot open case 'big.toml': " + over},
      {{"fit", "big", "case.toml", "--fit", "velocity"},
       "cannot read observations 'big': " + over},
  };
  for (const auto& k : cases) {
    const ChildResult r = kit(k.args);
    EXPECT_EQ(r.status, 2) << k.args[0];
    EXPECT_EQ(r.err, "soltran-kit: error: " + k.error + "\n");
  }
}

// The example column data as a spreadsheet in a country with decimal commas
// saves it ("CSV UTF-8": a byte-order mark, semicolons, CR LF), and as R's
// write.csv writes it (quoted names and texts, a row-name column): the fit
// is the same as from the plain file, byte for byte.
TEST_F(KitInputFiles, ObservationsFromSpreadsheetsAndRFitAsThePlainFile) {
  const std::string plain = read_file(SOURCE_DIR "/examples/column.csv");
  ASSERT_FALSE(plain.empty());
  std::string spreadsheet = "\xEF\xBB\xBF", r_file;
  int row = 0;
  size_t b = 0;
  while (b < plain.size()) {
    const size_t e = plain.find('\n', b);
    const std::string line = plain.substr(b, e - b);
    b = e + 1;
    std::string semicolons = line, quoted = row == 0 ? "\"\"," : std::to_string(row) + ",";
    for (char& ch : semicolons) {
      if (ch == ',') ch = ';';
      else if (ch == '.') ch = ',';
    }
    spreadsheet += semicolons + "\r\n";
    // The first field (the sample name, or the header's names) is quoted.
    size_t comma = 0, start = 0;
    for (int field = 0; comma != std::string::npos; ++field) {
      comma = line.find(',', start);
      const std::string f = line.substr(start, comma - start);
      quoted += (row == 0 || field == 0 ? "\"" + f + "\"" : f) +
                (comma == std::string::npos ? "" : ",");
      start = comma + 1;
    }
    r_file += quoted + "\n";
    ++row;
  }
  write_file(at("plain.csv"), plain);
  write_file(at("spreadsheet.csv"), spreadsheet);
  write_file(at("r.csv"), r_file);
  const std::vector<std::string> options = {
      "--boundary", "third", "--c0", "50", "--velocity", "1.2", "--dispersion", "1",
      "--retardation", "2", "--decay", "0.005", "--pulse", "10",
      "--fit", "dispersion,retardation,decay"};
  auto fit = [&](const std::string& file) {
    std::vector<std::string> args = {"fit", file};
    args.insert(args.end(), options.begin(), options.end());
    return kit(args);
  };
  const ChildResult expected = fit("plain.csv");
  ASSERT_EQ(expected.status, 0) << expected.err;
  ASSERT_NE(expected.out.find("fit of"), std::string::npos);
  for (const char* file : {"spreadsheet.csv", "r.csv"}) {
    const ChildResult r = fit(file);
    EXPECT_EQ(r.status, 0) << file << ": " << r.err;
    EXPECT_EQ(r.out, expected.out) << file;
    EXPECT_EQ(r.err, expected.err) << file;
  }
  // A header that names c twice is refused, where the first was once taken.
  write_file(at("twice.csv"), "x,t,c,C\n1,2,3,4\n");
  const ChildResult twice = fit("twice.csv");
  EXPECT_EQ(twice.status, 2);
  EXPECT_EQ(twice.err,
            "soltran-kit: error: twice.csv, line 1: the header names column 'c' twice: field 3 "
            "'c' and field 4 'C'\n");
}

}  // namespace
