/*
 * Turns the results of Monte Carlo, Sobol and Morris runs into figure pages and writes a page to a
 * file. The free functions fill plain page structures and open no file, so their contents can be
 * checked without drawing. A map needs check_exceedance_map to pass first, because exceedance_map
 * reads the time and the source without testing them. For bands, band_curves picks the points, the
 * model is summarized at them, and band_page finds each percentile again by the same index order.
 * UncertaintyFigure settles the format and the plotting module when constructed; each write then
 * checks the page's texts and hands the drawing to draw.
 */
#include "kit/uncertainty_figure.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "kit/cli.h"
#include "kit/error.h"
#include "kit/number_text.h"
#include "plot/figure_data.h"
#include "plot/figure_loader.h"
#include "plot/texts.h"

namespace kit {
namespace {

constexpr std::size_t kCaptionWidth = 96;

std::string with_unit(const std::string& label, const std::string& unit) {
  return unit.empty() ? label : label + " (" + unit + ")";
}

}  // namespace

void check_exceedance_map(const Case& c, const std::vector<double>& thresholds) {
  if (thresholds.size() != 1)
    usage_error("--figure maps the probability of exceeding one --threshold; give one value");
  if (c.t.size() != 1) usage_error("--t: the exceedance map is drawn at one time; give one value");
  if (c.x.size() < 2 || c.plume.y.size() < 2)
    usage_error(std::string(c.x.size() < 2 ? "--x" : "--y") +
                ": the exceedance map needs at least 2 values");
  // An empty z list passes too; exceedance_map then labels the depth as 0.
  if (c.plume.z.size() > 1) usage_error("--z: the exceedance map is drawn at one depth");
}

plot::MapFigure exceedance_map(const Case& c, const uncertainty::Summary& s, double threshold,
                               const RunInfo& info) {
  plot::MapFigure f;
  for (const std::string& line : c.title) {
    // Title lines that are empty or all spaces are dropped, so they take up no row above the
    // figure's own line.
    if (line.find_first_not_of(' ') != std::string::npos) f.title.push_back(line);
  }
  f.title.push_back("Probability that C exceeds " + shortest(threshold) +
                    (c.conc_unit.empty() ? "" : " " + c.conc_unit));
  // The source must be set: the optional is dereferenced without a test.
  const PlumeSource source = *c.plume.source;
  f.subtitle = std::string(plume_source_name(source)) + " source, plan at t = " +
               shortest(c.t[0]) + (c.time_unit.empty() ? "" : " " + c.time_unit);
  if (three_dimensional(source))
    f.subtitle += ", z = " + shortest(c.plume.z.empty() ? 0.0 : c.plume.z[0]);
  f.x_label = with_unit("x-coordinate", c.length_unit);
  f.y_label = with_unit("y-coordinate", c.length_unit);
  f.value_label = "P(C > " + shortest(threshold) + ")";
  f.x = c.x;
  f.y = c.plume.y;
  // One threshold: exceedance[k] is receptor k's, y outer and x inner as
  // the map wants.
  f.values = s.exceedance;
  // A source with a width is marked as a segment on x = 0 centred on y = 0: a width of 4 runs from
  // y = -2 to y = 2. Mass-rate sources get no segment.
  if (!mass_rate_source(source) && c.plume.source_width) {
    f.source_x = {0, 0};
    f.source_y = {-*c.plume.source_width / 2, *c.plume.source_width / 2};
  }
  std::vector<std::string> items = {
      "REALIZATIONS = " + std::to_string(info.samples), "SEED = " + std::to_string(info.seed),
      std::string("SAMPLING = ") + (info.lhs ? "LATIN HYPERCUBE" : "RANDOM")};
  std::string uncertain = "UNCERTAIN:";
  for (const std::string& name : info.parameters) uncertain += " " + name;
  items.push_back(uncertain);
  f.caption = plot::caption_rows(items, kCaptionWidth);
  return f;
}

BandCurves band_curves(const Case& c) {
  BandCurves b;
  // Breakthrough curves need one series per x, so they are chosen when the x fit on a page or when
  // there are at least as many t as x. With a limit of 8 series, 10 x and 2 t give two profiles,
  // while 10 x and 10 t give breakthrough curves at 8 of the x.
  b.breakthrough = c.x.size() <= plot::kMaxFitSeries || c.t.size() >= c.x.size();
  const std::vector<double>& groups = b.breakthrough ? c.x : c.t;
  std::vector<double>& chosen = b.breakthrough ? b.x : b.t;
  // The series are spread evenly over the list by integer division, keeping both ends: for n = 10
  // and count = 8 the indices k * 9 / 7 are 0, 1, 2, 3, 5, 6, 7, 9. As n is never below count, no
  // index repeats. A count of 1 is handled apart, since count - 1 would divide by zero.
  const std::size_t n = groups.size(), count = std::min(n, plot::kMaxFitSeries);
  for (std::size_t k = 0; k < count; ++k)
    chosen.push_back(groups[count == 1 ? 0 : k * (n - 1) / (count - 1)]);
  const std::vector<double>& along = b.breakthrough ? c.t : c.x;
  // The largest value is taken, not the final entry, so the list need not be sorted. It must not
  // be empty, as the iterator is dereferenced at once.
  const double last = *std::max_element(along.begin(), along.end());
  std::vector<double>& dense = b.breakthrough ? b.t : b.x;
  // From the first point after 0 (no time has passed at t = 0).
  for (std::size_t j = 1; j <= kBandPoints; ++j)
    dense.push_back(last * static_cast<double>(j) / static_cast<double>(kBandPoints));
  return b;
}

// Regroups the flat summary into one series per curve. The summary must come from the model run at
// exactly the points in `curves`, since only positions link the two.
plot::FitPage band_page(const Case& c, const BandCurves& curves, const uncertainty::Summary& s,
                        double low, double high, const RunInfo& info, std::uint64_t total) {
  plot::FitPage page;
  for (const std::string& line : c.title) {
    if (line.find_first_not_of(' ') != std::string::npos) page.title.push_back(line);
  }
  page.title.push_back("Monte Carlo: the median of C and its " + shortest(low) + "th to " +
                       shortest(high) + "th percentiles");
  page.residuals = false;
  page.axis_label = curves.breakthrough ? with_unit("Time t", c.time_unit)
                                        : with_unit("x-coordinate", c.length_unit);
  page.value_label = with_unit("Concentration C", c.conc_unit);
  const std::size_t nx = curves.x.size(), nt = curves.t.size();
  const std::size_t groups = curves.breakthrough ? nx : nt;
  const std::size_t points = curves.breakthrough ? nt : nx;
  const std::string unit = curves.breakthrough ? c.length_unit : c.time_unit;
  for (std::size_t g = 0; g < groups; ++g) {
    plot::FitSeries series;
    series.legend = (curves.breakthrough ? "x = " + shortest(curves.x[g])
                                         : "t = " + shortest(curves.t[g])) +
                    (unit.empty() ? "" : " " + unit);
    for (std::size_t p = 0; p < points; ++p) {
      // Outputs are stored with x outer and t inner, so a breakthrough curve reads consecutive
      // entries and a profile strides by nt. With nt = 200, point 5 of curve 2 is output 405; with
      // nt = 2, point 5 of profile 1 is output 11.
      const std::size_t k = curves.breakthrough ? g * nt + p : p * nt + g;
      series.curve_x.push_back(curves.breakthrough ? curves.t[p] : curves.x[p]);
      // Each output holds three percentiles in a row, low, median, high, so output 405 uses
      // entries 1215 to 1217. A summary made with another number or order of percentiles would be
      // misread here.
      series.conf_low.push_back(s.percentiles[k * 3 + 0]);
      series.curve_y.push_back(s.percentiles[k * 3 + 1]);
      series.conf_high.push_back(s.percentiles[k * 3 + 2]);
    }
    page.series.push_back(std::move(series));
  }
  std::vector<std::string> items = {
      info.samples == total ? "REALIZATIONS = " + std::to_string(total)
                            : "BANDS OF THE FIRST " + std::to_string(info.samples) + " OF " +
                                  std::to_string(total) + " REALIZATIONS",
      "SEED = " + std::to_string(info.seed),
      std::string("SAMPLING = ") + (info.lhs ? "LATIN HYPERCUBE" : "RANDOM")};
  std::string uncertain = "UNCERTAIN:";
  for (const std::string& name : info.parameters) uncertain += " " + name;
  items.push_back(uncertain);
  page.caption = plot::caption_rows(items, kCaptionWidth);
  return page;
}

// Makes two passes over the values: the first finds one range for all chosen outputs, the second
// bins each output over it. Sharing the bins lets the series be compared on one axis.
plot::FitPage histogram_page(const Case& c, const Histograms& h, const std::vector<double>& values,
                             std::size_t outputs, const RunInfo& info) {
  plot::FitPage page;
  for (const std::string& line : c.title) {
    if (line.find_first_not_of(' ') != std::string::npos) page.title.push_back(line);
  }
  page.title.push_back(h.title);
  page.residuals = false;
  page.axis_label = h.axis_label;
  page.value_label = "Probability density";
  const std::size_t n = outputs == 0 ? 0 : values.size() / outputs;
  double low = INFINITY, high = -INFINITY;
  for (std::size_t r = 0; r < n; ++r) {
    // Outputs that are not in `which` must not widen the range; they may be of another kind, such
    // as peak concentrations beside peak times.
    for (std::size_t k : h.which) {
      low = std::min(low, values[r * outputs + k]);
      high = std::max(high, values[r * outputs + k]);
    }
  }
  // Equal values would give a bin width of 0 and a division by zero below. Ten values of 4 are
  // spread to 3.996 to 4.004; a value of 0, which has no relative width, gets -0.5 to 0.5.
  if (!(low < high)) {
    // One value: a narrow bin around it.
    const double half = low == 0.0 ? 0.5 : 1e-3 * std::fabs(low);
    low -= half;
    high += half;
  }
  const double width = (high - low) / static_cast<double>(kHistogramBins);
  for (std::size_t g = 0; g < h.which.size(); ++g) {
    std::vector<double> count(kHistogramBins, 0.0);
    for (std::size_t r = 0; r < n; ++r) {
      const double v = values[r * outputs + h.which[g]];
      // The cast truncates, which is the floor here because v is at least low. Over 0 to 99 the
      // width is 2.475, so 50 gives 20.2 and falls in bin 20.
      const auto bin = static_cast<std::size_t>((v - low) / width);
      // The largest value lands on the upper edge, bin 40 of 0 to 39, and is counted in the last
      // bin instead.
      count[std::min(bin, kHistogramBins - 1)] += 1.0;
    }
    plot::FitSeries series;
    series.legend = h.legends[g];
    // The step line of the density, its area shaded down to 0.
    for (std::size_t b = 0; b < kHistogramBins; ++b) {
      // Dividing by n * width makes the areas of the bins add up to 1. Ten of 100 values in a bin
      // 2.475 wide give a density of about 0.0404.
      const double density = count[b] / (static_cast<double>(n) * width);
      const double edge0 = low + width * static_cast<double>(b);
      // The last edge is `high` itself, so that rounding in low + width * b cannot end the line
      // beside the largest value.
      const double edge1 = b + 1 == kHistogramBins ? high : edge0 + width;
      // Two points per bin at the same height draw its flat top; the next bin starts at the same
      // x, which makes the vertical step. The band from 0 to the density is the shading.
      for (double e : {edge0, edge1}) {
        series.curve_x.push_back(e);
        series.curve_y.push_back(density);
        series.conf_low.push_back(0.0);
        series.conf_high.push_back(density);
      }
    }
    page.series.push_back(std::move(series));
  }
  std::vector<std::string> items = {
      "REALIZATIONS = " + std::to_string(info.samples), "SEED = " + std::to_string(info.seed),
      std::string("SAMPLING = ") + (info.lhs ? "LATIN HYPERCUBE" : "RANDOM"),
      "BINS = " + std::to_string(kHistogramBins)};
  std::string uncertain = "UNCERTAIN:";
  for (const std::string& name : info.parameters) uncertain += " " + name;
  items.push_back(uncertain);
  page.caption = plot::caption_rows(items, kCaptionWidth);
  return page;
}

namespace {

std::vector<std::string> title_of(const Case& c, const std::string& line) {
  std::vector<std::string> title;
  for (const std::string& t : c.title) {
    if (t.find_first_not_of(' ') != std::string::npos) title.push_back(t);
  }
  title.push_back(line);
  return title;
}

// `what` says what info.samples counts, as this differs between the methods. The uncertain
// parameters are left out, because the bar pages already name them as their rows.
std::vector<std::string> run_caption(const RunInfo& info, const std::string& what) {
  return plot::caption_rows(
      {what + " = " + std::to_string(info.samples), "SEED = " + std::to_string(info.seed),
       std::string("SAMPLING = ") + (info.lhs ? "LATIN HYPERCUBE" : "RANDOM")},
      kCaptionWidth);
}

// The rows by `key`, largest first (NaN last), ties in the parameters' order.
std::vector<std::size_t> by_size(const std::vector<double>& key, std::size_t n) {
  std::vector<std::size_t> order(n);
  for (std::size_t i = 0; i < n; ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&key](std::size_t a, std::size_t b) {
    // Comparing NaN directly would break the strict weak ordering that std::stable_sort requires,
    // so every non-finite key counts as minus infinity. Keys of 0.15, 0.7 and NaN give the order
    // 1, 0, 2.
    const double ka = std::isfinite(key[a]) ? key[a] : -INFINITY;
    const double kb = std::isfinite(key[b]) ? key[b] : -INFINITY;
    return ka > kb;
  });
  return order;
}

}  // namespace

