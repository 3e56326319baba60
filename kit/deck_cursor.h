// The columns of an input deck as the calculator's reader takes them, over
// the deck's bytes in memory: records ended by a line feed, fields that stop
// at a carriage return, a line feed or (for numbers) a comma, and the line
// and columns each field took. Nothing here converts a value or fails.
#ifndef KIT_DECK_CURSOR_H_
#define KIT_DECK_CURSOR_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace kit {

// The stretch of a record one field took.
struct FieldColumns {
  int line = 0;          // record number, from 1
  int first_column = 0;  // where the field began
  int last_column = 0;   // the last column taken; first_column - 1 when none
  std::string taken;     // every character taken, blanks, tabs and a comma included
  bool ended_by_comma = false;

  bool empty() const { return last_column < first_column; }
  // The characters a number is made of: blanks and tabs dropped, and the
  // comma that ended the field.
  std::string number_text() const;
};

class DeckCursor {
 public:
  explicit DeckCursor(std::string_view bytes) : bytes_(bytes) {}

  // Starts the next record; false when the deck holds no more bytes.
  bool begin_record();
  // Skips the rest of the current record, its line feed included.
  void end_record();
  // The number of records begun so far: the current record's line.
  int line() const { return line_; }
  // The records after the current position, never begun.
  int records_left() const;

  // A numeric field of width w (Iw, Fw.d) or a text field (Aw).
  FieldColumns take_number(int w);
  FieldColumns take_text(int w);

  // The current record's bytes from column `first` (from 1) up to the line
  // end, carriage return and line feed excluded: the columns a field can
  // reach.
  std::string_view rest_of_line(int first) const;

 private:
  // The byte at the current position, or -1 where a field must stop: a
  // carriage return, a line feed or the end of the deck.
  int peek() const;
  void past_line_end(int columns_missing);

  std::string_view bytes_;
  std::size_t position_ = 0;
  std::size_t record_start_ = 0;
  int line_ = 0;
  int column_ = 0;  // columns taken so far, or passed over beyond the line end
};

}  // namespace kit

#endif  // KIT_DECK_CURSOR_H_
