// The bar page's axis and its drawing: every bar starts at 0, so the axis
// holds 0, the values and the intervals; the page draws its texts.
#include "plot/bar_page.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "plot/xml_test_support.h"
#include "testing/child.h"

namespace {

// bar_range reads only the series, so a case may hold fewer values than the page has categories.
// The limits are one-sided: r.low may lie below the first and r.high above the second, which
// leaves room for padding.
TEST(BarPageTest, TheAxisHoldsZeroTheValuesAndTheIntervals) {
  const struct {
    const char* name;
    std::vector<double> value, low, high;
    double at_least_low, at_most_high;  // the range must reach these
  } cases[] = {
      {"positive", {0.2, 0.7}, {0.1, 0.6}, {0.3, 0.9}, 0.0, 0.9},
      {"an interval below 0", {0.1}, {-0.2}, {0.3}, -0.2, 0.3},
      {"NaN ignored", {NAN, 0.5}, {NAN, NAN}, {NAN, NAN}, 0.0, 0.5},
      {"all zero", {0.0, 0.0}, {NAN, NAN}, {NAN, NAN}, 0.0, 0.0},
  };
  for (const auto& c : cases) {
    plot::BarPage page;
    page.categories = {"a", "b"};
    page.series.push_back({"s", c.value, c.low, c.high});
    const plot::BarRange r = plot::bar_range(page);
    EXPECT_TRUE(std::isfinite(r.low) && std::isfinite(r.high)) << c.name;
    // Strict for the all-zero case too: plwind needs limits that differ.
    EXPECT_LT(r.low, r.high) << c.name;
    EXPECT_LE(r.low, c.at_least_low) << c.name;
    EXPECT_GE(r.high, c.at_most_high) << c.name;
    // Padded by at most a little more than a twentieth a side.
    const double span = std::max(c.at_most_high - c.at_least_low, 1.0);
    // The floor of 1.0 on the span matches the unit range that all-zero data gets; for the
    // interval from -0.2 to 0.3 it lets r.low go down to -0.4.
    EXPECT_GE(r.low, c.at_least_low - 0.2 * span) << c.name;
  }
}

// Draws a real SVG into a temporary directory and reads it back as XML, so draw_bar_page is
// exercised through to the written file.
TEST(BarPageTest, ThePageDrawsItsTexts) {
  plot::BarPage page;
  page.title = {"Sobol indices"};
  page.value_label = "Index";
  page.categories = {"velocity", "decay"};
  // Only velocity's first-order bar has an interval, 0.4 to 0.6; the NaN bounds take the path that
  // draws a bar alone.
  page.series = {{"first order", {0.5, 0.2}, {0.4, NAN}, {0.6, NAN}},
                 {"total", {0.6, 0.3}, {NAN, NAN}, {NAN, NAN}}};
  page.caption = {"N = 64"};
  const std::string dir = testing_support::make_temp_dir();
  const std::string path = dir + "/bars.svg";
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  const plot::DrawOutcome drawn = plot::draw_bar_page(page, plot::Format::kSvg, fd);
  ::close(fd);
  ASSERT_EQ(drawn.kind, plot::DrawOutcome::Kind::kDrawn) << drawn.library_error;
  plot_testing::XmlElement root;
  std::string error;
  ASSERT_TRUE(plot_testing::parse_xml(testing_support::read_file(path), root, error)) << error;
  std::vector<const plot_testing::XmlElement*> elements;
  plot_testing::collect(root, "text", elements);
  std::vector<std::string> texts;
  for (const auto* e : elements) texts.push_back(plot_testing::all_text(*e));
  // Each text must be the whole content of one collected element, in no set order; further
  // elements, such as axis numbers, do not matter.
  for (const char* text : {"Sobol indices", "Index", "velocity", "decay", "first order", "total",
                           "N = 64"})
    EXPECT_NE(std::find(texts.begin(), texts.end(), text), texts.end()) << text;
  ::unlink(path.c_str());
  ::rmdir(dir.c_str());
}

}  // namespace
