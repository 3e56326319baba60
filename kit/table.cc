#include "kit/table.h"

#include <fcntl.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <atomic>
#include <charconv>
#include <memory>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "kit/cli.h"
#include "kit/column_table.h"
#include "kit/commands.h"
#include "kit/error.h"
#include "kit/json_text.h"
#include "kit/number_text.h"
#include "kit/ordered_blocks.h"
#include "kit/output.h"
#include "kit/plume_table.h"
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
constexpr std::size_t kMaxInFlight = std::size_t{1} << 18;
// Bytes a prologue (a long header, the JSON lists) gathers before a write.
constexpr std::size_t kChunk = 65536;
constexpr int kTextDigits = 6;
// The longest shortest text of a double (-2.2250738585072014e-308), and
// so of a row of the long CSV: four numbers, three commas and LF.
constexpr std::size_t kNumberMost = 24;
constexpr std::size_t kCsvRowMost = 4 * kNumberMost + 4;
// The long CSV repeats each x in every row: their texts are formed once for
// the table up to this many x-coordinates (24 bytes each), and point by
// point beyond it, where a table of several rows is large anyway.
constexpr std::size_t kMostListTexts = std::size_t{1} << 18;

// The shortest texts of a list of numbers, each in a field of kNumberMost
// bytes, formed on several threads.
class ListTexts {
 public:
  void build(const std::vector<double>& values, unsigned threads) {
    chars_.resize(values.size() * kNumberMost);
    size_.resize(values.size());
    constexpr std::size_t kPiece = 4096;
    const std::size_t pieces = (values.size() + kPiece - 1) / kPiece;
    std::atomic<std::size_t> next{0};
    run_workers(static_cast<unsigned>(std::min<std::size_t>(threads, pieces)), [&](unsigned) {
      for (std::size_t k = next++; k < pieces; k = next++) {
        for (std::size_t j = k * kPiece; j < std::min(values.size(), (k + 1) * kPiece); ++j) {
          char* at = chars_.data() + j * kNumberMost;
          size_[j] = static_cast<unsigned char>(
              std::to_chars(at, at + kNumberMost, values[j]).ptr - at);
        }
      }
    });
  }
  bool empty() const { return size_.empty(); }
  // Copies text k to `out`; returns the end.
  char* put(std::size_t k, char* out) const {
    std::memcpy(out, chars_.data() + k * kNumberMost, kNumberMost);
    return out + size_[k];
  }

 private:
  std::vector<char> chars_;
  std::vector<unsigned char> size_;
};

// A number as the text layout shows it (number_text's rounded), in place.
struct Cell {
  char text[32];
  std::size_t size;
  explicit Cell(double value) {
    const auto r = std::to_chars(text, text + sizeof text, value, std::chars_format::general,
                                 kTextDigits);
    size = static_cast<std::size_t>(r.ptr - text);
  }
  std::string_view view() const { return {text, size}; }
};

Json optional_number(const std::optional<double>& value) {
  return value ? Json(*value) : Json(nullptr);
}

std::string with_unit(const char* name, const std::string& unit) {
  return unit.empty() ? name : std::string(name) + " [" + unit + "]";
}

// An unnamed file for the first pass's C/C0 (8 bytes a point), gone when
// closed or when the process ends however it ends.
class ScratchFile {
 public:
  explicit ScratchFile(const std::string& directory) {
    if (directory.empty()) return;
    fd_ = open(directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd_ >= 0) return;
    // A file system without unnamed files: a name, removed at once.
    std::string name = directory + "/.soltran-kit-scratch-XXXXXX";
    fd_ = mkostemp(name.data(), O_CLOEXEC);
    if (fd_ >= 0) unlink(name.c_str());
  }
  ~ScratchFile() { drop(); }
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;

  bool usable() const { return fd_ >= 0; }
  void drop() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }
  bool put(const double* values, std::size_t n, std::size_t first) const {
    return transfer(const_cast<double*>(values), n, first, true);
  }
  bool get(double* values, std::size_t n, std::size_t first) const {
    return transfer(values, n, first, false);
  }

 private:
  bool transfer(double* values, std::size_t n, std::size_t first, bool out) const {
    char* p = reinterpret_cast<char*>(values);
    std::size_t left = n * sizeof(double);
    off_t at = static_cast<off_t>(first * sizeof(double));
    while (left > 0) {
      const ssize_t k = out ? pwrite(fd_, p, left, at) : pread(fd_, p, left, at);
      if (k < 0 && errno == EINTR) continue;
      if (k <= 0) return false;
      p += k;
      at += k;
      left -= static_cast<std::size_t>(k);
    }
    return true;
  }

  int fd_ = -1;
};

