#include "kit/table.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <memory>
#include <vector>

#include "kit/cli.h"
#include "kit/commands.h"
#include "kit/error.h"
#include "kit/json_text.h"
#include "kit/number_text.h"
#include "kit/ordered_blocks.h"
#include "kit/progress.h"
#include "kit/streamed_output.h"
#include "kit/workers.h"

namespace kit {
namespace {

using solutions::Status;

// The largest block, and the most points in flight at once over all
// blocks: a block's text is at most about 100 bytes a point, so the
// buffers stay within a few tens of megabytes however many cores there are.
constexpr std::size_t kMaxBlock = 32768;
constexpr std::size_t kMaxInFlight = std::size_t{1} << 19;
// Bytes a prologue (a long header, the JSON lists) gathers before a write.
constexpr std::size_t kChunk = 65536;
constexpr int kTextDigits = 6;

Json optional_number(const std::optional<double>& value) {
  return value ? Json(*value) : Json(nullptr);
}

std::string with_unit(const char* name, const std::string& unit) {
  return unit.empty() ? name : std::string(name) + " [" + unit + "]";
}

// A block of points, evaluated and formatted by one worker.
struct Slot {
  Region region;
  std::vector<double> c_rel, c;
  std::vector<Status> status;
  RegionScratch scratch;
  std::string text;
  // The first failing point in the table's order (its times-outer index in
  // the block as well), or the block's size.
  std::size_t fault = 0;
  std::size_t fault_at = 0;
  std::size_t width[4] = {0, 0, 0, 0};  // the text layout's cells
};

// Text in chunks of about kChunk bytes; false once the sink has refused.
class ChunkedText {
 public:
  explicit ChunkedText(const ByteSink& sink) : sink_(sink) {}
  std::string& text() { return text_; }
  bool maybe_flush() { return text_.size() < kChunk || flush(); }
  bool flush() {
    const bool ok = text_.empty() || sink_(text_);
    text_.clear();
    return ok;
  }

 private:
  const ByteSink& sink_;
  std::string text_;
};

class TableJob {
 public:
  TableJob(const Case& c, const Derived& d, TableLayout layout, const ByteSink& sink,
           unsigned threads, std::size_t block_points)
      : c_(c), d_(d), layout_(layout), sink_(sink) {
    const std::size_t points = c.x.size() * c.t.size();
    threads_ = threads == 0 ? available_threads() : threads;
    if (points < kSerialGridLimit) threads_ = 1;
    slots_ = std::max<std::size_t>(2, std::size_t{2} * threads_);
    budget_ = block_points;
    if (budget_ == 0) {
      // Enough blocks for every worker to have several, none too large.
      budget_ = (points + 4 * threads_ - 1) / (4 * threads_);
      budget_ = std::clamp<std::size_t>(budget_, 256, kMaxBlock);
      budget_ = std::min(budget_, std::max<std::size_t>(256, kMaxInFlight / slots_));
    }
    slot_.resize(slots_);
  }

  TableOutcome run(std::string& error) {
    const Region all{0, c_.t.size(), 0, c_.x.size()};
    const PointOrder order =
        layout_ == TableLayout::kWideCsv ? PointOrder::kXOuter : PointOrder::kTimesOuter;
    const BlockPlan plan(all, order, budget_);
    const int passes = layout_ == TableLayout::kJson || layout_ == TableLayout::kText ? 2 : 1;
    if (plan.blocks() == 0) {
      // No point: the table's frame alone.
      if (!prologue()) return TableOutcome::kWriteFailed;
      if (layout_ == TableLayout::kJson && !sink_("],\"c\":[]}\n")) {
        return TableOutcome::kWriteFailed;
      }
      return TableOutcome::kWritten;
    }
    Progress progress(plan.blocks() * static_cast<std::size_t>(passes));
    progress_ = &progress;
    for (pass_ = 0; pass_ < passes; ++pass_) {
      if (pass_ == 1 && layout_ == TableLayout::kJson && !sink_("],\"c\":[")) {
        return TableOutcome::kWriteFailed;
      }
      const TableOutcome outcome = run_pass(plan, order, error);
      if (outcome != TableOutcome::kWritten) return outcome;
    }
    if (layout_ == TableLayout::kJson && !sink_("]}\n")) return TableOutcome::kWriteFailed;
    return TableOutcome::kWritten;
  }

 private:
  bool measuring() const { return layout_ == TableLayout::kText && pass_ == 0; }

