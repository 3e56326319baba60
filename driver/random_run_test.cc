// Whole runs over generated decks, each run as its own process. A seeded
// generator writes valid decks in the many forms the reader accepts, and
// damaged ones: bytes changed, junk lines, lines cut, values at the ends of
// the double range, counts beyond the capacities, binary files.
//
// Every run ends either with status 0 and the stop message, or with one
// report on standard error and its status (1, 129, 131, 132, 255); never by
// a signal. Every valid deck completes. And a deck cut short at the end of
// any line after its title block leaves a report that is a prefix of the
// complete deck's report, with the deck's end-of-file report, or the very
// same run when the cut lies past everything the run reads.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "testing/child.h"

namespace {

using testing_support::ChildResult;
using testing_support::read_file;
using testing_support::write_file;

constexpr uint64_t kSeed = 0x5017a4a9d3c1e2b7ULL;
constexpr int kValidDecks = 150;
constexpr int kDamagedDecks = 350;
// Cut points tried per valid deck; every cut for the first few decks.
constexpr int kCutsPerDeck = 2;
constexpr int kDecksWithEveryCut = 4;

class Rng {
 public:
  explicit Rng(uint64_t seed) : state_(seed) {}
  uint64_t next() {
    uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }
  // Uniform in [lo, hi].
  int64_t in(int64_t lo, int64_t hi) {
    return lo + static_cast<int64_t>(next() % static_cast<uint64_t>(hi - lo + 1));
  }
  double real(double lo, double hi) {
    return lo + (hi - lo) * (static_cast<double>(next() >> 11) / 9007199254740992.0);
  }
  bool chance(int percent) { return in(0, 99) < percent; }
  template <class T>
  const T& pick(const std::vector<T>& v) {
    return v[static_cast<size_t>(in(0, static_cast<int64_t>(v.size()) - 1))];
  }

 private:
  uint64_t state_;
};

// A deck as lines (without their ends) and the line end used.
struct Deck {
  std::vector<std::string> lines;
  std::string line_end = "\r\n";
  size_t title_block_lines = 0;  // title lines plus the end line, if any
  std::string text() const {
    std::string t;
    for (const std::string& l : lines) t += l + line_end;
    return t;
  }
};

std::string right(const std::string& s, size_t w) {
  return s.size() >= w ? s : std::string(w - s.size(), ' ') + s;
}
std::string left(const std::string& s, size_t w) {
  return s.size() >= w ? s : s + std::string(w - s.size(), ' ');
}

// An integer in one of the forms an I4 field reads as that value.
std::string integer_text(Rng& rng, int v) {
  const std::string plain = std::to_string(v);
  switch (rng.in(0, 4)) {
    case 0:
      return left(plain, 4);
    case 1:
      if (v > 0 && v < 65536) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "#%X", v);
        if (std::string(hex).size() <= 4) return right(hex, 4);
      }
      return right(plain, 4);
    case 2:
      if (v >= 0 && v < 64) {
        char oct[16];
        std::snprintf(oct, sizeof oct, "8#%o", v);
        if (std::string(oct).size() <= 4) return right(oct, 4);
      }
      return right(plain, 4);
    default:
      return right(plain, 4);
  }
}

// A real in one of the forms an F10.0 field reads, within 10 columns.
std::string real_text(Rng& rng, double v) {
  char buffer[64];
  for (int attempt = 0; attempt < 4; ++attempt) {
    switch (rng.in(0, 4)) {
      case 0:
        std::snprintf(buffer, sizeof buffer, "%.4f", v);
        break;
      case 1:
        std::snprintf(buffer, sizeof buffer, "%.3E", v);
        break;
      case 2: {
        std::snprintf(buffer, sizeof buffer, "%.3E", v);
        std::string s = buffer;
        const size_t e = s.find('E');
        s = s.substr(0, e) + "D" + s.substr(e + 1);
        std::snprintf(buffer, sizeof buffer, "%s", s.c_str());
        break;
      }
      case 3: {
        // The bare-sign exponent: 1.5+3.
        std::snprintf(buffer, sizeof buffer, "%.2E", v);
        std::string s = buffer;
        const size_t e = s.find('E');
        std::string exponent = s.substr(e + 1);
        s = s.substr(0, e) + exponent.substr(0, 1) +
            std::to_string(std::stoi(exponent.substr(1)));
        std::snprintf(buffer, sizeof buffer, "%s", s.c_str());
        break;
      }
      default:
        std::snprintf(buffer, sizeof buffer, "%.6g", v);
        break;
    }
    std::string s = buffer;
    if (s.size() <= 10) return rng.chance(70) ? right(s, 10) : left(s, 10);
  }
  std::snprintf(buffer, sizeof buffer, "%.2E", v);
  return right(buffer, 10);
}

