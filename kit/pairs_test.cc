#include "kit/pairs.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <bit>
#include <cstdint>
#include <fstream>
#include <numeric>
#include <optional>
#include <random>
#include <system_error>
#include <thread>

#include "kit/arithmetic_test_support.h"
#include "kit/grid.h"
#include "testing/child.h"

namespace kit {
namespace {

const std::vector<Arithmetic> kArithmetics = test_arithmetics();

// A grid's points, handed out as pairs in a chosen order: order[k] is the
// grid index (time i outer, x j inner) of the k-th point.
struct Points {
  const Case& c;
  std::vector<std::size_t> order;

  PointSource source() const {
    return [this](std::size_t first, std::size_t n, double* x, double* t) {
      for (std::size_t k = 0; k < n; ++k) {
        const std::size_t index = order[first + k];
        x[k] = c.x[index % c.x.size()];
        t[k] = c.t[index / c.x.size()];
      }
    };
  }
};

enum class Order { kGrid, kTransposed, kShuffled };

std::vector<std::size_t> order_of(const Case& c, Order kind) {
  const std::size_t nx = c.x.size(), nt = c.t.size();
  std::vector<std::size_t> order(nx * nt);
  std::iota(order.begin(), order.end(), std::size_t{0});
  if (kind == Order::kTransposed) {
    // x outer, times inner: runs of one x over many times.
    for (std::size_t j = 0; j < nx; ++j) {
      for (std::size_t i = 0; i < nt; ++i) order[j * nt + i] = i * nx + j;
    }
  } else if (kind == Order::kShuffled) {
    std::mt19937 random(15);
    std::shuffle(order.begin(), order.end(), random);
  }
  return order;
}

Case base_case(solutions::Boundary boundary, Arithmetic arithmetic) {
  Case c;
  c.arithmetic = arithmetic;
  c.boundary = boundary;
  c.velocity = 0.5;
  c.dispersivity = 2.5;
  c.diffusion = 0.01;
  c.c0 = 3.5;
  // x = 0 and times at, before and around the start, and times equal to
  // the pulse's duration and just after it.
  // 6010 points: enough for the threads to share them.
  for (int j = 0; j <= 600; ++j) c.x.push_back(j * 0.075);
  c.t = {-1.0, 0.0, 1e-300, 0.5, 10.0, std::nextafter(10.0, 20.0), 37.0, 80.0, 250.0, 1e5};
  return c;
}

// Pairs in any order, on any number of threads, give the grid's values bit
// for bit: both boundaries, retardation with both decay phases, pulses,
// t <= 0 at and off the boundary.
TEST(Pairs, EqualTheGridBitForBit) {
  for (const Arithmetic arithmetic : kArithmetics) {
    SCOPED_TRACE(arithmetic_name(arithmetic));
    struct Variant {
      solutions::Boundary boundary;
      double R, L;
      DecayPhase phase;
      std::optional<double> pulse;
    };
    const Variant variants[] = {
        {solutions::Boundary::kFirstType, 1.0, 0.0, DecayPhase::kDissolved, std::nullopt},
        {solutions::Boundary::kThirdType, 1.0, 0.0, DecayPhase::kDissolved, std::nullopt},
        {solutions::Boundary::kFirstType, 2.5, 0.01, DecayPhase::kBoth, 10.0},
        {solutions::Boundary::kThirdType, 2.5, 0.01, DecayPhase::kDissolved, 10.0},
        {solutions::Boundary::kThirdType, 1.5, -0.001, DecayPhase::kBoth, 0.25},
    };
    for (const Variant& v : variants) {
      Case c = base_case(v.boundary, arithmetic);
      c.retardation = v.R;
      c.decay = v.L;
      c.decay_phase = v.phase;
      c.pulse = v.pulse;
      Derived d;
      std::string error;
      ASSERT_TRUE(derive(c, d, error)) << error;
      Grid grid;
      ASSERT_TRUE(evaluate_case(c, d, grid, error)) << error;
      for (Order kind : {Order::kGrid, Order::kTransposed, Order::kShuffled}) {
        const Points points{c, order_of(c, kind)};
        const std::size_t n = points.order.size();
        for (unsigned threads : {1u, 4u}) {
          std::vector<double> c_rel(n, -1.0), conc(n, -1.0);
          ASSERT_TRUE(evaluate_pairs(c, d, n, points.source(), c_rel.data(), conc.data(), error,
                                     threads))
              << error;
          for (std::size_t k = 0; k < n; ++k) {
            const std::size_t index = points.order[k];
            ASSERT_EQ(std::bit_cast<std::uint64_t>(c_rel[k]),
                      std::bit_cast<std::uint64_t>(grid.c_rel[index]))
                << "order " << static_cast<int>(kind) << " point " << k << ": x "
                << c.x[index % c.x.size()] << " t " << c.t[index / c.x.size()];
            ASSERT_EQ(conc[k], grid.c[index]);
          }
        }
      }
    }
  }
}

// Enough points for every thread to work, some of them overflowing: the
// first in the pairs' order is named, with the grid's wording, whether it
// overflows in C/C0 or only in C = C0 C/C0.
TEST(Pairs, NameTheFirstPointThatIsNotRepresentable) {
  for (const Arithmetic arithmetic : kArithmetics) {
    SCOPED_TRACE(arithmetic_name(arithmetic));
    Case c;
    c.arithmetic = arithmetic;
    c.boundary = solutions::Boundary::kFirstType;
    c.velocity = 1.0;
    c.dispersion = 1.0;
    c.decay = -0.25;
    for (int j = 0; j < 3000; ++j) c.x.push_back(j);
    c.t = {1.0, 2000.0, 4000.0, 8000.0};
    Derived d;
    std::string error;
    ASSERT_TRUE(derive(c, d, error)) << error;
    Grid grid;
    std::string grid_error;
    ASSERT_FALSE(evaluate_case(c, d, grid, grid_error));
    for (Order kind : {Order::kGrid, Order::kTransposed}) {
      const Points points{c, order_of(c, kind)};
      const std::size_t n = points.order.size();
      std::vector<double> conc(n);
      std::string expected;
      for (std::size_t k = 0; k < n && expected.empty(); ++k) {
        const std::size_t index = points.order[k];
        double value = 0.0;
        std::string point_error;
        if (!relative_concentration(c, d, c.x[index % c.x.size()], c.t[index / c.x.size()], value,
                                    point_error)) {
          expected = point_error;
        }
      }
      for (unsigned threads : {1u, 8u}) {
        EXPECT_FALSE(evaluate_pairs(c, d, n, points.source(), nullptr, conc.data(), error,
                                    threads));
        EXPECT_EQ(error, expected);
      }
      if (kind == Order::kGrid) {
        EXPECT_EQ(error, grid_error);
      }
    }

    Case large = c;
    large.c0 = 1e308;
    large.decay = -0.2;
    large.x = {0.0, 5.0};
    large.t = {100.0};
    ASSERT_TRUE(derive(large, d, error)) << error;
    const Points points{large, order_of(large, Order::kGrid)};
    std::vector<double> c_rel(2), conc(2);
    EXPECT_FALSE(evaluate_pairs(large, d, 2, points.source(), c_rel.data(), conc.data(), error));
    EXPECT_EQ(error, "the value at x = 5, t = 100 is not representable as a double "
                     "(floating-point error: overflow)");
  }
}

}  // namespace
}  // namespace kit