  TableOutcome run_pass(const BlockPlan& plan, PointOrder order, std::string& error) {
    bool write_failed = false;
    bool faulted = false;
    Region fault_block;
    std::size_t fault_point = 0;
    Status fault_status = Status::kOk;
    const auto prepare = [&](std::size_t k, std::size_t s) {
      Slot& slot = slot_[s];
      slot.region = plan.block(k);
      evaluate(slot, order);
      if (measuring()) {
        measure(slot);
      } else {
        format(slot);
      }
      return slot.fault == slot.region.size();
    };
    const auto consume = [&](std::size_t k, std::size_t s) {
      Slot& slot = slot_[s];
      if (measuring()) {
        for (int col = 0; col < 4; ++col) width_[col] = std::max(width_[col], slot.width[col]);
      } else {
        // The text layout's header waits for the widths of its first pass.
        if (k == 0 && (pass_ == 0 || layout_ == TableLayout::kText) && !prologue()) {
          write_failed = true;
          return false;
        }
        if (!sink_(slot.text)) {
          write_failed = true;
          return false;
        }
      }
      ++done_;
      progress_->update(done_);
      if (slot.fault < slot.region.size()) {
        faulted = true;
        fault_block = slot.region;
        fault_point = slot.fault_at;
        fault_status = slot.status[slot.fault_at];
        return false;
      }
      return true;
    };
    run_ordered_blocks(plan.blocks(), threads_, slots_, prepare, consume);
    if (write_failed) return TableOutcome::kWriteFailed;
    if (!faulted) return TableOutcome::kWritten;
    error = first_fault(fault_block, fault_point, fault_status, order);
    return TableOutcome::kNotRepresentable;
  }

  // The values of the slot's block, and its first failing point in `order`.
  void evaluate(Slot& slot, PointOrder order) {
    const Region& r = slot.region;
    const std::size_t n = r.size();
    slot.c_rel.resize(n);
    slot.c.resize(n);
    slot.status.resize(n);
    evaluate_region(c_, d_, r, slot.c_rel.data(), slot.c.data(), slot.status.data(),
                    slot.scratch);
    slot.fault = n;
    slot.fault_at = n;
    const std::size_t w = r.width(), h = r.height();
    for (std::size_t p = 0; p < n; ++p) {
      // p in the block's own order; at: the point's times-outer index.
      const std::size_t at = order == PointOrder::kTimesOuter ? p : (p % h) * w + p / h;
      if (slot.status[at] != Status::kOk) {
        slot.fault = p;
        slot.fault_at = at;
        return;
      }
    }
  }

  // The first failing point in times-outer order, given a block (in the
  // pass's order) whose point `at` fails and before which every point is
  // representable: for the x-outer order the search goes on over the later
  // x-coordinates up to that point's time.
  std::string first_fault(const Region& block, std::size_t at, Status status, PointOrder order) {
    const std::size_t i = block.t_begin + at / block.width();
    const std::size_t j = block.x_begin + at % block.width();
    if (order == PointOrder::kTimesOuter) return point_error(c_.x[j], c_.t[i], status);
    const Region rest{0, i + 1, block.x_begin, c_.x.size()};
    const BlockPlan plan(rest, PointOrder::kTimesOuter, budget_);
    Region found_block;
    std::size_t found = 0;
    bool any = false;
    const auto prepare = [&](std::size_t k, std::size_t s) {
      Slot& slot = slot_[s];
      slot.region = plan.block(k);
      evaluate(slot, PointOrder::kTimesOuter);
      return slot.fault == slot.region.size();
    };
    const auto consume = [&](std::size_t, std::size_t s) {
      const Slot& slot = slot_[s];
      if (slot.fault == slot.region.size()) return true;
      found_block = slot.region;
      found = slot.fault_at;
      status = slot.status[found];
      any = true;
      return false;
    };
    run_ordered_blocks(plan.blocks(), threads_, slots_, prepare, consume);
    if (!any) return point_error(c_.x[j], c_.t[i], status);
    return point_error(c_.x[found_block.x_begin + found % found_block.width()],
                       c_.t[found_block.t_begin + found / found_block.width()], status);
  }

