#include "kit/grid.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "kit/number_text.h"
#include "kit/progress.h"
#include "kit/workers.h"

namespace kit {
namespace {

using solutions::Status;

// Points per piece of work: a part of one time row, long enough that the
// library's per-call environment switch costs nothing against it, short
// enough that the cores share a small grid.
constexpr std::size_t kSegment = 1024;
constexpr std::size_t kSerialLimit = kSerialGridLimit;

using Scratch = RegionScratch;

// The continuous-injection solution F at one time for n x-coordinates.
void continuous(const Derived& d, double t, const double* x, std::size_t n, double* out,
                Status* status) {
  if (t > 0.0) {
    solutions::evaluate_grid(d.boundary, d.parameters, x, n, &t, 1, out, status);
    return;
  }
  const double at_boundary = d.boundary == solutions::Boundary::kFirstType ? 1.0 : 0.0;
  for (std::size_t j = 0; j < n; ++j) {
    out[j] = x[j] == 0.0 ? at_boundary : 0.0;
    status[j] = Status::kOk;
  }
}

// C/C0 at time t for x[0..n), into out and status; the statuses in the
// order the point's operations ran (F(x, t) before F(x, t - T0)).
void relative_segment(const Case& c, const Derived& d, double t, const double* x, std::size_t n,
                      double* out, Status* status, Scratch& scratch) {
  continuous(d, t, x, n, out, status);
  if (!c.pulse || !(t > *c.pulse)) return;
  scratch.value.resize(n);
  scratch.later_status.resize(n);
  const double t_after = static_cast<double>(static_cast<long double>(t) - *c.pulse);
  continuous(d, t_after, x, n, scratch.value.data(), scratch.later_status.data());
  for (std::size_t j = 0; j < n; ++j) {
    if (status[j] != Status::kOk) continue;
    if (scratch.later_status[j] != Status::kOk) {
      status[j] = scratch.later_status[j];
      continue;
    }
    out[j] = static_cast<double>(static_cast<long double>(out[j]) - scratch.value[j]);
  }
}

// F at one x for n times: the runs of positive times through the routines
// as a column, the others by the convention.
void continuous_column(const Derived& d, double x, const double* t, std::size_t n, double* out,
                       Status* status) {
  const double at_boundary = d.boundary == solutions::Boundary::kFirstType ? 1.0 : 0.0;
  std::size_t k = 0;
  while (k < n) {
    if (!(t[k] > 0.0)) {
      out[k] = x == 0.0 ? at_boundary : 0.0;
      status[k] = Status::kOk;
      ++k;
      continue;
    }
    std::size_t end = k + 1;
    while (end < n && t[end] > 0.0) ++end;
    solutions::evaluate_grid(d.boundary, d.parameters, &x, 1, t + k, end - k, out + k,
                             status + k);
    k = end;
  }
}

// C/C0 at one x for n times, as relative_segment gives each point.
void relative_column(const Case& c, const Derived& d, double x, const double* t, std::size_t n,
                     double* out, Status* status, RegionScratch& s) {
  continuous_column(d, x, t, n, out, status);
  if (!c.pulse) return;
  const long double T0 = *c.pulse;
  s.later_t.clear();
  s.later_index.clear();
  for (std::size_t k = 0; k < n; ++k) {
    if (!(t[k] > *c.pulse) || status[k] != Status::kOk) continue;
    s.later_t.push_back(static_cast<double>(static_cast<long double>(t[k]) - T0));
    s.later_index.push_back(k);
  }
  const std::size_t m = s.later_index.size();
  s.later_value.resize(m);
  s.later_status.resize(m);
  continuous_column(d, x, s.later_t.data(), m, s.later_value.data(), s.later_status.data());
  for (std::size_t i = 0; i < m; ++i) {
    const std::size_t k = s.later_index[i];
    if (s.later_status[i] != Status::kOk) {
      status[k] = s.later_status[i];
      continue;
    }
    out[k] = static_cast<double>(static_cast<long double>(out[k]) - s.later_value[i]);
  }
}

// C = C/C0 * C0 where the point is ok; a C beyond the doubles is an overflow.
void scale(double c0, std::size_t n, const double* c_rel, double* conc, Status* status) {
  for (std::size_t k = 0; k < n; ++k) {
    if (status[k] != Status::kOk) continue;
    conc[k] = c_rel[k] * c0;
    if (!std::isfinite(conc[k])) status[k] = Status::kOverflow;
  }
}

// The first point that faulted, in output order.
struct Fault {
  std::size_t index;
  Status status;
};

class GridJob {
 public:
  GridJob(const Case& c, const Derived& d, Grid& grid)
      : c_(c), d_(d), grid_(grid), per_row_((grid.nx + kSegment - 1) / kSegment),
        pieces_(per_row_ * grid.nt) {}

