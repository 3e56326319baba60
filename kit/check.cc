/*
 * Reads a deck field by field in the calculator's order, explains each thing read on a line of
 * text, and works out how the calculator's run would end. Checker::run chains the readers for the
 * title, the control record, the parameters and the two lists; a reader that returns false has
 * already set the ending, and the rest is skipped. Only a deck read to its end reaches compute,
 * which repeats the calculation to find arithmetic failures. The steps share the cursor and the
 * result, whose values, text and ending they fill as they go, and the verdict line is made last
 * from that ending.
 */
#include "kit/check.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>

#include "driver/deck_sequence.h"
#include "driver/run_record.h"
#include "plot/input_file.h"
#include "records/field_parse.h"
#include "records/render.h"
#include "records/run_end.h"
#include "solutions/evaluate.h"

namespace kit {
namespace {

// The deck's record layouts: 20I4 (four fields read), 8A10 (six read) and
// 8F10.0, of which the parameter record reads five.
constexpr int kIntegerWidth = 4;
constexpr int kTextWidth = 10;
constexpr int kRealWidth = 10;
constexpr int kRealsPerRecord = 8;
constexpr int kControlFields = 4;
constexpr int kParameterFields = 5;
constexpr int kTitleWidth = records::kTitleLength;

// The report's fields for x and t (F12.4) and for a concentration (F12.5).
constexpr int kReportWidth = 12;
constexpr int kListDecimals = 4;
constexpr int kConcentrationDecimals = 5;

// These tables are indexed by a field's position in its record, as are the targets arrays in the
// readers, so the orders have to agree.
const char* const kControlNames[kControlFields] = {"IBC", "NX", "NT", "IPLOT"};
const char* const kLabelNames[6] = {"CUNIT", "VUNIT", "DUNIT", "KUNIT", "XUNIT", "TUNIT"};
const char* const kParameterNames[kParameterFields] = {"C0", "VX", "DX", "DK", "XSCLP"};
const char* const kParameterMeanings[kParameterFields] = {
    "boundary concentration", "velocity", "dispersion", "decay rate", "plot scaling factor"};
// The label each parameter is given in, as the report prints it (XSCLP none).
const int kParameterLabel[kParameterFields] = {0, 1, 2, 3, -1};

// Without a precision, to_chars gives the fewest digits that read back as the same value of the
// same type. A float must therefore stay a float: 0.1f prints as 0.1, but widened to double it
// would print as 0.10000000149011612. The longest such text is far below 64 characters, so the
// result's error code is not looked at.
template <typename Number>
std::string shortest(Number v) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, v);
  return std::string(buffer, result.ptr);
}

