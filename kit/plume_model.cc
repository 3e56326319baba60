/*
 * Checks a plume case option by option and, if it holds together, turns it into the numbers a
 * plume solution needs. The checks stop at the first problem, whose message names the option at
 * fault. Their order matters: options that do not fit the source are refused first, then
 * non-finite numbers, and the range checks and derived dispersions after that rely on both. The
 * small helpers share one convention, returning true to go on, or filling the caller's error text
 * and returning false, so they chain with || and early returns.
 */
#include "kit/plume_model.h"

#include <cmath>
#include <limits>
#include <string_view>

#include "kit/number_text.h"

namespace kit {
namespace {

std::string source_words(PlumeSource s) {
  return std::string("a ") + plume_source_name(s) + " source";
}

// The result is always false, so a check can set its message and fail in a single return
// statement.
bool refuse(std::string& error, std::string message) {
  error = std::move(message);
  return false;
}

// An option that was not given passes; whether it is required is tested separately. Both NaN and
// the infinities are refused.
bool finite(const char* option, const std::optional<double>& value, std::string& error) {
  if (!value || std::isfinite(*value)) return true;
  return refuse(error, std::string("--") + option + " must be a finite number");
}

// +inf would pass this comparison, so the finite check has to come first.
bool positive(const char* option, const std::optional<double>& value, std::string& error) {
  if (!value || *value > 0.0) return true;
  return refuse(error, std::string("--") + option + " must be > 0, not " + shortest(*value));
}

// Zero passes, which lets a dispersivity be 0 where diffusion alone supplies the spreading.
bool non_negative(const char* option, const std::optional<double>& value, std::string& error) {
  if (!value || *value >= 0.0) return true;
  return refuse(error, std::string("--") + option + " must be >= 0, not " + shortest(*value));
}

// A list: given (x and t; y and z default to 0), its values finite; a time
// may be +inf, the steady state (`--t inf`, or an array from Python).
bool check_list(const char* option, const std::vector<double>& values, bool required,
                std::string& error) {
  if (required && values.empty()) {
    return refuse(error, std::string("--") + option + " is required (a list, a:b:n or a:b:nlog)");
  }
  // The string_view makes this a comparison of characters; == between the bare pointer and a
  // literal would compare addresses.
  const bool time = std::string_view(option) == "t";
  for (double v : values) {
    // NaN and -inf are refused for a time too. An empty optional list never enters the loop and
    // passes.
    if (std::isfinite(v) || (time && v == std::numeric_limits<double>::infinity())) continue;
    return refuse(error, std::string("--") + option +
                             (time ? " must be a finite number or +inf (the steady state)"
                                   : " must be a finite number"));
  }
  return true;
}

// Dy or Dz from its dispersivity: A |V| + DM, one rounding.
bool axis_dispersion(const char* option, const char* axis, double dispersivity, double V,
                     double DM, double& D, std::string& error) {
  // With A = 10, V = 0.5 and DM = 0.001 this gives 5.001. A product too large for a double becomes
  // infinite and is refused below. D is written before the test, so it holds the rejected value
  // after a failure.
  D = std::fma(dispersivity, std::fabs(V), DM);
  if (D > 0.0 && std::isfinite(D)) return true;
  return refuse(error, std::string("--") + option + " and --diffusion give " + axis + " = " +
                           shortest(D) + ", which must be > 0");
}

}  // namespace

// The caller must have set the source: it is dereferenced at once, without a test. On success
// error is left untouched. On failure m may be partly filled, because the dispersions are stored
// as they are derived, ahead of later checks; use m only after true.
bool derive_plume(const Case& c, PlumeModel& m, std::string& error) {
  const PlumeCase& p = c.plume;
  const PlumeSource s = *p.source;
  const std::string what = source_words(s);
  const bool three_d = three_dimensional(s);
  const bool mass = mass_rate_source(s);

  // The 1-D model's own choices have no meaning for a plume.
  if (c.boundary) {
    return refuse(error, "--boundary is the 1-D model's (a deck gives it too); a plume's "
                         "source is its boundary: leave it out with --source");
  }
  if (c.arithmetic != Arithmetic::kEngine) {
    return refuse(error, "--arithmetic calculator is the 1-D model's; a plume is evaluated "
                         "in double precision only");
  }
  if (c.concentration != engine::Mode::kResident) {
    return refuse(error, std::string("--concentration ") + concentration_name(c.concentration) +
                             " is the 1-D model's; a plume gives the resident concentration");
  }
  if (const std::string column = first_column_option(c); !column.empty()) {
    return refuse(error, "--" + column + " is a column's (the 1-D model's); leave it out with "
                         "--source");
  }

  // The options that do not fit the source.
  const struct {
    // For options held as optionals this is mostly plain presence, so --water-table set to false
    // still counts as given. The exceptions are c0, a bare number that counts as given only when
    // it differs from 1, and compare, which counts only when true.
    bool given;
    bool fits;
    const char* name;
    // Completes the sentence "--name is ...", so the text has to read on from there.
    const char* why;
  } misfits[] = {
      {p.source_width.has_value(), !mass, "source-width", "a line or patch source's"},
      {p.source_thickness.has_value(), s == PlumeSource::kPatch, "source-thickness",
       "a patch source's"},
      {p.mass_rate.has_value(), mass, "mass-rate", "a point or well source's"},
      {p.porosity.has_value(), mass, "porosity", "a point or well source's (it turns the mass "
                                                 "rate into concentration)"},
      {c.c0 != 1.0, !mass, "c0", "a line or patch source's concentration; a point or well "
                                 "source releases --mass-rate"},
      {p.aquifer_thickness.has_value(), three_d, "aquifer-thickness", "a 3-D source's"},
      {p.water_table.has_value(), three_d, "water-table", "a 3-D source's"},
      {p.dispersivity_vertical.has_value(), three_d, "dispersivity-vertical", "a 3-D source's"},
      {!p.z.empty(), three_d, "z", "a 3-D source's"},
      {p.approximation.has_value(), !mass, "approximation", "a line or patch source's"},
      {p.compare.value_or(false), !mass, "compare", "a line or patch source's"},
  };
  // Rows are tried in table order and the first misfit is reported. Past this loop, a z list, a
  // water table or an aquifer thickness implies a 3-D source, and a source thickness implies a
  // patch; later checks use them without asking about the source again.
  for (const auto& o : misfits) {
    if (o.given && !o.fits) {
      return refuse(error, std::string("--") + o.name + " is " + o.why + "; it does not go " +
                               "with --source " + plume_source_name(s));
    }
  }

  // The table refers to the optionals inside the case instead of copying them; a new optional
  // number needs a row here to be covered by the finite check.
  const struct {
    const char* name;
    const std::optional<double>& value;
  } numbers[] = {{"velocity", c.velocity},
                 {"dispersion", c.dispersion},
                 {"dispersivity", c.dispersivity},
                 {"diffusion", c.diffusion},
                 {"pulse", c.pulse},
                 {"source-width", p.source_width},
                 {"source-thickness", p.source_thickness},
                 {"mass-rate", p.mass_rate},
                 {"porosity", p.porosity},
                 {"aquifer-thickness", p.aquifer_thickness},
                 {"dispersivity-transverse", p.dispersivity_transverse},
                 {"dispersivity-vertical", p.dispersivity_vertical},
                 {"source-decay", p.source_decay},
                 {"tolerance", p.tolerance}};
  for (const auto& n : numbers) {
    if (!finite(n.name, n.value, error)) return false;
  }
  // These three are plain doubles with no absent state, so they cannot join the table above.
  if (!std::isfinite(c.c0)) return refuse(error, "--c0 must be a finite number");
  if (!std::isfinite(c.retardation)) return refuse(error, "--retardation must be a finite number");
  if (!std::isfinite(c.decay)) return refuse(error, "--decay must be a finite number");

  // The flow and the dispersion along it, as for the 1-D model.
  if (!c.velocity) return refuse(error, "--velocity is required");
  // This test and the two after it leave exactly one of --dispersion and --dispersivity, with
  // --diffusion present only beside the latter.
  if (c.dispersion && c.dispersivity) {
    return refuse(error, "--dispersion and --dispersivity exclude each other (D = A |V| + DM)");
  }
  if (c.diffusion && !c.dispersivity) {
    return refuse(error, "--diffusion goes with --dispersivity (D = A |V| + DM); with "
                         "--dispersion give D itself");
  }
  if (!c.dispersion && !c.dispersivity) {
    return refuse(error, "--dispersion or --dispersivity is required");
  }
  // The plume's solutions: flow along +x, a retardation of at least 1, no
  // growth.
  if (!(*c.velocity > 0.0)) {
    return refuse(error, "--velocity must be > 0 for a plume (the flow is along +x), not " +
                             shortest(*c.velocity));
  }
  if (!(c.retardation >= 1.0)) {
    return refuse(error, "--retardation must be >= 1 for a plume, not " +
                             shortest(c.retardation));
  }
  if (!(c.decay >= 0.0)) {
    return refuse(error, "--decay must be >= 0 for a plume, not " + shortest(c.decay));
  }
  if (!positive("pulse", c.pulse, error)) return false;
  const double V = *c.velocity;
  // DM is always 0 when --dispersion was given. Dy and Dz then come from their dispersivities
  // alone, and a transverse dispersivity of 0 is refused because it makes Dy = 0.
  const double DM = c.diffusion.value_or(0.0);
  if (c.dispersion) {
    m.dispersion_x = *c.dispersion;
    if (!(m.dispersion_x > 0.0)) {
      return refuse(error, "--dispersion must be > 0, not " + shortest(m.dispersion_x));
    }
  } else if (!axis_dispersion("dispersivity", "Dx", *c.dispersivity, V, DM, m.dispersion_x,
                              error)) {
    return false;
  }
  // Presence must be settled before the next step, which dereferences the value; the sign helper
  // by itself would let a missing one through.
  if (!p.dispersivity_transverse) {
    return refuse(error, std::string("--dispersivity-transverse is required for ") + what +
                             " (Dy = AT |V| + DM)");
  }
  if (!non_negative("dispersivity-transverse", p.dispersivity_transverse, error) ||
      !axis_dispersion("dispersivity-transverse", "Dy", *p.dispersivity_transverse, V, DM,
                       m.dispersion_y, error)) {
    return false;
  }
  // A source that is not 3-D keeps this 0, as it has no vertical spreading.
  m.dispersion_z = 0.0;
  if (three_d) {
    if (!p.dispersivity_vertical) {
      return refuse(error, std::string("--dispersivity-vertical is required for ") + what +
                               " (Dz = AV |V| + DM)");
    }
    if (!non_negative("dispersivity-vertical", p.dispersivity_vertical, error) ||
        !axis_dispersion("dispersivity-vertical", "Dz", *p.dispersivity_vertical, V, DM,
                         m.dispersion_z, error)) {
      return false;
    }
  }

  // The source.
  if (mass) {
    if (!p.mass_rate) return refuse(error, "--mass-rate is required for " + what);
    if (!p.porosity) {
      return refuse(error, "--porosity is required for " + what +
                               ": it turns --mass-rate into pore-water concentration");
    }
    // A porosity of exactly 1 is accepted; 0 is not.
    if (!(*p.porosity > 0.0 && *p.porosity <= 1.0)) {
      return refuse(error, "--porosity must be > 0 and <= 1, not " + shortest(*p.porosity));
    }
  } else {
    if (!p.source_width) return refuse(error, "--source-width is required for " + what);
    if (!positive("source-width", p.source_width, error)) return false;
    if (s == PlumeSource::kPatch) {
      if (!p.source_thickness) return refuse(error, "--source-thickness is required for " + what);
      if (!positive("source-thickness", p.source_thickness, error)) return false;
    }
  }
  if (!positive("aquifer-thickness", p.aquifer_thickness, error)) return false;
  // Equality passes: a source 5 thick fits an aquifer 5 thick.
  if (p.aquifer_thickness && p.source_thickness && *p.source_thickness > *p.aquifer_thickness) {
    return refuse(error, "--source-thickness " + shortest(*p.source_thickness) +
                             " exceeds --aquifer-thickness " +
                             shortest(*p.aquifer_thickness) +
                             ": the source must fit in the aquifer");
  }
  if (!non_negative("source-decay", p.source_decay, error)) return false;
  // The lower limit is itself refused while the upper one is accepted. A missing tolerance passes
  // and takes the default at the end.
  if (p.tolerance && !(*p.tolerance > kMinPlumeTolerance && *p.tolerance <= kMaxPlumeTolerance)) {
    return refuse(error, "--tolerance must be above " + shortest(kMinPlumeTolerance) +
                             " and at most " + shortest(kMaxPlumeTolerance) + ", not " +
                             shortest(*p.tolerance));
  }

  // The approximation's standard form knows no bottom, no depleting source
  // and no pulse.
  if (p.approximation || p.compare.value_or(false)) {
    // When both options are given the message names --compare, which also takes precedence in the
    // model below.
    const char* option = p.compare.value_or(false) ? "--compare" : "--approximation domenico";
    const struct {
      bool given;
      const char* name;
    } beyond[] = {{p.aquifer_thickness.has_value(), "--aquifer-thickness"},
                  {p.source_decay.value_or(0.0) != 0.0, "--source-decay"},
                  {c.pulse.has_value(), "--pulse"}};
    // A source decay given as 0 is no obstacle, since it means no depletion, but a pulse or an
    // aquifer thickness blocks the approximation at any value.
    for (const auto& b : beyond) {
      if (b.given) {
        return refuse(error, std::string(option) + ": the Domenico approximation has no " +
                                 "form with " + b.name);
      }
    }
  }

  // The points.
  if (!check_list("x", c.x, true, error) || !check_list("y", p.y, false, error) ||
      !check_list("z", p.z, false, error) || !check_list("t", c.t, true, error)) {
    return false;
  }
  if (!mass) {
    for (double x : c.x) {
      // The source plane itself, x = 0, is allowed.
      if (x < 0.0) {
        return refuse(error, "--x value " + shortest(x) + " is behind the source plane of " +
                                 what + " (x >= 0 there; point and well sources take x < 0)");
      }
    }
  }
  // Either option puts the aquifer's top at z = 0. With neither, the medium has no top and
  // negative z is accepted.
  const bool top = p.water_table.value_or(false) || p.aquifer_thickness;
  for (double z : p.z) {
    if (top && z < 0.0) {
      return refuse(error, "--z value " + shortest(z) +
                               " is above the aquifer's top (z is the depth below it, >= 0)");
    }
    // Both limits are inclusive: in an aquifer 10 thick, z = 0 and z = 10 pass and 10.5 is
    // refused.
    if (p.aquifer_thickness && z > *p.aquifer_thickness) {
      return refuse(error, "--z value " + shortest(z) + " is below the aquifer's bottom "
                           "(--aquifer-thickness " + shortest(*p.aquifer_thickness) + ")");
    }
  }

  // Nothing can fail from here on. The points were only checked, not stored, so they still have to
  // be read from the case.
  m.source = s;
  m.velocity = V;
  m.retardation = c.retardation;
  m.decay = c.decay;
  m.decay_phase = c.decay_phase;
  m.c0 = c.c0;
  // The zeros here and in the next three lines stand for quantities this kind of source does not
  // use; where the source needs one, its presence was enforced above.
  m.mass_rate = p.mass_rate.value_or(0.0);
  m.porosity = p.porosity.value_or(0.0);
  m.width = p.source_width.value_or(0.0);
  m.thickness = p.source_thickness.value_or(0.0);
  // Stays optional, as the pulse does, so that "no bottom" remains distinct from any thickness.
  m.aquifer_thickness = p.aquifer_thickness;
  m.water_table = p.water_table.value_or(false);
  m.source_decay = p.source_decay.value_or(0.0);
  m.pulse = c.pulse;
  m.tolerance = p.tolerance.value_or(kDefaultPlumeTolerance);
  m.compare = p.compare.value_or(false);
  // At most one of the two flags is set: giving both options yields compare alone, and giving
  // neither leaves both false.
  m.approximation = p.approximation.has_value() && !m.compare;
  return true;
}

}  // namespace kit