  // What comes before the first block of the pass.
  bool prologue() {
    ChunkedText out(sink_);
    std::string& s = out.text();
    switch (layout_) {
      case TableLayout::kCsv:
        s = "x,t,c_rel,c\n";
        break;
      case TableLayout::kWideCsv:
        s = "x";
        for (double t : c_.t) {
          s += ",t=";
          append_shortest(s, t);
          if (!out.maybe_flush()) return false;
        }
        s += '\n';
        break;
      case TableLayout::kJson: {
        s = "{\"case\":";
        s += json_text(parameters());
        s += ",\"x\":[";
        if (!list(out, c_.x)) return false;
        s += "],\"t\":[";
        if (!list(out, c_.t)) return false;
        s += "],\"c_rel\":[";
        break;
      }
      case TableLayout::kText: {
        for (const std::string& line : c_.title) s += line + "\n";
        if (!c_.title.empty()) s += '\n';
        const std::string headers[4] = {with_unit("x", c_.length_unit),
                                        with_unit("t", c_.time_unit), "C/C0",
                                        with_unit("C", c_.conc_unit)};
        text_row(s, headers);
        break;
      }
    }
    return out.flush();
  }

  static bool list(ChunkedText& out, const std::vector<double>& values) {
    for (std::size_t k = 0; k < values.size(); ++k) {
      if (k > 0) out.text() += ',';
      append_shortest(out.text(), values[k]);
      if (!out.maybe_flush()) return false;
    }
    return true;
  }

  Json parameters() const {
    Json p = Json::object();
    p["boundary"] = boundary_name(d_.boundary);
    p["c0"] = c_.c0;
    p["velocity"] = *c_.velocity;
    p["dispersion"] = d_.D;
    p["dispersivity"] = optional_number(c_.dispersivity);
    p["diffusion"] = optional_number(c_.diffusion);
    p["retardation"] = c_.retardation;
    p["decay"] = c_.decay;
    p["decay-phase"] = decay_phase_name(c_.decay_phase);
    p["pulse"] = optional_number(c_.pulse);
    p["length-unit"] = c_.length_unit;
    p["time-unit"] = c_.time_unit;
    p["conc-unit"] = c_.conc_unit;
    p["title"] = c_.title;
    p["derived"] = Json{{"VX", d_.parameters.VX}, {"DX", d_.parameters.DX},
                        {"DK", d_.parameters.DK}};
    return p;
  }

  // One row of the text layout, each cell right-aligned in its column.
  void text_row(std::string& out, const std::string* cells) const {
    for (int k = 0; k < 4; ++k) {
      if (k > 0) out += "  ";
      const std::size_t w = std::max(width_[k], header_width(k));
      if (cells[k].size() < w) out.append(w - cells[k].size(), ' ');
      out += cells[k];
    }
    out += '\n';
  }

  std::size_t header_width(int k) const {
    switch (k) {
      case 0:
        return with_unit("x", c_.length_unit).size();
      case 1:
        return with_unit("t", c_.time_unit).size();
      case 2:
        return 4;  // C/C0
      default:
        return with_unit("C", c_.conc_unit).size();
    }
  }

  // The text layout's first pass: the widths of the block's cells.
  void measure(Slot& slot) const {
    const Region& r = slot.region;
    std::fill(std::begin(slot.width), std::end(slot.width), 0);
    for (std::size_t j = r.x_begin; j < r.x_end; ++j) {
      slot.width[0] = std::max(slot.width[0], rounded(c_.x[j], kTextDigits).size());
    }
    for (std::size_t i = r.t_begin; i < r.t_end; ++i) {
      slot.width[1] = std::max(slot.width[1], rounded(c_.t[i], kTextDigits).size());
    }
    for (std::size_t p = 0; p < slot.fault; ++p) {
      slot.width[2] = std::max(slot.width[2], rounded(slot.c_rel[p], kTextDigits).size());
      slot.width[3] = std::max(slot.width[3], rounded(slot.c[p], kTextDigits).size());
    }
  }