// A deck's bytes between double quotes, with the invisible ones spelled out.
std::string quoted(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    // char may be signed. Without the cast, bytes from 128 up would be negative, pass the test for
    // control characters and give wrong indexes into kHex; with it they are copied as they are.
    const unsigned char u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\t') {
      out += "\\t";
    } else if (u < 32 || u == 127) {
      static const char kHex[] = "0123456789abcdef";
      // Two hex digits, the high half first: byte 13, a carriage return, comes out as \x0d.
      out += "\\x";
      out += kHex[u >> 4];
      out += kHex[u & 15];
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// Takes off blanks only. A tab at the end stays, so that quoted can still show it.
std::string trim_right(std::string_view text) {
  std::size_t n = text.size();
  while (n > 0 && text[n - 1] == ' ') --n;
  return std::string(text.substr(0, n));
}

std::string trim(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  // A text without any visible character gives npos, and substr would throw for a start past the
  // end.
  return first == std::string_view::npos ? "" : trim_right(text.substr(first));
}

std::string counted(int32_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string column_range(int first, int last) {
  // A one-column field is named in the singular, and so is a range whose end does not lie beyond
  // its start.
  if (last <= first) return "column " + std::to_string(first);
  return "columns " + std::to_string(first) + "-" + std::to_string(last);
}

// The columns a field took; a field that found the line already ended
// names the columns it would have taken.
std::string columns_of(const FieldColumns& f, int width) {
  if (f.empty()) {
    // The width stands in for the missing text: a ten-column field due at column 21 of a shorter
    // line is named as columns 21-30.
    return column_range(f.first_column, f.first_column + width - 1) +
           " (past the end of the line)";
  }
  return column_range(f.first_column, f.last_column);
}

std::string place_of(const FieldColumns& f, int width) {
  return "line " + std::to_string(f.line) + ", " + columns_of(f, width);
}

// How a field line starts: its columns and what they held.
std::string field_head(const FieldColumns& f, int width) {
  std::string head = "  " + columns_of(f, width);
  // A field past the end of the line holds nothing to quote, so its head is the columns alone.
  if (!f.empty()) head += " " + quoted(f.taken);
  return head + ": ";
}

// The code is added to 6000, so a code of 101 would be shown as F6101.
std::string run_time_code(int code) { return "F" + std::to_string(6000 + code); }

std::string index_name(const char* name, int32_t k) {
  return std::string(name) + "(" + std::to_string(k) + ")";
}

std::string index_range(const char* name, int32_t first, int32_t last) {
  if (first == last) return index_name(name, first);
  return index_name(name, first) + "-" + index_name(name, last);
}

const char* boundary_text(int32_t IBC) {
  if (IBC == 1) return "first-type boundary (the concentration C0 held at x = 0)";
  if (IBC == 3) return "third-type boundary (the solute flux VX times C0 across x = 0)";
  return "no boundary type (1 is the first type, 3 the third type)";
}

// Whether the report's F12.d field holds the value or shows asterisks.
bool prints_as_asterisks(double v, int decimals, bool single = false) {
  // The value is rendered just as the report would do it, which leaves the rules for rounding and
  // width to render_fixed. One look at the first character is enough, since no number starts with
  // an asterisk. The buffer has no terminating zero and must not be used as a C string.
  char field[kReportWidth];
  records::render_fixed(field, v, kReportWidth, decimals, 0, single);
  return field[0] == '*';
}

// The code points to a string literal, so the struct owns nothing and can be copied freely.
struct MathFailure {
  const char* code;
  int exit_status;
};

// Several statuses share a code, as the two domain errors do with M6201, so a status cannot be
// told from its code. There is no default label: a compiler that warns about unhandled enumerators
// will point here when a status is added. kOk falls out of the switch to an empty code and status
// 0.
MathFailure math_failure(solutions::Status status) {
  switch (status) {
    case solutions::Status::kInvalid:
      return {"M6101", 129};
    case solutions::Status::kDivideByZero:
      return {"M6103", 131};
    case solutions::Status::kOverflow:
      return {"M6104", 132};
    case solutions::Status::kSqrtDomain:
    case solutions::Status::kPowDomain:
      return {"M6201", 1};
    case solutions::Status::kPowSingularity:
      return {"M6202", 1};
    case solutions::Status::kExpOverflow:
    case solutions::Status::kPowOverflow:
      return {"M6203", 1};
    case solutions::Status::kOk:
      break;
  }
  return {"", 0};
}

// A hint for a field the calculator refused: the text as it was probably
// meant, when one slip explains it.
std::string refusal_hint(const std::string& text, bool integer, int code) {
  // Works on a copy, because the text as typed is searched again for a decimal point further down.
  std::string with_zeros = text;
  bool letter_o = false;
  for (char& c : with_zeros) {
    if (c == 'O' || c == 'o') {
      c = '0';
      letter_o = true;
    }
  }
  // The hint is given only when the whole field can be read after the exchange: "1O" becomes 10
  // and is explained, while "1OX" becomes "10X", still fails and goes on to the next test.
  if (letter_o) {
    int32_t i = 0;
    double d = 0;
    const int length = static_cast<int>(with_zeros.size());
    const int fixed = integer ? records::parse_integer_field(with_zeros.data(), length, &i)
                              : records::parse_real_field(with_zeros.data(), length, 0, false, &d);
    if (fixed == 0) return "; a letter O stands where the digit 0 was meant";
  }
  // The code is tested as well as the point, since a field with a point in it may have been
  // refused for another reason.
  if (integer && code == records::kIntegerBadCharacter &&
      text.find('.') != std::string::npos) {
    return "; an integer field takes no decimal point";
  }
  return "";
}

// Serves one deck and one run. run uses up the cursor and moves the result out at its end, so it
// must not be called twice on the same object.
class Checker {
 public:
  explicit Checker(std::string_view deck) : cursor_(deck) {}

  DeckCheck run() {
    // The order is that of the deck, and && stops at the first reader that fails. It also makes
    // sure that NX and NT are looked at only after read_control has stored them.
    if (read_title() && read_control() && read_parameters() &&
        read_list(true, values().NX, values().X, x_fields_) &&
        read_list(false, values().NT, values().T, t_fields_)) {
      if (const int left = cursor_.records_left(); left > 0) {
        const int first = cursor_.line() + 1;
        line((left == 1 ? "line " + std::to_string(first)
                        : "lines " + std::to_string(first) + "-" +
                              std::to_string(first + left - 1)) +
             " after the last time record: never read");
      }
      compute();
    }
    // Runs on both paths, after a failed read as well as after compute, so the explanation closes
    // with a result line in either case.
    line(verdict());
    return std::move(result_);
  }

 private:
  DeckValues& values() { return result_.values; }

  void line(const std::string& text) { result_.explanation += text + "\n"; }

  // A warning only adds a line to the explanation; it leaves the ending and the exit status alone.
  void warning(const FieldColumns& f, int width, const std::string& text) {
    line("warning: " + place_of(f, width) + ": " + text);
  }

  // The calculator runs a solution only for a boundary type and a table
  // with at least one point; only then can x, t and DX make it fail.
  bool evaluates() {
    const DeckValues& v = values();
    return (v.IBC == 1 || v.IBC == 3) && v.NX >= 1 && v.NT >= 1;
  }

  // Shows the field with what it held, then the error, and records the ending. This is the one
  // ending that also stores the field itself in the result. The return value is false so that a
  // reader can pass it straight on to run.
  bool refuse_field(const FieldColumns& f, int width, const char* name, int code,
                    bool integer) {
    line(field_head(f, width) + name + " cannot be read");
    line("error: " + place_of(f, width) + ": " + name + ": run-time error " +
         run_time_code(code) + ", " + records::run_time_message(code) + " (" +
         quoted(f.number_text()) + ")" + refusal_hint(f.number_text(), integer, code));
    result_.ending = DeckEnding::kFieldError;
    result_.code = run_time_code(code);
    result_.exit_status = 1;
    result_.field = f;
    return false;
  }

  bool end_of_deck(const std::string& missing) {
    // Called right after begin_record found no further record, when the cursor still gives the
    // number of the last line there was, or 0 if there was none.
    const int last = cursor_.line();
    const std::string where =
        last == 0 ? "the deck is empty" : "the deck ends after line " + std::to_string(last);
    line("error: " + where + ": " + missing + " (run-time error " +
         run_time_code(records::kEndOfFile) + ", " +
         records::run_time_message(records::kEndOfFile) + ")");
    result_.ending = DeckEnding::kEndOfDeck;
    result_.code = run_time_code(records::kEndOfFile);
    result_.exit_status = 1;
    return false;
  }

  bool read_title() {
    // When all the lines allowed are titles, the loop ends without looking for an "=" line. A line
    // with "=" that came next would be read as the control record.
    for (int n = 1; n <= driver::kMaxTitleLines; ++n) {
      if (!cursor_.begin_record()) {
        return end_of_deck(
            "no end line closes the title block, and the control record is missing");
      }
      const FieldColumns f = cursor_.take_text(kTitleWidth);
      // Taken while the record is still open; end_record then leaves the line.
      const std::string_view beyond = cursor_.rest_of_line(kTitleWidth + 1);
      cursor_.end_record();
      const std::string lead = "line " + std::to_string(f.line) + ": ";
      // Only the first character counts, so "=END" closes the block just as "=" does. The closing
      // line is not counted among the title lines.
      if (!f.taken.empty() && f.taken[0] == '=') {
        line(lead + "\"=\" in column 1: the end of the title block");
        return true;
      }
      ++values().title_lines;
      line(lead + "title line " + std::to_string(n) + ": " + quoted(trim_right(f.taken)));
      if (!beyond.empty()) {
        line("  " + column_range(kTitleWidth + 1, kTitleWidth + static_cast<int>(beyond.size())) +
             " are not read");
      }
      const std::size_t visible = f.taken.find_first_not_of(' ');
      // For a line of blanks visible is npos, which must not be used as an index. An "=" found at
      // index 2 is reported as column 3.
      if (visible != std::string::npos && visible > 0 && f.taken[visible] == '=') {
        const int column = static_cast<int>(visible) + 1;
        line("warning: line " + std::to_string(f.line) + ", " + column_range(column, column) +
             ": \"=\" after leading blanks: an ordinary title line; only \"=\" in column 1 "
             "ends the title block");
      }
    }
    line("the title block is full after 60 lines: the next line is the control record");
    return true;
  }

  bool read_control() {
    if (!cursor_.begin_record()) return end_of_deck("the control record is missing");
    line("line " + std::to_string(cursor_.line()) +
         ": control record (four integers, 4 columns each)");
    DeckValues& v = values();
    // The pointers lead into the result, so each number is stored as it is read. When a later
    // field is refused, the earlier ones remain there, but reached is not moved on.
    int32_t* const targets[kControlFields] = {&v.IBC, &v.NX, &v.NT, &v.IPLOT};
    for (int k = 0; k < kControlFields; ++k) {
      control_[k] = cursor_.take_number(kIntegerWidth);
      const std::string text = control_[k].number_text();
      const int code =
          records::parse_integer_field(text.data(), static_cast<int>(text.size()), targets[k]);
      if (code != 0) {
        return refuse_field(control_[k], kIntegerWidth, kControlNames[k], code, true);
      }
      std::string meaning;
      switch (k) {
        case 0:
          meaning = boundary_text(v.IBC);
          break;
        case 1:
          meaning = "the number of x-coordinates";
          break;
        case 2:
          meaning = "the number of times";
          break;
        default:
          meaning = v.IPLOT >= 1 ? "a plot notice on the console for each time"
                                 : "no plot notices";
      }
      line(field_head(control_[k], kIntegerWidth) + kControlNames[k] + " = " +
           std::to_string(*targets[k]) + ", " + meaning);
    }
    // The same line once more from column 1, fetched before the record is closed, for the
    // comparison of the fixed fields with the numbers as typed.
    const std::string_view whole = cursor_.rest_of_line(1);
    cursor_.end_record();
    v.reached = DeckStage::kControl;

    warn_numbers_out_of_columns(whole);
    // This does not stop the reading: the calculator would run such a deck to the end, so the
    // remaining records still have to be checked.
    if (v.IBC != 1 && v.IBC != 3) {
      warning(control_[0], kIntegerWidth,
              "IBC = " + std::to_string(v.IBC) +
                  " is neither 1 nor 3: the calculator evaluates no solution and reports "
                  "every concentration as 0");
    }
    if (v.NX > driver::kMaxX) {
      warning(control_[1], kIntegerWidth,
              "NX = " + std::to_string(v.NX) + " exceeds the capacity of " +
                  std::to_string(driver::kMaxX) + " x-coordinates");
    }
    if (v.NT > driver::kMaxT) {
      warning(control_[2], kIntegerWidth,
              "NT = " + std::to_string(v.NT) + " exceeds the capacity of " +
                  std::to_string(driver::kMaxT) + " times");
    }
    // Tested after both warnings, so a deck over both limits gets both of them. No code is set,
    // since this ending is not a run-time error. The lists are not read for such a deck, so
    // read_list and compute see counts within the capacity only.
    if (v.NX > driver::kMaxX || v.NT > driver::kMaxT) {
      result_.ending = DeckEnding::kCapacity;
      result_.exit_status = 1;
      return false;
    }
    return true;
  }

  // Blanks inside a field are ignored, so numbers typed with single blanks
  // between them run together: "3 60 10 1" reads as 360, 10, 1 and 0. The
  // numbers of the record taken in order, as a free-format reader would,
  // show the slip; a number merely not right-justified reads the same both
  // ways.
  void warn_numbers_out_of_columns(std::string_view whole) {
    std::vector<int32_t> in_order;
    std::size_t i = 0;
    // Stops after four numbers, at the end of the line, or at the first piece that is not an
    // integer, keeping those found so far.
    while (in_order.size() < kControlFields) {
      while (i < whole.size() && (whole[i] == ' ' || whole[i] == '\t' || whole[i] == ',')) ++i;
      if (i == whole.size()) break;
      const std::size_t start = i;
      while (i < whole.size() && whole[i] != ' ' && whole[i] != '\t' && whole[i] != ',') ++i;
      int32_t value = 0;
      if (records::parse_integer_field(whole.data() + start, static_cast<int>(i - start),
                                       &value) != 0) {
        break;
      }
      in_order.push_back(value);
    }
    const DeckValues& v = values();
    const int32_t fixed[kControlFields] = {v.IBC, v.NX, v.NT, v.IPLOT};
    bool same = true;
    for (std::size_t k = 0; k < kControlFields; ++k) {
      // A number that is missing counts as 0, which is how an empty field reads. A record of 3, 60
      // and 10, properly placed and without an IPLOT, therefore gives no warning.
      same = same && fixed[k] == (k < in_order.size() ? in_order[k] : 0);
    }
    if (same) return;
    std::string numbers, fields, justified;
    bool fits = true;
    for (std::size_t k = 0; k < in_order.size(); ++k) {
      numbers += (k ? ", " : "") + std::to_string(in_order[k]);
      // Builds the record as it should have been typed: 3, 60, 10 and 1 become "   3  60  10   1".
      // A number too wide for four columns, such as 12345, comes out as asterisks, and then no
      // such record is offered.
      char field[kIntegerWidth];
      records::render_integer(field, in_order[k], kIntegerWidth);
      fits = fits && field[0] != '*';
      justified.append(field, kIntegerWidth);
    }
    for (int k = 0; k < kControlFields; ++k) {
      fields += (k ? ", " : "") + std::string(kControlNames[k]) + " = " +
                std::to_string(fixed[k]);
    }
    std::string text = "the fixed 4-column fields read " + fields;
    text += in_order.empty() ? ", but the record holds no such numbers"
                             : ", but the numbers in order are " + numbers;
    if (fits && !in_order.empty()) {
      text += "; right-justified in their fields: " + quoted(justified);
    }
    line("warning: line " + std::to_string(control_[0].line) + ", " +
         column_range(1, kControlFields * kIntegerWidth) + ": " + text);
  }

  bool read_parameters() {
    if (!cursor_.begin_record()) return end_of_deck("the unit-label record is missing");
    line("line " + std::to_string(cursor_.line()) + ": unit labels (six texts, 10 columns each)");
    DeckValues& v = values();
    for (int k = 0; k < 6; ++k) {
      const FieldColumns f = cursor_.take_text(kTextWidth);
      // Filled up with blanks to the full ten characters, as a field cut off by the end of its
      // line would read. The text taken must not be longer than that, or the unsigned difference
      // would wrap to a huge count.
      v.labels[k] = f.taken + std::string(kTextWidth - f.taken.size(), ' ');
      line("  " + columns_of(f, kTextWidth) + ": " + kLabelNames[k] + " = " + quoted(v.labels[k]));
    }
    cursor_.end_record();

    if (!cursor_.begin_record()) return end_of_deck("the parameter record is missing");
    line("line " + std::to_string(cursor_.line()) + ": parameters (five reals, 10 columns each)");
    // XSCLP has no target here: as the last field it is read in single precision and stored as a
    // float, so the null pointer is never dereferenced.
    double* const targets[kParameterFields] = {&v.C0, &v.VX, &v.DX, &v.DK, nullptr};
    for (int k = 0; k < kParameterFields; ++k) {
      parameters_[k] = cursor_.take_number(kRealWidth);
      const std::string text = parameters_[k].number_text();
      const bool single = k == kParameterFields - 1;
      double value = 0;
      const int code = records::parse_real_field(text.data(), static_cast<int>(text.size()), 0,
                                                 single, &value);
      if (code != 0) {
        return refuse_field(parameters_[k], kRealWidth, kParameterNames[k], code, false);
      }
      std::string shown;
      if (single) {
        // Converted before it is printed, so that shortest shows the digits of the float that is
        // kept and not those of a double.
        v.XSCLP = static_cast<float>(value);
        shown = shortest(v.XSCLP);
      } else {
        *targets[k] = value;
        shown = shortest(value);
      }
      const int label = kParameterLabel[k];
      // The first four parameters take their unit from the label of the same position; -1 stands
      // for no label. A blank label trims to nothing, and the value then stands without a unit.
      const std::string unit = label < 0 ? "" : trim(v.labels[label]);
      line(field_head(parameters_[k], kRealWidth) + kParameterNames[k] + " = " + shown +
           (unit.empty() ? "" : " " + unit) + ", " + kParameterMeanings[k]);
    }
    cursor_.end_record();
    v.reached = DeckStage::kParameters;
    // The negated comparison would be true for a NaN too. It only warns: what the bad DX leads to
    // comes out when compute evaluates the points.
    if (evaluates() && !(v.DX > 0)) {
      warning(parameters_[2], kRealWidth,
              "DX = " + shortest(v.DX) +
                  ": the solutions need DX > 0, and the calculator evaluates them without "
                  "a test");
    }
    return true;
  }

  // NX or NT values, eight to a record; one record, read and ignored, when
  // the count is 0 or less.
  bool read_list(bool x, int32_t n, std::vector<double>& values_read,
                 std::vector<FieldColumns>& fields) {
    // One function reads both lists; x picks the names for the messages and the stage reached,
    // while the caller passes the count and the vectors that belong to it.
    const char* const name = x ? "X" : "T";
    const char* const count = x ? "NX" : "NT";
    const std::string record = x ? "x-coordinate record" : "time record";
    if (n <= 0) {
      if (!cursor_.begin_record()) {
        return end_of_deck("the " + record + " (one is read even with " + count + " = " +
                           std::to_string(n) + ") is missing");
      }
      line("line " + std::to_string(cursor_.line()) + ": " + record + ", read and ignored (" +
           count + " = " + std::to_string(n) + ")");
      cursor_.end_record();
      values().reached = x ? DeckStage::kXList : DeckStage::kTList;
      return true;
    }
    for (int32_t k = 0; k < n; ++k) {
      // Each eighth value opens a new record, and the one before it is closed first; the last is
      // closed after the loop. For n = 10, k = 0 opens the line for X(1)-X(8) and k = 8 the line
      // for X(9)-X(10).
      if (k % kRealsPerRecord == 0) {
        if (k > 0) cursor_.end_record();
        const int32_t last = std::min(n, k + kRealsPerRecord);
        if (!cursor_.begin_record()) {
          return end_of_deck("the " + record + " for " + index_range(name, k + 1, last) +
                             " is missing");
        }
        line("line " + std::to_string(cursor_.line()) + ": " + (x ? "x-coordinates " : "times ") +
             index_range(name, k + 1, last));
      }
      const FieldColumns f = cursor_.take_number(kRealWidth);
      const std::string text = f.number_text();
      double value = 0;
      const std::string label = index_name(name, k + 1);
      const int code =
          records::parse_real_field(text.data(), static_cast<int>(text.size()), 0, false, &value);
      if (code != 0) return refuse_field(f, kRealWidth, label.c_str(), code, false);
      values_read.push_back(value);
      fields.push_back(f);
      line(field_head(f, kRealWidth) + label + " = " + shortest(value));
      // Affects the report's print only; the value is kept as read and used in full by compute.
      if (prints_as_asterisks(value, kListDecimals)) {
        warning(f, kRealWidth,
                label + " = " + shortest(value) +
                    " prints as ************ in the report: F12.4 holds -999999.9999 to "
                    "9999999.9999");
      }
      // Left out when no solution would be evaluated, since the time then plays no part in a
      // formula.
      if (!x && evaluates() && !(value > 0)) {
        warning(f, kRealWidth,
                label + " = " + shortest(value) +
                    ": the solutions need t > 0, and the calculator evaluates them "
                    "without a test");
      }
    }
    cursor_.end_record();
    values().reached = x ? DeckStage::kXList : DeckStage::kTList;
    return true;
  }

  std::string point_text(int32_t j, int32_t i) const {
    const DeckValues& v = result_.values;
    // j and i count from 0 while the text counts from 1, so j = 0 is shown as X(1).
    return index_name("X", j + 1) + " = " + shortest(v.X[j]) + " (" +
           place_of(x_fields_[j], kRealWidth) + "), " + index_name("T", i + 1) + " = " +
           shortest(v.T[i]) + " (" + place_of(t_fields_[i], kRealWidth) + ")";
  }

  // The field a failing point is most likely the fault of: DX or the time
  // outside the solutions' domain, else the decay rate under the square
  // root, or the velocity the third type divides by.
  std::string blamed_field(solutions::Status status, double t, const FieldColumns& time) const {
    const DeckValues& v = result_.values;
    // The time is the fallback. An overflow with DX and t both above 0, for example, is put down
    // to the time record, as no test below matches it.
    const FieldColumns* field = &time;
    // The tests go from the surest cause to the less sure: a DX outside the domain is blamed
    // whatever the status says, and the time comes next. Only then does the status decide.
    if (!(v.DX > 0)) {
      field = &parameters_[2];
    } else if (!(t > 0)) {
      field = &time;
    } else if (status == solutions::Status::kSqrtDomain) {
      field = &parameters_[3];
    } else if (status == solutions::Status::kDivideByZero && v.VX == 0) {
      field = &parameters_[1];
    }
    return place_of(*field, kRealWidth);
  }

  // Records the ending but does not stop anything, so each caller in compute returns right after
  // it; otherwise a later failure would replace the first.
  void fail_arithmetic(const std::string& where, solutions::Status status) {
    const MathFailure failure = math_failure(status);
    line("error: " + where + ": run-time error " + failure.code + ", " +
         solutions::status_text(status));
    result_.ending = DeckEnding::kArithmetic;
    result_.code = failure.code;
    result_.exit_status = failure.exit_status;
  }

  // The calculator's computation in its own order: for each time, every
  // x-coordinate, the concentration stored as C/C0 times C0; then, when
  // plotting is asked for, the single-precision copies of that time's
  // column for the plot hand-off, a value beyond single precision being an
  // overflow like any other.
  void compute() {
    const DeckValues& v = values();
    const bool solve = v.IBC == 1 || v.IBC == 3;
    // For an IBC other than 1 this is the third type, even when there is no solution at all; it is
    // used only where solve is true.
    const solutions::Boundary boundary =
        v.IBC == 1 ? solutions::Boundary::kFirstType : solutions::Boundary::kThirdType;
    if (solve && v.NX >= 1 && v.NT >= 1) {
      line(std::string("computation: the ") + (v.IBC == 1 ? "first" : "third") +
           "-type solution at " + counted(v.NX, "x-coordinate", "x-coordinates") + " and " +
           counted(v.NT, "time", "times"));
    } else if (v.NX >= 1 && v.NT >= 1) {
      line("computation: no solution for IBC = " + std::to_string(v.IBC) +
           ", every concentration is 0");
    } else {
      line("computation: no points (NX = " + std::to_string(v.NX) +
           ", NT = " + std::to_string(v.NT) + ")");
    }
    // A negative NX is accepted by the readers, and without max its conversion to an unsigned size
    // would ask for a huge vector.
    std::vector<double> relative(static_cast<std::size_t>(std::max(v.NX, 0)));
    int32_t wide = 0;
    int32_t first_wide_i = -1, first_wide_j = -1;
    double first_wide = 0;
    // The first failure ends the run, so the order of the loops decides what is reported. A plot
    // value that overflows at T(1) comes before a solution that fails at T(2), because the plot
    // copies are made at the end of each time.
    for (int32_t i = 0; i < v.NT; ++i) {
      for (int32_t j = 0; j < v.NX; ++j) {
        // Stays 0 for an IBC without a solution, which makes every concentration 0 as the
        // calculator reports it.
        double crel = 0;
        if (solve) {
          const solutions::Status status =
              boundary == solutions::Boundary::kFirstType
                  ? solutions::first_type(v.DK, v.T[i], v.X[j], v.DX, v.VX, crel)
                  : solutions::third_type(v.DK, v.T[i], v.X[j], v.DX, v.VX, crel);
          if (status != solutions::Status::kOk) {
            fail_arithmetic(blamed_field(status, v.T[i], t_fields_[i]) + ": the " +
                                (v.IBC == 1 ? "first" : "third") + "-type solution at " +
                                point_text(j, i),
                            status);
            return;
          }
        }
        // Both factors can be finite and the product not: 1e200 times 1e200 exceeds the largest
        // double, about 1.8e308.
        const double conc = crel * v.C0;
        if (std::isinf(conc)) {
          fail_arithmetic(place_of(parameters_[0], kRealWidth) + ": C0 = " + shortest(v.C0) +
                              " times C/C0 = " + shortest(crel) + " at " + point_text(j, i) +
                              " is too large for a double",
                          solutions::Status::kOverflow);
          return;
        }
        // Kept as C/C0, before the multiplication by C0, because the plot step below takes the
        // relative value.
        relative[static_cast<std::size_t>(j)] = crel;
        if (prints_as_asterisks(conc, kConcentrationDecimals)) {
          // The old count is compared, so the place and the value are those of the first wide
          // concentration, while each further one still raises the count.
          if (wide++ == 0) {
            first_wide_i = i;
            first_wide_j = j;
            first_wide = conc;
          }
        }
      }
      if (v.IPLOT >= 1) {
        // Each x is tested just before its own C/C0, and the time after all of them. The x values
        // do not change with time, so one that is too large is found at the first time. With NX of
        // 0 or less the loop is skipped, but the time is still tested.
        for (int32_t j = 0; j < v.NX; ++j) {
          if (beyond_single(v.X[j])) {
            fail_arithmetic(place_of(x_fields_[j], kRealWidth) + ": " + index_name("X", j + 1) +
                                " = " + shortest(v.X[j]) +
                                " is beyond single precision, for the plot hand-off (IPLOT = " +
                                std::to_string(v.IPLOT) + ")",
                            solutions::Status::kOverflow);
            return;
          }
          const double crel = relative[static_cast<std::size_t>(j)];
          if (beyond_single(crel)) {
            fail_arithmetic(place_of(t_fields_[i], kRealWidth) + ": C/C0 = " + shortest(crel) +
                                " at " + point_text(j, i) +
                                " is beyond single precision, for the plot hand-off (IPLOT = " +
                                std::to_string(v.IPLOT) + ")",
                            solutions::Status::kOverflow);
            return;
          }
        }
        if (beyond_single(v.T[i])) {
          fail_arithmetic(place_of(t_fields_[i], kRealWidth) + ": " + index_name("T", i + 1) +
                              " = " + shortest(v.T[i]) +
                              " is beyond single precision, for the plot hand-off (IPLOT = " +
                              std::to_string(v.IPLOT) + ")",
                          solutions::Status::kOverflow);
          return;
        }
      }
    }
    // A count above 0 means that the first place was stored, so the indexes handed to point_text
    // are no longer the initial -1.
    if (wide > 0) {
      warning(parameters_[0], kRealWidth,
              "C0 = " + shortest(v.C0) + ": " + std::to_string(wide) + " of " +
                  counted(v.NX * v.NT, "concentration", "concentrations") +
                  (wide == 1 ? " prints" : " print") +
                  " as ************ in the report (F12.5 holds -99999.99999 to 999999.99999), "
                  "the first " +
                  shortest(first_wide) + " at " + point_text(first_wide_j, first_wide_i));
    }
  }

  // In IEEE arithmetic a double too large for a float converts to infinity: the largest float is
  // about 3.4e38, so 1e39 counts as beyond. A value too small becomes 0 or a subnormal and does
  // not count.
  static bool beyond_single(double value) { return std::isinf(static_cast<float>(value)); }

  std::string verdict() const {
    const std::string status = " (exit status " + std::to_string(result_.exit_status) + ")";
    switch (result_.ending) {
      case DeckEnding::kCompletes:
        return "result: the calculator completes the run" + status;
      case DeckEnding::kCapacity: {
        const DeckValues& v = result_.values;
        // NX is tested first, so it is the one named when both counts are too large. If it is
        // within its limit, NT must be the one over, since this ending is set for no other reason.
        const bool nx = v.NX > driver::kMaxX;
        return "result: the calculator refuses the deck after line " +
               std::to_string(control_[0].line) + ": " +
               (nx ? "number of x-coordinates NX = " + std::to_string(v.NX) +
                         " exceeds the limit of " + std::to_string(driver::kMaxX)
                   : "number of time values NT = " + std::to_string(v.NT) +
                         " exceeds the limit of " + std::to_string(driver::kMaxT)) +
               status;
      }
      // These three share the last line below, which needs result_.code; each place that sets one
      // of these endings also sets the code.
      case DeckEnding::kFieldError:
      case DeckEnding::kEndOfDeck:
      case DeckEnding::kArithmetic:
        break;
    }
    return "result: the calculator's run ends with run-time error " + result_.code + status;
  }

  DeckCursor cursor_;
  DeckCheck result_;
  // Kept after the reading, so that later warnings, failures in compute and the verdict can still
  // name the line and columns a number came from.
  FieldColumns control_[kControlFields];
  FieldColumns parameters_[kParameterFields];
  // Filled in step with the X and T values, one entry for each, so that one index serves the value
  // and its place in the deck.
  std::vector<FieldColumns> x_fields_, t_fields_;
};

}  // namespace

DeckCheck check_deck_bytes(std::string_view deck) { return Checker(deck).run(); }

// Returns 2, with the path and the reason in out, when the file cannot be read; otherwise out gets
// the explanation and the return value is the check's own status.
int check_deck(const std::string& path, std::string& out) {
  // The explanation needs the deck whole; a deck of real use is a few
  // kilobytes, so a bound far above that costs nothing and keeps a
  // device or a runaway file from filling memory.
  std::string bytes, reason;
  if (!plot::read_input_file(path, bytes, reason)) {
    out = path + ": " + reason;
    return 2;
  }
  DeckCheck check = check_deck_bytes(bytes);
  // The text is moved out before the status is asked for, so status must not depend on the
  // explanation.
  out = std::move(check.explanation);
  return check.status();
}

}  // namespace kit
