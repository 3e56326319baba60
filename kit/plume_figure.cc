/*
 * Turns a plume case into the data of a figure: curves along one line parallel to the flow, or a
 * grid of concentrations over a plane. The constructor derives the model, refuses a case its view
 * cannot show and fixes the line or plane; the const methods then read that state. data() hands
 * out a callback that computes C/C0 on demand, while map() computes its whole grid before
 * returning. receptor_breakthrough() needs a plan already made from data(), because it takes its
 * times from that plan's curves.
 */
#include "kit/plume_figure.h"

#include <algorithm>
#include <atomic>

#include "kit/case_figure.h"
#include "kit/error.h"
#include "kit/number_text.h"
#include "kit/progress.h"
#include "kit/workers.h"

namespace kit {
namespace {

// Changes ASCII letters alone, whatever the locale, so the bytes of any other character pass
// through as they are.
std::string upper(std::string text) {
  for (char& ch : text) {
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  }
  return text;
}

// Points a worker takes at a time from the figure's dense grid.
constexpr std::size_t kPiece = 64;

std::string source_words(const PlumeModel& m) {
  std::string source = upper(plume_source_name(m.source)) + " SOURCE";
  if (three_dimensional(m.source)) {
    // The water table is tested first, so a case with both a water table and a thickness is named
    // by the former. A source with neither gets no words about its place.
    source += m.water_table ? " AT THE WATER TABLE" : m.aquifer_thickness ? " CENTRED" : "";
  }
  return source;
}

// A length with its unit, for the figure's subtitle.
std::string length_text(double value, const std::string& unit) {
  return unit.empty() ? shortest(value) : shortest(value) + " " + unit;
}

std::string with_unit(const std::string& text, const std::string& unit) {
  return unit.empty() ? text : text + " (" + unit + ")";
}

// The list in increasing order without repeats: a map's grid.
std::vector<double> grid_of(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  // std::unique drops only neighbouring repeats, so the sort has to come first: 60, 0, 60 becomes
  // 0, 60, 60 and then 0, 60.
  v.erase(std::unique(v.begin(), v.end()), v.end());
  return v;
}

}  // namespace

bool parse_plume_view(const std::string& text, PlumeView& view) {
  if (text == "lines") {
    view = PlumeView::kLines;
  } else if (text == "map") {
    view = PlumeView::kMap;
  } else if (text == "section") {
    view = PlumeView::kSection;
  } else {
    return false;
  }
  return true;
}

// Scans in two levels, commas between receptors and colons between coordinates, and stops at the
// first fault. From "500:0,1e3:-20.5:7" come (500, 0) without a z and (1000, -20.5, 7) with one.
std::vector<PlumeReceptor> parse_receptors(const std::string& text, bool three_d) {
  std::vector<PlumeReceptor> receptors;
  if (text.empty()) return receptors;
  const std::string form = three_d ? "x:y or x:y:z" : "x:y";
  std::size_t begin = 0;
  for (;;) {
    // With no comma left, find returns npos and the minimum turns it into the end of the text,
    // which is also the test that ends the loop. The colon search below works the same way.
    const std::size_t end = std::min(text.find(',', begin), text.size());
    const std::string item = text.substr(begin, end - begin);
    std::vector<double> numbers;
    std::size_t from = 0;
    for (;;) {
      const std::size_t colon = std::min(item.find(':', from), item.size());
      const std::string part = item.substr(from, colon - from);
      double value = 0;
      const RealText read = read_real(part, value);
      // An empty part is refused here as well, so "1::2" and an empty item both fail as numbers
      // before the coordinates are counted.
      if (read != RealText::kNumber) {
        usage_error("--receptors: '" + part + "' in '" + item + "' " + refusal(read) +
                    " (each receptor is " + form + ")");
      }
      numbers.push_back(value);
      if (colon == item.size()) break;
      from = colon + 1;
    }
    // A 3-D source takes two or three coordinates and a 2-D source exactly two. The count comes
    // after every part has been read, so a malformed number is reported ahead of a wrong count.
    if (numbers.size() < 2 || numbers.size() > (three_d ? 3u : 2u)) {
      usage_error("--receptors: '" + item + "' is not " + form +
                  (three_d ? "" : " (a 2-D source has no z)"));
    }
    PlumeReceptor r;
    r.x = numbers[0];
    r.y = numbers[1];
    r.has_z = numbers.size() == 3;
    if (r.has_z) r.z = numbers[2];
    receptors.push_back(r);
    // After a trailing comma end is still short of the size, so the loop runs once more on an
    // empty item: "1:2," is refused and the comma is not silently dropped.
    if (end == text.size()) break;
    begin = end + 1;
  }
  return receptors;
}

// The model has to be derived first, since the later checks ask it for the kind of source and the
// options in force. The checks run in a fixed order and the first that fails decides the message.
PlumeFigure::PlumeFigure(const Case& c, PlumeView view) : c_(c), view_(view) {
  std::string error;
  if (!derive_plume(c, model_, error)) usage_error(error);
  if (mass_rate_source(model_.source) && view == PlumeView::kLines) {
    usage_error(std::string("--source ") + plume_source_name(model_.source) +
                ": the profiles and breakthrough curves show C/C0, a line or patch "
                "source's; --view map (or section) draws the C of a point or well source");
  }
  // Checked before the view's own lists, so these two options are refused in every view.
  if (model_.approximation || model_.compare) {
    usage_error("--approximation and --compare go with the table; a figure shows the exact "
                "solution");
  }
  const bool three_d = three_dimensional(model_.source);
  const std::size_t ny = c.plume.y.size(), nz = c.plume.z.size();
  switch (view) {
    case PlumeView::kLines:
      // An empty list passes, since it stands for the single value 0.
      if (ny > 1 || nz > 1) {
        usage_error(std::string(ny > 1 ? "--y" : "--z") +
                    ": a plume's figure is drawn along one line parallel to the flow; give one "
                    "value (default 0, the centre line)");
      }
      break;
    case PlumeView::kMap:
    case PlumeView::kSection: {
      const bool map = view == PlumeView::kMap;
      const char* name = map ? "map" : "section";
      if (!map && !three_d) {
        usage_error(std::string("--view section: a vertical section needs a 3-D source "
                                "(--source point or patch); a ") +
                    plume_source_name(model_.source) + " source's plume has no z");
      }
      // map() and its subtitle take the front of the time list, so exactly one time must be there;
      // an empty list is refused too.
      if (c.t.size() != 1) {
        usage_error(std::string("--t: a ") + name + " is drawn at one time; give one value");
      }
      if (c.x.size() < 2) {
        usage_error(std::string("--x: a ") + name + " needs at least 2 values");
      }
      if (map && ny < 2) usage_error("--y: a map needs at least 2 values");
      if (map && nz > 1) usage_error("--z: a map is drawn at one depth; give one value");
      if (!map && nz < 2) usage_error("--z: a section needs at least 2 values");
      if (!map && ny > 1) usage_error("--y: a section is drawn at one y; give one value");
      break;
    }
  }
  // An axis the figure runs along has several values and leaves its member at 0, unused: a map
  // varies y and holds z_, a section varies z and holds y_, and the lines hold both.
  y_ = ny == 1 ? c.plume.y.front() : 0.0;
  z_ = nz == 1 ? c.plume.z.front() : 0.0;
  // Built last, once the model has passed the checks above; what it finds wrong with the model
  // itself is reported as a usage error too.
  points_ = std::make_unique<PlumePoints>(model_);
  if (std::string problem = points_->problem(); !problem.empty()) usage_error(problem);
}

// Mixes the case's own numbers with the model's derived ones and leaves out what does not apply to
// the source. The transverse dispersivity must be set, and the vertical one for a 3-D source,
// because both are dereferenced here.
std::vector<std::string> PlumeFigure::caption() const {
  using plot::caption_item;
  const PlumeModel& m = model_;
  const bool three_d = three_dimensional(m.source);
  const CaptionUnits units = caption_units(c_);
  // The dispersivities as given; the dispersions worked out from them to
  // six significant digits.
  const auto worked_out = [](const char* name, double value, const std::string& unit) {
    // Rounding keeps the noise of the multiplication out of the caption: a transverse dispersivity
    // of 2.889 at a velocity of 335.2 gives 968.3928, shown as 968.393.
    const std::string item = std::string(name) + " = " + rounded(value, 6);
    return unit.empty() ? item : item + " " + unit;
  };
  const bool mass = mass_rate_source(m.source);
  std::vector<std::string> items;
  if (mass) {
    items.push_back(caption_item("M", m.mass_rate, ""));
    items.push_back(caption_item("N", m.porosity, ""));
  } else {
    items.push_back(caption_item("C0", m.c0, c_.conc_unit));
  }
  items.push_back(caption_item("V", m.velocity, units.velocity));
  if (c_.dispersivity) items.push_back(caption_item("AL", *c_.dispersivity, c_.length_unit));
  items.push_back(caption_item("AT", *c_.plume.dispersivity_transverse, c_.length_unit));
  if (three_d) {
    items.push_back(caption_item("AV", *c_.plume.dispersivity_vertical, c_.length_unit));
  }
  if (c_.diffusion) items.push_back(caption_item("DM", *c_.diffusion, units.dispersion));
  // DX is a worked-out value only when a longitudinal dispersivity was given; otherwise it is
  // shown in full, like the inputs.
  items.push_back(c_.dispersivity ? worked_out("DX", m.dispersion_x, units.dispersion)
                                  : caption_item("DX", m.dispersion_x, units.dispersion));
  items.push_back(worked_out("DY", m.dispersion_y, units.dispersion));
  if (three_d) items.push_back(worked_out("DZ", m.dispersion_z, units.dispersion));
  if (!mass) items.push_back(caption_item("WIDTH", m.width, c_.length_unit));
  if (three_d && !mass) {
    items.push_back(caption_item("THICKNESS", m.thickness, c_.length_unit));
  }
  if (m.aquifer_thickness) {
    items.push_back(caption_item("H", *m.aquifer_thickness, c_.length_unit));
  }
  // From here on a term is listed only when it acts: a retardation of 1 or a decay of 0 changes
  // nothing and stays out.
  if (m.retardation != 1.0) items.push_back(caption_item("R", m.retardation, ""));
  if (m.decay != 0.0) {
    items.push_back(caption_item("L", m.decay, units.rate) +
                    (m.decay_phase == DecayPhase::kBoth ? " (BOTH PHASES)" : ""));
  }
  if (m.source_decay != 0.0) items.push_back(caption_item("KS", m.source_decay, units.rate));
  if (m.pulse) items.push_back(caption_item("PULSE T0", *m.pulse, c_.time_unit));
  return plot::caption_rows(items, kCaptionWidth);
}

plot::FigureData PlumeFigure::data() const {
  const PlumeModel& m = model_;
  const bool three_d = three_dimensional(m.source);
  plot::FigureData data;
  // Title lines that are empty or all spaces are dropped, so they take up no room above the
  // figure.
  for (const std::string& line : c_.title) {
    if (line.find_first_not_of(' ') != std::string::npos) data.title.push_back(line);
  }
  std::string where = "Y = " + shortest(y_);
  if (three_d) where += ", Z = " + shortest(z_);
  data.boundary = source_words(m) + ", ALONG " + where;
  data.caption = caption();
  data.x = c_.x;
  data.t = c_.t;
  data.length_unit = c_.length_unit;
  data.time_unit = c_.time_unit;
  // Fills c_rel with one row of x values per time, x running fastest, so the value at x[i] and
  // t[j] sits at j * nx + i. The vectors are the caller's and need not be the case's own lists. A
  // value short of the tolerance returns false with the point named, even though c_rel has been
  // filled.
  data.evaluate = [this](const std::vector<double>& x, const std::vector<double>& t,
                         std::vector<double>& c_rel, std::string& error) {
    const std::size_t nx = x.size(), n = nx * t.size();
    c_rel.assign(n, 0.0);
    std::vector<double> err(n);
    std::vector<PlumePointStatus> status(n);
    std::atomic<std::size_t> next{0};
    // Rounded up so the remainder gets a piece of its own: 130 points make 193 / 64 = 3 pieces, of
    // 64, 64 and 2 points.
    const std::size_t pieces = (n + kPiece - 1) / kPiece;
    // No more workers than pieces, but at least one; with no points that one finds nothing to take
    // and ends.
    run_workers(std::max(1u, std::min<unsigned>(available_threads(),
                                                static_cast<unsigned>(pieces))),
                [&](unsigned) {
                  double px[kPiece], py[kPiece], pz[kPiece], pt[kPiece];
                  // fetch_add returns the count before the step, so no piece goes to two workers.
                  // Pieces cover separate index ranges, which is why the shared vectors need no
                  // lock.
                  for (std::size_t piece; (piece = next.fetch_add(1)) < pieces;) {
                    const std::size_t first = piece * kPiece;
                    const std::size_t count = std::min(kPiece, n - first);
                    for (std::size_t k = 0; k < count; ++k) {
                      // Splits the flat index back into its two lists. With 11 x values, index 67
                      // is x[1] at t[6], as 67 = 6 * 11 + 1.
                      px[k] = x[(first + k) % nx];
                      pt[k] = t[(first + k) / nx];
                      py[k] = y_;
                      pz[k] = z_;
                    }
                    // Every worker calls this on the one shared object, so exact() has to bear
                    // concurrent calls.
                    points_->exact(px, py, pz, pt, count, &c_rel[first], &err[first],
                                   &status[first]);
                  }
                });
    // Scanned in index order after the workers are done, so the point named does not depend on
    // which thread met a failure first.
    for (std::size_t k = 0; k < n; ++k) {
      if (status[k] == PlumePointStatus::kOk) continue;
      error = "at x=" + shortest(x[k % nx]) + ", t=" + shortest(t[k / nx]) +
              ": C did not reach --tolerance " + shortest(model_.tolerance);
      return false;
    }
    return true;
  };
  return data;
}

// Works in three steps: check every receptor, evaluate each one's curve, then replace the panel.
// The plan is first changed in the last step, so a throw on the way leaves it as it was.
void PlumeFigure::receptor_breakthrough(const std::vector<PlumeReceptor>& receptors,
                                        plot::FigurePlan& plan) const {
  if (receptors.empty()) return;
  if (receptors.size() > plot::kMaxBreakthroughCurves) {
    usage_error("--receptors: " + std::to_string(receptors.size()) + " receptors; the lines " +
                "draw at most " + std::to_string(plot::kMaxBreakthroughCurves) +
                " breakthrough curves");
  }
  const bool three_d = three_dimensional(model_.source);
  const std::string& unit = c_.length_unit;
  // A receptor given without a z lies at the depth of the figure's line. For a 2-D source that
  // depth only fills the argument and is left out of the texts.
  const auto depth = [&](const PlumeReceptor& r) { return r.has_z ? r.z : z_; };
  const auto where = [&](const PlumeReceptor& r) {
    std::string text = "x = " + shortest(r.x) + ", y = " + shortest(r.y);
    if (three_d) text += ", z = " + shortest(depth(r));
    return unit.empty() ? text : text + " " + unit;
  };
  for (std::size_t k = 0; k < receptors.size(); ++k) {
    const PlumeReceptor& r = receptors[k];
    // All receptors are checked before any curve is computed, so a bad last one costs no
    // evaluation. The position is what matters here, hence one fixed time.
    if (const std::string problem = points_->point_problem(r.x, r.y, depth(r), 1.0);
        !problem.empty()) {
      usage_error("--receptors: R" + std::to_string(k + 1) + " (" + where(r) + "): " + problem);
    }
  }
  plot::PlanPanel& panel = plan.breakthrough;
  // No curves: no time to draw (the panel's note says why).
  if (panel.curves.empty()) return;
  // A copy, because the curves it comes from are replaced below.
  const std::vector<double> ts = panel.curves.front().x;
  std::vector<plot::PlanCurve> curves;
  for (std::size_t k = 0; k < receptors.size(); ++k) {
    const PlumeReceptor& r = receptors[k];
    const double z = depth(r);
    const std::string label = "R" + std::to_string(k + 1);
    // The legend's room is narrow: the coordinates alone, as on the map.
    std::string at = shortest(r.x) + ", " + shortest(r.y);
    if (three_d) at += ", " + shortest(z);
    const std::size_t n = ts.size();
    // exact() takes one coordinate of each kind per point, so the fixed position is repeated for
    // every time.
    std::vector<double> px(n, r.x), py(n, r.y), pz(n, z), c_rel(n), err(n);
    std::vector<PlumePointStatus> status(n);
    points_->exact(px.data(), py.data(), pz.data(), ts.data(), n, c_rel.data(), err.data(),
                   status.data());
    for (std::size_t i = 0; i < n; ++i) {
      if (status[i] != PlumePointStatus::kOk) {
        throw Error(kValueStatus, "at " + label + " (" + where(r) + "), t=" + shortest(ts[i]) +
                                      ": C did not reach --tolerance " +
                                      shortest(model_.tolerance));
      }
    }
    plot::PlanCurve curve;
    curve.at = r.x;
    curve.legend = label + " (" + at + ")";
    curve.x = ts;
    curve.y = c_rel;
    // The markers at the case's own times, as on the other curves.
    for (std::size_t i = 0; i < n; ++i) {
      // Times are compared for exact equality, so a marker appears only where the planned times
      // hold a case time unchanged.
      if (std::find(c_.t.begin(), c_.t.end(), ts[i]) != c_.t.end()) {
        curve.marker_x.push_back(ts[i]);
        curve.marker_y.push_back(c_rel[i]);
      }
    }
    curves.push_back(std::move(curve));
  }
  panel.curves = std::move(curves);
  panel.title = "Breakthrough curves at " + std::to_string(receptors.size()) +
                (receptors.size() == 1 ? " receptor" : " receptors");
  // The vertical axis over every curve and observation, padded as planned.
  double low = 0.0, high = 0.0;
  // Until the first value has been seen the two zeros above do not count, so a range such as 0.2
  // to 0.8 is not stretched down to 0.
  bool any = false;
  const auto add = [&](const std::vector<double>& values) {
    for (double v : values) {
      low = any ? std::min(low, v) : v;
      high = any ? std::max(high, v) : v;
      any = true;
    }
  };
  // The profiles are included because both panels share the plan's one vertical range; scaling to
  // the new curves alone could cut the profiles off.
  for (const plot::PlanPanel* p : {&plan.profiles, &plan.breakthrough}) {
    for (const plot::PlanCurve& curve : p->curves) {
      add(curve.y);
      add(curve.observed_y);
    }
  }
  // Four percent of the span on either side: values from 0 to 1 give an axis from -0.04 to 1.04.
  const double pad = (high - low) * 0.04;
  plan.c_low = low - pad;
  plan.c_high = high + pad;
}

// Needs an object built for the map or the section, whose checks leave one time and enough values
// on both axes. Labels, source and receptors are settled first, so their refusals come before the
// costly evaluation.
plot::MapFigure PlumeFigure::map(bool log_levels,
                                 const std::vector<PlumeReceptor>& receptors) const {
  const PlumeModel& m = model_;
  const bool plan_view = view_ != PlumeView::kSection;
  const std::string& unit = c_.length_unit;
  plot::MapFigure f;
  for (const std::string& line : c_.title) {
    if (line.find_first_not_of(' ') != std::string::npos) f.title.push_back(line);
  }
  const std::string time = "T = " + (c_.time_unit.empty() ? shortest(c_.t.front())
                                                          : shortest(c_.t.front()) + " " +
                                                                c_.time_unit);
  // With a bounded top, z is counted down from it, so the section's axis is turned over and called
  // a depth. Otherwise z runs both ways from the source's centre and the axis points up.
  const bool depth = m.water_table || m.aquifer_thickness;
  if (plan_view) {
    f.subtitle = source_words(m) + ", PLAN AT " + time;
    if (three_dimensional(m.source)) f.subtitle += ", Z = " + length_text(z_, unit);
  } else {
    f.subtitle = source_words(m) + ", SECTION AT " + time + ", Y = " + length_text(y_, unit);
  }
  f.x_label = with_unit("x-coordinate", unit);
  f.y_label = with_unit(plan_view ? "y-coordinate" : depth ? "Depth z" : "z-coordinate", unit);
  f.value_label = with_unit("C", c_.conc_unit);
  f.log_levels = log_levels;
  f.y_downward = !plan_view && depth;
  // Both lists must be sorted here: the receptor check below takes their front and back as the
  // limits of the figure.
  f.x = grid_of(c_.x);
  f.y = grid_of(plan_view ? c_.plume.y : c_.plume.z);
  f.caption = caption();
  // The source where it meets the plane: its width across the map, its
  // thickness down the section.
  f.source_x = {0, 0};
  if (mass_rate_source(m.source)) {
    // A point at the origin (on the water table or the top of the aquifer
    // when z is bounded); a well in plan.
    f.source_x = {0};
    f.source_y = {0};
  } else if (plan_view) {
    // The source is centred on y = 0, so a width of 100 spans -50 to 50.
    f.source_y = {-m.width / 2, m.width / 2};
  } else if (m.water_table) {
    f.source_y = {0, m.thickness};
  } else if (m.aquifer_thickness) {
    // A source without a water table sits at mid-depth: an aquifer 40 thick and a source 10 thick
    // give 15 to 25.
    f.source_y = {*m.aquifer_thickness / 2 - m.thickness / 2,
                  *m.aquifer_thickness / 2 + m.thickness / 2};
  } else {
    f.source_y = {-m.thickness / 2, m.thickness / 2};
  }
  for (std::size_t k = 0; k < receptors.size(); ++k) {
    const PlumeReceptor& r = receptors[k];
    // The number comes from the place in the given list, so a receptor left out of a section
    // leaves a gap and the others keep their names.
    const std::string label = "R" + std::to_string(k + 1);
    if (!plan_view && !r.has_z) continue;  // a receptor off the section's plane
    const double across = plan_view ? r.y : r.z;
    // The limits belong to the figure: a receptor exactly on the edge is accepted.
    if (r.x < f.x.front() || r.x > f.x.back() || across < f.y.front() || across > f.y.back()) {
      usage_error("--receptors: " + label + " (x = " + shortest(r.x) + ", " +
                  (plan_view ? "y = " : "z = ") + shortest(across) + ") lies outside the " +
                  (plan_view ? "map" : "section") + "'s x and " + (plan_view ? "y" : "z") +
                  " lists");
    }
    f.receptors.push_back({r.x, across, label});
  }

  // A point or well source has no finite C at itself: a grid through it
  // is refused before any evaluation.
  const std::size_t nx = f.x.size(), n = nx * f.y.size();
  // The source test sits in the loop condition, so a line or patch source skips the whole check.
  for (std::size_t k = 0; mass_rate_source(m.source) && k < n; ++k) {
    const double x = f.x[k % nx], across = f.y[k / nx];
    const std::string problem = points_->point_problem(x, plan_view ? across : y_,
                                                       plan_view ? z_ : across, c_.t.front());
    if (!problem.empty()) {
      usage_error("at x=" + shortest(x) + ", " + (plan_view ? "y=" : "z=") + shortest(across) +
                  ": " + problem + "; a " + (plan_view ? "map" : "section") +
                  "'s grid must miss the source (an --x list that skips 0, say)");
    }
  }

  // Every value, pieces taken from a shared counter, the bar moved by the
  // calling thread's worker.
  std::vector<double> c_rel(n), err(n);
  std::vector<PlumePointStatus> status(n);
  const double t = c_.t.front();
  const std::size_t pieces = (n + kPiece - 1) / kPiece;
  // next counts the pieces handed out and done the pieces finished; showing next would put the bar
  // ahead of the work.
  std::atomic<std::size_t> next{0}, done{0};
  Progress progress(pieces);
  run_workers(std::max(1u, std::min<unsigned>(available_threads(),
                                              static_cast<unsigned>(pieces))),
              [&](unsigned worker) {
                double px[kPiece], py[kPiece], pz[kPiece], pt[kPiece];
                for (std::size_t piece; (piece = next.fetch_add(1)) < pieces;) {
                  const std::size_t first = piece * kPiece;
                  const std::size_t count = std::min(kPiece, n - first);
                  for (std::size_t k = 0; k < count; ++k) {
                    // One row per value of the vertical axis, which is y in plan and z in a
                    // section; the other of the two stays at the plane's fixed value.
                    const double across = f.y[(first + k) / nx];
                    px[k] = f.x[(first + k) % nx];
                    py[k] = plan_view ? across : y_;
                    pz[k] = plan_view ? z_ : across;
                    pt[k] = t;
                  }
                  points_->exact(px, py, pz, pt, count, &c_rel[first], &err[first],
                                 &status[first]);
                  const std::size_t finished = done.fetch_add(1) + 1;
                  if (worker == 0) progress.update(finished);
                }
              });
  f.values.resize(n);
  for (std::size_t k = 0; k < n; ++k) {
    if (status[k] != PlumePointStatus::kOk) {
      const double across = f.y[k / nx];
      throw Error(kValueStatus, "at x=" + shortest(f.x[k % nx]) + ", " +
                                    (plan_view ? "y=" : "z=") + shortest(across) +
                                    ", t=" + shortest(t) + ": C did not reach --tolerance " +
                                    shortest(m.tolerance));
    }
    // The computed values are relative; scale() turns them into the C that the value label
    // announces.
    f.values[k] = c_rel[k] * points_->scale();
  }
  return f;
}

}  // namespace kit
