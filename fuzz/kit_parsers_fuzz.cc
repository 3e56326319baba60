// The toolkit's parsers over arbitrary bytes: the value lists of --x and
// --t, observation files (the fit's reader and the figures'), TOML cases,
// and the deck checker set against the calculator's own reader of the same
// deck. The first byte chooses the parser; the rest is its input.
//
// Checked, beside the sanitizers' faults:
// - a value list that is read holds finite values, and reads back the same
//   written out as a plain list; a refused one says why;
// - observations the fit reads are finite, at x >= 0, and the figures'
//   reader takes the same points (with C0 = 1); written out plainly they
//   read back the same; a refusal names the file;
// - a TOML case refused names the file; one read either derives finite
//   parameters with DX > 0 or says why not;
// - the check reaches the same step of the deck as the calculator's reader
//   and has read the same values there, bit for bit (counts, labels,
//   parameters, both lists, the title lines); where the reader completes,
//   the check's verdict is a run that completes or faults in arithmetic;
//   where the reader ends the run, the check foresees that end with the
//   same exit status, the same run-time error code and, for a field, the
//   same line and columns.
#include <cfenv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "driver/deck_sequence.h"
#include "driver/run_record.h"
#include "fuzz/fuzz_support.h"
#include "kit/case.h"
#include "kit/case_sources.h"
#include "kit/check.h"
#include "kit/fit_observations.h"
#include "kit/number_text.h"
#include "kit/value_list.h"
#include "plot/observations.h"
#include "records/units.h"