  // The block's text, up to its first failing point.
  void format(Slot& slot) const {
    const Region& r = slot.region;
    std::string& out = slot.text;
    out.clear();
    const std::size_t w = r.width();
    const std::size_t nx = c_.x.size(), nt = c_.t.size();
    std::size_t p = 0;  // points written, in the block's order
    switch (layout_) {
      case TableLayout::kCsv: {
        std::string time;
        for (std::size_t i = r.t_begin; i < r.t_end; ++i) {
          time.clear();
          append_shortest(time, c_.t[i]);
          for (std::size_t j = r.x_begin; j < r.x_end; ++j, ++p) {
            if (p == slot.fault) return;
            append_shortest(out, c_.x[j]);
            out += ',';
            out += time;
            out += ',';
            append_shortest(out, slot.c_rel[p]);
            out += ',';
            append_shortest(out, slot.c[p]);
            out += '\n';
          }
        }
        break;
      }
      case TableLayout::kWideCsv:
        for (std::size_t j = r.x_begin; j < r.x_end; ++j) {
          for (std::size_t i = r.t_begin; i < r.t_end; ++i, ++p) {
            if (p == slot.fault) return;
            if (i == 0) append_shortest(out, c_.x[j]);
            out += ',';
            append_shortest(out, slot.c[(i - r.t_begin) * w + (j - r.x_begin)]);
            if (i + 1 == nt) out += '\n';
          }
        }
        break;
      case TableLayout::kJson: {
        const std::vector<double>& values = pass_ == 0 ? slot.c_rel : slot.c;
        for (std::size_t i = r.t_begin; i < r.t_end; ++i) {
          for (std::size_t j = r.x_begin; j < r.x_end; ++j, ++p) {
            if (p == slot.fault) return;
            if (j == 0) {
              out += i == 0 ? "[" : ",[";
            } else {
              out += ',';
            }
            append_shortest(out, values[p]);
            if (j + 1 == nx) out += ']';
          }
        }
        break;
      }
      case TableLayout::kText: {
        std::string cells[4];
        for (std::size_t i = r.t_begin; i < r.t_end; ++i) {
          cells[1] = rounded(c_.t[i], kTextDigits);
          for (std::size_t j = r.x_begin; j < r.x_end; ++j, ++p) {
            if (p == slot.fault) return;
            if (j == 0 && i > 0 && nx > 1) out += '\n';
            cells[0] = rounded(c_.x[j], kTextDigits);
            cells[2] = rounded(slot.c_rel[p], kTextDigits);
            cells[3] = rounded(slot.c[p], kTextDigits);
            text_row(out, cells);
          }
        }
        break;
      }
    }
  }

  const Case& c_;
  const Derived& d_;
  const TableLayout layout_;
  const ByteSink& sink_;
  unsigned threads_ = 1;
  std::size_t slots_ = 2;
  std::size_t budget_ = kMaxBlock;
  std::vector<Slot> slot_;
  int pass_ = 0;
  std::size_t done_ = 0;
  Progress* progress_ = nullptr;
  std::size_t width_[4] = {0, 0, 0, 0};
};

struct TableSettings {
  explicit TableSettings(CLI::App& command) : case_options(command) {}
  CaseOptions case_options;
  std::string format = "csv";
  bool wide = false;
};

void run_table(const TableSettings& settings) {
  if (settings.wide && settings.format != "csv") {
    usage_error("--wide is a CSV layout; it does not go with --format " + settings.format);
  }
  const CheckedCase checked = settings.case_options.checked();
  TableLayout layout = TableLayout::kCsv;
  if (settings.format == "json") {
    layout = TableLayout::kJson;
  } else if (settings.format == "text") {
    layout = TableLayout::kText;
  } else if (settings.wide) {
    layout = TableLayout::kWideCsv;
  }
  StreamedOutput output(settings.case_options.output());
  const ByteSink sink = [&output](std::string_view bytes) { return output.write(bytes); };
  std::string error;
  switch (write_table(checked.c, checked.derived, layout, sink, error)) {
    case TableOutcome::kWritten:
      if (!output.finish()) throw Error(output.status(), output.message());
      return;
    case TableOutcome::kNotRepresentable:
      output.abandon();
      throw Error(kValueStatus, error);
    case TableOutcome::kWriteFailed:
      throw Error(output.status(), output.message());
  }
}

}  // namespace

TableOutcome write_table(const Case& c, const Derived& derived, TableLayout layout,
                         const ByteSink& sink, std::string& error, unsigned threads,
                         std::size_t block_points) {
  TableJob job(c, derived, layout, sink, threads, block_points);
  return job.run(error);
}

void add_table_command(CLI::App& app) {
  CLI::App* command = app.add_subcommand(
      "table", "C/C0 and C at every (x, t): CSV (default), wide CSV, JSON or text");
  auto settings = std::make_shared<TableSettings>(*command);
  command->add_option("--format", settings->format, "csv (default), json or text")
      ->check(CLI::IsMember({"csv", "json", "text"}))
      ->type_name("csv|json|text");
  command->add_flag("--wide", settings->wide,
                    "CSV with one row per x and one column of C per time (t=<time>)");
  command->callback([settings] { run_table(*settings); });
}

}  // namespace kit