namespace kit {
namespace {

// The address space of this process, in bytes (VmSize).
std::size_t address_space() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmSize:", 0) == 0) return std::stoul(line.substr(7)) * 1024;
  }
  return 0;
}

// Under an address-space limit that leaves no room for a thread's stack
// the pairs and the grid are evaluated on the calling thread alone, with
// the values of an unlimited run (once such a refusal ended the process).
TEST(Pairs, ThreadsThatCannotStartLeaveTheWorkToTheCallingThread) {
  for (const Arithmetic arithmetic : kArithmetics) {
    SCOPED_TRACE(arithmetic_name(arithmetic));
    const Case c = base_case(solutions::Boundary::kThirdType, arithmetic);
    Derived d;
    std::string error;
    ASSERT_TRUE(derive(c, d, error)) << error;
    const Points points{c, order_of(c, Order::kShuffled)};
    const std::size_t n = points.order.size();
    ASSERT_GE(n, kSerialGridLimit);
    std::vector<double> expected(n), got(n, 0.0);
    ASSERT_TRUE(evaluate_pairs(c, d, n, points.source(), nullptr, expected.data(), error, 4));
    Grid expected_grid, grid;
    ASSERT_TRUE(evaluate_case(c, d, expected_grid, error, 4)) << error;
    const testing_support::ChildResult r = testing_support::run_in_child([&] {
      const rlim_t limit = address_space() + (rlim_t{4} << 20);
      const rlimit as{limit, limit};
      if (setrlimit(RLIMIT_AS, &as) != 0) _exit(10);
      // Threads that hold the stacks the C library keeps from earlier threads
      // (those need no new memory), until a start is refused.
      std::atomic<bool> release{false};
      std::vector<std::thread> holders;
      holders.reserve(1000);
      try {
        while (holders.size() < 1000) {
          holders.emplace_back([&release] {
            while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
          });
        }
      } catch (const std::system_error&) {
      }
      if (holders.size() == 1000) _exit(11);  // the limit kept no thread from starting
      std::string e;
      int status = 0;
      if (!evaluate_pairs(c, d, n, points.source(), nullptr, got.data(), e, 4)) status = 12;
      if (status == 0 && got != expected) status = 13;
      if (status == 0 && !evaluate_case(c, d, grid, e, 4)) status = 14;
      if (status == 0 && (grid.c != expected_grid.c || grid.c_rel != expected_grid.c_rel)) {
        status = 15;
      }
      release = true;
      for (std::thread& h : holders) h.join();
      _exit(status);
    });
    if (r.status == 11 && testing_support::programs_run_emulated()) {
      GTEST_SKIP() << "the emulator keeps the address-space limit from the host";
    }
    EXPECT_EQ(r.status, 0) << r.err;
  }
}

}  // namespace
}  // namespace kit
