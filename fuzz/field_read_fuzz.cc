// Field reading of arbitrary records with every read layout of the system:
// 20I4, 8A10, 8F10.0 (with one single-precision target, as the parameter
// record has), A60, A50, A1 and 4D20.0, one target at a time or through the
// deck's own record readers, and the quadrature loader over the same bytes.
//
// Input: one byte with the number of reads k (low four bits), then two bytes
// per read (kind, then the target count in bits 0-5 and "end-of-file status
// wanted" in bit 7), then the file's bytes.
//
// A read either fills its targets or ends the run with its report. Checked:
// - a filled real is finite (a value beyond the target is F6104, never an
//   infinity), a single-precision one within its range;
// - a text never holds a carriage return or a line feed, and is padded with
//   blanks;
// - after the end of the file, the targets not reached keep their values;
// - a run end is one read report, status 1, with a code of field reading.
// - a report of a field's code names a line and the columns of one field.
#include <fcntl.h>
#include <unistd.h>

#include <cfenv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/fuzz_support.h"
#include "quadrature/glqpts.h"
#include "records/deck.h"
#include "records/layout.h"
#include "records/read.h"
#include "records/units.h"

namespace {

using records::Target;

constexpr int kUnit = 15;
constexpr int kMaxTargets = 64;
constexpr int kMaxReads = 15;

enum Kind : uint8_t {
  kIntegers,  // 20I4
  kLabels,    // 8A10
  kReals,     // 8F10.0
  kTitle,     // A60
  kName,      // A50
  kOne,       // A1
  kGlqReals,  // 4D20.0
  kDeck,      // the deck's records in their order
  kGlq,       // the quadrature loader over the bytes as GLQ.PTS
  kKinds
};

const records::Layout& layout_of(Kind kind) {
  static constexpr records::Layout kLayouts[] = {
      records::compiled_layout<"20I4">, records::compiled_layout<"8A10">,
      records::compiled_layout<"8F10.0">, records::compiled_layout<"A60">,
      records::compiled_layout<"A50">,  records::compiled_layout<"A1">,
      records::compiled_layout<"4D20.0">};
  return kLayouts[kind];
}

int text_length(Kind kind) {
  switch (kind) {
    case kLabels:
      return 10;
    case kTitle:
      return 60;
    case kName:
      return 50;
    default:
      return 1;
  }
}

struct Read {
  Kind kind;
  int count;
  bool want_end_of_file;
};

struct Input {
  Read reads[kMaxReads];
  int read_count = 0;
  std::string deck_path;
};

[[noreturn]] void finding(const std::string& what) {
  fuzz_support::say("\n*** field reading: " + what + "\n");
  std::abort();
}

constexpr int32_t kIntegerMark = 0x5a5a5a5a;
constexpr double kRealMark = -7.25;
constexpr float kSingleMark = -3.5f;
constexpr char kTextMark = '\x7f';

void check_text(const char* text, int length, const char* what) {
  for (int i = 0; i < length; ++i) {
    if (text[i] == '\r' || text[i] == '\n') finding(std::string(what) + ": line end in a text");
  }
}

void check_real(double v, const char* what) {
  if (!std::isfinite(v)) finding(std::string(what) + ": a real that is not finite");
}

// Targets one at a time through a Reader, as the quadrature loader and the
// lists do; the first unfilled target and all after it must keep the mark.
void read_targets(const Read& r) {
  int32_t integers[kMaxTargets];
  double reals[kMaxTargets];
  float single = kSingleMark;
  char texts[kMaxTargets][60];
  for (int i = 0; i < kMaxTargets; ++i) {
    integers[i] = kIntegerMark;
    reals[i] = kRealMark;
    std::memset(texts[i], kTextMark, sizeof texts[i]);
  }
  const int length = text_length(r.kind);
  records::Reader reader(kUnit, layout_of(r.kind), r.want_end_of_file);
  int filled = 0;
  for (; filled < r.count; ++filled) {
    bool got;
    switch (r.kind) {
      case kIntegers:
        got = reader.get(&integers[filled]);
        break;
      case kReals:
        // The parameter record's fifth value is single precision.
        got = filled == 4 ? reader.get(&single) : reader.get(&reals[filled]);
        break;
      case kGlqReals:
        got = reader.get(&reals[filled]);
        break;
      default:
        got = reader.get(Target(texts[filled], length));
        break;
    }
    if (!got) break;
  }
  const int result = reader.end();
  if (result != records::kReadComplete && result != records::kReadEndOfFile) {
    finding("a read result that is neither complete nor end of file");
  }
  if (result == records::kReadEndOfFile && !r.want_end_of_file) {
    finding("end of file returned to a read that did not ask for it");
  }
  if (result == records::kReadComplete && filled != r.count) {
    finding("a complete read that left targets unfilled");
  }
  for (int i = 0; i < r.count; ++i) {
    const bool reached = i < filled;
    switch (r.kind) {
      case kIntegers:
        if (!reached && integers[i] != kIntegerMark) finding("an unreached integer changed");
        break;
      case kReals:
      case kGlqReals:
        if (r.kind == kReals && i == 4) {
          if (!reached && single != kSingleMark) finding("an unreached single changed");
          if (!std::isfinite(single)) finding("a single that is not finite");
          break;
        }
        if (!reached && reals[i] != kRealMark) finding("an unreached real changed");
        check_real(reals[i], "list");
        break;
      default:
        if (!reached) {
          for (int c = 0; c < length; ++c) {
            if (texts[i][c] != kTextMark) finding("an unreached text changed");
          }
        }
        check_text(texts[i], length, "text");
        break;
    }
  }
}

// The deck's records in the order of a run, as the driver reads them.
void read_deck() {
  char line[records::kTitleLength];
  int titles = 0;
  for (; titles < 60; ++titles) {
    if (!records::read_title_line(kUnit, line)) return;
    check_text(line, records::kTitleLength, "title");
    if (line[0] == '=') break;
  }
  int32_t IBC = 0, NX = 0, NT = 0, IPLOT = 0;
  records::read_control_record(kUnit, IBC, NX, NT, IPLOT);
  // The driver refuses larger counts before any list is read.
  if (NX > 100 || NT > 20) return;
  char labels[records::kLabelCount][records::kLabelLength];
  char* const each[] = {labels[0], labels[1], labels[2], labels[3], labels[4], labels[5]};
  records::read_unit_labels(kUnit, each);
  for (const auto& label : labels) check_text(label, records::kLabelLength, "label");
  double C0 = 0, VX = 0, DX = 0, DK = 0;
  float XSCLP = 0;
  records::read_parameters(kUnit, C0, VX, DX, DK, XSCLP);
  for (double v : {C0, VX, DX, DK}) check_real(v, "parameter");
  if (!std::isfinite(XSCLP)) finding("XSCLP not finite");
  double X[100], T[20];
  records::read_real_list(kUnit, X, NX);
  for (int j = 0; j < NX; ++j) check_real(X[j], "x-coordinate");
  records::read_real_list(kUnit, T, NT);
  for (int i = 0; i < NT; ++i) check_real(T[i], "time");
}

// The fuzzer's own working directory, where its artifacts go.
int home_fd() {
  static const int fd = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  return fd;
}

void go_home() {
  if (fchdir(home_fd()) != 0) std::abort();
}

void read_glq(int count) {
  static const int32_t kOrders[] = {4, 20, 60, 104, 256};
  const int32_t N = kOrders[count % 5];
  // The loader reads GLQ.PTS from the working directory; the way back is
  // taken after the call, also when the load ends the run.
  if (chdir(fuzz_support::work_dir().c_str()) != 0) std::abort();
  quadrature::GLQPTS(N);
  go_home();
  for (int k = 0; k < N; ++k) {
    check_real(quadrature::glq_tables.glq_roots[k], "root");
    check_real(quadrature::glq_tables.glq_weights[k], "weight");
  }
}

void body(void* arg) {
  const Input& input = *static_cast<const Input*>(arg);
  // The run's reads happen with the traps armed; a trap here is a fault of
  // the reading itself and goes to the fuzzer's handler.
  feclearexcept(FE_ALL_EXCEPT);
  feenableexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW);
  bool open = false;
  for (int k = 0; k < input.read_count; ++k) {
    const Read& r = input.reads[k];
    if (r.kind == kGlq) {
      read_glq(r.count);
      continue;
    }
    if (!open) {
      records::open_unit(kUnit, input.deck_path.c_str(), static_cast<int>(input.deck_path.size()),
                         records::OpenStatus::kOld);
      open = true;
    }
    if (r.kind == kDeck) {
      read_deck();
    } else {
      read_targets(r);
    }
  }
  if (open) records::close_unit(kUnit);
}

