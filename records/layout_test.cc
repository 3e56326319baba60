#include "records/layout.h"

#include <gtest/gtest.h>

#include <string>

namespace records {
namespace {

// A compact spelling of the parsed items, so each case reads as one line:
// L"text", X5, P1, /, (3 ... )@k (k: index of the matching bracket), F8:12.4.
std::string spelled(const Layout& layout) {
  std::string s;
  for (int i = 0; i < layout.size(); ++i) {
    const Item& item = layout.item(i);
    if (!s.empty()) s += ' ';
    switch (item.kind) {
      case ItemKind::kLiteral:
        s += "L\"" + std::string(layout.text(item), item.text_length) + "\"";
        break;
      case ItemKind::kSkip:
        s += "X" + std::to_string(item.amount);
        break;
      case ItemKind::kScale:
        s += "P" + std::to_string(item.amount);
        break;
      case ItemKind::kSlash:
        s += "/";
        break;
      case ItemKind::kOpen:
        s += "(" + std::to_string(item.repeat) + "@" + std::to_string(item.match);
        break;
      case ItemKind::kClose:
        s += ")@" + std::to_string(item.match);
        break;
      case ItemKind::kField: {
        static const char kLetters[] = {'I', 'F', 'E', 'D', 'A'};
        s += kLetters[static_cast<int>(item.field)];
        s += std::to_string(item.repeat) + ":" + std::to_string(item.width);
        if (item.field != FieldKind::kInteger && item.field != FieldKind::kText) {
          s += "." + std::to_string(item.decimals);
        }
        break;
      }
    }
  }
  return s;
}

struct LayoutCase {
  const char* notation;
  const Layout& compiled;  // the same text, parsed by the compiler
  const char* items;
  int reversion;
};

#define LAYOUT_CASE(text, items, reversion) {text, compiled_layout<text>, items, reversion}

TEST(LayoutTest, ParsesTheNotationOfTheSystemsLayouts) {
  const LayoutCase cases[] = {
      LAYOUT_CASE(R"(" ", 5X, 8F12.4)", R"(L" " X5 F8:12.4)", 0),
      LAYOUT_CASE(R"(" ", 16X, 68("*"))", R"(L" " X16 (68@4 L"*" )@2)", 2),
      LAYOUT_CASE(R"("1", /, /, " ")", R"(L"1" / / L" ")", 0),
      LAYOUT_CASE(R"("0", 25X, "C0 =", 1P, E13.6, 1X, A10)",
                  R"(L"0" X25 L"C0 =" P1 E1:13.6 X1 A1:10)", 0),
      // The scale factor may run into its field without a comma.
      LAYOUT_CASE("1PE13.6", "P1 E1:13.6", 0),
      LAYOUT_CASE("20I4", "I20:4", 0),
      LAYOUT_CASE("4D20.0", "D4:20.0", 0),
      LAYOUT_CASE("8A10", "A8:10", 0),
      LAYOUT_CASE("60A1, A60, A50", "A60:1 A1:60 A1:50", 0),
      // Commas, brackets and slashes inside a literal are its characters.
      LAYOUT_CASE(R"("A, (B) / C", I2)", R"(L"A, (B) / C" I1:2)", 0),
      // A group without a count is done once.
      LAYOUT_CASE(R"((I2))", "(1@2 I1:2 )@0", 0),
      // A count before a slash writes that many.
      LAYOUT_CASE(R"("A", 3/, "B")", R"(L"A" / / / L"B")", 0),
      LAYOUT_CASE("", "", 0),
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.notation);
    RuntimeLayout layout(c.notation);
    EXPECT_EQ(spelled(layout), c.items);
    EXPECT_EQ(layout.reversion(), c.reversion);
    EXPECT_EQ(spelled(c.compiled), c.items);
    EXPECT_EQ(c.compiled.reversion(), c.reversion);
  }
}

#undef LAYOUT_CASE

// The compiler's parse is a constant: the items can be checked where the
// layout is defined, and the storage holds just what the layout needs.
constexpr Layout kBoxRule = compiled_layout<R"(" ", 16X, 68("*"))">;
static_assert(kBoxRule.size() == 5 && kBoxRule.reversion() == 2);
static_assert(kBoxRule.item(2).kind == ItemKind::kOpen && kBoxRule.item(2).repeat == 68 &&
              kBoxRule.item(2).match == 4 && kBoxRule.item(4).match == 2);
static_assert(kBoxRule.text(kBoxRule.item(3))[0] == '*' && kBoxRule.item(3).text_length == 1);
static_assert(sizeof(layout_parse::storage<R"(" ", 16X, 68("*"))">.items) == 5 * sizeof(Item));
static_assert(sizeof(layout_parse::storage<R"(" ", 16X, 68("*"))">.texts) == 2);
static_assert(sizeof(layout_parse::storage<"20I4">.items) == sizeof(Item));

// Reversion goes to the last group that stands at the outer level, never to
// a group nested inside it, and never to an earlier outer group.
TEST(LayoutTest, ReversionIsTheLastOuterLevelGroup) {
  RuntimeLayout layout(R"("H", 2(I1), "M", 3(I2, 2("-", I1)), "T")");
  EXPECT_EQ(spelled(layout),
            R"(L"H" (2@3 I1:1 )@1 L"M" (3@11 I1:2 (2@10 L"-" I1:1 )@7 )@5 L"T")");
  EXPECT_EQ(layout.reversion(), 5);
}

// A text the parse refuses: a compiled layout of it does not compile (the
// static_assert in its build), a runtime one aborts.
constexpr const char* kMalformed[] = {
    R"("open)", "F12", "F12.", "I", "(I2", "I2)", "0I2", "Q5", R"(2"ab")", "I99999",
    "9(9(9(9(9(9(9(9(9(I1)))))))))",
};