namespace {

constexpr int kUnit = 15;

enum Mode : uint8_t { kValueList, kObservations, kToml, kDeck, kModes };

[[noreturn]] void finding(const std::string& what) {
  fuzz_support::say("\n*** kit parsers: " + what + "\n");
  std::abort();
}

const std::string& deck_path() {
  static const std::string path = fuzz_support::work_dir() + "/deck.dat";
  return path;
}

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

std::string plain_list(const std::vector<double>& values) {
  std::string text;
  for (size_t k = 0; k < values.size(); ++k) {
    if (k > 0) text += ',';
    kit::append_shortest(text, values[k]);
  }
  return text;
}

void fuzz_value_list(const std::string& text) {
  std::vector<double> values;
  std::string error;
  if (!kit::parse_value_list(text, values, error)) {
    if (error.empty()) finding("a value list refused without a reason: " + text);
    return;
  }
  if (values.empty()) finding("a value list read as no values: " + text);
  for (double v : values) {
    if (!std::isfinite(v)) finding("a value list with a value that is not finite: " + text);
  }
  if (values.size() > 4096) return;  // the round trip of a long range costs more than it finds
  std::vector<double> again;
  if (!kit::parse_value_list(plain_list(values), again, error) || again.size() != values.size()) {
    finding("a value list written out does not read back: " + text);
  }
  for (size_t k = 0; k < values.size(); ++k) {
    if (!same_bits(values[k], again[k])) finding("a value list reads back changed: " + text);
  }
}

void fuzz_observations(const std::string& text) {
  kit::Observations fit;
  std::string fit_error;
  const bool fit_read = kit::parse_fit_observations(text, "obs.csv", fit, fit_error);
  std::vector<plot::Observation> shown;
  std::string plot_error;
  const bool plot_read = plot::parse_observations(text, "obs.csv", 1.0, shown, plot_error);
  for (const std::string* e : {&fit_error, &plot_error}) {
    if (!e->empty() && e->rfind("obs.csv", 0) != 0) finding("a refusal that names no file: " + *e);
  }
  if (!plot_read && fit_read) {
    finding("observations the fit reads and the figures refuse: " + plot_error);
  }
  if (!fit_read) return;
  if (shown.size() != fit.points.size()) finding("the fit and the figures read other rows");
  std::string plain = fit.has_weight ? "x,t,c,weight\n" : "x,t,c\n";
  for (size_t k = 0; k < fit.points.size(); ++k) {
    const kit::ObservedPoint& p = fit.points[k];
    for (double v : {p.x, p.t, p.c, p.weight}) {
      if (!std::isfinite(v)) finding("an observation that is not finite");
    }
    if (p.x < 0 || p.t < 0 || p.weight < 0) finding("an observation out of its domain");
    if (!same_bits(p.x, shown[k].x) || !same_bits(p.t, shown[k].t) ||
        !same_bits(p.c, shown[k].c_rel)) {
      finding("the fit and the figures read another value in row " + std::to_string(k + 1));
    }
    plain += plain_list(fit.has_weight ? std::vector<double>{p.x, p.t, p.c, p.weight}
                                       : std::vector<double>{p.x, p.t, p.c}) +
             "\n";
  }
  kit::Observations again;
  std::string error;
  if (!kit::parse_fit_observations(plain, "plain.csv", again, error) ||
      again.points.size() != fit.points.size() || again.has_weight != fit.has_weight) {
    finding("observations written out plainly do not read back: " + error);
  }
  for (size_t k = 0; k < fit.points.size(); ++k) {
    const kit::ObservedPoint &a = fit.points[k], &b = again.points[k];
    if (!same_bits(a.x, b.x) || !same_bits(a.t, b.t) || !same_bits(a.c, b.c) ||
        !same_bits(a.weight, b.weight)) {
      finding("observations read back changed in row " + std::to_string(k + 1));
    }
  }
}

void fuzz_toml(const uint8_t* data, size_t size) {
  fuzz_support::write_bytes(deck_path(), data, size);
  kit::Case c;
  std::string error;
  if (!kit::read_toml_case(deck_path(), c, error)) {
    if (error.rfind(deck_path(), 0) != 0 && error.find(deck_path()) == std::string::npos) {
      finding("a TOML refusal that names no file: " + error);
    }
    return;
  }
  kit::Derived d;
  if (!kit::derive(c, d, error)) {
    if (error.empty()) finding("a case refused without a reason");
    return;
  }
  const solutions::Parameters& p = d.parameters;
  if (!std::isfinite(p.VX) || !std::isfinite(p.DX) || !std::isfinite(p.DK) || !(p.DX > 0)) {
    finding("a case derived to parameters out of their domain");
  }
}

// ---- the check against the calculator's reader ---------------------------

// How far the calculator's reader got, as its observer is told.
struct Progress : driver::DeckObserver {
  kit::DeckStage stage = kit::DeckStage::kNone;
  int titles = 0;
  void title_begin() override { titles = 0; }
  void title_line(const char*) override { ++titles; }
  void control_read(const driver::RunRecord&) override { stage = kit::DeckStage::kControl; }
  void parameters_read(const driver::RunRecord&) override {
    stage = kit::DeckStage::kParameters;
  }
  void x_list_read(const driver::RunRecord&) override { stage = kit::DeckStage::kXList; }
  void t_list_read(const driver::RunRecord&) override { stage = kit::DeckStage::kTList; }
};

driver::RunRecord g_record;
Progress g_progress;

// A run end jumps out of here: nothing with a destructor may live on its
// frame.
void read_with_the_calculator(void*) {
  feclearexcept(FE_ALL_EXCEPT);
  feenableexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW);
  const std::string& path = deck_path();
  records::open_unit(kUnit, path.c_str(), static_cast<int>(path.size()),
                     records::OpenStatus::kOld);
  driver::read_deck(kUnit, g_record, g_progress);
  records::close_unit(kUnit);
}

const char* stage_name(kit::DeckStage s) {
  static const char* const kNames[] = {"none", "control", "parameters", "x list", "t list"};
  return kNames[static_cast<int>(s)];
}

void compare_values(const kit::DeckValues& v, const driver::RunRecord& r, kit::DeckStage stage) {
  if (stage < kit::DeckStage::kControl) return;
  if (v.IBC != r.IBC || v.NX != r.NX || v.NT != r.NT || v.IPLOT != r.IPLOT) {
    finding("the check read other counts than the calculator");
  }
  if (stage < kit::DeckStage::kParameters) return;
  const char* const labels[6] = {r.CUNIT, r.VUNIT, r.DUNIT, r.KUNIT, r.XUNIT, r.TUNIT};
  for (int k = 0; k < 6; ++k) {
    if (v.labels[k] != std::string(labels[k], driver::kLabel)) {
      finding("the check read another unit label " + std::to_string(k + 1) + ": \"" +
              v.labels[k] + "\"");
    }
  }
  if (!same_bits(v.C0, r.C0) || !same_bits(v.VX, r.VX) || !same_bits(v.DX, r.DX) ||
      !same_bits(v.DK, r.DK) || std::memcmp(&v.XSCLP, &r.XSCLP, sizeof r.XSCLP) != 0) {
    finding("the check read other parameters than the calculator");
  }
}