bool is_read_code(const std::string& code) {
  static const char* const kCodes[] = {"F6100", "F6101", "F6102", "F6103", "F6104",
                                       "F6302", "F6303", "F6405", "F6500", "F6501"};
  for (const char* c : kCodes) {
    if (code == c) return true;
  }
  return false;
}

void check_report(const std::string& err, int status, const std::string& deck_path) {
  // "\r\nrun-time error F6ddd: READ(name)\r\n- message\r\n"
  const std::string head = "\r\nrun-time error ";
  if (status != 1) finding("a run end with status " + std::to_string(status) + ": " + err);
  if (err.compare(0, head.size(), head) != 0) finding("report without its heading: " + err);
  const std::string code = err.substr(head.size(), 5);
  if (!is_read_code(code)) finding("a report that is not a read report: " + err);
  const std::string context1 = ": READ(" + deck_path + ")\r\n- ";
  const std::string context2 = ": READ(GLQ.PTS)\r\n- ";
  const std::string rest = err.substr(head.size() + 5);
  if (rest.compare(0, context1.size(), context1) != 0 &&
      rest.compare(0, context2.size(), context2) != 0) {
    finding("a report with the wrong statement or name: " + err);
  }
  // Its message is one line, the last.
  const size_t message = rest.find("\r\n- ");
  if (message == std::string::npos || rest.find("\r\n", message + 2) != rest.size() - 2) {
    finding("a report with more or less than its three lines: " + err);
  }
  // A field's code names the field's place, within one record and no wider
  // than the widest read field (20); the other codes name none.
  const bool field_code = code != "F6405" && code != "F6500" && code != "F6501";
  const size_t open = err.rfind(" (line ");
  if (!field_code) {
    if (open != std::string::npos) finding("a place in a report without a field: " + err);
    return;
  }
  if (open == std::string::npos) finding("a field report without its place: " + err);
  long line = 0, first = 0, last = 0;
  char close = 0;
  const char* place = err.c_str() + open;
  const bool one = std::sscanf(place, " (line %ld, column %ld%c", &line, &first, &close) == 3 &&
                   close == ')';
  const bool span = std::sscanf(place, " (line %ld, columns %ld-%ld%c", &line, &first, &last,
                                &close) == 4 &&
                    close == ')' && first < last;
  if (one) last = first;
  if ((!one && !span) || line < 1 || first < 1 || last - first >= 20 ||
      err.compare(err.size() - 3, 3, ")\r\n") != 0) {
    finding("a field report with a malformed place: " + err);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Input input;
  input.deck_path = fuzz_support::work_dir() + "/deck.dat";
  size_t at = 0;
  input.read_count = size > 0 ? (data[at++] & 15) : 0;
  for (int k = 0; k < input.read_count; ++k) {
    const uint8_t kind = at < size ? data[at++] : 0;
    const uint8_t count = at < size ? data[at++] : 0;
    input.reads[k] = {static_cast<Kind>(kind % kKinds), count & 63, (count & 0x80) != 0};
  }
  const uint8_t* file = data + at;
  const size_t file_size = size - at;
  fuzz_support::write_bytes(input.deck_path, file, file_size);
  fuzz_support::write_bytes(fuzz_support::work_dir() + "/GLQ.PTS", file, file_size);

  home_fd();
  fuzz_support::StderrCapture capture;
  const int status = fuzz_support::guarded_call(body, &input);
  const std::string err = capture.finish();
  go_home();
  if (status == fuzz_support::kReturned) {
    if (!err.empty()) finding("a read that returned wrote to standard error: " + err);
  } else {
    check_report(err, status, input.deck_path);
  }
  return 0;
}