// Values eight to a line: fixed fields, or now and then fields ended early
// by commas.
std::vector<std::string> list_lines(Rng& rng, const std::vector<double>& values) {
  std::vector<std::string> lines;
  if (values.empty()) {
    lines.push_back(rng.chance(50) ? "" : "   ignored");
    return lines;
  }
  for (size_t k = 0; k < values.size(); k += 8) {
    std::string line;
    const bool commas = rng.chance(15);
    for (size_t j = k; j < values.size() && j < k + 8; ++j) {
      std::string field = real_text(rng, values[j]);
      std::string bare = field.substr(field.find_first_not_of(' '));
      while (bare.back() == ' ') bare.pop_back();
      // A comma ends a field early only when it stands within the field.
      line += commas && bare.size() < 10 ? bare + "," : field;
    }
    lines.push_back(line);
  }
  return lines;
}

std::string printable_text(Rng& rng, size_t n) {
  static const std::string kChars =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZ abcdefghijklmnopqrstuvwxyz0123456789.,;:-+*/()=#'\"!?";
  std::string s;
  for (size_t i = 0; i < n; ++i) s += kChars[rng.in(0, kChars.size() - 1)];
  return s;
}

// A deck every part of which is sound: its run must complete.
Deck valid_deck(Rng& rng) {
  Deck d;
  if (rng.chance(15)) d.line_end = "\n";
  const int titles = rng.chance(5) ? 60 : static_cast<int>(rng.in(0, 6));
  for (int i = 0; i < titles; ++i) {
    std::string t = printable_text(rng, rng.in(0, 70));
    if (!t.empty() && t[0] == '=') t[0] = ' ';
    d.lines.push_back(t);
  }
  if (titles < 60) d.lines.push_back(rng.chance(80) ? "=" : "=" + printable_text(rng, 20));
  d.title_block_lines = d.lines.size();

  const int IBC = rng.chance(45) ? 1 : rng.chance(90) ? 3 : 2;
  const int NX = static_cast<int>(rng.chance(5) ? 0 : rng.in(1, 100));
  const int NT = static_cast<int>(rng.chance(5) ? 0 : rng.in(1, 20));
  const int IPLOT = static_cast<int>(rng.pick(std::vector<int64_t>{0, 0, 1, 5}));
  if (rng.chance(15)) {
    d.lines.push_back(std::to_string(IBC) + "," + std::to_string(NX) + "," + std::to_string(NT) +
                      "," + std::to_string(IPLOT));
  } else {
    d.lines.push_back(integer_text(rng, IBC) + integer_text(rng, NX) + integer_text(rng, NT) +
                      integer_text(rng, IPLOT));
  }
  d.lines.push_back(printable_text(rng, rng.in(0, 60)));

  const double C0 = rng.real(0.001, 1000.0);
  const double VX = rng.real(0.01, 10.0);
  const double DX = rng.real(0.01, 50.0);
  const double DK = rng.chance(30) ? 0.0 : rng.real(1e-6, 0.1);
  const double XSCLP = rng.real(0.1, 10.0);
  std::string parameters;
  for (double v : {C0, VX, DX, DK, XSCLP}) parameters += real_text(rng, v);
  d.lines.push_back(parameters);

  std::vector<double> X, T;
  for (int j = 0; j < NX; ++j) X.push_back(rng.real(0.0, 500.0));
  for (int i = 0; i < NT; ++i) T.push_back(rng.real(0.5, 500.0));
  for (const std::string& l : list_lines(rng, X)) d.lines.push_back(l);
  for (const std::string& l : list_lines(rng, T)) d.lines.push_back(l);
  // Lines after the last time record are never read.
  if (rng.chance(20)) d.lines.push_back(printable_text(rng, 30));
  return d;
}

