/*
 * Builds output records from a layout and a stream of values in a fixed buffer, handing each
 * finished record to put_record. Both put() and end() drive advance_to_field, which acts on
 * literals, skips, scale changes, slashes and groups until a value field stops it. Characters
 * enter the record through reserve, which settles owed blanks first and cuts at the buffer's end.
 * A Writer has no destructor that finishes the job, so without end() the last record never reaches
 * the unit.
 */
#include "records/write.h"

#include <cstdlib>
#include <cstring>

#include "records/render.h"
#include "records/units.h"

namespace records {

Writer::Writer(int unit, const Layout& layout) : unit_(unit), layout_(layout) {}

bool Writer::advance_to_field() {
  while (position_ < layout_.size()) {
    const Item& item = layout_.item(position_);
    switch (item.kind) {
      case ItemKind::kLiteral:
        write_chars(layout_.text(item), item.text_length);
        break;
      case ItemKind::kSkip:
        // Blanks are only owed here; reserve writes them when characters follow, so a skip at the
        // end of a record leaves no trace.
        pending_blanks_ += item.amount;
        break;
      case ItemKind::kScale:
        scale_ = item.amount;
        break;
      case ItemKind::kSlash:
        end_record();
        break;
      case ItemKind::kOpen:
      case ItemKind::kClose:
        // step already returns the next index, so the increment below must not run as well.
        position_ = groups_.step(layout_, position_);
        continue;
      case ItemKind::kField:
        return true;
    }
    ++position_;
  }
  return false;
}

// Once a field is taken, position_ points just past it, so repeats render item position_ - 1. With
// 3I2 the first value sets repeats_left_ to 2 and the next two skip the walk.
void Writer::put(const Value& value) {
  if (ended_) std::abort();
  if (repeats_left_ > 0) {
    --repeats_left_;
    render(layout_.item(position_ - 1), value);
    return;
  }
  // With 8F12.4 the ninth value finds no field in pass one, ends the record and takes the field
  // again in pass two.
  for (int pass = 0; pass < 2; ++pass) {
    if (advance_to_field()) {
      const Item& field = layout_.item(position_++);
      repeats_left_ = field.repeat - 1;
      render(field, value);
      return;
    }
    // Values outlast the layout: a new record from the reversion point.
    end_record();
    position_ = layout_.reversion();
  }
  std::abort();  // a layout without value fields was handed a value
}

void Writer::end() {
  if (ended_) return;
  ended_ = true;
  // A repeated field with repeats left stops the walk at once; otherwise the
  // walk writes what lies before the next value field or the layout's end.
  if (repeats_left_ == 0) advance_to_field();
  end_record();
}

void Writer::write_chars(const char* chars, int length) {
  char* at = reserve(length);
  std::memcpy(at, chars, static_cast<size_t>(length_ - static_cast<int>(at - record_)));
}

// In a full record this returns one past the buffer, so callers must copy only the growth of
// length_. With 501 characters held, a 12-wide field gets 11.
char* Writer::reserve(int length) {
  if (pending_blanks_ > 0) {
    int blanks = pending_blanks_;
    pending_blanks_ = 0;
    if (blanks > kMaxRecord - length_) blanks = kMaxRecord - length_;
    std::memset(record_ + length_, ' ', static_cast<size_t>(blanks));
    length_ += blanks;
  }
  char* at = record_ + length_;
  length_ += length < kMaxRecord - length_ ? length : kMaxRecord - length_;
  return at;
}

// scale_ is left alone, so a scale factor outlives slashes and reversion.
void Writer::end_record() {
  put_record(unit_, record_, length_);
  length_ = 0;
  pending_blanks_ = 0;
}

void Writer::render(const Item& field, const Value& value) {
  const int w = field.width < kMaxRecord ? field.width : kMaxRecord;
  // The field goes straight into the record where it fits whole; a field
  // cut at the record's end goes through a copy of its own.
  char spill[kMaxRecord];
  char* at = reserve(w);
  const bool whole = length_ - static_cast<int>(at - record_) == w;
  char* text = whole ? at : spill;
  const bool single = value.kind == Value::Kind::kSingle;
  const bool real = single || value.kind == Value::Kind::kReal;
  switch (field.field) {
    case FieldKind::kInteger:
      if (value.kind != Value::Kind::kInteger) std::abort();
      render_integer(text, value.integer, w);
      break;
    case FieldKind::kFixed:
      if (!real) std::abort();
      render_fixed(text, value.real, w, field.decimals, scale_, single);
      break;
    case FieldKind::kExponent:
    case FieldKind::kExponentD:
      if (!real) std::abort();
      render_exponent(text, value.real, w, field.decimals, scale_,
                      field.field == FieldKind::kExponent ? 'E' : 'D', single);
      break;
    case FieldKind::kText:
      if (value.kind != Value::Kind::kText) std::abort();
      render_text(text, value.text, value.length, w);
      break;
  }
  if (!whole) std::memcpy(at, spill, static_cast<size_t>(length_ - static_cast<int>(at - record_)));
}

// An empty list still produces a record, because end() walks and hands over whatever precedes the
// first field.
void write_formatted(int unit, const Layout& layout, std::initializer_list<Value> values) {
  Writer writer(unit, layout);
  for (const Value& v : values) writer.put(v);
  writer.end();
}

void write_free_form(const char* text) {
  char record[Writer::kMaxRecord];
  record[0] = ' ';
  int length = static_cast<int>(std::strlen(text));
  // The leading blank takes one place, leaving 511 for the text.
  if (length > Writer::kMaxRecord - 1) length = Writer::kMaxRecord - 1;
  std::memcpy(record + 1, text, static_cast<size_t>(length));
  put_record(kConsole, record, length + 1);
}

}  // namespace records
