// A layout text ("1", 16X, 68("*"), 8F12.4, ...) turned into a small list of
// items with its reversion point. Nothing else knows the notation.
//
// The system's own layouts are parsed by the compiler:
//
//   constexpr Layout kRow = compiled_layout<R"(" ", 5X, F12.4, 2X, "! ", 9F12.5)">;
//
// so the program does no parsing at start-up, each layout takes only the
// items and characters it holds, and a malformed text does not compile.
// RuntimeLayout parses the same way at run time, for notations built on the
// fly (tests).
#ifndef RECORDS_LAYOUT_H_
#define RECORDS_LAYOUT_H_

#include <cstddef>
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
  int16_t amount;    // kSkip: n; kScale: k; kOpen, kClose: nesting depth, 0 outermost
  int16_t match;     // kOpen: index of its ")"; kClose: index of its "("
  int16_t text_length;
  int32_t text_offset;  // kLiteral: characters in the layout's text store
};

// A parsed layout: a view of items and literal characters held elsewhere,
// in storage that outlives it (compiled_layout's, or a RuntimeLayout's).
class Layout {
 public:
  // Capacities of a layout parsed at run time, and the nesting of groups any
  // layout may have.
  static constexpr int kMaxItems = 96;
  static constexpr int kMaxText = 1024;
  static constexpr int kMaxDepth = 8;

  constexpr Layout(const Item* items, int count, const char* texts, int reversion)
      : items_(items), count_(count), texts_(texts), reversion_(reversion) {}

  constexpr int size() const { return count_; }
  constexpr const Item& item(int i) const { return items_[i]; }
  constexpr const char* text(const Item& item) const { return texts_ + item.text_offset; }
  // Where the layout is applied again when values outlast it: the "(" of the
  // last group at the outer level, or the first item.
  constexpr int reversion() const { return reversion_; }

 private:
  const Item* items_;
  int count_;
  const char* texts_;
  int reversion_;
};