// One order, by total index, is applied to the names and to both series, so a row keeps its
// parameter's values together. info.parameters must list the names in the order of the result, and
// entry i is read as parameter i's, as in a result with a single output.
plot::BarPage sobol_page(const Case& c, const uncertainty::SobolResult& r, const RunInfo& info,
                         const std::string& output, double level) {
  plot::BarPage page;
  page.title = title_of(c, "Sobol indices of " + output);
  // `level` is a fraction: 0.95 is shown as 95%.
  page.value_label = "Index (whiskers: " + shortest(100 * level) + "% bootstrap intervals)";
  const std::vector<std::size_t> order = by_size(r.total, r.parameters);
  plot::BarSeries first{"first order", {}, {}, {}}, total{"total", {}, {}, {}};
  for (std::size_t i : order) {
    page.categories.push_back(info.parameters[i]);
    first.value.push_back(r.first[i]);
    first.low.push_back(r.first_low[i]);
    first.high.push_back(r.first_high[i]);
    total.value.push_back(r.total[i]);
    total.low.push_back(r.total_low[i]);
    total.high.push_back(r.total_high[i]);
  }
  page.series = {first, total};
  page.caption = run_caption(info, "BASE SAMPLE N");
  return page;
}

plot::BarPage morris_page(const Case& c, const uncertainty::MorrisResult& r, const RunInfo& info,
                          const std::string& output) {
  plot::BarPage page;
  page.title = title_of(c, "Morris elementary effects of " + output);
  page.value_label = "Change of the output per unit of probability";
  const std::vector<std::size_t> order = by_size(r.mu_star, r.parameters);
  plot::BarSeries mu_star{"mu*", {}, {}, {}}, sigma{"sigma", {}, {}, {}};
  for (std::size_t i : order) {
    page.categories.push_back(info.parameters[i]);
    mu_star.value.push_back(r.mu_star[i]);
    // These effects have no intervals. NaN fills the places so that low and high still have one
    // entry per row, as in the Sobol page.
    mu_star.low.push_back(NAN);
    mu_star.high.push_back(NAN);
    sigma.value.push_back(r.sigma[i]);
    sigma.low.push_back(NAN);
    sigma.high.push_back(NAN);
  }
  page.series = {mu_star, sigma};
  page.caption = run_caption(info, "TRAJECTORIES");
  return page;
}

