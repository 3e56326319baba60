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

// The cases, each with what it shows. The fixtures are made by
// make_expected.py; this list must name exactly the cases found there.
const char* const kCases[] = {
    // Complete runs.
    "first_type_pages",       // decay-free, NX 46 and NT 10: two pages in each of two blocks
    "third_type_capacity",    // decay form, NX 100 and NT 20 fill every capacity; plot notices
    "first_type_nx45",        // decay form, NX 45 and NT 9: a page header with no rows after it
    "high_peclet",            // third type at Peclet number 10^4: no overflow far from the boundary
    "nx0_plot",               // NX 0: one x line consumed unread, pages without rows, NT notices
    "nt0",                    // NT 0: one block without time columns, rows of x and "!" only
    "nt_minus8",              // NT -8: no table block at all, no notice
    "ibc2_plot",              // IBC 2: no boundary line, all zeros; CR LF replies
    "c0_zero_plot",           // C0 0 with plotting: zeros and notices, no 0/0
    "third_vx0_decay",        // third type, VX 0 with decay: zero, no division by VX
    "third_tiny_velocity",    // third type, VX 1e-308 with decay: zero, no overflowing U / VX
    "third_tiny_decay",       // third type, DK 1e-30: the decay-free values, no cancellation
    "report_replaced",        // an older, longer report.out leaves nothing behind
    "report_on_console",      // report named "con": shown on standard output by the console rules
    "report_on_null_device",  // report named "Nul.lst": discarded, no file
    // Title block.
    "title_empty",
    "title_60_lines",
    "title_60_then_end",  // the end line after 60 titles is the control record: F6100
    "title_edges",        // centring, blank line, line over 60 columns, " =" is a title
    // Deck text.
    "deck_syntax",  // commas, radix integers, exponent forms, tabs, labels with leading
                    // blanks, CR LF line ends and a last line without a line feed
    "eof_empty_deck",
    "eof_in_title",
    "eof_before_control",
    "eof_before_labels",
    "eof_before_params",
    "eof_in_x_list",
    "eof_in_time_list",
    "bad_integer_digit",
    "bad_integer_point",
    "bad_real",
    "bad_real_two_points",
    // File names and opening.
    "missing_deck",
    "same_name",
    "same_name_other_case",
    "same_file_dot_path",
    "same_file_symlink",
    "same_file_hard_link",
    "names_from_arguments",
    "name_asked_again",
    "long_reply_cut",
    "no_console_input",
    "question_at_end_of_input",
    // Arithmetic failures at the first bad (x, t) pair.
    "t0_divide",
    "t0_x0_invalid",
    "dx0_divide",
    "dx_t_negative",
    "u_radicand_negative",
    // Decks beyond the fixed capacities.
    "nx_over_capacity",
    "nt_over_capacity",
};

// The cases that have fixtures in the directory.
std::vector<std::string> fixture_names() {
  std::vector<std::string> names;
  if (DIR* dir = opendir(kData.c_str())) {
    while (dirent* e = readdir(dir)) {
      const std::string f = e->d_name;
      const std::string suffix = ".status";
      if (f.size() > suffix.size() &&
          f.compare(f.size() - suffix.size(), suffix.size(), suffix) == 0) {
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

class RunFixture : public testing::TestWithParam<const char*> {};

TEST_P(RunFixture, MatchesExpectedBytes) {
  const std::string base = kData + std::string(GetParam());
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

std::string case_label(const testing::TestParamInfo<const char*>& param) { return param.param; }

INSTANTIATE_TEST_SUITE_P(Run, RunFixture, testing::ValuesIn(kCases), case_label);

// The table and the fixture directory name the same cases, and each has
// its complete set of files, so no case is silently left out or compared
// against nothing.
TEST(RunFixtures, TableMatchesFixtureDirectory) {
  std::vector<std::string> listed(std::begin(kCases), std::end(kCases));
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, fixture_names());
  for (const std::string& name : listed) {
    for (const char* ext : {".stdin", ".stdout", ".stderr", ".status"}) {
      EXPECT_TRUE(exists(kData + name + ext)) << name << ext;
    }
  }
}

}  // namespace
