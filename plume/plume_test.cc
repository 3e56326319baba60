// The plume's limits: the 1-D engine solution, the point source as a small
// patch, the steady state as late time, the line as a tall patch; and the
// refusals.
#include "plume/plume.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/concentration.h"

namespace plume {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

Aquifer aquifer(Vertical vertical = Vertical::kUnbounded) {
  Aquifer a;
  a.velocity = 0.5;
  a.dx = 0.4;
  a.dy = 0.05;
  a.dz = 0.01;
  a.retardation = 1.5;
  a.vertical = vertical;
  if (vertical == Vertical::kFinite) a.thickness = 6;
  return a;
}

SourceZone patch(double width, double thickness) {
  SourceZone s;
  s.kind = Source::kPatch;
  s.width = width;
  s.thickness = thickness;
  s.c0 = 2;
  return s;
}

double c_of(const Aquifer& a, const SourceZone& s, double x, double y, double z, double t) {
  const Value v = concentration(a, s, x, y, z, t);
  EXPECT_EQ(v.status, Status::kOk) << x << " " << y << " " << z << " " << t;
  return v.c;
}

// A patch far wider and thicker than the spread is the 1-D first-type
// solution on the centre line, with decay in either phase and a pulse.
TEST(PlumeLimits, WidePatchIsTheOneDimensionalSolution) {
  struct Case {
    DecayPhase phase;
    double decay, duration, x, t;
  };
  const Case cases[] = {
      {DecayPhase::kDissolved, 0, 0, 3, 8},       {DecayPhase::kDissolved, 0.02, 0, 10, 20},
      {DecayPhase::kBoth, 0.01, 0, 1, 2},         {DecayPhase::kDissolved, 0, 5, 6, 14},
      {DecayPhase::kBoth, 0.05, 10, 20, 40},
  };
  for (const Case& k : cases) {
    Aquifer a = aquifer();
    a.decay = k.decay;
    a.decay_phase = k.phase;
    SourceZone s = patch(1e4, 1e4);
    s.duration = k.duration;
    engine::Model m;
    m.velocity = a.velocity;
    m.dispersion = a.dx;
    m.retardation = a.retardation;
    m.decay = k.phase == DecayPhase::kBoth ? k.decay * a.retardation : k.decay;
    m.pulse = k.duration;
    double expected = 0;
    ASSERT_EQ(engine::concentration(m, k.x, k.t, expected), engine::Status::kOk);
    const Value v = concentration(a, s, k.x, 0, 0, k.t);
    ASSERT_EQ(v.status, Status::kOk);
    EXPECT_NEAR(v.c, s.c0 * expected, 1e-9 * s.c0 * expected + 1e-13) << k.x << " " << k.t;
  }
}

// A small patch releases C0 n V Y Z by advection; the dispersive part of its
// flux (and its upstream spread, which the point has and the patch cannot)
// falls with the longitudinal dispersion, and so does the difference of the
// two plumes away from the source.
TEST(PlumeLimits, SmallPatchApproachesThePointSource) {
  const double porosity = 0.3, size = 0.02;
  const SourceZone p = patch(size, size);
  SourceZone point;
  point.kind = Source::kPoint;
  point.porosity = porosity;
  point.mass_rate = p.c0 * porosity * 0.5 * size * size;
  for (double t : {40.0, kInf}) {
    double deviation[2];
    for (int i = 0; i < 2; ++i) {
      Aquifer a = aquifer();
      a.dx = i == 0 ? 0.04 : 0.004;
      deviation[i] = c_of(a, p, 8, 0.4, 0.1, t) / c_of(a, point, 8, 0.4, 0.1, t) - 1;
    }
    EXPECT_LT(std::fabs(deviation[1]), 3e-3) << t;
    EXPECT_NEAR(deviation[0] / deviation[1], 10, 2) << t;
  }
}

// The steady state (closed forms for the point and the well, a mapped
// infinite range otherwise) is the limit of late times.
TEST(PlumeLimits, SteadyStateIsTheLateTimeLimit) {
  SourceZone point;
  point.kind = Source::kPoint;
  point.porosity = 0.25;
  point.mass_rate = 3;
  SourceZone well = point;
  well.kind = Source::kWell;
  SourceZone line = patch(2, 0);
  line.kind = Source::kLine;
  struct Case {
    Vertical vertical;
    SourceZone source;
    double x, y, z;
  };
  const Case cases[] = {
      {Vertical::kUnbounded, point, 4, 0.5, 0.2},  {Vertical::kWaterTable, point, -1, 0.2, 0.3},
      {Vertical::kFinite, point, 5, 0.3, 2},       {Vertical::kUnbounded, well, 3, -1, 0},
      {Vertical::kUnbounded, well, -0.5, 0.1, 0},  {Vertical::kUnbounded, line, 6, 0.5, 0},
      {Vertical::kWaterTable, patch(3, 2), 5, 1, 0.5}, {Vertical::kFinite, patch(3, 2), 5, 1, 2},
  };
  for (const Case& k : cases) {
    Aquifer a = aquifer(k.source.kind == Source::kPoint || k.source.kind == Source::kPatch
                            ? k.vertical
                            : Vertical::kUnbounded);
    a.decay = 0.01;
    const double steady = c_of(a, k.source, k.x, k.y, k.z, kInf);
    const double late = c_of(a, k.source, k.x, k.y, k.z, 1e5);
    EXPECT_GT(steady, 0);
    EXPECT_NEAR(late, steady, 1e-9 * steady) << k.x << " " << k.y << " " << k.z;
  }
}

// A patch much thicker than the vertical spread is the line source of the
// same width at its mid-depth.
TEST(PlumeLimits, TallPatchIsTheLineSource) {
  const Aquifer a = aquifer();
  SourceZone line = patch(3, 0);
  line.kind = Source::kLine;
  Aquifer a2 = a;
  a2.dz = 0;  // unused by the line
  for (double y : {0.0, 1.4, 3.0}) {
    const double cl = c_of(a2, line, 5, y, 0, 12);
    const double cp = c_of(a, patch(3, 1e4), 5, y, 0, 12);
    EXPECT_NEAR(cp, cl, 1e-10 * cl) << y;
  }
}

TEST(PlumeValidation, RefusesCasesOutsideTheModel) {
  struct Case {
    const char* what;
    Aquifer a;
    SourceZone s;
    double tolerance;
  };
  std::vector<Case> cases;
  const Aquifer good = aquifer(Vertical::kFinite);
  const SourceZone p = patch(2, 1);
  SourceZone point;
  point.kind = Source::kPoint;
  point.mass_rate = 1;
  point.porosity = 0.3;
  cases.push_back({"tolerance", good, p, 1e-16});
  cases.push_back({"tolerance", good, p, 0.2});
  Aquifer a = good;
  a.velocity = 0;
  cases.push_back({"velocity", a, p, 1e-10});
  a = good;
  a.dz = -1;
  cases.push_back({"vertical dispersion", a, p, 1e-10});
  a = good;
  a.retardation = 0.5;
  cases.push_back({"retardation", a, p, 1e-10});
  a = good;
  a.decay = std::nan("");
  cases.push_back({"decay", a, p, 1e-10});
  cases.push_back({"thicker than the aquifer", good, patch(2, 7), 1e-10});
  SourceZone q = point;
  q.porosity = 0;
  cases.push_back({"porosity", good, q, 1e-10});
  q = p;
  q.duration = -1;
  cases.push_back({"duration", good, q, 1e-10});
  q = p;
  q.kind = Source::kLine;
  cases.push_back({"2-D source", good, q, 1e-10});
  for (const Case& k : cases) {
    EXPECT_NE(validate(k.a, k.s, k.tolerance), "") << k.what;
    const Value v = concentration(k.a, k.s, 1, 0, 1, 1, k.tolerance);
    EXPECT_EQ(v.status, Status::kInvalid) << k.what;
    EXPECT_TRUE(std::isnan(v.c)) << k.what;
  }
  EXPECT_EQ(validate(good, p, 1e-10), "");
  EXPECT_EQ(validate(good, point, 1e-15 * 1.01), "");
}

TEST(PlumeValidation, RefusesPointsOutsideTheModel) {
  const Aquifer table = aquifer(Vertical::kWaterTable), finite = aquifer(Vertical::kFinite);
  SourceZone point;
  point.kind = Source::kPoint;
  point.mass_rate = 1;
  point.porosity = 0.3;
  struct Case {
    Aquifer a;
    SourceZone s;
    double x, y, z, t;
  };
  const Case bad[] = {
      {table, patch(2, 1), -0.1, 0, 0, 1}, {table, patch(2, 1), 1, 0, -0.1, 1},
      {finite, patch(2, 1), 1, 0, 6.5, 1}, {table, point, 0, 0, 0, 1},
      {table, patch(2, 1), kInf, 0, 0, 1}, {table, patch(2, 1), 1, 0, 0, std::nan("")},
  };
  for (const Case& k : bad) {
    EXPECT_NE(validate_point(k.a, k.s, k.x, k.y, k.z, k.t), "");
    EXPECT_EQ(concentration(k.a, k.s, k.x, k.y, k.z, k.t).status, Status::kInvalid);
  }
  // Upstream of a point source is in the model.
  EXPECT_EQ(validate_point(table, point, -2, 0, 0, 1), "");
  EXPECT_GT(c_of(table, point, -2, 0, 0, 10), 0);
}

// On the source plane the boundary value itself: C0 on the patch, half on
// its edges, 0 beside it and after a pulse; before release nothing.
TEST(PlumeValues, SourcePlaneAndEarlyTimes) {
  const Aquifer a = aquifer(Vertical::kWaterTable);
  SourceZone s = patch(2, 1);
  s.at_water_table = true;
  s.source_decay = 0.1;
  EXPECT_DOUBLE_EQ(c_of(a, s, 0, 0.5, 0.5, 3), 2 * std::exp(-0.3));
  EXPECT_DOUBLE_EQ(c_of(a, s, 0, 1, 0.5, 3), std::exp(-0.3));
  EXPECT_EQ(c_of(a, s, 0, 1.5, 0.5, 3), 0);
  EXPECT_EQ(c_of(a, s, 0, 0, 1.5, 3), 0);
  EXPECT_EQ(c_of(a, s, 2, 0, 0, 0), 0);
  s.duration = 2;
  EXPECT_EQ(c_of(a, s, 0, 0, 0.5, 3), 0);
  EXPECT_EQ(c_of(a, s, 3, 0, 0.5, kInf), 0);
}

// Many points on several threads give the values of one call each.
TEST(PlumeValues, ThreadsDoNotChangeTheValues) {
  const Aquifer a = aquifer(Vertical::kFinite);
  SourceZone s = patch(2, 1);
  std::vector<double> x, y, z, t;
  for (int i = 0; i < 100; ++i) {
    x.push_back(0.2 * i);
    y.push_back(0.03 * (i % 17) - 0.2);
    z.push_back(0.05 * (i % 11));
    t.push_back(i % 9 == 0 ? kInf : 1 + 0.5 * i);
  }
  std::vector<Value> one(x.size()), many(x.size());
  concentrations(a, s, x.data(), y.data(), z.data(), t.data(), x.size(), one.data(), 1e-10, 1);
  concentrations(a, s, x.data(), y.data(), z.data(), t.data(), x.size(), many.data(), 1e-10, 7);
  // A null z is z = 0 at every point.
  std::vector<Value> flat(x.size());
  concentrations(a, s, x.data(), y.data(), nullptr, t.data(), x.size(), flat.data(), 1e-10, 3);
  for (std::size_t i = 0; i < x.size(); ++i) {
    EXPECT_EQ(flat[i].c, concentration(a, s, x[i], y[i], 0, t[i]).c) << i;
    const Value single = concentration(a, s, x[i], y[i], z[i], t[i]);
    EXPECT_EQ(one[i].c, single.c) << i;
    EXPECT_EQ(many[i].c, single.c) << i;
    EXPECT_EQ(many[i].error, single.error) << i;
    EXPECT_EQ(many[i].status, Status::kOk) << i;
  }
}

}  // namespace
}  // namespace plume