// A block of points, evaluated and formatted by one worker.
struct Slot {
  Region region;
  std::vector<double> c_rel, c;
  std::vector<Status> status;
  RegionScratch scratch;
  // The block's text, written in place into room for the most a block can
  // take; left uninitialized, so that only the pages written count in
  // memory.
  std::unique_ptr<char[]> text;
  std::size_t text_room = 0, text_size = 0;
  char* room(std::size_t bytes) {
    if (text_room < bytes) {
      text.reset(new char[bytes]);
      text_room = bytes;
    }
    return text.get();
  }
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
           unsigned threads, std::size_t block_points, const std::string& scratch_directory,
           bool cut_short)
      : c_(c), d_(d), layout_(layout), sink_(sink), scratch_directory_(scratch_directory),
        cut_short_(cut_short) {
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
    if (layout_ == TableLayout::kCsv && c_.t.size() > 1 && c_.x.size() <= kMostListTexts) {
      x_texts_.build(c_.x, threads_);
    }
    const PointOrder order =
        layout_ == TableLayout::kWideCsv ? PointOrder::kXOuter : PointOrder::kTimesOuter;
    const BlockPlan plan(all, order, budget_);
    const int passes = layout_ == TableLayout::kJson || layout_ == TableLayout::kText ? 2 : 1;
    if (plan.blocks() == 0) {
      // No point: the table's frame alone.
      set_column_widths();
      if (!prologue()) return TableOutcome::kWriteFailed;
      if (layout_ == TableLayout::kJson && !sink_("],\"c\":[]}\n")) {
        return TableOutcome::kWriteFailed;
      }
      return TableOutcome::kWritten;
    }
    Progress progress(plan.blocks() * static_cast<std::size_t>(passes));
    progress_ = &progress;
    ScratchFile scratch(passes == 2 ? scratch_directory_ : std::string());
    scratch_ = &scratch;
    first_point_.assign(plan.blocks(), 0);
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

  // The blocks of run's first pass, evaluated and dropped.
  TableOutcome evaluate_only(std::string& error) {
    const Region all{0, c_.t.size(), 0, c_.x.size()};
    const PointOrder order =
        layout_ == TableLayout::kWideCsv ? PointOrder::kXOuter : PointOrder::kTimesOuter;
    const BlockPlan plan(all, order, budget_);
    bool faulted = false;
    Region fault_block;
    std::size_t fault_point = 0;
    Status fault_status = Status::kOk;
    const auto prepare = [&](std::size_t k, std::size_t s) {
      Slot& slot = slot_[s];
      slot.region = plan.block(k);
      evaluate(slot, order);
      return slot.fault == slot.region.size();
    };
    const auto consume = [&](std::size_t, std::size_t s) {
      const Slot& slot = slot_[s];
      if (slot.fault == slot.region.size()) return true;
      faulted = true;
      fault_block = slot.region;
      fault_point = slot.fault_at;
      fault_status = slot.status[slot.fault_at];
      return false;
    };
    run_ordered_blocks(plan.blocks(), threads_, slots_, prepare, consume);
    if (!faulted) return TableOutcome::kWritten;
    error = first_fault(fault_block, fault_point, fault_status, order);
    return TableOutcome::kNotRepresentable;
  }

 private:
  bool measuring() const { return layout_ == TableLayout::kText && pass_ == 0; }

  // The text layout's columns: as wide as their widest cell (the first
  // pass) and their header. Set before a pass's blocks are formatted.
  void set_column_widths() {
    for (int k = 0; k < 4; ++k) column_width_[k] = std::max(width_[k], header_width(k));
  }

  TableOutcome run_pass(const BlockPlan& plan, PointOrder order, std::string& error) {
    set_column_widths();
    bool write_failed = false;
    bool faulted = false;
    Region fault_block;
    std::size_t fault_point = 0;
    Status fault_status = Status::kOk;
    const auto prepare = [&](std::size_t k, std::size_t s) {
      Slot& slot = slot_[s];
      slot.region = plan.block(k);
      if (pass_ == 0 || !read_back(slot, first_point_[k])) evaluate(slot, order);
      if (measuring()) {
        measure(slot);
      } else {
        format(slot);
      }
      return slot.fault == slot.region.size();
    };
    const auto consume = [&](std::size_t k, std::size_t s) {
      Slot& slot = slot_[s];
      if (pass_ == 0 && scratch_->usable()) {
        // Blocks come in order: each one's values follow the last's.
        first_point_[k] = k == 0 ? 0 : first_point_[k - 1] + slot_size_before_;
        slot_size_before_ = slot.region.size();
        if (slot.fault == slot.region.size() &&
            !scratch_->put(slot.c_rel.data(), slot.region.size(), first_point_[k])) {
          scratch_->drop();  // the second pass evaluates again
        }
      }
      if (measuring()) {
        for (int col = 0; col < 4; ++col) width_[col] = std::max(width_[col], slot.width[col]);
      } else if (cut_short_ || slot.fault == slot.region.size()) {
        // The text layout's header waits for the widths of its first pass.
        if (k == 0 && (pass_ == 0 || layout_ == TableLayout::kText) && !prologue()) {
          write_failed = true;
          return false;
        }
        if (!sink_(text_of(slot))) {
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

  // The first pass's C/C0 of the block from the scratch file, and C from
  // it as evaluate_region forms it; every point was representable then.
  bool read_back(Slot& slot, std::size_t first) const {
    if (!scratch_->usable()) return false;
    const std::size_t n = slot.region.size();
    slot.c_rel.resize(n);
    slot.c.resize(n);
    slot.status.assign(n, Status::kOk);
    if (!scratch_->get(slot.c_rel.data(), n, first)) return false;
    for (std::size_t p = 0; p < n; ++p) slot.c[p] = slot.c_rel[p] * c_.c0;
    slot.fault = n;
    slot.fault_at = n;
    return true;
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
    if (order == PointOrder::kTimesOuter) {
      const auto bad = std::find_if(slot.status.begin(), slot.status.end(),
                                    [](Status s) { return s != Status::kOk; });
      slot.fault = slot.fault_at = static_cast<std::size_t>(bad - slot.status.begin());
      return;
    }
    // p in the block's own order, x outer; at: the point's times-outer index.
    const std::size_t w = r.width(), h = r.height();
    for (std::size_t j = 0, p = 0; j < w; ++j) {
      for (std::size_t i = 0; i < h; ++i, ++p) {
        const std::size_t at = i * w + j;
        if (slot.status[at] != Status::kOk) {
          slot.fault = p;
          slot.fault_at = at;
          return;
        }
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
        const std::string_view cells[4] = {headers[0], headers[1], headers[2], headers[3]};
        text_row(s, cells);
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
    p["concentration"] = concentration_name(d_.mode);
    p["length-unit"] = c_.length_unit;
    p["time-unit"] = c_.time_unit;
    p["conc-unit"] = c_.conc_unit;
    p["title"] = c_.title;
    p["derived"] = Json{{"VX", d_.parameters.VX}, {"DX", d_.parameters.DX},
                        {"DK", d_.parameters.DK}};
    return p;
  }

  // One row of the text layout, each cell right-aligned in its column.
  void text_row(std::string& out, const std::string_view* cells) const {
    for (int k = 0; k < 4; ++k) {
      if (k > 0) out += "  ";
      const std::size_t w = column_width_[k];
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
      slot.width[0] = std::max(slot.width[0], Cell(c_.x[j]).size);
    }
    for (std::size_t i = r.t_begin; i < r.t_end; ++i) {
      slot.width[1] = std::max(slot.width[1], Cell(c_.t[i]).size);
    }
    for (std::size_t p = 0; p < slot.fault; ++p) {
      slot.width[2] = std::max(slot.width[2], Cell(slot.c_rel[p]).size);
    }
    if (c_.c0 == 1.0) {
      slot.width[3] = slot.width[2];  // C is C/C0 to the bit
      return;
    }
    for (std::size_t p = 0; p < slot.fault; ++p) {
      slot.width[3] = std::max(slot.width[3], Cell(slot.c[p]).size);
    }
  }

  std::string_view text_of(const Slot& slot) const { return {slot.text.get(), slot.text_size}; }

  // The wide CSV's rows and the JSON's lists of the block, written in
  // place as the long CSV's, up to its first failing point.
  void format_in_place(Slot& slot) const {
    const Region& r = slot.region;
    // A wide row's x and a number a point; the JSON's number, comma and
    // brackets.
    const std::size_t most = layout_ == TableLayout::kWideCsv ? 2 * kNumberMost + 2
                                                              : kNumberMost + 3;
    char* const begin = slot.room(std::min(slot.fault, r.size()) * most);
    char* out = begin;
    const std::size_t w = r.width();
    const std::size_t nx = c_.x.size(), nt = c_.t.size();
    std::size_t p = 0;  // points written, in the block's order
    if (layout_ == TableLayout::kWideCsv) {
      for (std::size_t j = r.x_begin; j < r.x_end && p < slot.fault; ++j) {
        for (std::size_t i = r.t_begin; i < r.t_end && p < slot.fault; ++i, ++p) {
          if (i == 0) out = std::to_chars(out, out + kNumberMost, c_.x[j]).ptr;
          *out++ = ',';
          out = std::to_chars(out, out + kNumberMost,
                              slot.c[(i - r.t_begin) * w + (j - r.x_begin)])
                    .ptr;
          if (i + 1 == nt) *out++ = '\n';
        }
      }
    } else {
      const std::vector<double>& values = pass_ == 0 ? slot.c_rel : slot.c;
      for (std::size_t i = r.t_begin; i < r.t_end && p < slot.fault; ++i) {
        for (std::size_t j = r.x_begin; j < r.x_end && p < slot.fault; ++j, ++p) {
          if (j == 0) {
            if (i > 0) *out++ = ',';
            *out++ = '[';
          } else {
            *out++ = ',';
          }
          out = std::to_chars(out, out + kNumberMost, values[p]).ptr;
          if (j + 1 == nx) *out++ = ']';
        }
      }
    }
    slot.text_size = static_cast<std::size_t>(out - begin);
  }

  // The long CSV's rows of the block, up to its first failing point. With
  // C0 = 1, C is C/C0 to the bit, and so is its text.
  void format_csv(Slot& slot) const {
    const Region& r = slot.region;
    char* const begin = slot.room(std::min(slot.fault, r.size()) * kCsvRowMost);
    char* out = begin;
    const bool c_is_c_rel = c_.c0 == 1.0;
    char time[kNumberMost];
    std::size_t p = 0;  // points written
    for (std::size_t i = r.t_begin; i < r.t_end && p < slot.fault; ++i) {
      const std::size_t time_size =
          static_cast<std::size_t>(std::to_chars(time, time + kNumberMost, c_.t[i]).ptr - time);
      for (std::size_t j = r.x_begin; j < r.x_end && p < slot.fault; ++j, ++p) {
        out = x_texts_.empty() ? std::to_chars(out, out + kNumberMost, c_.x[j]).ptr
                               : x_texts_.put(j, out);
        *out++ = ',';
        std::memcpy(out, time, time_size);
        out += time_size;
        *out++ = ',';
        char* const c_rel = out;
        out = std::to_chars(out, out + kNumberMost, slot.c_rel[p]).ptr;
        const std::size_t c_rel_size = static_cast<std::size_t>(out - c_rel);
        *out++ = ',';
        if (c_is_c_rel) {
          std::memcpy(out, c_rel, c_rel_size);
          out += c_rel_size;
        } else {
          out = std::to_chars(out, out + kNumberMost, slot.c[p]).ptr;
        }
        *out++ = '\n';
      }
    }
    slot.text_size = static_cast<std::size_t>(out - begin);
  }

  // The block's text, up to its first failing point.
  void format(Slot& slot) const {
    switch (layout_) {
      case TableLayout::kCsv:
        format_csv(slot);
        break;
      case TableLayout::kWideCsv:
      case TableLayout::kJson:
        format_in_place(slot);
        break;
      case TableLayout::kText:
        format_text(slot);
        break;
    }
  }

  // The text layout's rows of the block, written in place: each cell
  // right-aligned in its column, a blank line between times.
  void format_text(Slot& slot) const {
    const Region& r = slot.region;
    std::size_t row_most = 4 * 2 + 1;  // the gaps, LF and a blank line
    for (int k = 0; k < 4; ++k) row_most += std::max(column_width_[k], kNumberMost);
    char* const begin = slot.room(std::min(slot.fault, r.size()) * row_most);
    char* out = begin;
    const auto put = [&out, this](int column, const Cell& cell) {
      if (column > 0) {
        *out++ = ' ';
        *out++ = ' ';
      }
      const std::size_t width = column_width_[column];
      if (cell.size < width) {
        std::memset(out, ' ', width - cell.size);
        out += width - cell.size;
      }
      std::memcpy(out, cell.text, cell.size);
      out += cell.size;
    };
    const std::size_t nx = c_.x.size();
    std::size_t p = 0;  // points written, in the block's order
    // The block's x cells once, for all its rows.
    std::vector<Cell> x_cells;
    x_cells.reserve(r.width());
    for (std::size_t j = r.x_begin; j < r.x_end; ++j) x_cells.emplace_back(c_.x[j]);
    for (std::size_t i = r.t_begin; i < r.t_end && p < slot.fault; ++i) {
      const Cell t_cell(c_.t[i]);
      for (std::size_t j = r.x_begin; j < r.x_end && p < slot.fault; ++j, ++p) {
        if (j == 0 && i > 0 && nx > 1) *out++ = '\n';
        const Cell c_rel(slot.c_rel[p]);
        put(0, x_cells[j - r.x_begin]);
        put(1, t_cell);
        put(2, c_rel);
        put(3, c_.c0 == 1.0 ? c_rel : Cell(slot.c[p]));
        *out++ = '\n';
      }
    }
    slot.text_size = static_cast<std::size_t>(out - begin);
  }

  const Case& c_;
  const Derived& d_;
  const TableLayout layout_;
  const ByteSink& sink_;
  const std::string scratch_directory_;
  const bool cut_short_;
  ScratchFile* scratch_ = nullptr;
  std::vector<std::size_t> first_point_;  // of each block in the scratch file
  std::size_t slot_size_before_ = 0;
  unsigned threads_ = 1;
  std::size_t slots_ = 2;
  std::size_t budget_ = kMaxBlock;
  std::vector<Slot> slot_;
  ListTexts x_texts_;  // the long CSV's x, when formed once
  int pass_ = 0;
  std::size_t done_ = 0;
  Progress* progress_ = nullptr;
  std::size_t width_[4] = {0, 0, 0, 0};         // of the cells, from the first pass
  std::size_t column_width_[4] = {0, 0, 0, 0};  // and of the headers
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
  refuse_input_as_output(settings.case_options.output(),
                         {{"case file", settings.case_options.case_file()}});
  Case c = settings.case_options.build();
  if (c.plume.source) {
    run_plume_table(c, settings.case_options, settings.format, settings.wide);
    return;
  }
  CheckedCase checked{std::move(c), {}};
  std::string derive_error;
  if (!derive(checked.c, checked.derived, derive_error)) usage_error(derive_error);
  TableLayout layout = TableLayout::kCsv;
  if (settings.format == "json") {
    layout = TableLayout::kJson;
  } else if (settings.format == "text") {
    layout = TableLayout::kText;
  } else if (settings.wide) {
    layout = TableLayout::kWideCsv;
  }
  const std::string& path = settings.case_options.output();
  StreamedOutput output(path);
  const ByteSink sink = [&output](std::string_view bytes) { return output.write(bytes); };
  // The scratch values of a second pass beside the file being written, or
  // where temporary files go.
  const char* tmpdir = std::getenv("TMPDIR");
  const bool to_stdout = path.empty() || path == "-";
  const std::string scratch =
      to_stdout ? (tmpdir && *tmpdir ? tmpdir : "/tmp") : plot::directory_of(path);
  std::string error;
  switch (write_table(checked.c, checked.derived, layout, sink, error, 0, 0, scratch,
                      to_stdout)) {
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
                         std::size_t block_points, const std::string& scratch_directory,
                         bool cut_short) {
  if (derived.column) return write_column_table(c, derived, layout, sink, error, threads);
  TableJob job(c, derived, layout, sink, threads, block_points, scratch_directory, cut_short);
  return job.run(error);
}

TableOutcome evaluate_table(const Case& c, const Derived& derived, TableLayout layout,
                            std::string& error, unsigned threads, std::size_t block_points) {
  const ByteSink none = [](std::string_view) { return true; };
  if (derived.column) return write_column_table(c, derived, layout, none, error, threads);
  TableJob job(c, derived, layout, none, threads, block_points, "", true);
  return job.evaluate_only(error);
}

void add_table_command(CLI::App& app) {
  CLI::App* command = app.add_subcommand(
      "table", "C/C0 and C at every (x, t): CSV (default), wide CSV, JSON or text");
  // CLI11 keeps references to the members and fills them during parsing, after this function has
  // returned. The callback's copy of the pointer keeps them alive until then.
  auto settings = std::make_shared<TableSettings>(*command);
  command->add_option("--format", settings->format, "csv (default), json or text")
      ->check(CLI::IsMember({"csv", "json", "text"}))
      ->type_name("csv|json|text");
  command->add_flag("--wide", settings->wide,
                    "CSV with one row per x and one column of C per time (t=<time>)");
  command->callback([settings] { run_table(*settings); });
}

}  // namespace kit
