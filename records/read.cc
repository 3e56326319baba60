/*
 * Reads formatted records from a unit, letting the layout decide which columns go to which target.
 * For each target, get walks the layout to the next value field, carrying out skips, slashes and
 * group repeats on the way, and read_field then takes that field's columns and stores the value.
 * The position in the layout, the column and the repeats left persist between calls, so targets
 * must be handed over in layout order. end closes the record and gives the result, after which get
 * must not be called.
 */
#include "records/read.h"

#include <cstdlib>
#include <cstring>

#include "records/field_parse.h"
#include "records/run_end.h"
#include "records/units.h"

namespace records {
namespace {

constexpr int kMaxField = 256;

bool ends_field(int c) { return c < 0 || c == '\r' || c == '\n'; }

}  // namespace

// The test for an already passed end-of-file mark ignores want_end_of_file, so asking for the end
// does not excuse reading beyond it.
Reader::Reader(int unit, const Layout& layout, bool want_end_of_file)
    : unit_(unit), layout_(layout), want_end_of_file_(want_end_of_file) {
  if (at_end_of_file_mark(unit_)) fail(kReadAfterEndOfFile);
}

void Reader::fail(int code) { report_run_time_error(code, Statement::kRead, unit_); }

// Keeps column_ in step with the unit; the columns named in field errors depend on characters
// being taken through here.
void Reader::advance() {
  advance_char(unit_);
  ++column_;
}

bool Reader::start_record() {
  if (begin_record(unit_)) {
    in_record_ = true;
    column_ = 0;
    return true;
  }
  if (!want_end_of_file_) fail(kEndOfFile);
  at_end_ = true;
  return false;
}

// False means either that the items ran out or that a slash met the end of the file; get tells
// them apart by at_end_.
bool Reader::advance_to_field() {
  while (position_ < layout_.size()) {
    const Item& item = layout_.item(position_);
    switch (item.kind) {
      case ItemKind::kLiteral:
      case ItemKind::kScale:
        break;
      case ItemKind::kSkip:
        // Stops at the line's end, so 5X on a line with 3 characters left moves 3 and the next
        // field finds nothing.
        for (int i = 0; i < item.amount && !ends_field(peek_char(unit_)); ++i) advance();
        break;
      case ItemKind::kSlash:
        end_record(unit_);
        in_record_ = false;
        if (!start_record()) return false;
        break;
      case ItemKind::kOpen:
      case ItemKind::kClose:
        // step already returns the next index, so the increment below must be bypassed.
        position_ = groups_.step(layout_, position_);
        continue;
      case ItemKind::kField:
        return true;
    }
    ++position_;
  }
  return false;
}

bool Reader::get(const Target& target) {
  if (ended_) std::abort();
  if (at_end_) return false;
  if (!in_record_ && !start_record()) return false;
  // position_ already stands past the field, hence the - 1. With 8F12.4 the first call leaves 7
  // repeats, which the next seven calls use up.
  if (repeats_left_ > 0) {
    --repeats_left_;
    read_field(layout_.item(position_ - 1), target);
    return true;
  }
  // The first pass covers the rest of the layout, the second starts at the reversion point; if
  // that finds no field, no further pass could.
  for (int pass = 0; pass < 2; ++pass) {
    if (advance_to_field()) {
      const Item& field = layout_.item(position_++);
      repeats_left_ = field.repeat - 1;
      read_field(field, target);
      return true;
    }
    if (at_end_) return false;
    // Targets outlast the layout: the next record, from the reversion point.
    end_record(unit_);
    in_record_ = false;
    if (!start_record()) return false;
    position_ = layout_.reversion();
  }
  std::abort();  // a layout without value fields was handed a target
}

int Reader::end() {
  if (!ended_) {
    ended_ = true;
    // A read without targets still consumes one record.
    if (!at_end_ && !in_record_) start_record();
    if (in_record_) end_record(unit_);
    in_record_ = false;
  }
  return at_end_ ? kReadEndOfFile : kReadComplete;
}

void Reader::read_field(const Item& field, const Target& target) {
  char text[kMaxField];
  int length = 0;
  const int w = field.width;
  if (field.field == FieldKind::kText) {
    int taken = 0;
    while (taken < w && !ends_field(peek_char(unit_))) {
      const int c = peek_char(unit_);
      advance();
      if (length < kMaxField) text[length++] = static_cast<char>(c);
      ++taken;
    }
    // Target and field kinds must agree; a mismatch aborts here and in the switch below, without a
    // field error report.
    if (target.kind != Target::Kind::kText) std::abort();
    // A field wider than its text keeps only its last columns.
    const int skip = w > target.length ? w - target.length : 0;
    char* out = static_cast<char*>(target.place);
    int n = 0;
    // Width 10 into 4 characters skips 6 and keeps columns 7 to 10; if the line ended after 8, two
    // blanks fill the rest.
    for (int i = skip; i < length && n < target.length; ++i) out[n++] = text[i];
    for (; n < target.length; ++n) out[n] = ' ';
    return;
  }

  const int first_column = column_ + 1;
  for (int taken = 0; taken < w; ++taken) {
    const int c = peek_char(unit_);
    // The line end is left unread, so later fields on this record come out empty.
    if (ends_field(c)) break;
    advance();
    // A comma ends the field early and is consumed: "12 5,99" under F8.2 yields the text "125",
    // and the next field starts at "99".
    if (c == ',') break;
    if (c == ' ' || c == '\t') continue;
    if (length < kMaxField) text[length++] = static_cast<char>(c);
  }
  int code = 0;
  switch (target.kind) {
    case Target::Kind::kInteger: {
      if (field.field != FieldKind::kInteger) std::abort();
      int32_t value = 0;
      code = parse_integer_field(text, length, &value);
      // The target is written only on success and keeps its old value otherwise.
      if (code == 0) *static_cast<int32_t*>(target.place) = value;
      break;
    }
    case Target::Kind::kReal:
    case Target::Kind::kSingle: {
      if (field.field == FieldKind::kInteger || field.field == FieldKind::kText) std::abort();
      const bool single = target.kind == Target::Kind::kSingle;
      double value = 0.0;
      code = parse_real_field(text, length, field.decimals, single, &value);
      if (code == 0) {
        if (single) {
          *static_cast<float*>(target.place) = static_cast<float>(value);
        } else {
          *static_cast<double*>(target.place) = value;
        }
      }
      break;
    }
    case Target::Kind::kText:
      std::abort();
  }
  // The place named is what the field took: its w columns, fewer when the
  // line ended first, or up to and including the comma that ended it. Blanks
  // and tabs count, one column each, although they are not part of the text.
  if (code) report_field_error(code, unit_, {record_number(unit_), first_column, column_});
}

int read_formatted(int unit, const Layout& layout, std::initializer_list<Target> targets,
                   bool want_end_of_file) {
  Reader reader(unit, layout, want_end_of_file);
  for (const Target& t : targets) {
    // get returns false only at the end of the file; the remaining targets are left untouched.
    if (!reader.get(t)) break;
  }
  return reader.end();
}

}  // namespace records
