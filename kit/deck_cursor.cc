#include "kit/deck_cursor.h"

namespace kit {

std::string FieldColumns::number_text() const {
  std::string text;
  for (char c : taken) {
    if (c != ' ' && c != '\t' && c != ',') text.push_back(c);
  }
  return text;
}

bool DeckCursor::begin_record() {
  if (position_ >= bytes_.size()) return false;
  record_start_ = position_;
  column_ = 0;
  ++line_;
  return true;
}

void DeckCursor::end_record() {
  const std::size_t lf = bytes_.find('\n', position_);
  position_ = lf == std::string_view::npos ? bytes_.size() : lf + 1;
}

int DeckCursor::records_left() const {
  if (position_ >= bytes_.size()) return 0;
  const std::string_view rest = bytes_.substr(position_);
  int n = 0;
  for (char c : rest) n += c == '\n';
  // A last line without a line feed is a record of its own.
  return rest.back() == '\n' ? n : n + 1;
}

int DeckCursor::peek() const {
  if (position_ >= bytes_.size()) return -1;
  const unsigned char c = static_cast<unsigned char>(bytes_[position_]);
  return c == '\r' || c == '\n' ? -1 : c;
}

FieldColumns DeckCursor::take_number(int w) {
  FieldColumns f;
  f.line = line_;
  f.first_column = column_ + 1;
  int n = 0;
  for (; n < w; ++n) {
    const int c = peek();
    if (c < 0) break;
    ++position_;
    ++column_;
    f.taken.push_back(static_cast<char>(c));
    if (c == ',') {
      f.ended_by_comma = true;
      break;
    }
  }
  f.last_column = column_;
  if (!f.ended_by_comma) past_line_end(w - n);
  return f;
}

FieldColumns DeckCursor::take_text(int w) {
  FieldColumns f;
  f.line = line_;
  f.first_column = column_ + 1;
  for (int n = 0; n < w; ++n) {
    const int c = peek();
    if (c < 0) break;
    ++position_;
    ++column_;
    f.taken.push_back(static_cast<char>(c));
  }
  f.last_column = column_;
  past_line_end(w - static_cast<int>(f.taken.size()));
  return f;
}

// A field cut short by the line end leaves every later field of the record
// empty; those are placed where the layout puts them, as if the line went
// on in blanks, so that they are named by their own columns.
void DeckCursor::past_line_end(int columns_missing) {
  if (columns_missing > 0) column_ += columns_missing;
}

std::string_view DeckCursor::rest_of_line(int first) const {
  std::size_t end = record_start_;
  while (end < bytes_.size() && bytes_[end] != '\r' && bytes_[end] != '\n') ++end;
  std::size_t from = record_start_ + static_cast<std::size_t>(first - 1);
  if (from > end) from = end;
  return bytes_.substr(from, end - from);
}

}  // namespace kit
