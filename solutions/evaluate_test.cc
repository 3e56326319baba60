#include "solutions/evaluate.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "records/float_check.h"
#include "solutions/exp_erfc_product.h"
#include "solutions/first_type_solution.h"
#include "solutions/solution_cases.h"
#include "solutions/third_type_solution.h"
#include "testing/child.h"

namespace solutions {
namespace {

using testing_support::run_in_child;

enum class Routine { kFirstType, kThirdType, kExpErfc };

struct Point {
  Routine routine;
  double DK, t, x, DX, VX;  // for exp_erfc: A in DK, B in t
};

Status evaluate(const Point& p, double& result) {
  switch (p.routine) {
    case Routine::kFirstType:
      return first_type(p.DK, p.t, p.x, p.DX, p.VX, result);
    case Routine::kThirdType:
      return third_type(p.DK, p.t, p.x, p.DX, p.VX, result);
    case Routine::kExpErfc:
      return exp_erfc(p.DK, p.t, result);
  }
  return Status::kOk;
}

// The calculator's own call of the routine, with no environment held.
void call_routine(const Point& p, double& result) {
  switch (p.routine) {
    case Routine::kFirstType:
      first_type_solution(p.DK, p.t, p.x, p.DX, p.VX, result);
      break;
    case Routine::kThirdType:
      third_type_solution(p.DK, p.t, p.x, p.DX, p.VX, result);
      break;
    case Routine::kExpErfc:
      exp_erfc_product(p.DK, p.t, result);
      break;
  }
}

std::string describe(const Point& p) {
  const char* names[] = {"first_type", "third_type", "exp_erfc"};
  char text[200];
  std::snprintf(text, sizeof text, "%s(%.17g, %.17g, %.17g, %.17g, %.17g)",
                names[static_cast<int>(p.routine)], p.DK, p.t, p.x, p.DX, p.VX);
  return text;
}

// The report the calculator prints for a status, and its exit status.
struct Report {
  std::string err;
  int status;
};

Report calculator_report(Status s) {
  const char* code = s == Status::kInvalid        ? "M6101"
                     : s == Status::kDivideByZero ? "M6103"
                     : s == Status::kOverflow     ? "M6104"
                     : s == Status::kSqrtDomain   ? "M6201"
                                                  : "M6203";
  const int status = s == Status::kInvalid        ? 129
                     : s == Status::kDivideByZero ? 131
                     : s == Status::kOverflow     ? 132
                                                  : 1;
  return {std::string("\r\nrun-time error ") + code + ": MATH\r\n- " + status_text(s) + "\r\n",
          status};
}

struct FailingCase {
  const char* what;
  Point point;
  Status expected;
};

constexpr FailingCase kFailingCases[] = {
    {"product beyond the double range", {Routine::kExpErfc, 710.0, 0.1, 0, 0, 0}, Status::kOverflow},
    {"reflected product beyond the double range", {Routine::kExpErfc, 800.0, -30.0, 0, 0, 0},
     Status::kOverflow},
    {"exp beyond the extended range", {Routine::kExpErfc, 11400.0, 0.0, 0, 0, 0}, Status::kExpOverflow},
    {"exp of A - B^2 beyond the extended range", {Routine::kExpErfc, 12000.0, 2.0, 0, 0, 0},
     Status::kExpOverflow},
    {"DX t < 0", {Routine::kFirstType, 0.0, -1.0, 1.0, 1.0, 1.0}, Status::kSqrtDomain},
    {"DX t < 0, third type", {Routine::kThirdType, 0.1, 1.0, 1.0, -1.0, 1.0},
     Status::kSqrtDomain},
    {"VX^2 + 4 DX DK < 0", {Routine::kThirdType, -1.0, 1.0, 1.0, 1.0, 1.0}, Status::kSqrtDomain},
    {"t = 0", {Routine::kFirstType, 0.0, 0.0, 1.0, 1.0, 1.0}, Status::kDivideByZero},
    {"t = 0, third type with decay", {Routine::kThirdType, 0.1, 0.0, 1.0, 1.0, 1.0},
     Status::kDivideByZero},
    {"t = 0 at x = 0", {Routine::kThirdType, 0.0, 0.0, 0.0, 1.0, 1.0}, Status::kInvalid},
    // H = 0/0 comes before the division by S = 0 that follows it.
    {"DX = 0 at x = 0, then a division by zero", {Routine::kFirstType, 0.1, 1.0, 0.0, 0.0, 1.0},
     Status::kInvalid},
    // S overflows before the square root for U meets its negative argument.
    {"overflow, then a sqrt domain error", {Routine::kFirstType, -1.0, 1e308, 1.0, 1e308, 1.0},
     Status::kOverflow},
};

// The whole environment as the caller sees it.
struct Environment {
  fenv_t env;
  int flags;
  int traps;
  int rounding;
};

Environment current_environment() {
  Environment e;
  fegetenv(&e.env);
  e.flags = fetestexcept(FE_ALL_EXCEPT);
  e.traps = fegetexcept();
  e.rounding = fegetround();
  return e;
}

std::string hex(const fenv_t& env) {
  std::string s;
  const auto* b = reinterpret_cast<const unsigned char*>(&env);
  for (size_t k = 0; k < sizeof env; ++k) {
    char d[4];
    std::snprintf(d, sizeof d, "%02x%s", b[k], k % 4 == 3 ? " " : "");
    s += d;
  }
  return s;
}

void expect_same_environment(const Environment& before, const Environment& after) {
  EXPECT_EQ(hex(before.env), hex(after.env));
  EXPECT_EQ(before.flags, after.flags);
  EXPECT_EQ(before.traps, after.traps);
  EXPECT_EQ(before.rounding, after.rounding);
}

// Environments a caller may have when it calls; each is set up, used for
// the calls, and the default one put back.
struct CallerSetting {
  const char* what;
  int traps;
  int raised;
  int rounding;
};

constexpr CallerSetting kCallerSettings[] = {
    {"default", 0, 0, FE_TONEAREST},
    {"traps armed", FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW, 0, FE_TONEAREST},
    {"flags already raised", 0, FE_DIVBYZERO | FE_INVALID | FE_INEXACT, FE_UPWARD},
    {"traps armed, other flags raised", FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW,
     FE_UNDERFLOW | FE_INEXACT, FE_TOWARDZERO},
};

class CallerEnvironment {
 public:
  explicit CallerEnvironment(const CallerSetting& s) {
    fegetenv(&saved_);
    fesetround(s.rounding);
    feraiseexcept(s.raised);
    if (s.traps) feenableexcept(s.traps);
  }
  ~CallerEnvironment() { fesetenv(&saved_); }

