/*
 * Parses a layout text into arrays inside the object itself.
 */
#include "records/layout.h"

#include <cstdio>
#include <cstdlib>

namespace records {

RuntimeLayout::RuntimeLayout(const char* notation) : Layout(nullptr, 0, nullptr, 0) {
  const layout_parse::Outcome parsed =
      layout_parse::parse(notation, items_, kMaxItems, texts_, kMaxText);
  if (parsed.fault_at >= 0) {
    std::fprintf(stderr, "malformed layout at column %d: %s\n", parsed.fault_at + 1, notation);
    std::abort();
  }
  // The base is constructed before the arrays, so it starts as an empty view and is pointed at
  // them only here.
  static_cast<Layout&>(*this) = Layout(items_, parsed.items, texts_, parsed.reversion);
}

}  // namespace records
