// A layout text ("1", 16X, 68("*"), 8F12.4, ...) parsed once into a small
// list of items with its reversion point. Nothing else knows the notation.
#ifndef RECORDS_LAYOUT_H_
#define RECORDS_LAYOUT_H_

#include <cstdint>

namespace records {

enum class ItemKind : uint8_t { kLiteral, kSkip, kScale, kSlash, kOpen, kClose, kField };
enum class FieldKind : uint8_t { kInteger, kFixed, kExponent, kExponentD, kText };

struct Item {
  ItemKind kind;
  FieldKind field;   // kField
  int16_t repeat;    // kField, kOpen: the count r (1 when none is written)
  int16_t width;     // kField: w
  int16_t decimals;  // kField: d
  int16_t amount;    // kSkip: n; kScale: k
  int16_t match;     // kOpen: index of its ")"; kClose: index of its "("
  int16_t text_length;
  int32_t text_offset;  // kLiteral: characters in the layout's text store
};

class Layout {
 public:
  static constexpr int kMaxItems = 96;
  static constexpr int kMaxText = 1024;
  static constexpr int kMaxDepth = 8;

  // Parses the notation; a malformed layout is a fault of the program itself
  // and aborts at start-up.
  explicit Layout(const char* notation);

  int size() const { return count_; }
  const Item& item(int i) const { return items_[i]; }
  const char* text(const Item& item) const { return texts_ + item.text_offset; }
  // Where the layout is applied again when values outlast it: the "(" of the
  // last group at the outer level, or the first item.
  int reversion() const { return reversion_; }

 private:
  Item items_[kMaxItems];
  int count_ = 0;
  char texts_[kMaxText];
  int text_length_ = 0;
  int reversion_ = 0;
};

// The repeat counts of the groups during one walk of a layout, shared by
// the walks of writing and reading.
class GroupWalk {
 public:
  // Acts on the "(" or ")" at `position`; returns the index of the next
  // item: back inside the group while it has repeats left.
  int step(const Layout& layout, int position) {
    const Item& item = layout.item(position);
    if (item.kind == ItemKind::kOpen) {
      done_[position] = 0;
      return position + 1;
    }
    const int open = item.match;
    return ++done_[open] < layout.item(open).repeat ? open + 1 : position + 1;
  }

 private:
  int done_[Layout::kMaxItems];
};

}  // namespace records

#endif  // RECORDS_LAYOUT_H_