UncertaintyFigure::UncertaintyFigure(const std::string& path) : path_(path) {
  // The name is checked before the library is loaded, so a wrong ending is reported as a usage
  // error even where the library is missing.
  if (!plot::format_of(path, format_))
    usage_error("--figure " + path + ": the figure's name must end in .svg, .png or .pdf");
  std::string error;
  // The plotting library is loaded only for a figure.
  figures_ = plot::figure_module(error);
  if (!figures_) throw Error(kPlotLibraryStatus, "--figure " + path + ": " + error);
  figures_->set_library_exit_report(std::string(kProgramName) + ": error: ", kPlotLibraryStatus,
                                    plot::discard_pending_output);
  // Asking now means that a format the module cannot draw fails before any output is created.
  if (!figures_->device_available(format_, error))
    throw Error(kPlotLibraryStatus, "--figure " + path + ": " + error);
}

void UncertaintyFigure::write(const plot::MapFigure& map) const {
  plot::MapPlan plan;
  std::string error;
  // Planning and the text check both come before draw, so a map that is refused never creates an
  // output.
  if (!plot::plan_map(map, plan, error)) usage_error("--figure " + path_ + ": " + error);
  if (!plot::all_drawable(plot::map_texts(plan), error))
    usage_error("--figure " + path_ + ": " + error);
  draw([&](int fd) { return figures_->draw_map_page(plan, format_, fd); });
}

