#include "kit/plume_figure.h"

#include <atomic>
#include <algorithm>

#include "kit/case_figure.h"
#include "kit/error.h"
#include "kit/number_text.h"
#include "kit/workers.h"

namespace kit {
namespace {

std::string upper(std::string text) {
  for (char& ch : text) {
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  }
  return text;
}

// Points a worker takes at a time from the figure's dense grid.
constexpr std::size_t kPiece = 64;

}  // namespace

PlumeFigure::PlumeFigure(const Case& c) : c_(c) {
  std::string error;
  if (!derive_plume(c, model_, error)) usage_error(error);
  if (mass_rate_source(model_.source)) {
    usage_error(std::string("--source ") + plume_source_name(model_.source) +
                ": a figure shows C/C0, a line or patch source's");
  }
  if (model_.approximation || model_.compare) {
    usage_error("--approximation and --compare go with the table; a figure shows the exact "
                "solution");
  }
  if (c.plume.y.size() > 1 || c.plume.z.size() > 1) {
    usage_error(std::string(c.plume.y.size() > 1 ? "--y" : "--z") +
                ": a plume's figure is drawn along one line parallel to the flow; give one "
                "value (default 0, the centre line)");
  }
  y_ = c.plume.y.empty() ? 0.0 : c.plume.y.front();
  z_ = c.plume.z.empty() ? 0.0 : c.plume.z.front();
  points_ = std::make_unique<PlumePoints>(model_);
  if (std::string problem = points_->problem(); !problem.empty()) usage_error(problem);
}

plot::FigureData PlumeFigure::data() const {
  using plot::caption_item;
  const PlumeModel& m = model_;
  const bool three_d = three_dimensional(m.source);
  plot::FigureData data;
  for (const std::string& line : c_.title) {
    if (line.find_first_not_of(' ') != std::string::npos) data.title.push_back(line);
  }
  std::string where = "Y = " + shortest(y_);
  if (three_d) where += ", Z = " + shortest(z_);
  std::string source = upper(plume_source_name(m.source)) + " SOURCE";
  if (three_d) {
    source += m.water_table ? " AT THE WATER TABLE" : m.aquifer_thickness ? " CENTRED" : "";
  }
  data.boundary = source + ", ALONG " + where;
  const CaptionUnits units = caption_units(c_);
  // The dispersivities as given; the dispersions worked out from them to
  // six significant digits.
  const auto worked_out = [](const char* name, double value, const std::string& unit) {
    const std::string item = std::string(name) + " = " + rounded(value, 6);
    return unit.empty() ? item : item + " " + unit;
  };
  std::vector<std::string> items = {caption_item("C0", m.c0, c_.conc_unit),
                                    caption_item("V", m.velocity, units.velocity)};
  if (c_.dispersivity) items.push_back(caption_item("AL", *c_.dispersivity, c_.length_unit));
  items.push_back(caption_item("AT", *c_.plume.dispersivity_transverse, c_.length_unit));
  if (three_d) {
    items.push_back(caption_item("AV", *c_.plume.dispersivity_vertical, c_.length_unit));
  }
  if (c_.diffusion) items.push_back(caption_item("DM", *c_.diffusion, units.dispersion));
  items.push_back(c_.dispersivity ? worked_out("DX", m.dispersion_x, units.dispersion)
                                  : caption_item("DX", m.dispersion_x, units.dispersion));
  items.push_back(worked_out("DY", m.dispersion_y, units.dispersion));
  if (three_d) items.push_back(worked_out("DZ", m.dispersion_z, units.dispersion));
  items.push_back(caption_item("WIDTH", m.width, c_.length_unit));
  if (three_d) items.push_back(caption_item("THICKNESS", m.thickness, c_.length_unit));
  if (m.aquifer_thickness) {
    items.push_back(caption_item("H", *m.aquifer_thickness, c_.length_unit));
  }
  if (m.retardation != 1.0) items.push_back(caption_item("R", m.retardation, ""));
  if (m.decay != 0.0) {
    items.push_back(caption_item("L", m.decay, units.rate) +
                    (m.decay_phase == DecayPhase::kBoth ? " (BOTH PHASES)" : ""));
  }
  if (m.source_decay != 0.0) items.push_back(caption_item("KS", m.source_decay, units.rate));
  if (m.pulse) items.push_back(caption_item("PULSE T0", *m.pulse, c_.time_unit));
  data.caption = plot::caption_rows(items, kCaptionWidth);
  data.x = c_.x;
  data.t = c_.t;
  data.length_unit = c_.length_unit;
  data.time_unit = c_.time_unit;
  data.evaluate = [this](const std::vector<double>& x, const std::vector<double>& t,
                         std::vector<double>& c_rel, std::string& error) {
    const std::size_t nx = x.size(), n = nx * t.size();
    c_rel.assign(n, 0.0);
    std::vector<double> err(n);
    std::vector<PlumePointStatus> status(n);
    std::atomic<std::size_t> next{0};
    const std::size_t pieces = (n + kPiece - 1) / kPiece;
    run_workers(std::max(1u, std::min<unsigned>(available_threads(),
                                                static_cast<unsigned>(pieces))),
                [&](unsigned) {
                  double px[kPiece], py[kPiece], pz[kPiece], pt[kPiece];
                  for (std::size_t piece; (piece = next.fetch_add(1)) < pieces;) {
                    const std::size_t first = piece * kPiece;
                    const std::size_t count = std::min(kPiece, n - first);
                    for (std::size_t k = 0; k < count; ++k) {
                      px[k] = x[(first + k) % nx];
                      pt[k] = t[(first + k) / nx];
                      py[k] = y_;
                      pz[k] = z_;
                    }
                    points_->exact(px, py, pz, pt, count, &c_rel[first], &err[first],
                                   &status[first]);
                  }
                });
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

}  // namespace kit