  std::size_t pieces() const { return pieces_; }

  // Takes pieces until none is left. Pieces are taken in increasing order,
  // so the first fault one worker meets is the first of its pieces. The
  // progress, when given, is told after each piece.
  Fault work(Progress* progress) {
    Scratch scratch;
    std::vector<Status> status(std::min(kSegment, grid_.nx));
    Fault fault{grid_.c.size(), Status::kOk};
    while (true) {
      const std::size_t piece = next_.fetch_add(1, std::memory_order_relaxed);
      if (piece >= pieces_) return fault;
      run_piece(piece, scratch, status, fault);
      const std::size_t done = done_.fetch_add(1, std::memory_order_relaxed) + 1;
      if (progress) progress->update(done);
    }
  }

 private:
  void run_piece(std::size_t piece, Scratch& scratch, std::vector<Status>& status, Fault& fault) {
    const std::size_t i = piece / per_row_;
    const std::size_t j0 = (piece % per_row_) * kSegment;
    const std::size_t n = std::min(kSegment, grid_.nx - j0);
    const std::size_t base = i * grid_.nx + j0;
    double* c_rel = grid_.c_rel.data() + base;
    double* conc = grid_.c.data() + base;
    relative_segment(c_, d_, c_.t[i], c_.x.data() + j0, n, c_rel, status.data(), scratch);
    for (std::size_t j = 0; j < n; ++j) {
      if (status[j] == Status::kOk) {
        conc[j] = c_rel[j] * c_.c0;
        if (std::isfinite(conc[j])) continue;
        status[j] = Status::kOverflow;
      }
      if (base + j < fault.index) fault = Fault{base + j, status[j]};
    }
  }

  const Case& c_;
  const Derived& d_;
  Grid& grid_;
  const std::size_t per_row_;
  const std::size_t pieces_;
  std::atomic<std::size_t> next_{0};
  std::atomic<std::size_t> done_{0};
};

}  // namespace

std::string point_error(double x, double t, Status status) {
  return "the value at x = " + shortest(x) + ", t = " + shortest(t) +
         " is not representable as a double (" + solutions::status_text(status) + ")";
}

bool evaluate_case(const Case& c, const Derived& derived, Grid& grid, std::string& error,
                   unsigned threads) {
  grid.nx = c.x.size();
  grid.nt = c.t.size();
  grid.c_rel.assign(grid.nx * grid.nt, 0.0);
  grid.c.assign(grid.nx * grid.nt, 0.0);
  if (grid.c.empty()) return true;
  GridJob job(c, derived, grid);
  if (threads == 0) threads = available_threads();
  threads = static_cast<unsigned>(std::min<std::size_t>(threads, job.pieces()));
  if (grid.c.size() < kSerialLimit) threads = 1;
  Fault first{grid.c.size(), Status::kOk};
  {
    Progress progress(job.pieces());
    // A worker that never started keeps its entry at "no fault".
    std::vector<Fault> faults(threads, first);
    run_workers(threads, [&job, &faults, &progress](unsigned k) {
      faults[k] = job.work(k == 0 ? &progress : nullptr);
    });
    for (const Fault& f : faults) {
      if (f.index < first.index) first = f;
    }
  }
  if (first.index < grid.c.size()) {
    error = point_error(c.x[first.index % grid.nx], c.t[first.index / grid.nx], first.status);
    return false;
  }
  return true;
}

void evaluate_region(const Case& c, const Derived& derived, const Region& region, double* c_rel,
                     double* conc, Status* status, RegionScratch& scratch) {
  const std::size_t width = region.width();
  if (width == 1 && region.height() > 1) {
    // One x at many times: the times as a column, in one call.
    relative_column(c, derived, c.x[region.x_begin], c.t.data() + region.t_begin,
                    region.height(), c_rel, status, scratch);
  } else {
    for (std::size_t i = region.t_begin; i < region.t_end; ++i) {
      const std::size_t at = (i - region.t_begin) * width;
      relative_segment(c, derived, c.t[i], c.x.data() + region.x_begin, width, c_rel + at,
                       status + at, scratch);
    }
  }
  scale(c.c0, region.size(), c_rel, conc, status);
}

bool relative_concentration(const Case& c, const Derived& derived, double x, double t,
                            double& c_rel, std::string& error) {
  Scratch scratch;
  Status status = Status::kOk;
  relative_segment(c, derived, t, &x, 1, &c_rel, &status, scratch);
  if (status == Status::kOk) return true;
  error = point_error(x, t, status);
  return false;
}

}  // namespace kit

