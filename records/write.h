// Writing records: a layout walked over a list of values. The values may be
// handed over all at once or one after another; the records are the same.
#ifndef RECORDS_WRITE_H_
#define RECORDS_WRITE_H_

#include <cstdint>
#include <initializer_list>

#include "records/layout.h"

namespace records {

// One value handed to a write: an integer, a double, a single-precision
// real (widened exactly, shown with 7 digits), or a text of fixed length.
struct Value {
  enum class Kind : uint8_t { kInteger, kReal, kSingle, kText };
  Kind kind;
  int32_t integer = 0;
  double real = 0.0;
  const char* text = nullptr;
  int length = 0;

  Value(int32_t i) : kind(Kind::kInteger), integer(i) {}
  Value(double r) : kind(Kind::kReal), real(r) {}
  Value(float r) : kind(Kind::kSingle), real(static_cast<double>(r)) {}
  Value(const char* t, int n) : kind(Kind::kText), text(t), length(n) {}
};

// One write in progress on a unit: the write state of the walk.
class Writer {
 public:
  static constexpr int kMaxRecord = 512;

  Writer(int unit, const Layout& layout);
  // The layout is used for the whole write: a temporary one would be gone.
  Writer(int unit, Layout&& layout) = delete;
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  void put(const Value& value);
  // Ends the write: the walk goes on to its stop and the last record is
  // handed to the unit.
  void end();

 private:
  // Acts on items up to the next value field; false when the end of the
  // layout is reached first.
  bool advance_to_field();
  void write_chars(const char* chars, int length);
  // Writes the pending blanks and returns where the next `length`
  // characters go; the record takes as many of them as it has room for.
  char* reserve(int length);
  void end_record();
  void render(const Item& field, const Value& value);

  int unit_;
  const Layout& layout_;
  char record_[kMaxRecord];
  int length_ = 0;
  int pending_blanks_ = 0;
  int scale_ = 0;
  int position_ = 0;       // index of the next item
  int repeats_left_ = 0;   // of the field at position_ - 1 when in a field
  GroupWalk groups_;
  bool ended_ = false;
};

void write_formatted(int unit, const Layout& layout, std::initializer_list<Value> values);

// The console record of one blank followed by the text.
void write_free_form(const char* text);

}  // namespace records

#endif  // RECORDS_WRITE_H_
