#include "kit/engine_points.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <vector>

namespace kit {
namespace {

struct ModelCase {
  const char* name;
  engine::Model model;
};

std::vector<ModelCase> models() {
  engine::Model first;
  first.boundary = engine::Boundary::kFirstType;
  first.velocity = 0.5;
  first.dispersion = 2.5;
  first.decay = 1e-3;
  engine::Model third = first;
  third.boundary = engine::Boundary::kThirdType;
  third.retardation = 2.0;
  engine::Model pulse = third;
  pulse.pulse = 20.0;
  return {{"first type, decay", first}, {"third type, decay, R", third},
          {"third type, pulse", pulse}};
}

// Each point by itself, as the engine gives it.
void expect_points(const engine::Model& model, const std::vector<double>& x,
                   const std::vector<double>& t, const std::vector<double>& out,
                   const std::vector<solutions::Status>& status) {
  for (std::size_t k = 0; k < x.size(); ++k) {
    double c = 0.0;
    const solutions::Status expected = kit_status(engine::concentration(model, x[k], t[k], c));
    ASSERT_EQ(status[k], expected) << "x = " << x[k] << ", t = " << t[k];
    if (expected == solutions::Status::kOk) {
      ASSERT_EQ(std::bit_cast<std::uint64_t>(out[k]), std::bit_cast<std::uint64_t>(c))
          << "x = " << x[k] << ", t = " << t[k] << ": " << out[k] << " against " << c;
    }
  }
}

// Rows of every length about the vectors' widths and the chunks the engine
// is handed, at times before the start, during and after the pulse: the
// bits of each point alone. A row that ends on an invalid x (its tail
// filled with that x) keeps the others' values.
TEST(EnginePoints, RowsColumnsAndPairsGiveEachPointsBits) {
  const std::size_t lengths[] = {1, 2, 3, 7, 8, 9, 15, 17, 63, 511, 512, 513, 1030};
  for (const ModelCase& m : models()) {
    Derived d;
    d.model = m.model;
    for (const std::size_t n : lengths) {
      for (const bool invalid_last : {false, true}) {
        SCOPED_TRACE(::testing::Message() << m.name << ", " << n << " points"
                                          << (invalid_last ? ", the last x invalid" : ""));
        std::vector<double> x(n);
        for (std::size_t j = 0; j < n; ++j) x[j] = 60.0 * static_cast<double>(j) / 1030.0;
        if (invalid_last) x[n - 1] = -1.0;
        for (const double t : {-1.0, 0.0, 15.0, 37.5}) {
          std::vector<double> out(n, -7.0);
          std::vector<solutions::Status> status(n, solutions::Status::kInvalid);
          engine_row(d, x.data(), n, t, out.data(), status.data());
          expect_points(d.model, x, std::vector<double>(n, t), out, status);
        }
        // One x at the row's positions as times; and the pairs.
        std::vector<double> t(n);
        for (std::size_t i = 0; i < n; ++i) t[i] = 0.25 + 0.5 * static_cast<double>(i);
        std::vector<double> out(n, -7.0);
        std::vector<solutions::Status> status(n, solutions::Status::kInvalid);
        engine_column(d, x[n / 2], t.data(), n, out.data(), status.data());
        expect_points(d.model, std::vector<double>(n, x[n / 2]), t, out, status);
        engine_points(d, x.data(), t.data(), n, out.data(), status.data());
        expect_points(d.model, x, t, out, status);
      }
    }
  }
}

}  // namespace
}  // namespace kit