// The lists as far as each read them: the check keeps the values it read
// before a field it refuses, the calculator has stored the same ones.
void compare_lists(const kit::DeckValues& v, const driver::RunRecord& r) {
  if (v.X.size() > static_cast<size_t>(driver::kMaxX) ||
      v.T.size() > static_cast<size_t>(driver::kMaxT)) {
    finding("the check read more values than the capacities");
  }
  for (size_t j = 0; j < v.X.size(); ++j) {
    if (!same_bits(v.X[j], r.X[j])) finding("the check read another X(" + std::to_string(j + 1) + ")");
  }
  for (size_t i = 0; i < v.T.size(); ++i) {
    if (!same_bits(v.T[i], r.T[i])) finding("the check read another T(" + std::to_string(i + 1) + ")");
  }
}

// "(line L, column C)" or "(line L, columns A-B)" at the end of a report.
bool report_place(const std::string& report, long& line, long& first, long& last) {
  const size_t open = report.rfind(" (line ");
  if (open == std::string::npos) return false;
  char close = 0;
  const char* place = report.c_str() + open;
  if (std::sscanf(place, " (line %ld, column %ld%c", &line, &first, &close) == 3 &&
      close == ')') {
    last = first;
    return true;
  }
  return std::sscanf(place, " (line %ld, columns %ld-%ld%c", &line, &first, &last, &close) ==
             4 &&
         close == ')';
}

void fuzz_deck(const uint8_t* data, size_t size) {
  fuzz_support::write_bytes(deck_path(), data, size);
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const kit::DeckCheck check = kit::check_deck_bytes(bytes);

  std::memset(&g_record, 0, sizeof g_record);
  g_progress = Progress();
  fuzz_support::StderrCapture capture;
  const int status = fuzz_support::guarded_call(read_with_the_calculator, nullptr);
  const std::string report = capture.finish();

  const kit::DeckValues& v = check.values;
  if (v.reached != g_progress.stage) {
    finding(std::string("the check reached the ") + stage_name(v.reached) +
            " step, the calculator the " + stage_name(g_progress.stage));
  }
  if (v.title_lines != g_progress.titles) {
    finding("the check counted " + std::to_string(v.title_lines) + " title lines, the calculator " +
            std::to_string(g_progress.titles));
  }
  compare_values(v, g_record, g_progress.stage);
  compare_lists(v, g_record);

  if (status == fuzz_support::kReturned) {
    if (check.ending != kit::DeckEnding::kCompletes &&
        check.ending != kit::DeckEnding::kArithmetic) {
      finding("the calculator reads the whole deck, the check foresees the end " + check.code);
    }
    return;
  }
  if (check.ending == kit::DeckEnding::kCompletes ||
      check.ending == kit::DeckEnding::kArithmetic) {
    finding("the calculator's reader ends the run, the check foresees none: " + report);
  }
  if (check.exit_status != status) {
    finding("the check foresees exit status " + std::to_string(check.exit_status) +
            ", the calculator's reader ends with " + std::to_string(status) + ": " + report);
  }
  if (check.ending == kit::DeckEnding::kCapacity) {
    if (!check.code.empty()) finding("a refusal by capacity with a code: " + check.code);
    return;
  }
  if (check.code.empty() || report.find("run-time error " + check.code + ":") == std::string::npos) {
    finding("the check foresees run-time error " + check.code + ", the calculator reports: " +
            report);
  }
  long line = 0, first = 0, last = 0;
  const bool placed = report_place(report, line, first, last);
  if (check.ending == kit::DeckEnding::kFieldError) {
    if (!placed) finding("a field error whose report has no place: " + report);
    if (line != check.field.line || first != check.field.first_column ||
        last != check.field.last_column) {
      finding("the check blames line " + std::to_string(check.field.line) + ", columns " +
              std::to_string(check.field.first_column) + "-" +
              std::to_string(check.field.last_column) + "; the calculator: " + report);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const Mode mode = static_cast<Mode>(data[0] % kModes);
  const uint8_t* rest = data + 1;
  const size_t rest_size = size - 1;
  const std::string text(reinterpret_cast<const char*>(rest), rest_size);
  switch (mode) {
    case kValueList:
      fuzz_value_list(text);
      break;
    case kObservations:
      fuzz_observations(text);
      break;
    case kToml:
      fuzz_toml(rest, rest_size);
      break;
    default:
      fuzz_deck(rest, rest_size);
      break;
  }
  return 0;
}
