// The figures' contents before they are drawn: which curves a band figure
// has, and histograms whose densities are each output's values binned.
#include "kit/uncertainty_figure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

namespace {

TEST(UncertaintyFigureTest, BandCurvesAreBreakthroughOrProfiles) {
  const struct {
    std::vector<double> x, t;
    bool breakthrough;
    std::vector<double> groups;  // the chosen x (breakthrough) or t (profiles)
  } cases[] = {
      {{1, 2}, {5, 10, 20}, true, {1, 2}},
      {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {5, 10}, false, {5, 10}},
      // More x than curves and as many t: breakthrough at 8 of them, ends kept.
      {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, true,
       {1, 2, 3, 4, 6, 7, 8, 10}},
  };
  for (const auto& c : cases) {
    kit::Case k;
    k.x = c.x;
    k.t = c.t;
    const kit::BandCurves b = kit::band_curves(k);
    EXPECT_EQ(b.breakthrough, c.breakthrough);
    EXPECT_EQ(b.breakthrough ? b.x : b.t, c.groups);
    const std::vector<double>& dense = b.breakthrough ? b.t : b.x;
    ASSERT_EQ(dense.size(), kit::kBandPoints);
    EXPECT_GT(dense.front(), 0.0);
    EXPECT_EQ(dense.back(), b.breakthrough ? c.t.back() : c.x.back());
  }
}

// Each series' step line encloses area 1, its bins hold the counts of the
// values (the largest in the last bin), and one value makes a narrow bin.
TEST(UncertaintyFigureTest, HistogramsBinEachOutput) {
  // Three outputs a realization; the histograms of outputs 0 and 2.
  std::vector<double> values;
  for (int r = 0; r < 100; ++r) {
    values.insert(values.end(), {static_cast<double>(r), -1.0, 50.0 + static_cast<double>(r % 10)});
  }
  kit::Histograms h{"t", "axis", {0, 2}, {"a", "b"}};
  const plot::FitPage page = kit::histogram_page(kit::Case{}, h, values, 3, kit::RunInfo{});
  ASSERT_EQ(page.series.size(), 2u);
  EXPECT_FALSE(page.residuals);
  for (const plot::FitSeries& s : page.series) {
    ASSERT_EQ(s.curve_x.size(), 2 * kit::kHistogramBins);
    EXPECT_EQ(s.curve_x.front(), 0.0);
    EXPECT_EQ(s.curve_x.back(), 99.0);
    double area = 0;
    for (std::size_t b = 0; b < kit::kHistogramBins; ++b)
      area += (s.curve_x[2 * b + 1] - s.curve_x[2 * b]) * s.curve_y[2 * b];
    EXPECT_NEAR(area, 1.0, 1e-12);
  }
  // Output 2 lies on 50..59: bins 20 to 23 of the 40 over 0..99 (width
  // 2.475) hold its 100 values, 10 a value.
  const plot::FitSeries& b = page.series[1];
  double held = 0;
  for (std::size_t bin = 20; bin <= 23; ++bin) held += b.curve_y[2 * bin] * 2.475 * 100;
  EXPECT_NEAR(held, 100.0, 1e-9);

  const std::vector<double> same(10, 4.0);
  kit::Histograms one{"t", "axis", {0}, {"a"}};
  const plot::FitPage narrow = kit::histogram_page(kit::Case{}, one, same, 1, kit::RunInfo{});
  EXPECT_LT(narrow.series[0].curve_x.front(), 4.0);
  EXPECT_GT(narrow.series[0].curve_x.back(), 4.0);
}

}  // namespace

namespace {

// The tornado: rows by total index (mu* for Morris), largest first, each
// parameter's values and intervals kept with its name.
TEST(UncertaintyFigureTest, TornadoRowsRunLargestFirst) {
  uncertainty::SobolResult r;
  r.parameters = 3;
  r.outputs = 1;
  r.first = {0.1, 0.5, 0.2};
  r.first_low = {0.0, 0.4, 0.1};
  r.first_high = {0.2, 0.6, 0.3};
  r.total = {0.15, 0.7, NAN};
  r.total_low = {0.1, 0.6, NAN};
  r.total_high = {0.2, 0.8, NAN};
  r.variance = {1.0};
  kit::RunInfo info{256, 1, false, {"velocity", "decay", "c0"}};
  const plot::BarPage page = kit::sobol_page(kit::Case{}, r, info, "C at x = 1", 0.95);
  EXPECT_EQ(page.categories, (std::vector<std::string>{"decay", "velocity", "c0"}));
  ASSERT_EQ(page.series.size(), 2u);
  EXPECT_EQ(page.series[0].value, (std::vector<double>{0.5, 0.1, 0.2}));
  EXPECT_EQ(page.series[0].low, (std::vector<double>{0.4, 0.0, 0.1}));
  EXPECT_EQ(page.series[1].high[0], 0.8);
  EXPECT_TRUE(std::isnan(page.series[1].value[2]));
  EXPECT_EQ(page.title.back(), "Sobol indices of C at x = 1");

  uncertainty::MorrisResult m;
  m.parameters = 3;
  m.outputs = 1;
  m.mu = {0, 0, 0};
  m.mu_star = {1.0, 3.0, 2.0};
  m.sigma = {0.5, 0.1, 0.2};
  const plot::BarPage morris = kit::morris_page(kit::Case{}, m, info, "C at x = 1");
  EXPECT_EQ(morris.categories, (std::vector<std::string>{"decay", "c0", "velocity"}));
  EXPECT_EQ(morris.series[1].value, (std::vector<double>{0.1, 0.2, 0.5}));
}

}  // namespace
