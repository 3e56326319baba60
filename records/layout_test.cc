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
  const char* items;
  int reversion;
};

TEST(LayoutTest, ParsesTheNotationOfTheSystemsLayouts) {
  const LayoutCase cases[] = {
      {R"(" ", 5X, 8F12.4)", R"(L" " X5 F8:12.4)", 0},
      {R"(" ", 16X, 68("*"))", R"(L" " X16 (68@4 L"*" )@2)", 2},
      {R"("1", /, /, " ")", R"(L"1" / / L" ")", 0},
      {R"("0", 25X, "C0 =", 1P, E13.6, 1X, A10)", R"(L"0" X25 L"C0 =" P1 E1:13.6 X1 A1:10)", 0},
      // The scale factor may run into its field without a comma.
      {"1PE13.6", "P1 E1:13.6", 0},
      {"20I4", "I20:4", 0},
      {"4D20.0", "D4:20.0", 0},
      {"8A10", "A8:10", 0},
      {"60A1, A60, A50", "A60:1 A1:60 A1:50", 0},
      // Commas, brackets and slashes inside a literal are its characters.
      {R"("A, (B) / C", I2)", R"(L"A, (B) / C" I1:2)", 0},
      // A group without a count is done once.
      {R"((I2))", "(1@2 I1:2 )@0", 0},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.notation);
    RuntimeLayout layout(c.notation);
    EXPECT_EQ(spelled(layout), c.items);
    EXPECT_EQ(layout.reversion(), c.reversion);
  }
}

// Reversion goes to the last group that stands at the outer level, never to
// a group nested inside it, and never to an earlier outer group.
TEST(LayoutTest, ReversionIsTheLastOuterLevelGroup) {
  RuntimeLayout layout(R"("H", 2(I1), "M", 3(I2, 2("-", I1)), "T")");
  EXPECT_EQ(spelled(layout),
            R"(L"H" (2@3 I1:1 )@1 L"M" (3@11 I1:2 (2@10 L"-" I1:1 )@7 )@5 L"T")");
  EXPECT_EQ(layout.reversion(), 5);
}

TEST(LayoutTest, MalformedLayoutsAreRefusedAtOnce) {
  const char* bad[] = {R"("open)", "F12", "F12.", "I", "(I2", "I2)", "0I2", "Q5", R"(2"ab")"};
  for (const char* notation : bad) {
    SCOPED_TRACE(notation);
    EXPECT_DEATH({ RuntimeLayout layout(notation); }, "malformed layout");
  }
}

}  // namespace
}  // namespace records