 private:
  fenv_t saved_;
};

// In-process: the status comes back, the process goes on, and the caller's
// environment is untouched, whatever the caller had set.
TEST(Evaluate, FailuresReturnTheirStatusAndLeaveTheEnvironmentAsItWas) {
  for (const CallerSetting& setting : kCallerSettings) {
    SCOPED_TRACE(setting.what);
    CallerEnvironment caller(setting);
    for (const FailingCase& c : kFailingCases) {
      SCOPED_TRACE(c.what);
      double result = 0.0;
      const Environment before = current_environment();
      const Status status = evaluate(c.point, result);
      const Environment after = current_environment();
      EXPECT_EQ(status, c.expected) << status_text(status);
      expect_same_environment(before, after);
    }
  }
}

// The same points through the calculator's path end the run with the report
// that the status names.
TEST(Evaluate, StatusesAreTheCalculatorsReports) {
  for (const FailingCase& c : kFailingCases) {
    SCOPED_TRACE(c.what);
    const Report expected = calculator_report(c.expected);
    auto r = run_in_child([&] {
      records::install_fault_handlers();
      double result;
      call_routine(c.point, result);
      ::write(1, "went on", 7);
    });
    EXPECT_EQ(r.err, expected.err);
    EXPECT_EQ(r.status, expected.status);
    EXPECT_EQ(r.out, "");
  }
  // The domain failures shared by the solutions' own tests, both boundaries.
  for (const auto& f : cases::kDomainFailures) {
    for (Routine routine : {Routine::kFirstType, Routine::kThirdType}) {
      const Point p{routine, f.DK, f.t, f.x, f.DX, f.VX};
      double result;
      const Status status = evaluate(p, result);
      EXPECT_EQ(calculator_report(status).err, std::string("\r\n") + f.message) << describe(p);
      EXPECT_EQ(calculator_report(status).status, f.status) << describe(p);
    }
  }
}

// Every reference point of both solutions, and products over the three
// ranges of B, computed by the calculator's path with the traps armed in a
// child; the evaluations give the same doubles bit for bit, also under a
// caller's other rounding mode.
TEST(Evaluate, SuccessfulEvaluationsAreTheCalculatorsValuesBitForBit) {
  std::vector<Point> points;
  for (const auto& row : cases::kReferenceRows) {
    points.push_back({row.boundary_type == 1 ? Routine::kFirstType : Routine::kThirdType, row.DK,
                      row.t, row.x, row.DX, row.VX});
  }
  for (double B : {-30.0, -4.0, -1.0, -0.3, -0.0, 0.3, 0.46875, 1.0, 4.0, 5.0, 30.0}) {
    for (double A : {-800.0, -1.5, 0.0, 2.0, 700.0}) points.push_back({Routine::kExpErfc, A, B, 0, 0, 0});
  }
  points.push_back({Routine::kExpErfc, 710.0, 0.3, 0, 0, 0});
  points.push_back({Routine::kExpErfc, 800.0, 30.0, 0, 0, 0});

  auto r = run_in_child([&] {
    records::install_fault_handlers();
    for (const Point& p : points) {
      double result;
      call_routine(p, result);
      ::write(1, &result, sizeof result);
    }
  });
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(r.out.size(), points.size() * sizeof(double));

  for (const CallerSetting& setting : kCallerSettings) {
    SCOPED_TRACE(setting.what);
    CallerEnvironment caller(setting);
    for (size_t k = 0; k < points.size(); ++k) {
      double calculator;
      std::memcpy(&calculator, r.out.data() + k * sizeof(double), sizeof calculator);
      double result = 0.0;
      const Environment before = current_environment();
      const Status status = evaluate(points[k], result);
      const Environment after = current_environment();
      ASSERT_EQ(status, Status::kOk) << describe(points[k]);
      ASSERT_EQ(std::memcmp(&result, &calculator, sizeof result), 0)
          << describe(points[k]) << ": " << result << " against " << calculator;
      expect_same_environment(before, after);
    }
  }
}

// A grid with a failing time among valid ones: each point has the status and
// the value of its own evaluation, and the caller's environment is kept.
TEST(Evaluate, GridPointsAreTheirOwnEvaluations) {
  const double x[] = {0.0, 0.5, 2.0, 7.5};
  const double t[] = {0.25, 0.0, 3.0, -1.0, 12.0};
  constexpr size_t nx = std::size(x), nt = std::size(t);
  for (Boundary boundary : {Boundary::kFirstType, Boundary::kThirdType}) {
    for (double DK : {0.0, 1e-6, 0.3}) {
      const Parameters p{DK, 0.4, 1.3};
      double out[nt * nx];
      Status status[nt * nx];
      CallerEnvironment caller(kCallerSettings[3]);
      const Environment before = current_environment();
      evaluate_grid(boundary, p, x, nx, t, nt, out, status);
      const Environment after = current_environment();
      expect_same_environment(before, after);
      for (size_t i = 0; i < nt; ++i) {
        for (size_t j = 0; j < nx; ++j) {
          SCOPED_TRACE(testing::Message() << "DK = " << DK << ", t = " << t[i] << ", x = " << x[j]);
          double single = 0.0;
          const Status expected = boundary == Boundary::kFirstType
                                      ? first_type(DK, t[i], x[j], p.DX, p.VX, single)
                                      : third_type(DK, t[i], x[j], p.DX, p.VX, single);
          EXPECT_EQ(status[i * nx + j], expected);
          if (expected == Status::kOk) {
            EXPECT_EQ(std::memcmp(&out[i * nx + j], &single, sizeof single), 0);
          }
          // The failing times: t = 0 divides (0/0 at x = 0), t < 0 fails the sqrt.
          const Status failing = t[i] == 0.0 ? (x[j] == 0.0 ? Status::kInvalid
                                                            : Status::kDivideByZero)
                                 : t[i] < 0.0 ? Status::kSqrtDomain
                                              : Status::kOk;
          EXPECT_EQ(status[i * nx + j], failing);
        }
      }
    }
  }
}

// One thread evaluates failing points with its traps armed, the other valid
// ones; each gets the statuses of its own points.
TEST(Evaluate, ConcurrentEvaluationsKeepTheirOwnStatuses) {
  const Point valid{Routine::kThirdType, 1e-6, 3.0, 2.0, 0.4, 1.3};
  double valid_value;
  ASSERT_EQ(evaluate(valid, valid_value), Status::kOk);
  constexpr int kRounds = 20000;
  std::atomic<int> wrong_failing{0};
  std::atomic<int> wrong_valid{0};
  std::thread failing([&] {
    feenableexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW);
    for (int k = 0; k < kRounds; ++k) {
      const FailingCase& c = kFailingCases[k % std::size(kFailingCases)];
      double result;
      if (evaluate(c.point, result) != c.expected) ++wrong_failing;
    }
  });
  std::thread succeeding([&] {
    for (int k = 0; k < kRounds; ++k) {
      double result = 0.0;
      const Status status = evaluate(valid, result);
      if (status != Status::kOk || std::memcmp(&result, &valid_value, sizeof result) != 0) {
        ++wrong_valid;
      }
      if (fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW)) ++wrong_valid;
    }
  });
  failing.join();
  succeeding.join();
  EXPECT_EQ(wrong_failing.load(), 0);
  EXPECT_EQ(wrong_valid.load(), 0);
}

}  // namespace
}  // namespace solutions
