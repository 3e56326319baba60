#include "kit/case_times.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>

#include "kit/arithmetic_test_support.h"
#include "kit/error.h"

namespace kit {
namespace {

// The reference rows of kit/times_reference.py (mpmath roots), stated as a
// hydrogeologist's case: R, the decay phase and the pulse go through derive.
struct RowCase {
  int boundary;
  double x, V, D, R, L;
  bool both;
  // 0 stands for no pulse, since case_of sets Case::pulse only for a positive T0.
  double T0;
};

struct LevelRow {
  RowCase c;
  const char* name;
  double level;
  // When has_rise or has_fall is false, the number after it is not compared; the result must then
  // be an empty optional.
  bool has_rise;
  double rise;
  bool has_fall;
  double fall;
};

// The same include file fills both tables. Just one row macro is defined at each inclusion, so the
// file has to cope with the other being undefined, and its columns must follow the field order of
// the struct.
const LevelRow kLevelRows[] = {
#define TIMES_LEVEL_ROW(...) {__VA_ARGS__},
#include "kit/times_reference.inc"
#undef TIMES_LEVEL_ROW
};

struct PeakReference {
  RowCase c;
  const char* name;
  double t;
  double c_rel;
};

const PeakReference kPeakRows[] = {
#define TIMES_PEAK_ROW(...) {__VA_ARGS__},
#include "kit/times_reference.inc"
#undef TIMES_PEAK_ROW
};

Case case_of(const RowCase& r, Arithmetic arithmetic = kDefaultArithmetic) {
  Case c;
  c.arithmetic = arithmetic;
  c.boundary = r.boundary == 1 ? solutions::Boundary::kFirstType
                               : solutions::Boundary::kThirdType;
  c.velocity = r.V;
  c.dispersion = r.D;
  c.retardation = r.R;
  c.decay = r.L;
  c.decay_phase = r.both ? DecayPhase::kBoth : DecayPhase::kDissolved;
  if (r.T0 > 0.0) c.pulse = r.T0;
  c.x = {r.x};
  c.t = {1.0};
  return c;
}

// EXPECT_TRUE does not stop the test: a failed derive is reported with its message and d is still
// returned.
Derived derived_of(const Case& c) {
  Derived d;
  std::string error;
  EXPECT_TRUE(derive(c, d, error)) << error;
  return d;
}

// ASSERT_EQ leaves only this helper, which keeps an empty optional from being dereferenced; the
// calling test goes on to its next check.
void expect_time(bool has, double expected, const std::optional<double>& actual) {
  ASSERT_EQ(has, actual.has_value());
  if (!has) return;
  // The tolerance is relative and shrinks to nothing at 0, so a time of 0 is compared exactly.
  if (expected == 0.0) {
    EXPECT_EQ(*actual, 0.0);
  } else {
    EXPECT_NEAR(*actual, expected, 1e-10 * expected);
  }
}

// In both arithmetics: the same roots and peaks to the references' tolerances.
TEST(CaseTimes, AgreeWithTheReferenceRoots) {
  for (const Arithmetic arithmetic : test_arithmetics()) {
    SCOPED_TRACE(arithmetic_name(arithmetic));
    for (const LevelRow& row : kLevelRows) {
      SCOPED_TRACE(testing::Message() << row.name << ", level " << row.level);
      const Case c = case_of(row.c, arithmetic);
      const std::vector<TimesRow> rows =
          case_level_times(c, derived_of(c), c.x, {&row.level, 1});
      ASSERT_EQ(rows.size(), 1u);
      EXPECT_EQ(rows[0].x, row.c.x);
      EXPECT_EQ(rows[0].level, row.level);
      expect_time(row.has_rise, row.rise, rows[0].rise);
      expect_time(row.has_fall, row.fall, rows[0].fall);
    }
    for (const PeakReference& row : kPeakRows) {
      SCOPED_TRACE(row.name);
      const Case c = case_of(row.c, arithmetic);
      const std::vector<PeakRow> peaks = case_peaks(c, derived_of(c), c.x);
      ASSERT_EQ(peaks.size(), 1u);
      ASSERT_TRUE(peaks[0].t_peak.has_value());
      EXPECT_NEAR(*peaks[0].t_peak, row.t, 1e-8 * row.t);
      EXPECT_NEAR(peaks[0].c_rel_peak, row.c_rel, 1e-12);
    }
  }
}

// Rows come x outer, levels inner, each x searched from its own arrival.
TEST(CaseTimes, RowsAreXOuterLevelsInner) {
  const Case c = case_of({3, 0.0, 0.5, 1.25, 1.0, 0.0, false, 40.0});
  const Derived d = derived_of(c);
  // Neither list is sorted, so rows that came back in sorted order would fail.
  const std::vector<double> x{25.0, 5.0};
  const std::vector<double> levels{0.5, 0.1, 0.99};
  const std::vector<TimesRow> rows = case_level_times(c, d, x, levels);
  ASSERT_EQ(rows.size(), 6u);
  for (std::size_t j = 0; j < x.size(); ++j) {
    for (std::size_t i = 0; i < levels.size(); ++i) {
      // With three levels, x index 1 and level index 1 give row 1 * 3 + 1 = 4.
      const TimesRow& row = rows[j * levels.size() + i];
      EXPECT_EQ(row.x, x[j]);
      EXPECT_EQ(row.level, levels[i]);
      // Exact equality with a search for one point alone shows that neighbouring points and levels
      // do not influence a result.
      const std::vector<TimesRow> alone = case_level_times(c, d, {&x[j], 1}, {&levels[i], 1});
      EXPECT_EQ(row.rise, alone[0].rise);
      EXPECT_EQ(row.fall, alone[0].fall);
    }
  }
  EXPECT_LT(*rows[4].rise, *rows[1].rise);  // nearer the boundary, earlier
  EXPECT_FALSE(rows[2].rise.has_value());   // the 40-day pulse peaks below 0.99
}

// Returns 0 and leaves message as it was when the call throws nothing.
int status_of(const std::function<void()>& call, std::string& message) {
  try {
    call();
  } catch (const Error& e) {
    message = e.what();
    return e.status();
  }
  return 0;
}

TEST(CaseTimes, Refusals) {
  Case c = case_of({1, 25.0, 1.0, 1.0, 1.0, 0.0, false, 0.0});
  const Derived d = derived_of(c);
  std::string message;
  // NaN is included because it fails every ordered comparison, so a plain range test could let it
  // through.
  for (double level : {0.0, 1.0, -0.5, std::nan("")}) {
    EXPECT_EQ(status_of([&] { case_level_times(c, d, c.x, {&level, 1}); }, message),
              kUsageStatus);
    EXPECT_NE(message.find("--levels value"), std::string::npos) << message;
  }
  EXPECT_EQ(status_of([&] { case_peaks(c, d, c.x); }, message), kUsageStatus);
  EXPECT_EQ(message, "a peak needs a pulse: give --pulse T0");

  // Growth at the edge of the closed form: C/C0 tends to exp(x / 2), beyond
  // the doubles at x = 3000. The point that failed is named.
  Case growth = c;
  growth.decay = -0.25;
  growth.x = {3000.0};
  const Derived gd = derived_of(growth);
  const double level = 0.5;
  EXPECT_EQ(status_of([&] { case_level_times(growth, gd, growth.x, {&level, 1}); }, message),
            kValueStatus);
  EXPECT_EQ(message.find("the value at x = 3000, t = "), 0u) << message;
  growth.pulse = 10.0;
  EXPECT_EQ(status_of([&] { case_peaks(growth, gd, growth.x); }, message), kValueStatus);
  EXPECT_EQ(message.find("the value at x = 3000, t = "), 0u) << message;
}

// A pulse far shorter than a unit in the last place of any time searched:
// in the calculator's arithmetic F(t) - F(t - T0) is exactly 0 everywhere,
// so there is no peak and no level is reached. (The engine keeps t - T0
// exact and gives the tiny pulse's values.)
TEST(CaseTimes, ACurveThatIsZeroEverywhereHasNoPeak) {
  KIT_SKIP_WITHOUT_CALCULATOR_ARITHMETIC();
  Case c = case_of({3, 25.0, 0.5, 1.25, 1.0, 0.0, false, 1e-300}, Arithmetic::kCalculator);
  const Derived d = derived_of(c);
  const std::vector<PeakRow> peaks = case_peaks(c, d, c.x);
  ASSERT_EQ(peaks.size(), 1u);
  EXPECT_EQ(peaks[0].x, 25.0);
  EXPECT_FALSE(peaks[0].t_peak.has_value());
  EXPECT_EQ(peaks[0].c_rel_peak, 0.0);
  const double level = 0.1;
  const std::vector<TimesRow> rows = case_level_times(c, d, c.x, {&level, 1});
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_FALSE(rows[0].rise.has_value());
  EXPECT_FALSE(rows[0].fall.has_value());
}

}  // namespace
}  // namespace kit