// A deck damaged in one of the ways a user's file can be.
std::string damaged_deck(Rng& rng) {
  Deck d = valid_deck(rng);
  const size_t first_record = d.title_block_lines;
  const auto any_record = [&] {
    return static_cast<size_t>(rng.in(static_cast<int64_t>(first_record),
                                      static_cast<int64_t>(d.lines.size()) - 1));
  };
  switch (rng.in(0, 9)) {
    case 0: {  // a few bytes changed anywhere
      std::string t = d.text();
      for (int k = rng.in(1, 4); k > 0; --k) t[rng.in(0, t.size() - 1)] = static_cast<char>(rng.in(0, 255));
      return t;
    }
    case 1: {  // a printable character put into a record
      std::string& line = d.lines[any_record()];
      if (line.empty()) line = "x";
      line[rng.in(0, line.size() - 1)] = rng.pick(std::vector<char>{'A', '.', '/', '#', '=', '-', 'E', '?', ':', '\t', ','});
      break;
    }
    case 2: {  // a line of junk bytes inserted
      std::string junk;
      for (int k = rng.in(0, 120); k > 0; --k) junk += static_cast<char>(rng.in(0, 255));
      d.lines.insert(d.lines.begin() + any_record(), junk);
      break;
    }
    case 3: {  // cut at any byte
      const std::string t = d.text();
      return t.substr(0, rng.in(0, t.size()));
    }
    case 4: {  // a parameter, coordinate or time at the ends of the double range, or a bad one
      static const std::vector<std::string> kValues = {
          "1E308", "1.79E308", "1E309", "-1E308", "1E-320", "4.9E-324", "1E-400", "0", "-0",
          "1D+307", "-1.0", "9.9E307", "1.1+308", "3.5E38", "1E39", ".", "+", "E5", "1.2.3",
          "2.2E-308", "-4.9E-324", "1E-20", "1E20"};
      const size_t at = rng.chance(50) ? first_record + 2
                                       : static_cast<size_t>(rng.in(first_record + 2, d.lines.size() - 1));
      std::string& line = d.lines[at];
      const size_t field = static_cast<size_t>(rng.in(0, 4));
      line = left(line, 50);
      line.replace(field * 10, 10, right(rng.pick(kValues), 10));
      break;
    }
    case 5: {  // counts beyond the capacities or the integer range
      static const std::vector<std::string> kCounts = {
          " 101", " 150", "  21", "9999", "-1", "-8", "-999", "#7FF", "2#11", "37#1", "8#9",
          "1##2", "99999999999", "-2147483648", "2147483648", "1.5", "1A"};
      std::string& line = d.lines[first_record];
      line = right(rng.pick(kCounts), 4) + (line.size() > 4 ? line.substr(4) : "");
      if (rng.chance(50)) {
        line = line.substr(0, 4) + right(rng.pick(kCounts), 4) + (line.size() > 8 ? line.substr(8) : "");
      }
      break;
    }
    case 6: {  // long lines
      d.lines[any_record()] += std::string(rng.in(100, 20000), rng.chance(50) ? ' ' : '9');
      break;
    }
    case 7: {  // other line ends: carriage returns alone, none at the end, NUL bytes
      std::string t = d.text();
      if (rng.chance(50)) {
        for (char& c : t) {
          if (c == '\n') c = '\r';
        }
      } else if (rng.chance(50)) {
        while (!t.empty() && (t.back() == '\n' || t.back() == '\r')) t.pop_back();
      } else {
        t.insert(rng.in(0, t.size()), std::string(rng.in(1, 8), '\0'));
      }
      return t;
    }
    case 8: {  // no end line, or an end line too many
      if (first_record > 0 && d.lines[first_record - 1][0] == '=') {
        d.lines.erase(d.lines.begin() + first_record - 1);
      } else {
        d.lines.insert(d.lines.begin() + first_record, "=");
      }
      break;
    }
    default: {  // a binary file
      std::string t;
      for (int k = rng.in(0, 4000); k > 0; --k) t += static_cast<char>(rng.in(0, 255));
      return t;
    }
  }
  return d.text();
}

struct Outcome {
  ChildResult r;
  std::string report;
  bool has_report = false;
};

Outcome run_deck(const std::string& dir, const std::string& deck) {
  write_file(dir + "/deck.dat", deck);
  unlink((dir + "/report.out").c_str());
  Outcome o;
  o.r = testing_support::run_program(PROGRAM_PATH, {}, "deck.dat\r\nreport.out\r\n", dir);
  o.has_report = access((dir + "/report.out").c_str(), F_OK) == 0;
  o.report = read_file(dir + "/report.out");
  return o;
}

