/*
 * Fills a Case from a deck, a TOML file or single options given as text. Text options and TOML
 * strings meet in set_case_option, and plain numbers end in set_number, so both sources obey the
 * same rules and give the same messages. A deck takes another path: a forked child runs the
 * calculator's reader and sends the result back through a pipe, and take_deck copies it into the
 * case. Each source overwrites what it sets, so the file has to be read before the options that
 * override it. Failures come back as false with a one-line error.
 */
#include "kit/case_sources.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <toml++/toml.h>

#include "driver/deck_sequence.h"
#include "driver/run_record.h"
#include "kit/message_text.h"
#include "kit/number_text.h"
#include "kit/value_list.h"
#include "plot/input_file.h"
#include "records/file_names.h"
#include "records/units.h"

namespace kit {

// is_case_option looks names up here, for the command line and for TOML keys alike. A new name
// also needs a branch in set_case_option or set_number; without one, a number given for it ends in
// the "takes a word" error.
const char* const kCaseOptionNames[] = {
    "boundary",    "c0",    "velocity", "dispersion", "dispersivity", "diffusion",
    "retardation", "decay", "decay-phase", "pulse",   "x",            "t",
    "length-unit", "time-unit", "conc-unit", "arithmetic", "concentration"};
// Taken here because the header declares the array without its bound, so other files cannot work
// out its size.
const int kCaseOptionCount = static_cast<int>(std::size(kCaseOptionNames));

namespace {

std::string quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

// Strips blanks at both ends but no other white space. A field of nothing but blanks becomes "",
// which the rest of the kit reads as a missing label.
std::string trimmed(std::string_view text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return "";
  const size_t last = text.find_last_not_of(' ');
  return std::string(text.substr(first, last - first + 1));
}

bool is_case_option(std::string_view name) {
  for (const char* known : kCaseOptionNames) {
    if (name == known) return true;
  }
  return is_plume_option(name) || is_column_option(name);
}

// The last step for every plain number, whether it came from text or from TOML. Names that take a
// word reach the final branch, so boundary = 1 in a TOML file is refused there.
bool set_number(Case& c, std::string_view name, double value, std::string& error) {
  // Tested ahead of the names, so that neither the case nor its plume and column parts are handed
  // an infinity or a NaN.
  if (!std::isfinite(value)) {
    error = "--" + std::string(name) + " must be a finite number";
    return false;
  }
  if (name == "c0") {
    c.c0 = value;
  } else if (name == "velocity") {
    c.velocity = value;
  } else if (name == "dispersion") {
    c.dispersion = value;
  } else if (name == "dispersivity") {
    c.dispersivity = value;
  } else if (name == "diffusion") {
    c.diffusion = value;
  } else if (name == "retardation") {
    c.retardation = value;
  } else if (name == "decay") {
    c.decay = value;
  } else if (name == "pulse") {
    c.pulse = value;
  } else if (name == "x") {
    // A single number replaces the whole list: x = 5 leaves one point, whatever a deck had set
    // before.
    c.x.assign(1, value);
  } else if (name == "t") {
    c.t.assign(1, value);
  } else if (is_plume_option(name)) {
    return set_plume_number(c.plume, name, value, error);
  } else if (is_column_option(name)) {
    return set_column_number(c.column, name, value, error);
  } else {
    error = "--" + std::string(name) + " takes a word, not a number";
    return false;
  }
  return true;
}

// ---- decks -------------------------------------------------------------

constexpr int kDeckUnit = 15;

// Crosses the pipe as raw bytes and is copied with memcpy, so its members must stay plain data. A
// pointer or a std::string would refer to the child's memory and mean nothing to the parent. Both
// sides agree on the layout because the child is a fork of the same program.
struct DeckImage {
  driver::RunRecord record;
  int title_count;
  char title[driver::kMaxTitleLines][records::kTitleLength];
};

// Catches the title lines as the reader announces them and stores them in the image. The lines are
// copied at their full fixed length with no closing null, so whoever reads them back must give the
// length.
class TitleKeeper : public driver::DeckObserver {
 public:
  explicit TitleKeeper(DeckImage& image) : image_(image) {}
  void title_begin() override { image_.title_count = 0; }
  void title_line(const char line[records::kTitleLength]) override {
    std::memcpy(image_.title[image_.title_count++], line, records::kTitleLength);
  }