void UncertaintyFigure::write(const plot::FitPage& page) const {
  // Gathers the page's texts for the check: title, caption, both axis labels and legends. A text
  // field newly drawn on the page has to be added here, or it goes to the drawing unchecked.
  std::vector<std::string> texts = page.title;
  texts.insert(texts.end(), page.caption.begin(), page.caption.end());
  texts.insert(texts.end(), {page.axis_label, page.value_label});
  for (const plot::FitSeries& s : page.series) texts.push_back(s.legend);
  std::string error;
  if (!plot::all_drawable(texts, error)) usage_error("--figure " + path_ + ": " + error);
  draw([&](int fd) { return figures_->draw_fit_page(page, format_, fd); });
}

void UncertaintyFigure::write(const plot::BarPage& page) const {
  std::vector<std::string> texts = page.title;
  texts.insert(texts.end(), page.caption.begin(), page.caption.end());
  // The parameter names are drawn as row labels, so they are checked along with the other texts.
  texts.insert(texts.end(), page.categories.begin(), page.categories.end());
  texts.push_back(page.value_label);
  for (const plot::BarSeries& s : page.series) texts.push_back(s.legend);
  std::string error;
  if (!plot::all_drawable(texts, error)) usage_error("--figure " + path_ + ": " + error);
  draw([&](int fd) { return figures_->draw_bar_page(page, format_, fd); });
}

// Shared by the three write overloads: creates the pending output, lets the callable draw into its
// descriptor, and commits only after a successful outcome. A throw on the way skips the commit, so
// an incomplete figure does not take the final name.
template <typename Draw>
void UncertaintyFigure::draw(Draw draw) const {
  plot::PendingOutput output;
  if (!output.create(path_))
    throw Error(kValueStatus, "cannot write '" + path_ + "': " + std::strerror(errno));
  const plot::DrawOutcome outcome = draw(output.fd());
  // The outcome carries its own error number, since errno may have changed by the time the drawing
  // returns. Write failures and library failures exit with different statuses, so they are told
  // apart here.
  if (outcome.kind == plot::DrawOutcome::Kind::kWriteFailed)
    throw Error(kValueStatus, "cannot write '" + path_ + "': " + std::strerror(outcome.write_error));
  if (outcome.kind == plot::DrawOutcome::Kind::kLibraryFailed)
    throw Error(kPlotLibraryStatus, "--figure " + path_ + ": " + outcome.library_error);
  if (!output.commit())
    throw Error(kValueStatus, "cannot write '" + path_ + "': " + std::strerror(errno));
}

}  // namespace kit