size_t count_of(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

bool ends_with(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// How a run may end; empty when it ended soundly.
std::string unsound_end(const Outcome& o) {
  const ChildResult& r = o.r;
  const bool stopped = ends_with(r.out, "Stop - Program terminated.\r\n") ||
                       ends_with(r.out, "Stop - Program terminated.\r\n\r\n");
  if (r.status >= 1000) return "ended by signal " + std::to_string(r.status - 1000);
  if (!o.report.empty() && !ends_with(o.report, "\r\n")) return "report ends inside a record";
  switch (r.status) {
    case 0:
      if (!stopped) return "status 0 without the stop message";
      if (!r.err.empty()) return "status 0 with standard error";
      return "";
    case 1:
    case 129:
    case 131:
    case 132:
    case 255:
      if (r.err.compare(0, 17, "\r\nrun-time error ") != 0 || count_of(r.err, "run-time error") != 1 ||
          !ends_with(r.err, "\r\n") || count_of(r.err, "\r\n") != 3) {
        return "not exactly one report on standard error";
      }
      if (count_of(r.out, "Stop - Program terminated.") != 0) return "a stop message with a report";
      return "";
    default:
      return "exit status " + std::to_string(r.status);
  }
}

std::string shown(const std::string& deck) {
  std::string s;
  for (unsigned char c : deck.substr(0, 600)) {
    if (c == '\n' || (c >= 32 && c < 127)) {
      s += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      s += hex;
    }
  }
  return s + (deck.size() > 600 ? "..." : "");
}

void remove_dir(const std::string& dir) {
  for (const char* f : {"/deck.dat", "/report.out"}) unlink((dir + f).c_str());
  rmdir(dir.c_str());
}

TEST(RandomRuns, EveryDeckEndsSoundlyAndValidDecksComplete) {
  Rng rng(kSeed);
  const std::string dir = testing_support::make_temp_dir();
  for (int k = 0; k < kValidDecks + kDamagedDecks; ++k) {
    const bool valid = k < kValidDecks;
    const std::string deck = valid ? valid_deck(rng).text() : damaged_deck(rng);
    const Outcome o = run_deck(dir, deck);
    const std::string fault = unsound_end(o);
    EXPECT_EQ(fault, "") << "deck " << k << ":\n" << shown(deck) << "\nstderr: " << o.r.err;
    if (valid) {
      EXPECT_EQ(o.r.status, 0) << "valid deck " << k << ":\n" << shown(deck) << "\nstderr: " << o.r.err;
    }
    if (HasFailure()) break;
  }
  remove_dir(dir);
}

TEST(RandomRuns, DeckCutAfterTheTitleBlockLeavesAPrefixOfTheReport) {
  Rng rng(kSeed ^ 0x7c7c7c7cULL);
  const std::string dir = testing_support::make_temp_dir();
  for (int k = 0; k < kValidDecks; ++k) {
    // Damaged decks too: their runs end early, and cuts past that point
    // must give the very same run.
    Deck d = valid_deck(rng);
    if (k % 3 == 2 && d.lines.size() > d.title_block_lines + 2) {
      d.lines[d.title_block_lines + 2] = "  1.0.0";
    }
    const Outcome full = run_deck(dir, d.text());
    ASSERT_EQ(unsound_end(full), "") << shown(d.text());

    std::vector<size_t> cuts;  // lines kept
    if (k < kDecksWithEveryCut) {
      for (size_t n = d.title_block_lines; n < d.lines.size(); ++n) cuts.push_back(n);
    } else {
      for (int c = 0; c < kCutsPerDeck; ++c) {
        cuts.push_back(static_cast<size_t>(rng.in(static_cast<int64_t>(d.title_block_lines),
                                                  static_cast<int64_t>(d.lines.size()) - 1)));
      }
    }
    for (size_t n : cuts) {
      Deck cut = d;
      cut.lines.resize(n);
      const Outcome o = run_deck(dir, cut.text());
      const std::string where = "deck " + std::to_string(k) + " cut to " + std::to_string(n) +
                                " lines:\n" + shown(cut.text());
      ASSERT_EQ(unsound_end(o), "") << where;
      ASSERT_TRUE(o.has_report) << where;
      ASSERT_EQ(full.report.compare(0, o.report.size(), o.report), 0)
          << where << "\nthe cut run's report is not a prefix of the complete run's";
      const bool deck_ended = o.r.status == 1 &&
                              o.r.err == "\r\nrun-time error F6501: READ(deck.dat)\r\n"
                                         "- end of file encountered\r\n";
      if (!deck_ended) {
        // The run never reached the cut: it is the complete deck's run.
        EXPECT_EQ(o.r.status, full.r.status) << where;
        EXPECT_EQ(o.r.err, full.r.err) << where;
        EXPECT_EQ(o.report, full.report) << where;
      }
    }
  }
  remove_dir(dir);
}

}  // namespace
