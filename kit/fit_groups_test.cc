/*
 * Checks fits of several records at once through the library's own calls. Text is parsed into
 * observations, which are then divided into groups or narrowed by a selection, while problem_of
 * turns a row of the reference table into the arguments of fit(). Results are held against the
 * table's numbers, against separate fits of each group, and against the gradients and bands
 * computed from the same result. Refusals arrive as exceptions, which usage_message turns into
 * text to compare. The tests share the constant table alone and each builds its own problem, so
 * they can run in any order.
 */
#include "kit/fit_groups.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "kit/arithmetic_test_support.h"
#include "kit/error.h"
#include "kit/fit.h"
#include "kit/fit_bands.h"
#include "kit/fit_observations.h"

namespace kit {
namespace {

// A parse failure is reported with EXPECT because gtest's ASSERT macros cannot be used in a
// function that returns a value. The caller therefore goes on with whatever was read.
Observations parsed(const std::string& text) {
  Observations o;
  std::string error;
  EXPECT_TRUE(parse_fit_observations(text, "obs.csv", o, error)) << error;
  return o;
}

// The message of the kit::Error (status 2) that `run` throws; "" for none.
template <typename Run>
std::string usage_message(Run run) {
  // An exception of another type is not caught here and fails the test through gtest. A run that
  // returns normally gives "", which cannot match a non-empty expected message.
  try {
    run();
  } catch (const Error& e) {
    EXPECT_EQ(e.status(), kUsageStatus) << e.what();
    return e.what();
  }
  return "";
}

TEST(FitGroups, GroupColumnIsTextAndWithoutOneEachXIsAGroup) {
  // The header's "Group" is matched whatever its case, and the quotes keep the comma inside the
  // second name from ending the field.
  const Observations named = parsed("x,t,c,Group\n30,1,0.1,bromide\n30,1,0.2,\"atra, zine\"\n"
                                    "30,2,0.3,bromide\n");
  ASSERT_TRUE(named.has_group);
  std::vector<std::size_t> of;
  // Names come in order of first appearance, and `of` holds one index into them for each
  // observation: bromide, the quoted name, bromide gives 0, 1, 0.
  EXPECT_EQ(observation_groups(named, of), (std::vector<std::string>{"bromide", "atra, zine"}));
  EXPECT_EQ(of, (std::vector<std::size_t>{0, 1, 0}));

  const Observations by_x = parsed("x,t,c\n10,1,0.1\n2.5,1,0.2\n10,2,0.3\n");
  EXPECT_FALSE(by_x.has_group);
  // The order is again that of appearance, not of size: 10 comes before 2.5.
  EXPECT_EQ(observation_groups(by_x, of), (std::vector<std::string>{"10", "2.5"}));
  EXPECT_EQ(of, (std::vector<std::size_t>{0, 1, 0}));

  Observations o;
  std::string error;
  EXPECT_FALSE(parse_fit_observations("x,t,c,group\n1,2,3,A\n1,3,4,\n", "obs.csv", o, error));
  EXPECT_EQ(error, "obs.csv, line 3: group is empty");
  EXPECT_FALSE(parse_fit_observations("x,group,t,c,GROUP\n1,A,2,3,B\n", "obs.csv", o, error));
  EXPECT_EQ(error, "obs.csv, line 1: the header names column 'group' twice");
}

TEST(FitGroups, Selection) {
  const Observations obs = parsed("x,t,c,group,y\n10,1,0.1,A,0\n20,1,0.2,A,5\n10,2,0.3,B,5\n"
                                  "20,2,0.4,B,0\n");
  const struct {
    // Conditions are joined by "and", with each other and with the group: x=20 keeps 0.2 and 0.4,
    // and adding y=5 leaves 0.2.
    std::vector<std::string> where;
    std::string group;
    std::vector<double> c;  // the observations kept
  } cases[] = {
      {{"x=10"}, "", {0.1, 0.3}},
      {{"x=1e1"}, "", {0.1, 0.3}},  // compared as numbers
      {{"group=B"}, "", {0.3, 0.4}},
      {{"X = 20"}, "", {0.2, 0.4}},
      {{"x=20", "y=5"}, "", {0.2}},
      {{"t=2"}, "A", {}},  // below: nothing meets both
      {{}, "A", {0.1, 0.2}},
      {{"y=0"}, "B", {0.4}},
  };
  for (const auto& k : cases) {
    // An empty list stands for a refusal, and the message is written out for one case. Another
    // case with nothing kept would need its own message here.
    if (k.c.empty()) {
      EXPECT_EQ(usage_message([&] { select_observations(obs, k.where, k.group); }),
                "--where t=2, --group A: no observation meets them all");
      continue;
    }
    const Observations kept = select_observations(obs, k.where, k.group);
    std::vector<double> c;
    // The four concentrations differ from each other, so the list of those kept identifies the
    // rows and their order.
    for (const ObservedPoint& o : kept.points) c.push_back(o.c);
    EXPECT_EQ(c, k.c) << k.group;
    EXPECT_TRUE(kept.has_group);
  }
  // Without a group column a group is an x.
  const Observations by_x = parsed("x,t,c\n10,1,0.1\n20,1,0.2\n");
  // The group made from x is named "20", yet "20.0" finds it, so a group that is an x is compared
  // by number and not by spelling.
  EXPECT_EQ(select_observations(by_x, {}, "20.0").points.at(0).c, 0.2);

  const struct {
    // A pointer lets each entry choose between observations with a group column and those without;
    // the wording of the refusal depends on which it is.
    const Observations* obs;
    std::vector<std::string> where;
    std::string group;
    std::string error;
  } refused[] = {
      {&obs, {"x"}, "", "--where x: expected COLUMN=VALUE (x, t, group, y or z)"},
      {&obs, {"=3"}, "", "--where =3: expected COLUMN=VALUE (x, t, group, y or z)"},
      {&obs, {"x="}, "", "--where x=: expected COLUMN=VALUE (x, t, group, y or z)"},
      {&obs, {"depth=3"}, "", "--where depth=3: no column 'depth' to select by (x, t, group, y or z)"},
      {&obs, {"z=0"}, "", "--where z=0: the observations have no z column"},
      {&obs, {"x=ten"}, "", "--where x=ten: x is compared as a number, and 'ten' is not one"},
      {&obs, {"x=30"}, "", "--where x=30: no observation has x = 30 (its values are 10, 20)"},
      {&obs, {"group=C"}, "", "--where group=C: no observation has group = C (its values are A, B)"},
      {&obs, {}, "C", "--group C: no such group (the groups are A, B)"},
      {&by_x, {"group=A"}, "",
       "--where group=A: the observations have no group column (without one each x is a group: "
       "select it with x=VALUE)"},
      {&by_x, {}, "30",
       "--group 30: no such group (the groups are 10, 20: without a group column each x is a "
       "group)"},
  };
  for (const auto& k : refused) {
    EXPECT_EQ(usage_message([&] { select_observations(*k.obs, k.where, k.group); }), k.error);
  }
}

// A shared-parameter fit's reference, from kit/fit_groups_reference.py.
struct GroupCase {
  const char* name;
  int boundary;
  double pulse;
  double velocity;  // 0: fitted
  const char* fit;
  const char* per_group;
  const char* group_names;  // "" each: no group column
  std::vector<double> start;  // the fitted parameters', a group's own once
  // One index per observation into the names in group_names. It is not read when those names are
  // empty, since x then tells the groups apart.
  std::vector<int> group;
  std::vector<double> x, t, c;
  // One entry per fitted value in each list: the shared values first, then each group's own.
  std::vector<double> estimate, standard_error, low, high;
  double rss;
  std::vector<double> correlation;
};

#include "kit/fit_groups_reference.inc"

// std::getline yields no item after a final comma, so that last empty one is added by hand: ",,"
// gives three empty names. An empty text gives an empty list.
std::vector<std::string> split(const std::string& text) {
  std::vector<std::string> out;
  std::stringstream in(text);
  for (std::string item; std::getline(in, item, ',');) out.push_back(item);
  if (!text.empty() && text.back() == ',') out.push_back("");
  return out;
}

FitParameter parameter_of(const std::string& name) {
  FitParameter p;
  EXPECT_TRUE(fit_parameter_of(name, p)) << name;
  return p;
}

struct Problem {
  Case start;
  Observations obs;
  FitOptions options;
};

Problem problem_of(const GroupCase& k) {
  Problem p;
  p.start.arithmetic = kDefaultArithmetic;
  p.start.boundary =
      k.boundary == 1 ? solutions::Boundary::kFirstType : solutions::Boundary::kThirdType;
  // A pulse of 0 in the table means none, so the optional stays unset and no second term is
  // subtracted.
  if (k.pulse != 0) p.start.pulse = k.pulse;
  // When velocity is fitted the table holds 0 for it, and the 1.0 set here gives way to the start
  // value in the loop below.
  p.start.velocity = k.velocity != 0 ? k.velocity : 1.0;
  const std::vector<std::string> fitted = split(k.fit);
  for (std::size_t j = 0; j < fitted.size(); ++j) {
    const FitParameter q = parameter_of(fitted[j]);
    p.options.fit.push_back(q);
    // This sets whichever of dispersion and dispersivity is being fitted. The 1.0 lasts until
    // fit_parameter_value, used just below as a reference to the field, writes the table's start
    // over it.
    if (q == FitParameter::kDispersion) p.start.dispersion = 1.0;
    if (q == FitParameter::kDispersivity) p.start.dispersivity = 1.0;
    fit_parameter_value(p.start, q) = k.start[j];
  }
  // The table names a single parameter here. Tests that need another list replace it after this
  // function returns.
  p.options.per_group.push_back(parameter_of(k.per_group));
  const std::vector<std::string> names = split(k.group_names);
  // An empty first name means the row has no group column. at() throws if group_names is an empty
  // text, so unnamed groups still need their commas.
  p.obs.has_group = !names.at(0).empty();
  for (std::size_t i = 0; i < k.x.size(); ++i) {
    ObservedPoint o{k.x[i], k.t[i], k.c[i]};
    if (p.obs.has_group) o.group = names.at(static_cast<std::size_t>(k.group[i]));
    p.obs.points.push_back(o);
  }
  return p;
}

// Several records in one fit, some parameters shared and some each
// record's own, against scipy's least squares on the mpmath model of the
// same joint problem: estimates, standard errors, intervals, RSS and
// correlations, in either arithmetic (the engine's derivatives, group by
// group, or differences).
TEST(FitGroups, SharedParametersAgainstAJointReferenceFit) {
  for (const Arithmetic arithmetic : test_arithmetics())
    for (const GroupCase& k : kGroupCases) {
      SCOPED_TRACE(std::string(k.name) + " " + arithmetic_name(arithmetic));
      Problem problem = problem_of(k);
      problem.start.arithmetic = arithmetic;
      const FitResult r = fit(problem.start, problem.obs, problem.options);
      // ASSERT leaves the whole test, so after a fit that fails to converge the remaining cases
      // and arithmetics are not run.
      ASSERT_TRUE(r.converged) << r.reason;
      const std::size_t p = k.estimate.size();
      ASSERT_EQ(r.p, p);
      ASSERT_EQ(r.fitted.size(), p);
      EXPECT_NEAR(r.rss, k.rss, 1e-6 * k.rss);
      // The fitted values in the reference's order: the shared ones, then
      // each group's own.
      std::size_t j = 0;
      // The parameters include fixed ones, which are skipped without advancing j, so j stays in
      // step with r.fitted and the reference. For the two tracers it runs over dispersion, then
      // the retardation of each.
      for (const ParameterResult& q : r.parameters) {
        if (q.fixed) continue;
        ASSERT_LT(j, p);
        SCOPED_TRACE(fitted_label(r, j));
        EXPECT_EQ(q.parameter, r.fitted[j]);
        EXPECT_EQ(q.group, r.fitted_group[j]);
        EXPECT_NEAR(q.estimate, k.estimate[j], 1e-6 * std::fabs(k.estimate[j]));
        ASSERT_TRUE(q.standard_error);
        EXPECT_NEAR(*q.standard_error, k.standard_error[j], 1e-4 * k.standard_error[j]);
        // Estimates are held to 1e-6, errors and interval ends to 1e-4. The absolute value keeps
        // the tolerance positive if an interval's end is below zero.
        EXPECT_NEAR(*q.ci_low, k.low[j], 1e-4 * std::fabs(k.low[j]));
        EXPECT_NEAR(*q.ci_high, k.high[j], 1e-4 * std::fabs(k.high[j]));
        if (q.group != kFitShared) {
          Case own = fitted_case_of(r, q.group);
          // The group's case must hold the very same double, hence exact equality and no
          // tolerance.
          EXPECT_EQ(fit_parameter_value(own, q.parameter), q.estimate);
        }
        ++j;
      }
      // The check inside the loop catches too many fitted values; this one catches too few.
      EXPECT_EQ(j, p);
      for (std::size_t a = 0; a < p; ++a) {
        for (std::size_t b = 0; b < p; ++b) {
          ASSERT_TRUE(r.correlation[a][b]);
          // Correlations lie between -1 and 1 and may be near 0, where a tolerance relative to the
          // value would shrink to nothing.
          EXPECT_NEAR(*r.correlation[a][b], k.correlation[a * p + b], 1e-4);
        }
      }
    }
}

// Where every fitted parameter is a group's own, the groups do not
// interact: each group's estimates are those of fitting it alone.
TEST(FitGroups, OwnValuesOnlyEqualSeparateFits) {
  const GroupCase& k = kGroupCases[0];
  Problem problem = problem_of(k);
  // Making the whole fit list per-group leaves nothing shared, which is what separates the joint
  // problem into independent ones.
  problem.options.per_group = problem.options.fit;
  const FitResult joint = fit(problem.start, problem.obs, problem.options);
  ASSERT_TRUE(joint.converged);
  ASSERT_EQ(joint.groups.size(), 3u);
  for (std::size_t g = 0; g < joint.groups.size(); ++g) {
    Problem alone = problem;
    alone.options.per_group.clear();
    // The group is selected by the name the joint fit gave it, and per_group is cleared above
    // because one record has nothing to divide.
    alone.obs = select_observations(problem.obs, {}, joint.groups[g]);
    const FitResult single = fit(alone.start, alone.obs, alone.options);
    ASSERT_TRUE(single.converged);
    for (FitParameter q : problem.options.fit) {
      Case together = joint.group_cases[g], apart = single.fitted_case;
      EXPECT_NEAR(fit_parameter_value(together, q), fit_parameter_value(apart, q),
                  1e-7 * std::fabs(fit_parameter_value(apart, q)))
          << joint.groups[g];
    }
  }
}

// The bands of a group's curve come from its own case: at the observations
// their value is the fitted one, and another group's own value moves them
// not at all.
TEST(FitGroups, BandsOfEachGroupFromItsOwnCase) {
  const Problem problem = problem_of(kGroupCases[1]);
  const FitResult r = fit(problem.start, problem.obs, problem.options);
  ASSERT_TRUE(r.converged);
  for (std::size_t g = 0; g < r.groups.size(); ++g) {
    std::vector<double> x, t, fitted;
    for (const FittedPoint& o : r.observations) {
      // A fitted point's group is an index into r.groups, unlike an observed point's group, which
      // is text.
      if (o.group != g) continue;
      x.push_back(o.x);
      t.push_back(o.t);
      fitted.push_back(o.fitted);
    }
    std::vector<double> value;
    // The gradients come point by point with r.p entries each, so point i and fitted value k meet
    // at i * r.p + k.
    const std::vector<double> gradient = concentration_gradients(r, x, t, value, g);
    for (std::size_t i = 0; i < x.size(); ++i) {
      // The 1e-12 keeps the tolerance above zero where the fitted value is 0 or very small.
      EXPECT_NEAR(value[i], fitted[i], 1e-12 + 1e-10 * std::fabs(fitted[i]));
      for (std::size_t k = 0; k < r.p; ++k) {
        if (!fitted_applies(r, k, g)) {
          // Exact zero is required: another group's own value takes no part in this curve, so even
          // a rounding residue would be wrong.
          EXPECT_EQ(gradient[i * r.p + k], 0.0);
        }
      }
    }
  }
  const BandTable table = band_table(r, 5, 0.95);
  EXPECT_EQ(table.groups, r.groups);
  // Five times for each of two groups make ten rows, group 0 in rows 0 to 4 and group 1 in rows 5
  // to 9.
  ASSERT_EQ(table.rows.size(), 10u);
  EXPECT_EQ(table.rows[4].group, 0u);
  EXPECT_EQ(table.rows[5].group, 1u);
  // Each group's times reach its own last observation.
  EXPECT_EQ(table.rows[4].t, 60.0);
  EXPECT_EQ(table.rows[9].t, 120.0);
  EXPECT_EQ(band_csv(table).substr(0, 8), "group,x,");
}

// The curves depend on V/R and D/R alone: two tracers with a retardation
// each cannot share a fitted velocity and dispersion too, and the warning
// names the groups' own values.
TEST(FitGroups, SingularSplitNamesTheGroupsOwnValues) {
  Problem problem = problem_of(kGroupCases[1]);
  // Doubling velocity, dispersion and both retardations leaves V/R and D/R as they were, so the
  // data cannot fix the four together. Velocity is added last here but comes first in the warning,
  // so the names do not follow the order of the fit list.
  problem.options.fit.push_back(FitParameter::kVelocity);
  const FitResult r = fit(problem.start, problem.obs, problem.options);
  ASSERT_FALSE(r.warnings.empty());
  // rfind with position 0 can match at the very start only, so this tests for a prefix and lets
  // the warning go on after it.
  EXPECT_EQ(r.warnings[0].rfind("velocity, dispersion, retardation[bromide] and "
                                "retardation[atrazine] cannot be told apart from these data",
                                0),
            0u)
      << r.warnings[0];
  EXPECT_FALSE(r.parameters[0].standard_error);
}

TEST(FitGroups, Refusals) {
  Problem problem = problem_of(kGroupCases[0]);
  const struct {
    std::vector<FitParameter> per_group;
    std::size_t keep;  // observations kept of the last group
    std::string error;
  } cases[] = {
      {{FitParameter::kRetardation}, 25,
       "--per-group retardation: retardation is not fitted (--fit); only a fitted parameter can "
       "have a value of its own in each group"},
      {{FitParameter::kDispersivity, FitParameter::kDispersivity}, 25,
       "--per-group names dispersivity twice"},
      {{FitParameter::kDispersivity, FitParameter::kVelocity}, 2,
       "group 40 has 2 observations with a weight other than 0 for its own velocity and "
       "dispersivity: a group must have more observations than the parameters it has of its "
       "own"},
  };
  for (const auto& k : cases) {
    Problem p = problem;
    p.options.per_group = k.per_group;
    std::size_t last = 0;
    Observations kept = p.obs;
    kept.points.clear();
    for (const ObservedPoint& o : p.obs.points) {
      // The counter moves only for points at x = 40, because the left side is tested first. With
      // keep = 2 the first two are kept and the later ones dropped, which leaves two observations
      // for two own parameters, one too few.
      if (o.x == 40 && last++ >= k.keep) continue;
      kept.points.push_back(o);
    }
    EXPECT_EQ(usage_message([&] { fit(p.start, kept, p.options); }), k.error);
  }
}

}  // namespace
}  // namespace kit
