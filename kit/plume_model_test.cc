/*
 * Pins down what derive_plume accepts, what it computes and the exact words it refuses with. A
 * patch case that fits together is built through set_case_option and tests append changes to it;
 * cases that lack something start from an empty Case, since appending cannot take an option away.
 * Refusals are compared as whole strings, so rewording a message or reordering the checks shows up
 * here. The last test turns to derive, the 1-D counterpart, which must turn a plume's options
 * down.
 */
#include "kit/plume_model.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "kit/case_sources.h"

namespace kit {
namespace {

// A patch at the water table, every value set through the options' own
// setter, then changed by each case below.
Case patch_case(const std::vector<std::pair<const char*, const char*>>& changes = {}) {
  Case c;
  std::vector<std::pair<const char*, const char*>> options = {
      {"source", "patch"},        {"velocity", "2"},
      {"dispersivity", "10"},      {"diffusion", "0.5"},
      {"dispersivity-transverse", "1"}, {"dispersivity-vertical", "0.25"},
      {"source-width", "30"},      {"source-thickness", "4"},
      {"aquifer-thickness", "12"}, {"water-table", "true"},
      {"x", "0:100:5"},            {"y", "-10,0,10"},
      {"z", "0,2,12"},             {"t", "1,5"}};
  // Changes go after the defaults, so an option named in both is set twice and the later text
  // holds: source-thickness becomes 4 and then 12.5 in the case that expects 12.5 in its message.
  // Put in front, the changes would be overwritten.
  options.insert(options.end(), changes.begin(), changes.end());
  std::string error;
  for (const auto& [name, text] : options) {
    // A fatal ASSERT_TRUE cannot be used in a function that returns a value, so a refused option
    // is reported and the loop goes on.
    EXPECT_TRUE(set_case_option(c, name, text, error)) << name << ": " << error;
  }
  return c;
}

TEST(PlumeModel, EachAxisHasItsDispersivityTimesSpeedPlusDiffusion) {
  Case c = patch_case({{"velocity", "2"}, {"decay", "0.1"}, {"decay-phase", "both"},
                       {"retardation", "1.5"}, {"c0", "9"}, {"source-decay", "0.01"},
                       {"tolerance", "1e-8"}});
  PlumeModel m;
  std::string error;
  ASSERT_TRUE(derive_plume(c, m, error)) << error;
  EXPECT_EQ(m.source, PlumeSource::kPatch);
  EXPECT_EQ(m.velocity, 2.0);
  // With V = 2 and DM = 0.5: Dx = 10 * 2 + 0.5 = 20.5, Dy = 1 * 2 + 0.5 = 2.5, Dz = 0.25 * 2 + 0.5
  // = 1. These are exact in binary, so EXPECT_EQ needs no tolerance.
  EXPECT_EQ(m.dispersion_x, 20.5);
  EXPECT_EQ(m.dispersion_y, 2.5);
  EXPECT_EQ(m.dispersion_z, 1.0);
  EXPECT_EQ(m.retardation, 1.5);
  EXPECT_EQ(m.decay, 0.1);
  EXPECT_EQ(m.decay_phase, DecayPhase::kBoth);
  EXPECT_EQ(m.c0, 9.0);
  EXPECT_EQ(m.width, 30.0);
  EXPECT_EQ(m.thickness, 4.0);
  EXPECT_EQ(m.aquifer_thickness, 12.0);
  EXPECT_TRUE(m.water_table);
  EXPECT_EQ(m.source_decay, 0.01);
  EXPECT_EQ(m.tolerance, 1e-8);
  EXPECT_FALSE(m.approximation);
  EXPECT_FALSE(m.compare);

  // A given D is the longitudinal one alone; the others have no diffusion
  // then.
  c = patch_case({{"dispersivity", "1"}});
  // The helper has set a dispersivity, and a case with both that and a given D is refused, so the
  // field is emptied first.
  c.dispersivity.reset();
  c.diffusion.reset();
  c.dispersion = 7.0;
  ASSERT_TRUE(derive_plume(c, m, error)) << error;
  // Dx is the given 7 as it stands; the others still come from V = 2: Dy = 1 * 2 = 2 and Dz = 0.25
  // * 2 = 0.5.
  EXPECT_EQ(m.dispersion_x, 7.0);
  EXPECT_EQ(m.dispersion_y, 2.0);
  EXPECT_EQ(m.dispersion_z, 0.5);
  // The model was filled above with a tolerance of 1e-8, so this also shows that a second call
  // does not leave the first one's value behind.
  EXPECT_EQ(m.tolerance, kDefaultPlumeTolerance);
}

// A well is a 2-D source: it passes without a vertical dispersivity, width or thickness and keeps
// Dz at 0, where a patch with Dz = 0 is refused. Its x = -20 is taken too, although a patch may
// not have a negative x.
TEST(PlumeModel, MassRateSourcesTakeXUpstreamAndNoGeometry) {
  Case c;
  std::string error;
  for (const auto& [name, text] :
       std::vector<std::pair<const char*, const char*>>{{"source", "well"},
                                                        {"velocity", "1"},
                                                        {"dispersion", "3"},
                                                        {"dispersivity-transverse", "0.2"},
                                                        {"mass-rate", "5"},
                                                        {"porosity", "0.3"},
                                                        {"x", "-20,0,20"},
                                                        {"t", "10"}}) {
    ASSERT_TRUE(set_case_option(c, name, text, error)) << error;
  }
  PlumeModel m;
  ASSERT_TRUE(derive_plume(c, m, error)) << error;
  EXPECT_EQ(m.mass_rate, 5.0);
  EXPECT_EQ(m.porosity, 0.3);
  EXPECT_EQ(m.dispersion_z, 0.0);
  EXPECT_FALSE(m.aquifer_thickness);
}

// The approximation has no form for a bottom, a depleting source or a pulse.
TEST(PlumeModel, CompareSetsTheApproximationBesideTheExactValue) {
  // The helper's aquifer thickness of 12 rules the approximation out, so it is emptied here;
  // otherwise the accepted cases below would be refused.
  const auto unbounded = [](std::vector<std::pair<const char*, const char*>> changes) {
    Case c = patch_case(std::move(changes));
    c.plume.aquifer_thickness.reset();
    return c;
  };
  PlumeModel m;
  std::string error;
  ASSERT_TRUE(derive_plume(unbounded({{"approximation", "domenico"}}), m, error)) << error;
  EXPECT_TRUE(m.approximation);
  EXPECT_FALSE(m.compare);
  ASSERT_TRUE(derive_plume(unbounded({{"approximation", "domenico"}, {"compare", "true"}}), m,
                           error))
      << error;
  // With both options given, compare wins and approximation is false. The two flags must not be
  // set together: evaluate in the table code skips the exact values when approximation is set,
  // which would leave nothing to compare with.
  EXPECT_FALSE(m.approximation);
  EXPECT_TRUE(m.compare);
  // The first case keeps the helper's thickness of 12, which is the reason for its refusal. Each
  // message starts with the option that asked for the approximation, so both ways of asking are
  // covered.
  const struct {
    Case c;
    const char* error;
  } refused[] = {
      {patch_case({{"compare", "true"}}),
       "--compare: the Domenico approximation has no form with --aquifer-thickness"},
      {unbounded({{"approximation", "domenico"}, {"source-decay", "0.1"}}),
       "--approximation domenico: the Domenico approximation has no form with --source-decay"},
      {unbounded({{"compare", "true"}, {"pulse", "3"}}),
       "--compare: the Domenico approximation has no form with --pulse"},
  };
  for (const auto& k : refused) {
    EXPECT_FALSE(derive_plume(k.c, m, error));
    EXPECT_EQ(error, k.error);
  }
}

// Where a row breaks several rules, its text fixes which check comes first. Switching to a point
// source leaves both the width and the thickness out of place and the mass rate missing, yet the
// width is named.
TEST(PlumeModel, ACaseThatDoesNotFitTogetherNamesTheOptionAtFault) {
  const struct {
    // Limits are probed close to their edges: 1e-15 itself is too small a tolerance, while z = 12
    // in the default list lies on the aquifer's bottom and passes, so the refused depth is 12.01.
    // Dz = 0 needs two changes, as the vertical dispersivity or the diffusion alone would keep it
    // positive.
    std::vector<std::pair<const char*, const char*>> changes;
    const char* error;
  } cases[] = {
      {{{"source-thickness", "12.5"}},
       "--source-thickness 12.5 exceeds --aquifer-thickness 12: the source must fit in the "
       "aquifer"},
      {{{"x", "-1,0"}},
       "--x value -1 is behind the source plane of a patch source (x >= 0 there; point and "
       "well sources take x < 0)"},
      {{{"source", "line"}, {"source-thickness", "1"}, {"z", "0"}},
       "--source-thickness is a patch source's; it does not go with --source line"},
      {{{"source", "point"}},
       "--source-width is a line or patch source's; it does not go with --source point"},
      {{{"mass-rate", "1"}},
       "--mass-rate is a point or well source's; it does not go with --source patch"},
      {{{"tolerance", "1e-15"}}, "--tolerance must be above 1e-15 and at most 0.1, not 1e-15"},
      {{{"tolerance", "0.5"}}, "--tolerance must be above 1e-15 and at most 0.1, not 0.5"},
      {{{"velocity", "-2"}},
       "--velocity must be > 0 for a plume (the flow is along +x), not -2"},
      {{{"retardation", "0.9"}}, "--retardation must be >= 1 for a plume, not 0.9"},
      {{{"decay", "-0.01"}}, "--decay must be >= 0 for a plume, not -0.01"},
      {{{"boundary", "third"}},
       "--boundary is the 1-D model's (a deck gives it too); a plume's source is its "
       "boundary: leave it out with --source"},
      {{{"arithmetic", "calculator"}},
       "--arithmetic calculator is the 1-D model's; a plume is evaluated in double precision "
       "only"},
      {{{"z", "-1"}}, "--z value -1 is above the aquifer's top (z is the depth below it, >= 0)"},
      {{{"z", "12.01"}}, "--z value 12.01 is below the aquifer's bottom (--aquifer-thickness 12)"},
      {{{"source-width", "0"}}, "--source-width must be > 0, not 0"},
      {{{"dispersivity-transverse", "-1"}}, "--dispersivity-transverse must be >= 0, not -1"},
      {{{"dispersivity-vertical", "0"}, {"diffusion", "0"}},
       "--dispersivity-vertical and --diffusion give Dz = 0, which must be > 0"},
      {{{"source-decay", "-0.1"}}, "--source-decay must be >= 0, not -0.1"},
      {{{"aquifer-thickness", "0"}}, "--aquifer-thickness must be > 0, not 0"},
      {{{"dispersion", "3"}}, "--dispersion and --dispersivity exclude each other (D = A |V| + DM)"},
      {{{"pulse", "0"}}, "--pulse must be > 0, not 0"},
  };
  for (const auto& k : cases) {
    PlumeModel m;
    std::string error;
    // patch_case expects the setter to accept every option, so a value such as a velocity of -2
    // must pass there and be refused only by derive_plume.
    EXPECT_FALSE(derive_plume(patch_case(k.changes), m, error)) << k.error;
    EXPECT_EQ(error, k.error);
  }
}

// Leaving out what a source needs.
TEST(PlumeModel, WhatASourceNeedsIsRequired) {
  // Each row gives what its source needs but for one option that is missing, out of place or out
  // of range. A given D does not spare the transverse dispersivity, since it covers the
  // longitudinal axis alone. For a well c0 is refused merely for being given, so a Case must tell
  // a c0 that was set from one that was not.
  const struct {
    std::vector<std::pair<const char*, const char*>> options;
    const char* error;
  } cases[] = {
      {{{"source", "point"}, {"velocity", "1"}, {"dispersion", "1"},
        {"dispersivity-transverse", "0.1"}, {"dispersivity-vertical", "0.1"},
        {"mass-rate", "2"}, {"x", "1"}, {"t", "1"}},
       "--porosity is required for a point source: it turns --mass-rate into pore-water "
       "concentration"},
      {{{"source", "well"}, {"velocity", "1"}, {"dispersion", "1"},
        {"dispersivity-transverse", "0.1"}, {"porosity", "0.2"}, {"x", "1"}, {"t", "1"}},
       "--mass-rate is required for a well source"},
      {{{"source", "well"}, {"velocity", "1"}, {"dispersion", "1"},
        {"dispersivity-transverse", "0.1"}, {"mass-rate", "1"}, {"porosity", "0.2"},
        {"c0", "3"}, {"x", "1"}, {"t", "1"}},
       "--c0 is a line or patch source's concentration; a point or well source releases "
       "--mass-rate; it does not go with --source well"},
      {{{"source", "well"}, {"velocity", "1"}, {"dispersion", "1"},
        {"dispersivity-transverse", "0.1"}, {"mass-rate", "1"}, {"porosity", "1.5"},
        {"x", "1"}, {"t", "1"}},
       "--porosity must be > 0 and <= 1, not 1.5"},
      {{{"source", "line"}, {"velocity", "1"}, {"dispersion", "1"}, {"x", "1"}, {"t", "1"},
        {"source-width", "2"}},
       "--dispersivity-transverse is required for a line source (Dy = AT |V| + DM)"},
      {{{"source", "patch"}, {"velocity", "1"}, {"dispersion", "1"},
        {"dispersivity-transverse", "0.1"}, {"source-width", "2"}, {"source-thickness", "1"},
        {"x", "1"}, {"t", "1"}},
       "--dispersivity-vertical is required for a patch source (Dz = AV |V| + DM)"},
      {{{"source", "line"}, {"velocity", "1"}, {"dispersion", "1"},
        {"dispersivity-transverse", "0.1"}, {"x", "1"}, {"t", "1"}},
       "--source-width is required for a line source"},
      {{{"source", "line"}, {"velocity", "1"}, {"dispersion", "1"},
        {"dispersivity-transverse", "0.1"}, {"source-width", "2"}, {"z", "1"}, {"x", "1"},
        {"t", "1"}},
       "--z is a 3-D source's; it does not go with --source line"},
      {{{"source", "well"}, {"velocity", "1"}, {"dispersion", "1"},
        {"dispersivity-transverse", "0.1"}, {"mass-rate", "1"}, {"porosity", "0.3"},
        {"approximation", "domenico"}, {"x", "1"}, {"t", "1"}},
       "--approximation is a line or patch source's; it does not go with --source well"},
      {{{"source", "line"}, {"dispersion", "1"}, {"dispersivity-transverse", "0.1"},
        {"source-width", "2"}, {"x", "1"}, {"t", "1"}},
       "--velocity is required"},
      {{{"source", "line"}, {"velocity", "1"}, {"dispersion", "1"},
        {"dispersivity-transverse", "0.1"}, {"source-width", "2"}, {"x", "1"}},
       "--t is required (a list, a:b:n or a:b:nlog)"},
  };
  for (const auto& k : cases) {
    Case c;
    std::string error;
    for (const auto& [name, text] : k.options) {
      ASSERT_TRUE(set_case_option(c, name, text, error)) << error;
    }
    PlumeModel m;
    EXPECT_FALSE(derive_plume(c, m, error)) << k.error;
    EXPECT_EQ(error, k.error);
  }
}

// The 1-D model refuses a plume's options, naming the first one given.
TEST(PlumeModel, TheOneDimensionalModelRefusesAPlumesOptions) {
  Case c;
  std::string error;
  for (const auto& [name, text] : std::vector<std::pair<const char*, const char*>>{
           {"boundary", "first"}, {"velocity", "1"}, {"dispersion", "1"}, {"x", "1"},
           {"t", "1"}, {"y", "0,1"}}) {
    ASSERT_TRUE(set_case_option(c, name, text, error)) << error;
  }
  Derived d;
  EXPECT_FALSE(derive(c, d, error));
  EXPECT_EQ(error, "--y is a plume's option: it goes with --source");
  // The y list is still set, so the changed message shows that derive looks at the source before
  // the options that go with it.
  ASSERT_TRUE(set_case_option(c, "source", "line", error));
  EXPECT_FALSE(derive(c, d, error));
  EXPECT_EQ(error,
            "--source (a plume) is for the table, times, plot and fit subcommands; this one takes "
            "the 1-D model");
}

}  // namespace
}  // namespace kit
