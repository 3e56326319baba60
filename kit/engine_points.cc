#include "kit/engine_points.h"

#include <algorithm>
#include <array>
#include <cmath>

#ifdef KIT_ENGINE_VECTOR
#include "engine/vector_kernels.h"
#endif

namespace kit {
namespace {

// Points handed to the engine at a time: its statuses and a repeated
// coordinate stay on the stack, and each call holds the environment for
// enough points that its switch costs nothing against them. A multiple of
// the widest vector.
constexpr std::size_t kChunk = 512;

void convert(const engine::Status* from, std::size_t n, solutions::Status* to) {
  for (std::size_t k = 0; k < n; ++k) {
    to[k] = from[k] == engine::Status::kOk ? solutions::Status::kOk : kit_status(from[k]);
  }
}

// The flux-averaged and total concentrations point by point (their forms
// have no vector path); `x_step`, `t_step` 0 repeat a coordinate.
void mode_points(const Derived& d, const double* x, std::size_t x_step, const double* t,
                 std::size_t t_step, std::size_t n, double* out, solutions::Status* status) {
  for (std::size_t k = 0; k < n; ++k) {
    status[k] = kit_status(engine::concentration_of(d.mode, d.model, x[k * x_step],
                                                    t[k * t_step], out[k]));
  }
}

// The column solution's points; `x_step`, `t_step` 0 repeat a coordinate.
void column_points(const Derived& d, const double* x, std::size_t x_step, const double* t,
                   std::size_t t_step, std::size_t n, double* out, solutions::Status* status) {
  for (std::size_t k = 0; k < n; ++k) {
    double error = 0.0;
    status[k] = column_point(d, x[k * x_step], t[k * t_step], out[k], error);
  }
}

// Points each at its own time: the engine's vector path for them where
// it is built (the bits of single calls either way).
void points_of(const engine::Model& model, const double* x, const double* t, std::size_t n,
               double* out, engine::Status* status) {
#ifdef KIT_ENGINE_VECTOR
  engine::concentration_pairs(model, x, t, n, out, status);
#else
  engine::concentrations(model, x, t, n, out, status);
#endif
}

}  // namespace

solutions::Status column_point(const Derived& d, double x, double t, double& value,
                               double& error) {
  const double z = x / d.column_length;
  const double time = d.column_velocity * t / d.column_length;
  column::Estimate first;
  if (column::concentration(d.column_model, d.column_inlet, z, time, first) !=
      column::Status::kOk) {
    return solutions::Status::kInvalid;
  }
  value = first.value;
  error = first.error;
  if (d.mode == engine::Mode::kTotal) {
    const column::Model& m = d.column_model;
    const double R = m.retardation;
    double second_value = 0.0, second_error = 0.0;
    if (m.beta < 1.0) {
      column::Model other = m;
      other.mode = column::Mode::kSecond;
      column::Estimate second;
      if (column::concentration(other, d.column_inlet, z, time, second) != column::Status::kOk) {
        return solutions::Status::kInvalid;
      }
      second_value = second.value;
      second_error = second.error;
    }
    value = m.beta * R * first.value + (1.0 - m.beta) * R * second_value;
    error = m.beta * R * first.error + (1.0 - m.beta) * R * second_error;
  }
  return std::isfinite(value) ? solutions::Status::kOk : solutions::Status::kOverflow;
}

solutions::Status kit_status(engine::Status status) {
  switch (status) {
    case engine::Status::kOk:
      return solutions::Status::kOk;
    case engine::Status::kInvalid:
      return solutions::Status::kInvalid;
    case engine::Status::kOverflow:
      return solutions::Status::kOverflow;
  }
  return solutions::Status::kInvalid;
}

void engine_points(const Derived& d, const double* x, const double* t, std::size_t n,
                   double* out, solutions::Status* status) {
  if (d.column) return column_points(d, x, 1, t, 1, n, out, status);
  if (d.mode != engine::Mode::kResident) return mode_points(d, x, 1, t, 1, n, out, status);
  std::array<engine::Status, kChunk> s;
  for (std::size_t k = 0; k < n; k += kChunk) {
    const std::size_t m = std::min(kChunk, n - k);
    points_of(d.model, x + k, t + k, m, out + k, s.data());
    convert(s.data(), m, status + k);
  }
}

#ifdef KIT_ENGINE_VECTOR
namespace {

// The vector rows take whole vectors of points (up to 8 doubles) and the
// rest one by one, each such point costing about a vector's worth: a tail
// goes in as a whole vector, its last x repeated, the copies dropped.
constexpr std::size_t kWidestVector = 8;

void vector_row(const engine::Model& model, const double* x, std::size_t n, double t,
                double* out, engine::Status* status) {
  if (model.boundary == engine::Boundary::kFirstType) {
    engine::first_type_row(model, x, n, t, out, status);
  } else {
    engine::third_type_row(model, x, n, t, out, status);
  }
}

}  // namespace
#endif

void engine_row(const Derived& d, const double* x, std::size_t n, double t, double* out,
                solutions::Status* status) {
  if (d.column) return column_points(d, x, 1, &t, 0, n, out, status);
  if (d.mode != engine::Mode::kResident) return mode_points(d, x, 1, &t, 0, n, out, status);
  std::array<engine::Status, kChunk> s;
#ifdef KIT_ENGINE_VECTOR
  if (n == 1) {
    // A row's set-up costs more than one point alone (the times' searches).
    engine::concentrations(d.model, x, &t, 1, out, s.data());
    convert(s.data(), 1, status);
    return;
  }
  std::array<double, kChunk> padded_x, padded_out;
  for (std::size_t k = 0; k < n; k += kChunk) {
    const std::size_t m = std::min(kChunk, n - k);
    if (m % kWidestVector == 0) {
      vector_row(d.model, x + k, m, t, out + k, s.data());
    } else {
      // The last chunk of the row, in one call with its tail made whole.
      const std::size_t whole = m + kWidestVector - m % kWidestVector;
      std::copy(x + k, x + k + m, padded_x.begin());
      std::fill(padded_x.begin() + static_cast<std::ptrdiff_t>(m),
                padded_x.begin() + static_cast<std::ptrdiff_t>(whole), x[k + m - 1]);
      vector_row(d.model, padded_x.data(), whole, t, padded_out.data(), s.data());
      std::copy(padded_out.begin(), padded_out.begin() + static_cast<std::ptrdiff_t>(m), out + k);
    }
    convert(s.data(), m, status + k);
  }
#else
  std::array<double, kChunk> times;
  times.fill(t);
  for (std::size_t k = 0; k < n; k += kChunk) {
    const std::size_t m = std::min(kChunk, n - k);
    engine::concentrations(d.model, x + k, times.data(), m, out + k, s.data());
    convert(s.data(), m, status + k);
  }
#endif
}

void engine_column(const Derived& d, double x, const double* t, std::size_t n, double* out,
                   solutions::Status* status) {
  if (d.column) return column_points(d, &x, 0, t, 1, n, out, status);
  if (d.mode != engine::Mode::kResident) return mode_points(d, &x, 0, t, 1, n, out, status);
  std::array<engine::Status, kChunk> s;
  std::array<double, kChunk> xs;
  xs.fill(x);
  for (std::size_t k = 0; k < n; k += kChunk) {
    const std::size_t m = std::min(kChunk, n - k);
    points_of(d.model, xs.data(), t + k, m, out + k, s.data());
    convert(s.data(), m, status + k);
  }
}

}  // namespace kit