constexpr bool all_refused() {
  for (const char* notation : kMalformed) {
    if (well_formed_layout(notation)) return false;
  }
  return true;
}
static_assert(all_refused());
static_assert(well_formed_layout(R"("H", 2(I1), "M", 3(I2, 2("-", I1)), "T")"));
static_assert(well_formed_layout("8(8(8(8(8(8(8(8(I1))))))))"));

TEST(LayoutTest, MalformedLayoutsAreRefusedAtOnce) {
  for (const char* notation : kMalformed) {
    SCOPED_TRACE(notation);
    EXPECT_DEATH({ RuntimeLayout layout(notation); }, "malformed layout");
  }
}

// The literals met on one walk through the groups, with `turns` passes
// over the layout from its reversion point.
std::string walked(const Layout& layout, int turns) {
  std::string s;
  GroupWalk groups;
  int position = 0;
  for (int turn = 0; turn < turns; ++turn) {
    while (position < layout.size()) {
      const Item& item = layout.item(position);
      if (item.kind == ItemKind::kOpen || item.kind == ItemKind::kClose) {
        position = groups.step(layout, position);
        continue;
      }
      if (item.kind == ItemKind::kLiteral) s.append(layout.text(item), item.text_length);
      ++position;
    }
    s += '|';
    position = layout.reversion();
  }
  return s;
}

// Each group counts its own repeats: a nested group starts again each time
// its outer group comes round, and groups side by side at one depth do not
// share a count.
TEST(LayoutTest, GroupsRepeatTheirItems) {
  EXPECT_EQ(walked(compiled_layout<R"("<", 2("a", 3("b"), "c", 2("d")), ">")">, 1),
            "<abbbcddabbbcdd>|");
  EXPECT_EQ(walked(compiled_layout<R"("H", 2("x"), 2("y", 2("z")))">, 2), "Hxxyzzyzz|yzzyzz|");
}

}  // namespace
}  // namespace records
