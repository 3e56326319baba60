#include "kit/pairs.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "kit/engine_points.h"
#include "kit/grid.h"
#include "kit/workers.h"

namespace kit {
namespace {

using solutions::Status;

// Points per piece of work, and the size below which threads cost more than
// they save: as for the grid.
constexpr std::size_t kSegment = 1024;
constexpr std::size_t kSerialLimit = 4096;

bool same_bits(double a, double b) {
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// The continuous-injection solution F at n points. The routines take a row
// of x at one time or a column of times at one x; points are handed over in
// the longest such runs, since every call switches the floating-point
// environment. A point's value does not depend on the run it is part of.
void continuous(const Derived& d, const double* x, const double* t, std::size_t n, double* out,
                Status* status) {
  const double at_boundary = d.boundary == solutions::Boundary::kFirstType ? 1.0 : 0.0;
  std::size_t k = 0;
  while (k < n) {
    if (!(t[k] > 0.0)) {
      out[k] = x[k] == 0.0 ? at_boundary : 0.0;
      status[k] = Status::kOk;
      ++k;
      continue;
    }
    std::size_t end = k + 1;
    while (end < n && same_bits(t[end], t[k])) ++end;
    if (end - k > 1) {
      solutions::evaluate_grid(d.boundary, d.parameters, x + k, end - k, t + k, 1, out + k,
                               status + k);
      k = end;
      continue;
    }
    while (end < n && same_bits(x[end], x[k]) && t[end] > 0.0) ++end;
    solutions::evaluate_grid(d.boundary, d.parameters, x + k, 1, t + k, end - k, out + k,
                             status + k);
    k = end;
  }
}

// Runs of at least this many points at one time go to the engine as a row
// (its vector path for a first-type boundary); shorter ones, with the
// scattered points around them, in one call for many points.
constexpr std::size_t kEngineRowRun = 16;

void engine_runs(const Derived& d, const double* x, const double* t, std::size_t n, double* out,
                 Status* status) {
  std::size_t pending = 0;  // the first point not yet handed over
  std::size_t k = 0;
  while (k < n) {
    std::size_t end = k + 1;
    while (end < n && same_bits(t[end], t[k])) ++end;
    if (end - k >= kEngineRowRun) {
      engine_points(d, x + pending, t + pending, k - pending, out + pending, status + pending);
      engine_row(d, x + k, end - k, t[k], out + k, status + k);
      pending = end;
    }
    k = end;
  }
  engine_points(d, x + pending, t + pending, n - pending, out + pending, status + pending);
}

struct Scratch {
  std::vector<double> x, t, value, later_x, later_t, later_value;
  std::vector<Status> status, later_status;
  std::vector<std::size_t> later_index;
};

// C/C0 of n points into out and status, the statuses in the order a point's
// operations run (F(x, t) before F(x, t - T0)).
void relative_points(const Case& c, const Derived& d, const double* x, const double* t,
                     std::size_t n, double* out, Status* status, Scratch& s) {
  if (d.arithmetic == Arithmetic::kEngine) {
    engine_runs(d, x, t, n, out, status);
    return;
  }
  continuous(d, x, t, n, out, status);
  if (!c.pulse) return;
  const long double T0 = *c.pulse;
  s.later_x.clear();
  s.later_t.clear();
  s.later_index.clear();
  for (std::size_t k = 0; k < n; ++k) {
    if (!(t[k] > *c.pulse) || status[k] != Status::kOk) continue;
    s.later_x.push_back(x[k]);
    s.later_t.push_back(static_cast<double>(static_cast<long double>(t[k]) - T0));
    s.later_index.push_back(k);
  }
  const std::size_t m = s.later_index.size();
  s.later_value.resize(m);
  s.later_status.resize(m);
  continuous(d, s.later_x.data(), s.later_t.data(), m, s.later_value.data(),
             s.later_status.data());
  for (std::size_t i = 0; i < m; ++i) {
    const std::size_t k = s.later_index[i];
    if (s.later_status[i] != Status::kOk) {
      status[k] = s.later_status[i];
      continue;
    }
    out[k] = static_cast<double>(static_cast<long double>(out[k]) - s.later_value[i]);
  }
}

struct Fault {
  std::size_t index;
  Status status;
  double x, t;
};

class PairsJob {
 public:
  PairsJob(const Case& c, const Derived& d, std::size_t n, const PointSource& points,
           double* c_rel, double* conc)
      : c_(c), d_(d), n_(n), points_(points), c_rel_(c_rel), conc_(conc),
        pieces_((n + kSegment - 1) / kSegment) {}

  std::size_t pieces() const { return pieces_; }

  // Takes pieces in increasing order until none is left, so the first fault
  // a worker meets is the first of its pieces.
  Fault work() {
    Scratch s;
    s.x.resize(kSegment);
    s.t.resize(kSegment);
    s.value.resize(kSegment);
    s.status.resize(kSegment);
    Fault fault{n_, Status::kOk, 0.0, 0.0};
    while (true) {
      const std::size_t piece = next_.fetch_add(1, std::memory_order_relaxed);
      if (piece >= pieces_) return fault;
      const std::size_t first = piece * kSegment;
      const std::size_t m = std::min(kSegment, n_ - first);
      points_(first, m, s.x.data(), s.t.data());
      relative_points(c_, d_, s.x.data(), s.t.data(), m, s.value.data(), s.status.data(), s);
      for (std::size_t k = 0; k < m; ++k) {
        const double value = s.value[k];
        Status status = s.status[k];
        if (status == Status::kOk) {
          if (c_rel_) c_rel_[first + k] = value;
          conc_[first + k] = value * c_.c0;
          if (std::isfinite(conc_[first + k])) continue;
          status = Status::kOverflow;
        }
        if (first + k < fault.index) fault = Fault{first + k, status, s.x[k], s.t[k]};
      }
    }
  }

 private:
  const Case& c_;
  const Derived& d_;
  const std::size_t n_;
  const PointSource& points_;
  double* const c_rel_;
  double* const conc_;
  const std::size_t pieces_;
  std::atomic<std::size_t> next_{0};
};

}  // namespace

bool evaluate_pairs(const Case& c, const Derived& derived, std::size_t n,
                    const PointSource& points, double* c_rel, double* conc, std::string& error,
                    unsigned threads) {
  if (n == 0) return true;
  PairsJob job(c, derived, n, points, c_rel, conc);
  if (threads == 0) threads = available_threads();
  threads = static_cast<unsigned>(std::min<std::size_t>(threads, job.pieces()));
  if (n < kSerialLimit) threads = 1;
  // A worker that never started keeps its entry at "no fault".
  std::vector<Fault> faults(threads, Fault{n, Status::kOk, 0.0, 0.0});
  run_workers(threads, [&job, &faults](unsigned k) { faults[k] = job.work(); });
  const Fault* first = &faults[0];
  for (const Fault& f : faults) {
    if (f.index < first->index) first = &f;
  }
  if (first->index < n) {
    error = point_error(first->x, first->t, first->status);
    return false;
  }
  return true;
}

}  // namespace kit
