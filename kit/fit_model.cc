/*
 * Computes C/C0, and its derivatives, at a fixed list of points, by one of two routes chosen by
 * the case's arithmetic. The engine's route cuts the points into pieces, run as tasks on the fit's
 * threads or in a plain loop. The other groups them by x, evaluates each group as a curve, and
 * subtracts a second, later curve for a pulse. Both put results back at the points' original
 * indices. Rows and groups are built once and kept, which holds because the points do not change
 * after construction. Calls share scratch members, so two calls on one object must not overlap.
 */
#include "kit/fit_model.h"

#include <algorithm>
#include <array>
#include <map>

#include "kit/engine_points.h"

#ifdef KIT_ENGINE_VECTOR
#include "engine/vector_kernels.h"
#endif

namespace kit {

using solutions::Status;

// The points are copied, so the caller's vectors need not outlive the model. x and t must have the
// same length, since size_ comes from x and both are indexed up to it.
PointModel::PointModel(const std::vector<double>& x, const std::vector<double>& t)
    : size_(x.size()), x_(x), t_(t) {}

void PointModel::continuous(const Derived& d, const Group& g, double shift, bool shifted,
                            std::vector<double>& value, std::vector<Status>& fault) {
  const std::size_t n = g.t.size();
  value.assign(n, 0.0);
  fault.assign(n, Status::kOk);
  times_.clear();
  where_.clear();
  // The value for times at or before zero at x = 0: a first-type boundary fixes the concentration
  // there, so it is 1. Elsewhere, and for the other type, it is 0.
  const double at_boundary = d.boundary == solutions::Boundary::kFirstType ? 1.0 : 0.0;
  for (std::size_t k = 0; k < n; ++k) {
    // As the grid forms t - T0: in extended precision, rounded once.
    const double t =
        shifted ? static_cast<double>(static_cast<long double>(g.t[k]) - shift) : g.t[k];
    if (t > 0.0) {
      // Positive times alone go to the grid, and where_ remembers their places: times 0, 5, 10
      // give times_ {5, 10} and where_ {1, 2}.
      times_.push_back(t);
      where_.push_back(k);
    } else {
      value[k] = g.x == 0.0 ? at_boundary : 0.0;
    }
  }
  if (times_.empty()) return;
  out_.resize(times_.size());
  out_status_.resize(times_.size());
  solutions::evaluate_grid(d.boundary, d.parameters, &g.x, 1, times_.data(), times_.size(),
                           out_.data(), out_status_.data());
  for (std::size_t m = 0; m < where_.size(); ++m) {
    value[where_[m]] = out_[m];
    fault[where_[m]] = out_status_[m];
  }
}

namespace {

// Points per task of the fit's threads: enough that a task (some
// microseconds) costs far more than taking it, and about four tasks a
// thread so that none waits long for the slowest.
constexpr std::size_t kLeastPiece = 64;
// relative() sizes its arrays on the stack by this number, so no piece may be longer.
constexpr std::size_t kMostPiece = 256;

}  // namespace

// The size of the pieces of n points.
std::size_t piece_size(std::size_t n, const FitThreads* threads) {
  const std::size_t count = threads ? threads->size() : 1;
  // With 4 threads, 2000 points give 2000 / 16 = 125 a piece. 100 points would give 6, which is
  // raised to 64, and 10000 would give 625, which is cut to 256.
  return std::clamp(n / (4 * count), kLeastPiece, kMostPiece);
}

// Observations at one time from which they are a row of the engine's
// vector path (whose lanes are up to eight doubles).
constexpr std::size_t kRowFrom = 8;

bool PointModel::in_tasks(std::size_t tasks, const std::function<void(std::size_t)>& task) {
  const std::function<bool()>* stop = stop_ ? &stop_ : nullptr;
  if (threads_) return threads_->run(tasks, task, stop);
  for (std::size_t k = 0; k < tasks; ++k) {
    task(k);
    // The question is not asked after the last task: the work is complete by then, and a stop
    // would throw away a finished result.
    if (stop && k + 1 < tasks && (*stop)()) return false;
  }
  return true;
}

bool PointModel::in_pieces(const std::function<void(std::size_t, std::size_t)>& piece) {
  const std::size_t size = piece_size(size_, threads_);
  // Rounded up so that the remainder gets a piece: 130 points in pieces of 64 make 3, the last
  // holding points 128 and 129.
  const std::size_t pieces = (size_ + size - 1) / size;
  return in_tasks(pieces, [&](std::size_t k) {
    piece(k * size, std::min(size_, (k + 1) * size));
  });
}

void PointModel::form_rows() {
  rowed_ = true;
  std::map<double, std::vector<std::size_t>> at;
  // Times are shared when they are exactly equal as doubles. Indices are added in increasing order
  // within each time.
  for (std::size_t i = 0; i < size_; ++i) at[t_[i]].push_back(i);
  for (auto& [t, index] : at) {
    if (index.size() < kRowFrom) {
      others_.insert(others_.end(), index.begin(), index.end());
      continue;
    }
    Row row{t, std::move(index), {}};
    // This reads row.index because `index` was moved from just above.
    for (std::size_t i : row.index) row.x.push_back(x_[i]);
    rows_.push_back(std::move(row));
  }
  // Without rows pieces_ stays empty, and relative() sees the empty rows_ and cuts up the original
  // points instead.
  if (rows_.empty()) return;
  // The leftover points were gathered time by time; sorting restores the points' own order before
  // their coordinates are copied out.
  std::sort(others_.begin(), others_.end());
  for (std::size_t i : others_) {
    others_x_.push_back(x_[i]);
    others_t_.push_back(t_[i]);
  }
  constexpr std::size_t npos = static_cast<std::size_t>(-1);
  // The pieces keep the size chosen at this first use, even if share_with is called later. The
  // upper limit still holds, and each value depends on its own point alone.
  const std::size_t size = piece_size(size_, threads_);
  for (std::size_t r = 0; r < rows_.size(); ++r) {
    for (std::size_t b = 0; b < rows_[r].x.size(); b += size) {
      pieces_.push_back({r, b, std::min(rows_[r].x.size(), b + size)});
    }
  }
  for (std::size_t b = 0; b < others_.size(); b += size) {
    pieces_.push_back({npos, b, std::min(others_.size(), b + size)});
  }
}

bool PointModel::gradients(const Derived& d, std::vector<engine::Gradient>& g,
                           engine::GradientParts parts, const double* c_rel) {
#ifdef KIT_ENGINE_VECTOR
  // The vector kernels' special functions and first-type partials: the
  // scalar ones' bits.
  static constexpr engine::Kernels kKernels{engine::exp_many, engine::scaled_erfc_many,
                                             engine::first_type_partials};
  const engine::Kernels* kernels = &kKernels;
#else
  const engine::Kernels* kernels = nullptr;
#endif
  g.resize(size_);
  engine_status_.resize(size_);
  const bool whole = in_pieces([&](std::size_t begin, std::size_t end) {
    engine::gradients(d.model, x_.data() + begin, t_.data() + begin, end - begin,
                      g.data() + begin, engine_status_.data() + begin, parts,
                      c_rel ? c_rel + begin : nullptr, kernels);
  });
  // `whole` is tested first because an evaluation that ended early leaves some statuses unset by
  // this call; resize does not clear those of an earlier one.
  return whole && std::all_of(engine_status_.begin(), engine_status_.end(),
                     [](engine::Status s) { return s == engine::Status::kOk; });
}

bool PointModel::relative(const Case& c, const Derived& d, std::vector<double>& c_rel,
                          std::size_t& failed, Status& status) {
  c_rel.assign(size_, 0.0);
  failed = size_;
  status = Status::kOk;
  if (d.arithmetic == Arithmetic::kEngine) {
    // The engine takes scattered points as they are, a time many share as
    // a row.
    out_status_.resize(size_);
#ifdef KIT_ENGINE_VECTOR
    // The first type's vector path for pairs is as fast as its rows: the
    // points as they are, without the search for shared times.
    if (!rowed_ && d.model.boundary == engine::Boundary::kFirstType) rowed_ = true;
#endif
    if (!rowed_) form_rows();
    bool whole;
    if (d.column) {
      // Each point a quadrature of its own: a task each.
      whole = in_tasks(size_, [&](std::size_t i) {
        engine_points(d, &x_[i], &t_[i], 1, &c_rel[i], &out_status_[i]);
      });
    } else if (rows_.empty()) {
      whole = in_pieces([&](std::size_t begin, std::size_t end) {
        engine_points(d, x_.data() + begin, t_.data() + begin, end - begin, c_rel.data() + begin,
                      out_status_.data() + begin);
      });
    } else {
      whole = in_tasks(pieces_.size(), [&](std::size_t k) {
        const Piece& p = pieces_[k];
        const std::size_t m = p.end - p.begin;
        // A row's points need not be neighbours in c_rel, so a piece is computed into local arrays
        // and then spread out through its indices. Each point belongs to one piece, so tasks write
        // to different elements and need no lock.
        std::array<double, kMostPiece> value;
        std::array<Status, kMostPiece> fault;
        const std::size_t* index;
        if (p.row != static_cast<std::size_t>(-1)) {
          const Row& row = rows_[p.row];
          engine_row(d, row.x.data() + p.begin, m, row.t, value.data(), fault.data());
          index = row.index.data() + p.begin;
        } else {
          engine_points(d, others_x_.data() + p.begin, others_t_.data() + p.begin, m,
                        value.data(), fault.data());
          index = others_.data() + p.begin;
        }
        for (std::size_t j = 0; j < m; ++j) {
          c_rel[index[j]] = value[j];
          out_status_[index[j]] = fault[j];
        }
      });
    }
    if (!whole) return false;  // ended early: failed stays at the size
    // Failures are looked for after the tasks are done, in the points' order, so the one reported
    // does not depend on which thread finished first.
    for (std::size_t i = 0; i < size_; ++i) {
      if (out_status_[i] == Status::kOk) continue;
      c_rel[i] = 0.0;
      if (failed == size_) {
        failed = i;
        status = out_status_[i];
      }
    }
    return failed == size_;
  }
  if (!grouped_) {
    std::map<double, std::size_t> group_of;
    for (std::size_t i = 0; i < size_; ++i) {
      // A new x gets the next free place in groups_, and a known one returns the place it already
      // has, so groups stand in order of first appearance.
      const auto [it, added] = group_of.try_emplace(x_[i], groups_.size());
      if (added) groups_.push_back(Group{x_[i], {}, {}});
      groups_[it->second].index.push_back(i);
      groups_[it->second].t.push_back(t_[i]);
    }
    grouped_ = true;
  }
  for (const Group& g : groups_) {
    continuous(d, g, 0.0, false, first_, first_status_);
    const bool pulse = c.pulse.has_value();
    if (pulse) continuous(d, g, *c.pulse, true, second_, second_status_);
    for (std::size_t k = 0; k < g.t.size(); ++k) {
      const std::size_t i = g.index[k];
      Status s = first_status_[k];
      double v = first_[k];
      // After the pulse ends, the same solution started at its end is subtracted: with a pulse of
      // 8, t = 20 gives F(20) - F(12), while t = 5 gives F(5) alone. The second status counts only
      // where that term is used.
      if (s == Status::kOk && pulse && g.t[k] > *c.pulse) {
        s = second_status_[k];
        // The difference is formed in extended precision and rounded to double by the cast.
        v = static_cast<double>(static_cast<long double>(v) - second_[k]);
      }
      if (s != Status::kOk) {
        // Groups are visited by x and not in the points' order, so the smallest index is kept: a
        // fault at point 7 gives way to a later one found at point 3.
        if (i < failed) {
          failed = i;
          status = s;
        }
        continue;
      }
      c_rel[i] = v;
    }
  }
  return failed == size_;
}

}  // namespace kit
