#include "plot/figure_axis.h"

#include <cfloat>
#include <cmath>

#include "gtest/gtest.h"

namespace {

TEST(FigureAxis, RangesArePaddedOpenedAndWidenedToWhatCanBeDivided) {
  struct Case {
    double low, high, fraction, single_half;
    double want_low, want_high;
  };
  const double adjacent = std::nextafter(1.0, 2.0);
  const std::vector<Case> cases = {
      // An ordinary range gains its margins.
      {0, 10, 0.02, 1, -0.2, 10.2},
      {-4, -2, 0.25, 1, -4.5, -1.5},
      // One value opens by the half given, without a margin.
      {5, 5, 0.02, 0.5, 4.5, 5.5},
      // Adjacent doubles, and a half lost beside its value, open to the
      // narrowest span about their middle (margins added to a range).
      {1, adjacent, 0, 1, 1 - 5e-10, 1 + 5e-10},
      {1e300, 1e300, 0, 1, 1e300 * (1 - 5e-10), 1e300 * (1 + 5e-10)},
      // Near zero the span is a fraction of 1.
      {5e-324, 1e-323, 0, 1, 7.5e-324 - 5e-10, 7.5e-324 + 5e-10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.low) + " " + std::to_string(c.high));
    const plot::AxisRange r = plot::padded_range(c.low, c.high, c.fraction, c.single_half);
    EXPECT_NEAR(r.low, c.want_low, std::fabs(c.want_low) * 1e-12 + 1e-20);
    EXPECT_NEAR(r.high, c.want_high, std::fabs(c.want_high) * 1e-12 + 1e-20);
    EXPECT_GE((r.high - r.low), plot::kMinAxisSpan * std::fmax(1, std::fabs(r.high)) * 0.999);
  }
}

TEST(FigureAxis, EndsStayFiniteWithAFiniteWidth) {
  for (const auto& [low, high] : {std::pair{-DBL_MAX, DBL_MAX}, std::pair{DBL_MAX, DBL_MAX},
                                  std::pair{-DBL_MAX, -DBL_MAX}, std::pair{0.0, DBL_MAX}}) {
    const plot::AxisRange r = plot::padded_range(low, high, 0.02, std::fabs(low) * 0.1);
    EXPECT_TRUE(std::isfinite(r.high - r.low)) << low << " " << high;
    EXPECT_LT(r.low, r.high);
    EXPECT_LE(std::fabs(r.low), plot::max_drawn());
    EXPECT_LE(std::fabs(r.high), plot::max_drawn());
  }
}

}  // namespace