 private:
  DeckImage& image_;
};

// One write may take fewer bytes than asked, as a pipe holds a limited amount, so the loop goes on
// from where the last one stopped. An interrupted call is simply repeated.
bool write_all(int fd, const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = write(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// Returns at end of file, which a pipe reports only once every write end is closed. A read error
// ends it the same way with what has arrived so far, so the caller must check the size.
std::string read_all(int fd) {
  std::string bytes;
  char buffer[4096];
  while (true) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return bytes;
    bytes.append(buffer, static_cast<size_t>(n));
  }
}

// Where the child opens the deck: the reader keeps names of at most
// kMaxNameLength characters, so a longer path is opened from its own
// directory.
struct DeckPlace {
  std::string dir;  // empty: the current directory
  std::string name;
};

DeckPlace deck_place(const std::string& path) {
  DeckPlace place{"", path};
  if (path.size() > static_cast<size_t>(records::kMaxNameLength)) {
    const size_t slash = path.rfind('/');
    if (slash != std::string::npos) {
      // For a file directly under the root the part before the slash is empty, and an empty dir
      // would mean the current directory; hence the "/". A long path /a/b/deck.dat splits into
      // /a/b and deck.dat. One without a slash stays whole.
      place.dir = slash == 0 ? "/" : path.substr(0, slash);
      place.name = path.substr(slash + 1);
    }
  }
  return place;
}

// The child's side: the calculator's reader on the deck, the record sent
// back whole; a deck it refuses ends the child with the calculator's report
// on the error pipe. The parent may have other threads (an interpreter that
// loaded the kit, say), whose locks the child inherits held: from here on
// only system calls and the reader, which allocates nothing and writes with
// system calls, run.
[[noreturn]] void read_deck_in_child(const DeckPlace& place, int data_fd, int error_fd) {
  // Standard input and output go to /dev/null, so that the reader can neither take the parent's
  // input nor mix text into its output.
  const int null_fd = open("/dev/null", O_RDWR);
  if (null_fd >= 0) {
    dup2(null_fd, 0);
    dup2(null_fd, 1);
  }
  // The reader reports on descriptor 2, which from here on is the pipe that the parent reads.
  dup2(error_fd, 2);
  // _exit leaves out the exit handlers and stdio buffers inherited from the parent, which must not
  // run or be flushed twice. Any status but 0 means failure to the parent.
  if (!place.dir.empty() && chdir(place.dir.c_str()) != 0) _exit(3);
  // Static storage starts out zeroed, so title_count is 0 even if no title is announced, and it
  // needs neither the heap nor a large stack frame.
  static DeckImage image;
  records::open_unit(kDeckUnit, place.name.c_str(), static_cast<int>(place.name.size()),
                     records::OpenStatus::kOld);
  TitleKeeper keeper(image);
  driver::read_deck(kDeckUnit, image.record, keeper);
  records::close_unit(kDeckUnit);
  // Status 0 promises that the whole image was written.
  _exit(write_all(data_fd, &image, sizeof image) ? 0 : 4);
}

// The calculator's report on one line: its CR LF breaks become blanks.
std::string report_line(const std::string& report) {
  std::string line;
  for (char ch : report) {
    if (ch == '\r') continue;
    if (ch == '\n') {
      if (!line.empty() && line.back() != ' ') line += ' ';
      continue;
    }
    line += ch;
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

// Sets every field a deck speaks for and resets those it has no entry for, such as dispersivity,
// diffusion and pulse, so nothing set earlier mixes with the deck's values. Its DX therefore
// stands as the dispersion itself.
void take_deck(const DeckImage& image, const std::string& path, Case& c) {
  const driver::RunRecord& r = image.record;
  c.boundary.reset();
  c.boundary_problem.clear();
  if (r.IBC == 1) {
    c.boundary = solutions::Boundary::kFirstType;
  } else if (r.IBC == 3) {
    c.boundary = solutions::Boundary::kThirdType;
  } else {
    // Another IBC does not fail the read: the boundary stays empty and the reason is kept, so that
    // an option read later can still supply one.
    c.boundary_problem = "deck " + quoted(path) + " has IBC = " + std::to_string(r.IBC) +
                         ", which selects no boundary solution (the calculator would print "
                         "zeros); give --boundary first or third";
  }
  c.c0 = r.C0;
  c.velocity = r.VX;
  c.dispersion = r.DX;
  c.dispersivity.reset();
  c.diffusion.reset();
  c.retardation = 1.0;
  c.decay = r.DK;
  c.decay_phase = DecayPhase::kDissolved;
  c.pulse.reset();
  // A negative count is taken as 0 and gives an empty list; unclamped, the end of the range would
  // lie before its start.
  c.x.assign(r.X, r.X + std::max(0, r.NX));
  c.t.assign(r.T, r.T + std::max(0, r.NT));
  // The labels are fixed-width fields, so each is cut by its length and not by a closing null.
  c.conc_unit = trimmed(std::string_view(r.CUNIT, driver::kLabel));
  c.length_unit = trimmed(std::string_view(r.XUNIT, driver::kLabel));
  c.time_unit = trimmed(std::string_view(r.TUNIT, driver::kLabel));
  c.velocity_unit = trimmed(std::string_view(r.VUNIT, driver::kLabel));
  c.dispersion_unit = trimmed(std::string_view(r.DUNIT, driver::kLabel));
  c.decay_unit = trimmed(std::string_view(r.KUNIT, driver::kLabel));
  c.title.clear();
  for (int i = 0; i < image.title_count; ++i) {
    // Only trailing blanks go, so an indented title keeps its indent in the case.
    std::string line(image.title[i], records::kTitleLength);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    c.title.push_back(line);
  }
}

// ---- TOML --------------------------------------------------------------

// The text of a value as the file writes it (one line; "" where it cannot
// be read back).
std::string written_text(const std::string& path, const toml::source_region& where) {
  // Lines and columns count from 1 and the end column is one past the value. In "c0 = 1e-400" the
  // value runs from column 6 to 12, so six characters are taken from index 5. A value spread over
  // several lines gives "".
  if (where.begin.line != where.end.line || where.end.column <= where.begin.column) return "";
  std::ifstream file(path, std::ios::binary);
  std::string line;
  for (toml::source_index n = 0; n < where.begin.line; ++n) {
    if (!std::getline(file, line)) return "";
  }
  const size_t first = where.begin.column - 1;
  if (first >= line.size()) return "";
  return line.substr(first, where.end.column - where.begin.column);
}

// The parser rounds a float too small for a double to 0 without a word: a
// 0 or a subnormal is checked against its text.
bool underflows(const std::string& path, const toml::node& node, double value,
                std::string& error, const std::string& key) {
  // min() is the smallest normal double, about 2.2e-308. Ordinary values leave here, and the file
  // is opened again only for a 0, a subnormal or a NaN.
  if (std::fabs(value) >= std::numeric_limits<double>::min()) return false;
  std::string text = written_text(path, node.source());
  // TOML allows underscores between digits; they are removed before read_real sees the text.
  text.erase(std::remove(text.begin(), text.end(), '_'), text.end());
  double ignored = 0.0;
  const RealText what = read_real(text, ignored);
  if (what != RealText::kUnderflows) return false;
  error = "--" + key + " " + quote(text) + " " + refusal(what);
  return true;
}

// Picks the route by the type of the value. A string is treated just like the text after a
// command-line option, so lists and numbers may also be quoted. The pair arrays of inlet and
// initial must be handled ahead of the general array branch, which accepts only flat lists of
// numbers.
bool set_toml_value(Case& c, const std::string& path, const std::string& key,
                    const toml::node& node, std::string& error) {
  if (const auto* text = node.as_string()) return set_case_option(c, key, text->get(), error);
  if (const auto* integer = node.as_integer()) {
    return set_number(c, key, static_cast<double>(integer->get()), error);
  }
  if (const auto* real = node.as_floating_point()) {
    if (underflows(path, node, real->get(), error, key)) return false;
    return set_number(c, key, real->get(), error);
  }
  if (is_plume_flag(key)) {
    if (const auto* flag = node.as_boolean()) return set_plume_flag(c.plume, key, flag->get());
    error = "--" + key + " must be true or false";
    return false;
  }
  if (const auto* array = node.as_array(); array && (key == "inlet" || key == "initial")) {
    // [[t1, c1], [t2, c2], ...]: the pairs of --inlet (of --initial, [x, c]).
    std::vector<InletStep> steps;
    for (const toml::node& item : *array) {
      const auto* pair = item.as_array();
      double v[2] = {0.0, 0.0};
      // Stays true only for exactly two finite numbers; the loop stops at the first element that
      // is neither an integer nor a finite real.
      bool ok = pair && pair->size() == 2;
      for (std::size_t k = 0; ok && k < 2; ++k) {
        const toml::node& n = *pair->get(k);
        if (const auto* i = n.as_integer()) {
          v[k] = static_cast<double>(i->get());
        } else if (const auto* f = n.as_floating_point(); f && std::isfinite(f->get())) {
          v[k] = f->get();
        } else {
          ok = false;
        }
      }
      if (!ok) {
        error = key == "inlet" ? "--inlet must be \"t1:c1,...\" or an array of [t, c] pairs of "
                                 "finite numbers"
                               : "--initial must be a number, \"x1:c1,...\" or an array of [x, c] "
                                 "pairs of finite numbers";
        return false;
      }
      steps.push_back({v[0], v[1]});
    }
    // The pairs are written out again in the option's own form, [[t1, c1], [t2, c2]] as
    // t1:c1,t2:c2, so that a single parser judges both spellings.
    std::string text;
    for (const InletStep& s : steps) {
      if (!text.empty()) text += ',';
      text += shortest(s.time) + ":" + shortest(s.value);
    }
    return set_case_option(c, key, text, error);
  }
  if (const auto* array = node.as_array()) {
    if (key != "x" && key != "t" && !is_plume_list(key)) {
      error = "--" + key + " takes one value, not an array";
      return false;
    }
    std::vector<double> values;
    for (const toml::node& item : *array) {
      if (const auto* i = item.as_integer()) {
        values.push_back(static_cast<double>(i->get()));
      } else if (const auto* f = item.as_floating_point()) {
        // Only positive infinity under t counts as the steady state; -inf and NaN are refused
        // there, and any infinity is refused in the other lists.
        const bool steady = key == "t" && f->get() == std::numeric_limits<double>::infinity();
        if (!std::isfinite(f->get()) && !steady) {
          error = "--" + key + (key == "t" ? " must hold finite numbers or inf (the steady state)"
                                           : " must hold finite numbers");
          return false;
        }
        if (underflows(path, item, f->get(), error, key)) return false;
        values.push_back(f->get());
      } else {
        error = "--" + key + " must be an array of numbers or a value-list string";
        return false;
      }
    }
    // An empty array is refused for the plume's lists, while x and t take it and become empty.
    if (values.empty() && is_plume_list(key)) {
      error = "--" + key + " must hold at least one number";
      return false;
    }
    // The list is stored only after every element has passed, so a bad one leaves the earlier list
    // in place.
    if (is_plume_list(key)) {
      set_plume_list(c.plume, key, std::move(values));
    } else {
      (key == "x" ? c.x : c.t) = std::move(values);
    }
    return true;
  }
  error = "--" + key + " must be a number or a string";
  return false;
}

bool ends_with_toml(const std::string& path) {
  if (path.size() < 5) return false;
  std::string tail = path.substr(path.size() - 5);
  // tolower is defined only for values of unsigned char and EOF, so a char that may be negative is
  // converted first. RUN.TOML counts as a TOML name.
  for (char& ch : tail) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return tail == ".toml";
}

// Called before the fork, so that a file that cannot be opened is reported with a plain reason
// instead of through the calculator's reader.
bool check_readable(const std::string& path, std::string& error) {
  std::string reason;
  if (plot::check_input_file(path, reason)) return true;
  error = "cannot open case " + quoted(path) + ": " + reason;
  return false;
}

}  // namespace

// Plume and column names are passed on first, then the options that take words, units or lists are
// handled one by one. What remains must be a known name and is read as a number. Each branch
// assigns only once its text is accepted, so a refused value leaves the old one standing.
bool set_case_option(Case& c, std::string_view name, std::string_view text, std::string& error) {
  if (is_plume_option(name)) return set_plume_option(c.plume, name, text, error);
  if (is_column_option(name)) return set_column_option(c.column, name, text, error);
  const std::string option = "--" + std::string(name);
  if (name == "boundary") {
    if (text == "first") {
      c.boundary = solutions::Boundary::kFirstType;
    } else if (text == "third") {
      c.boundary = solutions::Boundary::kThirdType;
    } else {
      error = option + " must be first or third, not " + quote(text);
      return false;
    }
    return true;
  }
  if (name == "decay-phase") {
    if (text == "dissolved") {
      c.decay_phase = DecayPhase::kDissolved;
    } else if (text == "both") {
      c.decay_phase = DecayPhase::kBoth;
    } else if (text == "sorbed") {
      c.decay_phase = DecayPhase::kSorbed;
    } else if (text == "independent") {
      c.decay_phase = DecayPhase::kIndependent;
    } else {
      error = option + " must be dissolved or both (a column's also sorbed or independent), "
                       "not " + quote(text);
      return false;
    }
    return true;
  }
  if (name == "arithmetic") {
    if (text == "engine") {
      c.arithmetic = Arithmetic::kEngine;
    } else if (text == "calculator") {
      c.arithmetic = Arithmetic::kCalculator;
    } else {
      error = option + " must be engine or calculator, not " + quote(text);
      return false;
    }
    return true;
  }
  if (name == "concentration") {
    if (text == "resident") {
      c.concentration = engine::Mode::kResident;
    } else if (text == "flux") {
      c.concentration = engine::Mode::kFlux;
    } else if (text == "total") {
      c.concentration = engine::Mode::kTotal;
    } else {
      error = option + " must be resident, flux or total, not " + quote(text);
      return false;
    }
    return true;
  }
  if (name == "length-unit" || name == "time-unit" || name == "conc-unit") {
    (name == "length-unit" ? c.length_unit : name == "time-unit" ? c.time_unit : c.conc_unit) =
        std::string(text);
    // The labels of V, D and L are built from length and time, and caption_units prefers a stored
    // one. If a deck brought cm/h and --length-unit m follows, keeping the old label would show V
    // in the wrong unit. The concentration unit has no part in them.
    if (name != "conc-unit") {
      c.velocity_unit.clear();
      c.dispersion_unit.clear();
      c.decay_unit.clear();
    }
    return true;
  }
  if (name == "x" || name == "t") {
    std::vector<double> values;
    // t may be inf, the steady state: only a plume has one, and the 1-D
    // model refuses it when the case is checked.
    if (!parse_value_list(text, values, error, name == "t")) {
      // The list parser does not know which option it serves, so the name is put in front of its
      // message.
      error = option + ": " + error;
      return false;
    }
    (name == "x" ? c.x : c.t) = std::move(values);
    return true;
  }
  if (!is_case_option(name)) {
    error = "unknown case option " + option;
    return false;
  }
  double value = 0.0;
  const RealText what = read_real(text, value);
  // Kept apart from the other refusals because the text is a proper number, only too small for a
  // double; it is refused instead of becoming 0.
  if (what == RealText::kUnderflows) {
    error = option + " " + quote(text) + " " + refusal(what);
    return false;
  }
  if (what != RealText::kNumber) {
    error = option + " must be a finite number, not " + quote(text);
    return false;
  }
  return set_number(c, name, value, error);
}

bool read_case_file(const std::string& path, Case& c, std::string& error) {
  return ends_with_toml(path) ? read_toml_case(path, c, error) : read_deck_case(path, c, error);
}

// Forks a child that reads the deck, drains its two pipes, reaps it and then judges the result.
// The case is touched only by take_deck at the end, so a failed read leaves it as it was.
bool read_deck_case(const std::string& path, Case& c, std::string& error) {
  if (!check_readable(path, error)) return false;
  int data_pipe[2], error_pipe[2];
  // Close-on-exec: a process another thread starts meanwhile must not hold
  // a write end open, or the reads below would wait for it to end.
  if (pipe2(data_pipe, O_CLOEXEC) != 0) {
    error = std::string("cannot read deck: ") + std::strerror(errno);
    return false;
  }
  if (pipe2(error_pipe, O_CLOEXEC) != 0) {
    error = std::string("cannot read deck: ") + std::strerror(errno);
    close(data_pipe[0]);
    close(data_pipe[1]);
    return false;
  }
  const DeckPlace place = deck_place(path);
  // Output still buffered would be copied into the child and could be written by both processes,
  // so it is flushed before the fork.
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid < 0) {
    error = std::string("cannot read deck: ") + std::strerror(errno);
    for (int fd : {data_pipe[0], data_pipe[1], error_pipe[0], error_pipe[1]}) close(fd);
    return false;
  }
  if (pid == 0) {
    close(data_pipe[0]);
    close(error_pipe[0]);
    read_deck_in_child(place, data_pipe[1], error_pipe[1]);
  }
  // The parent's own write ends must be closed before reading: while they are open the pipes never
  // reach end of file and read_all would wait forever.
  close(data_pipe[1]);
  close(error_pipe[1]);
  // The record fits in neither pipe's buffer for certain, the report does:
  // the data pipe is drained first.
  const std::string data = read_all(data_pipe[0]);
  const std::string report = read_all(error_pipe[0]);
  close(data_pipe[0]);
  close(error_pipe[0]);
  int wstatus = 0;
  // Waiting comes after both pipes are drained, since a child blocked on a full pipe would never
  // end. The call is repeated when a signal interrupts it.
  while (waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
  }
  // A normal exit, status 0 and the exact size must all hold before the bytes are taken as an
  // image; the size also keeps the memcpy within the data received.
  if (WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 0 && data.size() == sizeof(DeckImage)) {
    static DeckImage image;
    std::memcpy(&image, data.data(), sizeof image);
    take_deck(image, path, c);
    return true;
  }
  const std::string line = report_line(report);
  // The report may be empty, for instance when the child could not enter the deck's directory or
  // was ended by a signal; a general reason then takes its place.
  error = "the calculator cannot read deck " + quoted(path) + ": " +
          (line.empty() ? std::string("its reader failed") : line);
  return false;
}

// Keys are applied one after another as the table is walked, so after an error the case may
// already hold some of the file's values, and a caller should not go on with it.
bool read_toml_case(const std::string& path, Case& c, std::string& error) {
  // Read here, bounded, rather than by the parser from the name.
  std::string text, reason;
  if (!plot::read_input_file(path, text, reason)) {
    error = "cannot open case " + quoted(path) + ": " + reason;
    return false;
  }
  toml::table table;
  try {
    table = toml::parse(text, path);
  } catch (const toml::parse_error& e) {
    error = path + ":" + std::to_string(e.source().begin.line) + ": " +
            std::string(e.description());
    return false;
  }
  for (const auto& [key, node] : table) {
    const std::string name(key.str());
    const std::string place = path + ":" + std::to_string(node.source().begin.line);
    // The parameters' distributions and their correlation, which the
    // uncertainty subcommand reads; every other one runs the case as given.
    if ((name == "uncertain" || name == "correlation") && node.is_table()) continue;
    // Only a table is passed over: plot written as a plain value goes on to the checks below like
    // any other key.
    if (name == "plot" && node.is_table()) continue;  // the plot subcommand's (read_plot_keys)
    if (name == "per_group") continue;  // the fit's (read_per_group_key)
    if (!is_case_option(name)) {
      error = place + ": unknown key " + quote(name) + " (the keys are the long option names)";
      return false;
    }
    if (!set_toml_value(c, path, name, node, error)) {
      // The setters name the option but not the place, so path and line are added here, as in
      // case.toml:3: followed by the message.
      error = place + ": " + error;
      return false;
    }
  }
  return true;
}

// Parses the file anew, independently of read_toml_case, which steps over the [plot] table. The
// values are checked for their type alone; what a view or a receptors text means is left to
// whoever uses the keys.
bool read_plot_keys(const std::string& path, PlotKeys& keys, std::string& error) {
  // Cleared first, so that keys from an earlier file do not survive, whichever way the function
  // returns.
  keys = PlotKeys{};
  if (!ends_with_toml(path)) return true;
  std::string text, reason;
  if (!plot::read_input_file(path, text, reason)) {
    error = "cannot open case " + quoted(path) + ": " + reason;
    return false;
  }
  toml::table table;
  try {
    table = toml::parse(text, path);
  } catch (const toml::parse_error& e) {
    error = path + ":" + std::to_string(e.source().begin.line) + ": " +
            std::string(e.description());
    return false;
  }
  const toml::table* plot_table = table["plot"].as_table();
  // Null both when plot is absent and when it is not a table; in either case the keys stay empty.
  if (plot_table == nullptr) return true;
  for (const auto& [key, node] : *plot_table) {
    const std::string name(key.str());
    const std::string place = path + ":" + std::to_string(node.source().begin.line) + ": ";
    if (name == "view" || name == "receptors") {
      const auto* value = node.as_string();
      if (value == nullptr) {
        error = place + "[plot] " + name + " must be a string";
        return false;
      }
      (name == "view" ? keys.view : keys.receptors) = value->get();
    } else if (name == "log") {
      const auto* value = node.as_boolean();
      if (value == nullptr) {
        error = place + "[plot] log must be true or false";
        return false;
      }
      // The field is optional, so log = false in the file remains distinct from no log key at all.
      keys.log = value->get();
    } else {
      error = place + "[plot]: unknown key " + quote(name) + " (the keys are view, log and receptors)";
      return false;
    }
  }
  return true;
}

}  // namespace kit
