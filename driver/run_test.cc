// Whole runs of the program, as a user makes them: a fresh directory holding
// the deck, the two file names typed on standard input, and afterwards the
// report, the console output, the error output and the exit status compared
// byte for byte with the fixtures in driver/testdata (made by
// make_expected.py there, from a model of the run independent of this code).
//
// A case <name> is the set of files <name>.*:
//   .dat     the deck, copied to deck.dat (absent: no deck in the directory)
//   .stdin   the console input
//   .args    command-line arguments, one a line (optional)
//   .setup   preparation of the directory, one step a line (optional):
//            "symlink NAME TARGET", "hardlink NAME TARGET", "fill NAME BYTES"
//   .report  the expected report.out (absent: no report.out may exist)
//   .stdout, .stderr, .status   the expected console, errors and exit status
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "testing/child.h"

namespace {

using testing_support::read_file;
using testing_support::write_file;

const std::string kData = std::string(SOURCE_DIR) + "/driver/testdata/";

bool exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

std::vector<std::string> case_names() {
  std::vector<std::string> names;
  if (DIR* dir = opendir(kData.c_str())) {
    while (dirent* e = readdir(dir)) {
      const std::string f = e->d_name;
      const std::string suffix = ".status";
      if (f.size() > suffix.size() && f.compare(f.size() - suffix.size(), suffix.size(), suffix) == 0) {
        names.push_back(f.substr(0, f.size() - suffix.size()));
      }
    }
    closedir(dir);
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

// Where two byte strings first differ, as line number and both lines, so a
// failure reads like a diff of the report rather than two walls of bytes.
std::string first_difference(const std::string& expected, const std::string& actual) {
  size_t at = 0;
  while (at < expected.size() && at < actual.size() && expected[at] == actual[at]) ++at;
  if (at == expected.size() && at == actual.size()) return "";
  const size_t line_start = expected.rfind('\n', at == 0 ? 0 : at - 1);
  const size_t from = (line_start == std::string::npos || at == 0) ? 0 : line_start + 1;
  const auto line_at = [from](const std::string& s) {
    if (from >= s.size()) return std::string("<end>");
    size_t end = s.find('\n', from);
    return s.substr(from, end == std::string::npos ? std::string::npos : end - from + 1);
  };
  const long line_number = std::count(expected.begin(), expected.begin() + from, '\n') + 1;
  std::ostringstream out;
  out << "sizes " << expected.size() << " (expected) and " << actual.size()
      << " (actual); first difference at byte " << at << ", line " << line_number
      << "\n  expected: " << testing::PrintToString(line_at(expected))
      << "\n  actual:   " << testing::PrintToString(line_at(actual));
  return out.str();
}

void remove_tree(const std::string& dir) {
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      const std::string f = e->d_name;
      if (f != "." && f != "..") unlink((dir + "/" + f).c_str());
    }
    closedir(d);
  }
  rmdir(dir.c_str());
}

class RunFixture : public testing::TestWithParam<std::string> {};

TEST_P(RunFixture, MatchesExpectedBytes) {
  const std::string base = kData + GetParam();
  const std::string dir = testing_support::make_temp_dir();
  const std::string deck = exists(base + ".dat") ? read_file(base + ".dat") : "";
  if (exists(base + ".dat")) write_file(dir + "/deck.dat", deck);
  if (exists(base + ".setup")) {
    for (const std::string& step : lines_of(read_file(base + ".setup"))) {
      std::istringstream in(step);
      std::string kind, name, what;
      in >> kind >> name >> what;
      if (kind == "symlink") {
        ASSERT_EQ(symlink(what.c_str(), (dir + "/" + name).c_str()), 0) << step;
      } else if (kind == "hardlink") {
        ASSERT_EQ(link((dir + "/" + what).c_str(), (dir + "/" + name).c_str()), 0) << step;
      } else if (kind == "fill") {
        std::string old;
        for (int k = 0; old.size() < std::stoul(what); ++k) {
          old += "OLD REPORT LINE " + std::to_string(k) + "\r\n";
        }
        write_file(dir + "/" + name, old.substr(0, std::stoul(what)));
      } else {
        FAIL() << "unknown setup step: " << step;
      }
    }
  }
  const std::vector<std::string> args =
      exists(base + ".args") ? lines_of(read_file(base + ".args")) : std::vector<std::string>{};

  const testing_support::ChildResult r =
      testing_support::run_program(PROGRAM_PATH, args, read_file(base + ".stdin"), dir);

  EXPECT_EQ(r.status, std::stoi(read_file(base + ".status")));
  EXPECT_EQ(first_difference(read_file(base + ".stdout"), r.out), "") << "standard output";
  EXPECT_EQ(first_difference(read_file(base + ".stderr"), r.err), "") << "standard error";
  if (exists(base + ".report")) {
    ASSERT_TRUE(exists(dir + "/report.out")) << "no report written";
    EXPECT_EQ(first_difference(read_file(base + ".report"), read_file(dir + "/report.out")), "")
        << "report";
  } else {
    EXPECT_FALSE(exists(dir + "/report.out")) << "a report was created";
  }
  // The deck is only ever read, also when the report names the same file.
  if (exists(base + ".dat")) {
    EXPECT_EQ(read_file(dir + "/deck.dat"), deck) << "deck changed";
  }
  remove_tree(dir);
}

std::string case_label(const testing::TestParamInfo<std::string>& param) { return param.param; }

INSTANTIATE_TEST_SUITE_P(Run, RunFixture, testing::ValuesIn(case_names()), case_label);

// Every case has its complete set of fixtures, so a case whose expected
// files were lost cannot pass by comparing against nothing.
TEST(RunFixtures, EveryCaseIsComplete) {
  const std::vector<std::string> names = case_names();
  EXPECT_GE(names.size(), 40u);
  for (const std::string& name : names) {
    for (const char* ext : {".stdin", ".stdout", ".stderr"}) {
      EXPECT_TRUE(exists(kData + name + ext)) << name << ext;
    }
  }
}

}  // namespace
