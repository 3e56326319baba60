#include "kit/engine_points.h"

#include <algorithm>
#include <array>

#ifdef KIT_ENGINE_VECTOR
#include "engine/vector_kernels.h"
#endif

namespace kit {
namespace {

// Points handed to the engine at a time: its statuses and a repeated
// coordinate stay on the stack, and each call holds the environment for
// enough points that its switch costs nothing against them.
constexpr std::size_t kChunk = 512;

void convert(const engine::Status* from, std::size_t n, solutions::Status* to) {
  for (std::size_t k = 0; k < n; ++k) to[k] = kit_status(from[k]);
}

}  // namespace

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
  std::array<engine::Status, kChunk> s;
  for (std::size_t k = 0; k < n; k += kChunk) {
    const std::size_t m = std::min(kChunk, n - k);
    engine::concentrations(d.model, x + k, t + k, m, out + k, s.data());
    convert(s.data(), m, status + k);
  }
}

void engine_row(const Derived& d, const double* x, std::size_t n, double t, double* out,
                solutions::Status* status) {
  std::array<engine::Status, kChunk> s;
#ifndef KIT_ENGINE_VECTOR
  std::array<double, kChunk> times;
  times.fill(t);
#endif
  for (std::size_t k = 0; k < n; k += kChunk) {
    const std::size_t m = std::min(kChunk, n - k);
#ifdef KIT_ENGINE_VECTOR
    if (d.model.boundary == engine::Boundary::kFirstType) {
      engine::first_type_row(d.model, x + k, m, t, out + k, s.data());
    } else {
      engine::third_type_row(d.model, x + k, m, t, out + k, s.data());
    }
#else
    engine::concentrations(d.model, x + k, times.data(), m, out + k, s.data());
#endif
    convert(s.data(), m, status + k);
  }
}

void engine_column(const Derived& d, double x, const double* t, std::size_t n, double* out,
                   solutions::Status* status) {
  std::array<engine::Status, kChunk> s;
  std::array<double, kChunk> xs;
  xs.fill(x);
  for (std::size_t k = 0; k < n; k += kChunk) {
    const std::size_t m = std::min(kChunk, n - k);
    engine::concentrations(d.model, xs.data(), t + k, m, out + k, s.data());
    convert(s.data(), m, status + k);
  }
}

}  // namespace kit
