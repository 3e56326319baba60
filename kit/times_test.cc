#include "kit/times.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kit/arithmetic_test_support.h"
#include "solutions/evaluate.h"

namespace kit {
namespace {

// A case as the kit states it, turned into the solutions' parameters here:
// VX = V/R, DX = D/R, DK = mu/R with mu = L, or L*R when both phases decay.
struct Case {
  int boundary;  // 1 or 3
  double x, V, D, R, L;
  bool both;
  double T0;  // 0: continuous injection
};

struct Evaluations {
  int count = 0;
  double smallest_t = HUGE_VAL;
};

// C/C0 at t through the library path, the pulse as F(t) - F(t - T0).
Curve curve_of(const Case& c, Evaluations* seen = nullptr) {
  const double VX = c.V / c.R;
  const double DX = c.D / c.R;
  const double DK = (c.both ? c.L * c.R : c.L) / c.R;
  auto F = [=](double t, double& value, std::string& error) {
    if (t <= 0.0) {
      value = c.x > 0.0 || c.boundary == 3 ? 0.0 : 1.0;
      return true;
    }
    const solutions::Status status = c.boundary == 1
        ? solutions::first_type(DK, t, c.x, DX, VX, value)
        : solutions::third_type(DK, t, c.x, DX, VX, value);
    if (status != solutions::Status::kOk) {
      error = solutions::status_text(status);
      return false;
    }
    return true;
  };
  return [=](double t, double& value, std::string& error) {
    if (seen != nullptr) {
      ++seen->count;
      seen->smallest_t = std::min(seen->smallest_t, t);
    }
    if (!F(t, value, error)) return false;
    if (c.T0 > 0.0 && t > c.T0) {
      double earlier;
      if (!F(t - c.T0, earlier, error)) return false;
      value -= earlier;
    }
    return true;
  };
}

CurveShape shape_of(const Case& c) { return {arrival_time(c.x, c.V, c.D, c.R), c.T0}; }

struct LevelRow {
  Case c;
  const char* name;
  double level;
  bool has_rise;
  double rise;
  bool has_fall;
  double fall;
};

const LevelRow kLevelRows[] = {
#define TIMES_LEVEL_ROW(...) {__VA_ARGS__},
#include "kit/times_reference.inc"
#undef TIMES_LEVEL_ROW
};

struct PeakRow {
  Case c;
  const char* name;
  double t;
  double c_rel;
};

const PeakRow kPeakRows[] = {
#define TIMES_PEAK_ROW(...) {__VA_ARGS__},
#include "kit/times_reference.inc"
#undef TIMES_PEAK_ROW
};

void expect_time(bool has, double expected, const std::optional<double>& actual,
                 const char* what) {
  SCOPED_TRACE(what);
  ASSERT_EQ(has, actual.has_value());
  if (!has) return;
  if (expected == 0.0) {
    EXPECT_EQ(*actual, 0.0);
  } else {
    EXPECT_NEAR(*actual, expected, 1e-10 * expected);
  }
}

// Every reference row: the tracer case of both boundary types, decay and
// retardation with both decay phases, flow against the direction of x, no
// flow, a Peclet number of 1e5, the boundary itself, and pulses with levels
// above and below their peaks.
TEST(LevelTimes, AgreeWithTheReferenceRoots) {
  for (const LevelRow& row : kLevelRows) {
    SCOPED_TRACE(testing::Message() << row.name << ", level " << row.level);
    Evaluations seen;
    std::vector<LevelTimes> times;
    std::string error;
    const double level = row.level;
    ASSERT_TRUE(level_times(curve_of(row.c, &seen), shape_of(row.c), {&level, 1}, times, error))
        << error;
    ASSERT_EQ(times.size(), 1u);
    expect_time(row.has_rise, row.rise, times[0].rise, "rise");
    expect_time(row.has_fall, row.fall, times[0].fall, "fall");
    EXPECT_GT(seen.smallest_t, 0.0);
  }
}

// Several levels of one x at once give what each gives alone, in order.
TEST(LevelTimes, KeepTheOrderOfTheLevels) {
  const Case pulse{3, 25.0, 0.5, 1.25, 1.0, 0.002, false, 40.0};
  const std::vector<double> levels{0.5, 0.99, 0.1};
  std::vector<LevelTimes> together;
  std::string error;
  ASSERT_TRUE(level_times(curve_of(pulse), shape_of(pulse), levels, together, error)) << error;
  ASSERT_EQ(together.size(), 3u);
  for (std::size_t i = 0; i < levels.size(); ++i) {
    std::vector<LevelTimes> alone;
    ASSERT_TRUE(level_times(curve_of(pulse), shape_of(pulse), {&levels[i], 1}, alone, error));
    EXPECT_EQ(together[i].rise, alone[0].rise) << levels[i];
    EXPECT_EQ(together[i].fall, alone[0].fall) << levels[i];
  }
  EXPECT_FALSE(together[1].rise.has_value());
  EXPECT_LT(*together[2].rise, *together[0].rise);
  EXPECT_GT(*together[2].fall, *together[0].fall);
}

// The arrival time only starts the search: a continuous curve and a broad
// pulse give the same crossings from a start six decades early or late; a
// narrow pulse (a Peclet number of 1e4) from a start a fifth off.
TEST(LevelTimes, DoNotDependOnWhereTheSearchStarts) {
  struct Start {
    Case c;
    std::vector<double> factors;
  };
  const Start starts[] = {
      {{3, 25.0, 0.5, 1.25, 1.0, 0.01, false, 0.0}, {1e-6, 1e6}},
      {{1, 25.0, 0.5, 1.25, 1.0, 0.0, false, 40.0}, {1e-6, 1e6}},
      {{1, 25.0, 0.5, 1.25e-3, 1.0, 0.0, false, 1.0}, {0.8, 1.2}},
  };
  const std::vector<double> levels{0.1, 0.5, 0.9};
  for (const Start& start : starts) {
    std::vector<LevelTimes> expected;
    std::string error;
    ASSERT_TRUE(level_times(curve_of(start.c), shape_of(start.c), levels, expected, error))
        << error;
    for (double factor : start.factors) {
      SCOPED_TRACE(testing::Message() << "D " << start.c.D << ", T0 " << start.c.T0
                                      << ", start x " << factor);
      CurveShape shape = shape_of(start.c);
      shape.arrival *= factor;
      std::vector<LevelTimes> times;
      ASSERT_TRUE(level_times(curve_of(start.c), shape, levels, times, error)) << error;
      for (std::size_t i = 0; i < levels.size(); ++i) {
        ASSERT_EQ(times[i].rise.has_value(), expected[i].rise.has_value()) << levels[i];
        ASSERT_EQ(times[i].fall.has_value(), expected[i].fall.has_value()) << levels[i];
        if (times[i].rise) {
          EXPECT_NEAR(*times[i].rise, *expected[i].rise, 2e-10 * *expected[i].rise);
        }
        if (times[i].fall) {
          EXPECT_NEAR(*times[i].fall, *expected[i].fall, 2e-10 * *expected[i].fall);
        }
      }
    }
  }
}

// Decay so strong that C/C0 lies below the smallest double everywhere: no
// level is reached, and a pulse has no peak to name.
TEST(LevelTimes, OfACurveThatIsZeroEverywhere) {
  const std::vector<double> levels{0.1, 0.9};
  for (double T0 : {0.0, 10.0}) {
    SCOPED_TRACE(T0);
    const Case c{1, 25.0, 0.5, 1.25, 1.0, 1e4, false, T0};
    std::vector<LevelTimes> times;
    std::string error;
    ASSERT_TRUE(level_times(curve_of(c), shape_of(c), levels, times, error)) << error;
    for (const LevelTimes& level : times) {
      EXPECT_FALSE(level.rise.has_value());
      EXPECT_FALSE(level.fall.has_value());
    }
  }
  const Case pulse{1, 25.0, 0.5, 1.25, 1.0, 1e4, false, 10.0};
  std::optional<Peak> peak;
  std::string error;
  ASSERT_TRUE(pulse_peak(curve_of(pulse), shape_of(pulse), peak, error)) << error;
  EXPECT_FALSE(peak.has_value());
}

// A boundary without flow: the third type lets nothing in, the first type
// stands at C0; neither needs more than a bounded number of evaluations.
TEST(LevelTimes, ConstantCurvesAtTheBoundary) {
  const double level = 0.5;
  for (int boundary : {1, 3}) {
    SCOPED_TRACE(boundary);
    const Case c{boundary, 0.0, 0.0, 1.25, 1.0, 0.0, false, 0.0};
    Evaluations seen;
    std::vector<LevelTimes> times;
    std::string error;
    ASSERT_TRUE(level_times(curve_of(c, &seen), shape_of(c), {&level, 1}, times, error));
    if (boundary == 1) {
      EXPECT_EQ(times[0].rise, 0.0);
    } else {
      EXPECT_FALSE(times[0].rise.has_value());
    }
    EXPECT_LE(seen.count, 300);
  }
}

// The search steps down in log time from the start: a crossing 200 decades
// before it is found, to 1e-10, in a few dozen evaluations, and a curve at
// its level at every time evaluated is reached at t = 0 without a time
// below the smallest normal double evaluated.
TEST(LevelTimes, FindACrossingAnyNumberOfDecadesBeforeTheStart) {
  for (double root : {1e-200, 1e-5, 3e150}) {
    SCOPED_TRACE(root);
    Evaluations seen;
    const Curve curve = [&](double t, double& c, std::string&) {
      ++seen.count;
      seen.smallest_t = std::min(seen.smallest_t, t);
      c = t / (t + root);  // 0.5 at the root
      return true;
    };
    const double level = 0.5;
    std::vector<LevelTimes> times;
    std::string error;
    ASSERT_TRUE(level_times(curve, {1e300, 0.0}, {&level, 1}, times, error)) << error;
    ASSERT_TRUE(times[0].rise.has_value());
    EXPECT_NEAR(*times[0].rise, root, 1e-10 * root);
    EXPECT_LE(seen.count, 100);
  }
  Evaluations seen;
  const Curve full = [&](double t, double& c, std::string&) {
    ++seen.count;
    seen.smallest_t = std::min(seen.smallest_t, t);
    c = 1.0;
    return true;
  };
  const double level = 0.5;
  std::vector<LevelTimes> times;
  std::string error;
  ASSERT_TRUE(level_times(full, {1e300, 0.0}, {&level, 1}, times, error)) << error;
  EXPECT_EQ(times[0].rise, 0.0);
  EXPECT_EQ(seen.smallest_t, std::numeric_limits<double>::min());
  EXPECT_LE(seen.count, 20);
}

// A curve still rising at the end of the double range has no time to give:
// the search says so rather than calling the level never reached.
TEST(LevelTimes, SayWhenTheDoubleRangeEndsBeforeTheCrossing) {
  const Curve slow = [](double t, double& c, std::string&) {
    c = std::log(t) / 1500.0;  // 0.5 at t = e^750, beyond the largest double
    return true;
  };
  const double level = 0.5;
  std::vector<LevelTimes> times;
  std::string error;
  EXPECT_FALSE(level_times(slow, {2.0, 0.0}, {&level, 1}, times, error));
  EXPECT_EQ(error.rfind("C/C0 is still below 0.5 and rising at t = ", 0), 0u) << error;
  EXPECT_NE(error.find(", the end of the double range"), std::string::npos) << error;
}

TEST(PulsePeak, AgreesWithTheReferencePeaks) {
  for (const PeakRow& row : kPeakRows) {
    SCOPED_TRACE(row.name);
    Evaluations seen;
    std::optional<Peak> peak;
    std::string error;
    ASSERT_TRUE(pulse_peak(curve_of(row.c, &seen), shape_of(row.c), peak, error)) << error;
    ASSERT_TRUE(peak.has_value());
    EXPECT_NEAR(peak->t, row.t, 1e-8 * row.t);
    EXPECT_NEAR(peak->c_rel, row.c_rel, 1e-12 * row.c_rel);
    EXPECT_GT(seen.smallest_t, 0.0);
  }
}

// The first-type boundary is C0 until the pulse ends and 0 after it: its
// peak is the end of the pulse.
TEST(PulsePeak, AtTheFirstTypeBoundaryIsTheEndOfThePulse) {
  const Case c{1, 0.0, 0.5, 1.25, 1.0, 0.0, false, 10.0};
  std::optional<Peak> peak;
  std::string error;
  ASSERT_TRUE(pulse_peak(curve_of(c), shape_of(c), peak, error)) << error;
  ASSERT_TRUE(peak.has_value());
  EXPECT_EQ(peak->t, 10.0);
  EXPECT_EQ(peak->c_rel, 1.0);
}

// A pulse forty times longer than the front's spread is flat to rounding
// over its top: the peak lies within the top, at C0.
TEST(PulsePeak, OfALongPulseLiesOnItsFlatTop) {
  const Case c{1, 25.0, 0.5, 1.25e-3, 1.0, 0.0, false, 40.0};
  std::optional<Peak> peak;
  std::string error;
  ASSERT_TRUE(pulse_peak(curve_of(c), shape_of(c), peak, error)) << error;
  ASSERT_TRUE(peak.has_value());
  EXPECT_GT(peak->t, 55.0);
  EXPECT_LT(peak->t, 85.0);
  EXPECT_EQ(peak->c_rel, 1.0);
}

TEST(PulsePeak, NeedsAPulse) {
  const Case c{1, 25.0, 0.5, 1.25, 1.0, 0.0, false, 0.0};
  std::optional<Peak> peak;
  std::string error;
  EXPECT_FALSE(pulse_peak(curve_of(c), shape_of(c), peak, error));
  EXPECT_EQ(error, "a peak needs a pulse");
}

// The curve's own message ends the search, for the times and the peak.
TEST(Times, PassACurveFailureThrough) {
  int calls = 0;
  const Curve failing = [&](double t, double& c, std::string& error) {
    ++calls;
    if (t > 60.0) {
      error = "C/C0 is not representable at t = " + std::to_string(t);
      return false;
    }
    c = t / 100.0;
    return true;
  };
  const std::vector<double> levels{0.3, 0.9};
  std::vector<LevelTimes> times;
  std::string error;
  EXPECT_FALSE(level_times(failing, {50.0, 0.0}, levels, times, error));
  EXPECT_EQ(error.rfind("C/C0 is not representable at t = ", 0), 0u) << error;
  const int calls_then = calls;
  std::optional<Peak> peak;
  error.clear();
  EXPECT_FALSE(pulse_peak(failing, {50.0, 20.0}, peak, error));
  EXPECT_EQ(error.rfind("C/C0 is not representable at t = ", 0), 0u) << error;
  EXPECT_GT(calls, calls_then);
}

// Strong growth along the flow: the curve's limit exp(2250) lies beyond the
// double range, and the library's status is the message.
TEST(Times, PassTheSolutionsStatusThrough) {
  KIT_SKIP_WITHOUT_CALCULATOR_ARITHMETIC();
  const Case growth{1, 5.0, 1.0, 0.001, 1.0, -247.5, false, 0.0};
  double value;
  const double arrival = shape_of(growth).arrival;
  const solutions::Status status = solutions::first_type(-247.5, arrival, 5.0, 0.001, 1.0, value);
  ASSERT_NE(status, solutions::Status::kOk);
  const double level = 0.5;
  std::vector<LevelTimes> times;
  std::string error;
  EXPECT_FALSE(level_times(curve_of(growth), shape_of(growth), {&level, 1}, times, error));
  EXPECT_EQ(error, solutions::status_text(status));
}

TEST(Times, RefuseAnArrivalTimeThatStartsNoSearch) {
  const Curve flat = [](double, double& c, std::string&) {
    c = 1.0;
    return true;
  };
  const double level = 0.5;
  for (double arrival : {0.0, -1.0, HUGE_VAL, std::nan("")}) {
    std::vector<LevelTimes> times;
    std::string error;
    EXPECT_FALSE(level_times(flat, {arrival, 0.0}, {&level, 1}, times, error)) << arrival;
    EXPECT_EQ(error, "the arrival time must be positive and finite");
  }
}

TEST(Times, RefuseALevelOutsideZeroToOne) {
  const Case c{1, 25.0, 0.5, 1.25, 1.0, 0.0, false, 0.0};
  for (double level : {0.0, 1.0, -0.5, 2.0, std::nan("")}) {
    const std::vector<double> levels{0.5, level};
    std::vector<LevelTimes> times;
    std::string error;
    EXPECT_FALSE(level_times(curve_of(c), shape_of(c), levels, times, error)) << level;
    EXPECT_EQ(error, "a level must lie between 0 and 1");
  }
}

TEST(ArrivalTime, RetardedAdvectionOrDiffusion) {
  EXPECT_EQ(arrival_time(25.0, 0.5, 1.25, 1.0), 50.0);
  EXPECT_EQ(arrival_time(25.0, -0.5, 1.25, 2.0), 100.0);
  EXPECT_EQ(arrival_time(25.0, 0.0, 1.25, 2.0), 1000.0);
  EXPECT_EQ(arrival_time(0.0, 0.5, 1.25, 2.0), 10.0);
  EXPECT_EQ(arrival_time(0.0, 0.0, 1.25, 2.0), 2.0);
}

}  // namespace
}  // namespace kit
