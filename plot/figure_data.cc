/*
 * Formats caption entries and packs them greedily, in their given order, into rows of bounded
 * width.
 */
#include "plot/figure_data.h"

#include "plot/texts.h"

namespace plot {

std::string caption_item(const std::string& name, double value, const std::string& unit) {
  std::string s = name + " = " + plain_number(value);
  return unit.empty() ? s : s + " " + unit;
}

std::vector<std::string> caption_rows(const std::vector<std::string>& items, std::size_t width) {
  constexpr const char* kGap = "     ";
  std::vector<std::string> rows;
  for (const std::string& item : items) {
    // The 5 is the length of kGap, so a row may reach width exactly; sizes are in bytes.
    if (!rows.empty() && rows.back().size() + 5 + item.size() <= width) {
      rows.back() += kGap + item;
    } else {
      rows.push_back(item);
    }
  }
  return rows;
}

}  // namespace plot
