#include "kit/fit_model.h"

#include <algorithm>
#include <map>

#include "kit/engine_points.h"

#ifdef KIT_ENGINE_VECTOR
#include "engine/vector_kernels.h"
#endif

namespace kit {

using solutions::Status;

PointModel::PointModel(const std::vector<double>& x, const std::vector<double>& t)
    : size_(x.size()), x_(x), t_(t) {}

void PointModel::continuous(const Derived& d, const Group& g, double shift, bool shifted,
                            std::vector<double>& value, std::vector<Status>& fault) {
  const std::size_t n = g.t.size();
  value.assign(n, 0.0);
  fault.assign(n, Status::kOk);
  times_.clear();
  where_.clear();
  const double at_boundary = d.boundary == solutions::Boundary::kFirstType ? 1.0 : 0.0;
  for (std::size_t k = 0; k < n; ++k) {
    // As the grid forms t - T0: in extended precision, rounded once.
    const double t =
        shifted ? static_cast<double>(static_cast<long double>(g.t[k]) - shift) : g.t[k];
    if (t > 0.0) {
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
constexpr std::size_t kMostPiece = 256;

}  // namespace

bool PointModel::in_pieces(const std::function<void(std::size_t, std::size_t)>& piece) {
  const std::size_t threads = threads_ ? threads_->size() : 1;
  const std::size_t size = std::clamp(size_ / (4 * threads), kLeastPiece, kMostPiece);
  const std::size_t pieces = (size_ + size - 1) / size;
  const std::function<void(std::size_t)> task = [&](std::size_t k) {
    piece(k * size, std::min(size_, (k + 1) * size));
  };
  const std::function<bool()>* stop = stop_ ? &stop_ : nullptr;
  if (threads_) return threads_->run(pieces, task, stop);
  for (std::size_t k = 0; k < pieces; ++k) {
    task(k);
    if (stop && k + 1 < pieces && (*stop)()) return false;
  }
  return true;
}

bool PointModel::gradients(const Derived& d, std::vector<engine::Gradient>& g,
                           engine::GradientParts parts, const double* c_rel) {
#ifdef KIT_ENGINE_VECTOR
  // The vector kernels' special functions: the scalar ones' bits.
  static constexpr engine::Kernels kKernels{engine::exp_many, engine::scaled_erfc_many};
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
  return whole && std::all_of(engine_status_.begin(), engine_status_.end(),
                     [](engine::Status s) { return s == engine::Status::kOk; });
}

bool PointModel::relative(const Case& c, const Derived& d, std::vector<double>& c_rel,
                          std::size_t& failed, Status& status) {
  c_rel.assign(size_, 0.0);
  failed = size_;
  status = Status::kOk;
  if (d.arithmetic == Arithmetic::kEngine) {
    // The engine takes scattered points as they are.
    out_status_.resize(size_);
    if (!in_pieces([&](std::size_t begin, std::size_t end) {
          engine_points(d, x_.data() + begin, t_.data() + begin, end - begin,
                        c_rel.data() + begin, out_status_.data() + begin);
        })) {
      return false;  // ended early: failed stays at the size
    }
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
      if (s == Status::kOk && pulse && g.t[k] > *c.pulse) {
        s = second_status_[k];
        v = static_cast<double>(static_cast<long double>(v) - second_[k]);
      }
      if (s != Status::kOk) {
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
