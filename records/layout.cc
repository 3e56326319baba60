#include "records/layout.h"

#include <cstdio>
#include <cstdlib>

namespace records {
namespace {

[[noreturn]] void malformed(const char* notation, const char* at) {
  std::fprintf(stderr, "malformed layout at column %d: %s\n", static_cast<int>(at - notation) + 1,
               notation);
  std::abort();
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

int number_at(const char*& p) {
  int value = 0;
  while (is_digit(*p)) value = value * 10 + (*p++ - '0');
  return value;
}

}  // namespace

Layout::Layout(const char* notation) {
  const char* p = notation;
  int open_stack[kMaxDepth];
  int depth = 0;
  auto add = [&](Item item) -> Item& {
    if (count_ == kMaxItems) malformed(notation, p);
    items_[count_] = item;
    return items_[count_++];
  };
  for (;;) {
    while (*p == ' ' || *p == ',') ++p;
    if (*p == '\0') break;
    Item item = {};
    item.repeat = 1;
    const char* start = p;
    int count = -1;
    if (is_digit(*p) || (*p == '-' && is_digit(p[1]))) {
      bool negative = *p == '-';
      if (negative) ++p;
      count = number_at(p);
      if (negative) count = -count;
    }
    char c = *p >= 'a' && *p <= 'z' ? static_cast<char>(*p - 32) : *p;
    if (c == '"') {
      if (count >= 0) malformed(notation, start);
      ++p;
      item.kind = ItemKind::kLiteral;
      item.text_offset = text_length_;
      while (*p && *p != '"') {
        if (text_length_ == kMaxText) malformed(notation, p);
        texts_[text_length_++] = *p++;
      }
      if (*p != '"') malformed(notation, start);
      ++p;
      item.text_length = static_cast<int16_t>(text_length_ - item.text_offset);
      add(item);
    } else if (c == '/') {
      ++p;
      item.kind = ItemKind::kSlash;
      for (int i = 0; i < (count > 0 ? count : 1); ++i) add(item);
    } else if (c == 'X') {
      ++p;
      item.kind = ItemKind::kSkip;
      item.amount = static_cast<int16_t>(count >= 0 ? count : 1);
      add(item);
    } else if (c == 'P') {
      if (count == -1) malformed(notation, start);
      ++p;
      item.kind = ItemKind::kScale;
      item.amount = static_cast<int16_t>(count);
      add(item);
    } else if (c == '(') {
      ++p;
      if (depth == kMaxDepth) malformed(notation, start);
      item.kind = ItemKind::kOpen;
      item.repeat = static_cast<int16_t>(count > 0 ? count : 1);
      if (depth == 0) reversion_ = count_;
      open_stack[depth++] = count_;
      add(item);
    } else if (c == ')') {
      ++p;
      if (depth == 0 || count >= 0) malformed(notation, start);
      int open = open_stack[--depth];
      item.kind = ItemKind::kClose;
      item.match = static_cast<int16_t>(open);
      items_[open].match = static_cast<int16_t>(count_);
      add(item);
    } else if (c == 'I' || c == 'F' || c == 'E' || c == 'D' || c == 'A') {
      ++p;
      item.kind = ItemKind::kField;
      item.field = c == 'I'   ? FieldKind::kInteger
                   : c == 'F' ? FieldKind::kFixed
                   : c == 'E' ? FieldKind::kExponent
                   : c == 'D' ? FieldKind::kExponentD
                              : FieldKind::kText;
      item.repeat = static_cast<int16_t>(count > 0 ? count : 1);
      if (count == 0) malformed(notation, start);
      if (!is_digit(*p)) malformed(notation, p);
      item.width = static_cast<int16_t>(number_at(p));
      if (item.width <= 0) malformed(notation, start);
      if (c != 'I' && c != 'A') {
        if (*p != '.') malformed(notation, p);
        ++p;
        if (!is_digit(*p)) malformed(notation, p);
        item.decimals = static_cast<int16_t>(number_at(p));
      }
      add(item);
    } else {
      malformed(notation, start);
    }
  }
  if (depth != 0) malformed(notation, p);
}

}  // namespace records