namespace layout_parse {

// What a parse found: the numbers of items and literal characters, the
// reversion point, and the offset of the item at fault (-1 when none).
struct Outcome {
  int items = 0;
  int text = 0;
  int reversion = 0;
  int fault_at = -1;
};

constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Counts and repeats above this are refused: they must fit an item's fields.
constexpr int kMaxNumber = 32767;

// Parses `notation` into `items` and `texts`, at most the given capacities
// of each. With `items` null only counts (no capacity limit): the compiler
// sizes a layout's storage that way before filling it.
constexpr Outcome parse(const char* notation, Item* items, int item_capacity, char* texts,
                        int text_capacity) {
  Outcome out;
  const bool store = items != nullptr;
  int open_stack[Layout::kMaxDepth] = {};
  int depth = 0;
  int p = 0;
  auto fault = [&](int at) {
    out.fault_at = at;
    return out;
  };
  auto number_at = [&](int& q) {
    int value = 0;
    while (is_digit(notation[q]) && value <= kMaxNumber) value = value * 10 + (notation[q++] - '0');
    return value;
  };
  // False when the layout is full.
  auto add = [&](const Item& item) {
    if (store) {
      if (out.items == item_capacity) return false;
      items[out.items] = item;
    }
    ++out.items;
    return true;
  };
  for (;;) {
    while (notation[p] == ' ' || notation[p] == ',') ++p;
    if (notation[p] == '\0') break;
    Item item = {};
    item.repeat = 1;
    const int start = p;
    int count = -1;
    if (is_digit(notation[p]) || (notation[p] == '-' && is_digit(notation[p + 1]))) {
      const bool negative = notation[p] == '-';
      if (negative) ++p;
      count = number_at(p);
      if (count > kMaxNumber) return fault(start);
      if (negative) count = -count;
    }
    const char c = notation[p] >= 'a' && notation[p] <= 'z' ? static_cast<char>(notation[p] - 32)
                                                            : notation[p];
    if (c == '"') {
      if (count >= 0) return fault(start);
      ++p;
      item.kind = ItemKind::kLiteral;
      item.text_offset = out.text;
      while (notation[p] != '\0' && notation[p] != '"') {
        if (store) {
          if (out.text == text_capacity) return fault(p);
          texts[out.text] = notation[p];
        }
        ++out.text;
        ++p;
      }
      if (notation[p] != '"') return fault(start);
      ++p;
      if (out.text - item.text_offset > kMaxNumber) return fault(start);
      item.text_length = static_cast<int16_t>(out.text - item.text_offset);
      if (!add(item)) return fault(start);
    } else if (c == '/') {
      ++p;
      item.kind = ItemKind::kSlash;
      for (int i = 0; i < (count > 0 ? count : 1); ++i) {
        if (!add(item)) return fault(start);
      }
    } else if (c == 'X') {
      ++p;
      item.kind = ItemKind::kSkip;
      item.amount = static_cast<int16_t>(count >= 0 ? count : 1);
      if (!add(item)) return fault(start);
    } else if (c == 'P') {
      if (count == -1) return fault(start);
      ++p;
      item.kind = ItemKind::kScale;
      item.amount = static_cast<int16_t>(count);
      if (!add(item)) return fault(start);
    } else if (c == '(') {
      ++p;
      if (depth == Layout::kMaxDepth) return fault(start);
      item.kind = ItemKind::kOpen;
      item.repeat = static_cast<int16_t>(count > 0 ? count : 1);
      item.amount = static_cast<int16_t>(depth);
      if (depth == 0) out.reversion = out.items;
      open_stack[depth++] = out.items;
      if (!add(item)) return fault(start);
    } else if (c == ')') {
      ++p;
      if (depth == 0 || count >= 0) return fault(start);
      const int open = open_stack[--depth];
      if (out.items > kMaxNumber) return fault(start);
      item.kind = ItemKind::kClose;
      item.amount = static_cast<int16_t>(depth);
      item.match = static_cast<int16_t>(open);
      if (store) items[open].match = static_cast<int16_t>(out.items);
      if (!add(item)) return fault(start);
    } else if (c == 'I' || c == 'F' || c == 'E' || c == 'D' || c == 'A') {
      ++p;
      item.kind = ItemKind::kField;
      item.field = c == 'I'   ? FieldKind::kInteger
                   : c == 'F' ? FieldKind::kFixed
                   : c == 'E' ? FieldKind::kExponent
                   : c == 'D' ? FieldKind::kExponentD
                              : FieldKind::kText;
      item.repeat = static_cast<int16_t>(count > 0 ? count : 1);
      if (count == 0) return fault(start);
      if (!is_digit(notation[p])) return fault(p);
      const int width = number_at(p);
      if (width <= 0 || width > kMaxNumber) return fault(start);
      item.width = static_cast<int16_t>(width);
      if (c != 'I' && c != 'A') {
        if (notation[p] != '.') return fault(p);
        ++p;
        if (!is_digit(notation[p])) return fault(p);
        const int decimals = number_at(p);
        if (decimals > kMaxNumber) return fault(start);
        item.decimals = static_cast<int16_t>(decimals);
      }
      if (!add(item)) return fault(start);
    } else {
      return fault(start);
    }
  }
  if (depth != 0) return fault(p);
  return out;
}

// A layout text as a template argument.
template <std::size_t N>
struct Notation {
  char chars[N];
  consteval Notation(const char (&text)[N]) : chars{} {
    for (std::size_t i = 0; i < N; ++i) chars[i] = text[i];
  }
};

// Storage of exactly the items and characters of one layout (one of each at
// least, arrays of length 0 being no C++).
template <int kItems, int kText>
struct Storage {
  Item items[kItems > 0 ? kItems : 1];
  char texts[kText > 0 ? kText : 1];
  int reversion;
};

template <Notation kText>
inline constexpr Outcome extent = parse(kText.chars, nullptr, 0, nullptr, 0);

template <Notation kText>
consteval Storage<extent<kText>.items, extent<kText>.text> build() {
  static_assert(extent<kText>.fault_at < 0, "malformed layout (fault_at is its offset)");
  Storage<extent<kText>.items, extent<kText>.text> storage = {};
  storage.reversion =
      parse(kText.chars, storage.items, extent<kText>.items, storage.texts, extent<kText>.text)
          .reversion;
  return storage;
}

template <Notation kText>
inline constexpr auto storage = build<kText>();

}  // namespace layout_parse

// Whether a layout text is well formed; usable in static_assert.
constexpr bool well_formed_layout(const char* notation) {
  return layout_parse::parse(notation, nullptr, 0, nullptr, 0).fault_at < 0;
}

// The layout of a text, parsed by the compiler.
template <layout_parse::Notation kText>
inline constexpr Layout compiled_layout{
    layout_parse::storage<kText>.items, layout_parse::extent<kText>.items,
    layout_parse::storage<kText>.texts, layout_parse::storage<kText>.reversion};

// A layout parsed at run time into storage of the capacities above. A
// malformed text is a fault of the program itself and aborts.
class RuntimeLayout : public Layout {
 public:
  explicit RuntimeLayout(const char* notation);
  // The view points into this object's own storage.
  RuntimeLayout(const RuntimeLayout&) = delete;
  RuntimeLayout& operator=(const RuntimeLayout&) = delete;

 private:
  Item items_[kMaxItems];
  char texts_[kMaxText];
};

// The repeat counts of the groups during one walk of a layout, shared by
// the walks of writing and reading; one count for each nesting depth.
class GroupWalk {
 public:
  // Acts on the "(" or ")" at `position`; returns the index of the next
  // item: back inside the group while it has repeats left.
  int step(const Layout& layout, int position) {
    const Item& item = layout.item(position);
    if (item.kind == ItemKind::kOpen) {
      done_[item.amount] = 0;
      return position + 1;
    }
    const int open = item.match;
    return ++done_[item.amount] < layout.item(open).repeat ? open + 1 : position + 1;
  }

 private:
  int done_[Layout::kMaxDepth];
};

}  // namespace records

#endif  // RECORDS_LAYOUT_H_
