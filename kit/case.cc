/*
 * Turns a case as the user states it into the parameters the solution routines take, refusing bad
 * combinations with a message that names the option. derive runs first for both kinds of 1-D case:
 * it checks the shared options, forms D, mu and the quotients by R, then fills Derived. When the
 * case needs the column solution it hands over to derive_column, which relies on the velocity, D
 * and boundary already settled there and adds the dimensionless model and inlet. Checks run in
 * sequence and the first failure ends the run, so later steps may dereference optionals that
 * earlier ones proved present.
 */
#include "kit/case.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "engine/flow.h"
#include "kit/number_text.h"

namespace kit {
namespace {

// Takes the option's bare name and adds the dashes itself. NaN and both infinities fail; on
// success error is left as it was.
bool finite_option(const char* option, double value, std::string& error) {
  if (std::isfinite(value)) return true;
  error = std::string("--") + option + " must be a finite number";
  return false;
}

// An option not given passes, so a required one needs its own presence check elsewhere.
bool finite_option(const char* option, const std::optional<double>& value, std::string& error) {
  return !value || finite_option(option, *value, error);
}

// Checks a list value by value and stops at the first bad one. An empty list counts as a missing
// option. The sign test comes after the finiteness test, so it never compares a NaN, which would
// slip past v < 0.
bool check_list(const char* option, const std::vector<double>& values, bool non_negative,
                std::string& error) {
  if (values.empty()) {
    error = std::string("--") + option + " is required (a list, a:b:n or a:b:nlog)";
    return false;
  }
  for (double v : values) {
    if (!finite_option(option, v, error)) return false;
    if (non_negative && v < 0.0) {
      error = std::string("--") + option + " value " + shortest(v) +
              " is below 0 (the domain is x >= 0)";
      return false;
    }
  }
  return true;
}

// Sets the message and returns false, so a check can refuse in one return statement.
bool refuse(std::string& error, std::string message) {
  error = std::move(message);
  return false;
}

// The column solution's dimensionless case from the dimensional one:
// Z = x / L, T = V t / L, P = V L / D; the model's omega given or formed
// from alpha; mu1, mu2 the decay of each part (liquid and sorbed, each by
// its capacity) times L / V; the inlet's times in T, the initial
// concentration and the production relative to C0.
bool derive_column(const Case& c, Derived& d, std::string& error) {
  const ColumnCase& k = c.column;
  const bool two_site = k.model == ColumnModel::kTwoSite;
  const bool two_region = k.model == ColumnModel::kTwoRegion;
  const bool nonequilibrium = two_site || two_region;
  // Tested before the column's numbers, so a case asking for the calculator hears of that first.
  // The message names the model when it is a nonequilibrium one, otherwise the first column option
  // found.
  if (c.arithmetic != Arithmetic::kEngine) {
    return refuse(error, std::string("--") +
                             (nonequilibrium ? "model " + std::string(column_model_name(k.model))
                                             : first_column_option(c)) +
                             " needs --arithmetic engine");
  }
  // derive has already refused a case without a velocity, so the dereference holds. Zero and
  // negative velocities, which derive itself lets through, must stop here because V divides L to
  // give the time scale.
  const double V = *c.velocity;
  if (!(V > 0.0)) {
    return refuse(error, "a column needs --velocity > 0, not " + shortest(V));
  }
  // The order matters: the equilibrium check below picks entries 0, 1, 3 and 4 by index. A new
  // entry belongs at the end, or those indices must change with it.
  const struct {
    const std::optional<double>& value;
    const char* name;
  } numbers[] = {{k.beta, "beta"},         {k.omega, "omega"},
                 {k.column_length, "column-length"}, {k.alpha, "alpha"},
                 {k.mobile_fraction, "mobile-fraction"}, {k.decay_sorbed, "decay-sorbed"},
                 {k.initial, "initial"},   {k.production, "production"},
                 {k.production_second, "production-second"}};
  for (const auto& n : numbers) {
    if (!finite_option(n.name, n.value, error)) return false;
  }
  // An equilibrium column has one part and no exchange, so beta, omega, alpha and the mobile
  // fraction are refused rather than ignored. Entry 2, the column length, is left out of this test
  // because an equilibrium column may give it.
  if (!nonequilibrium) {
    for (const auto& n : {numbers[0], numbers[1], numbers[3], numbers[4]}) {
      if (n.value) {
        return refuse(error, std::string("--") + n.name + " goes with --model two-site or "
                                                          "two-region");
      }
    }
    if (k.production_second) {
      return refuse(error, "--production-second goes with --model two-site or two-region");
    }
  }
  if (k.column_length && !(*k.column_length > 0.0)) {
    return refuse(error, "--column-length must be > 0, not " + shortest(*k.column_length));
  }
  if (k.beta && !(*k.beta > 0.0 && *k.beta <= 1.0)) {
    return refuse(error, "--beta must be in (0, 1], not " + shortest(*k.beta));
  }
  if (k.omega && !(*k.omega >= 0.0)) {
    return refuse(error, "--omega must be >= 0, not " + shortest(*k.omega));
  }
  if (k.alpha && !(*k.alpha >= 0.0)) {
    return refuse(error, "--alpha must be >= 0, not " + shortest(*k.alpha));
  }
  if (k.mobile_fraction && !(*k.mobile_fraction > 0.0 && *k.mobile_fraction <= 1.0)) {
    return refuse(error,
                  "--mobile-fraction must be in (0, 1], not " + shortest(*k.mobile_fraction));
  }
  if (k.mobile_fraction && two_site) {
    return refuse(error, "--mobile-fraction is the two-region model's");
  }
  if (k.omega && k.alpha) {
    return refuse(error, "--omega and --alpha exclude each other (omega is alpha made "
                         "dimensionless over --column-length)");
  }
  // Without a length L falls back to 1, and a given omega would then be read against an arbitrary
  // scale. Alpha needs no length, since its omega is formed below with the same L as the other
  // groups.
  if (k.omega && !k.column_length) {
    return refuse(error, "--omega needs --column-length, the L of omega's scale");
  }
  if (nonequilibrium && !k.omega && !k.alpha) {
    return refuse(error, std::string("--model ") + column_model_name(k.model) +
                             " needs --omega (with --column-length) or --alpha");
  }
  if (two_site && !k.beta) return refuse(error, "--model two-site needs --beta");
  if (two_region && !k.beta && !k.mobile_fraction) {
    return refuse(error, "--model two-region needs --beta or --mobile-fraction");
  }
  // With the next check this leaves at most one of pulse, step list and exponential, so the inlet
  // assignments further down cannot override one another's input.
  if (k.inlet_exponential && (c.pulse || !k.inlet.empty())) {
    return refuse(error, std::string("--inlet-exponential and --") + (c.pulse ? "pulse" : "inlet") +
                             " exclude each other");
  }
  if (c.pulse && !k.inlet.empty()) {
    return refuse(error, "--pulse and --inlet exclude each other (a pulse is --inlet 0:1,T0:0)");
  }
  const bool independent = c.decay_phase == DecayPhase::kIndependent;
  if (k.decay_sorbed && !independent) {
    return refuse(error, "--decay-sorbed goes with --decay-phase independent");
  }
  if (independent && !k.decay_sorbed) {
    return refuse(error, "--decay-phase independent needs --decay-sorbed, the sorbed phase's rate");
  }
  // The initial state and production are divided by c0 below; with c0 at 0 they would become
  // infinite or NaN.
  if ((k.initial || !k.initial_profile.empty() || k.production || k.production_second) &&
      c.c0 == 0.0) {
    return refuse(error, "--initial and --production are relative to --c0, which must not be 0");
  }

  const double L = k.column_length ? *k.column_length : 1.0;
  const double R = c.retardation;
  // Given a mobile fraction alone, beta equals phi, which shares the sorption in proportion to the
  // water: with phi 0.6 and R 2.5 the sorbed capacities are 0.9 and 0.6, both a share of R - 1.
  // The dereference holds because two-site was refused without beta and two-region without either.
  const double beta = nonequilibrium ? (k.beta ? *k.beta : *k.mobile_fraction) : 1.0;
  // The mobile water's share of the liquid: 1 but in the two-region model.
  const double phi = two_region && k.mobile_fraction ? *k.mobile_fraction : 1.0;
  // A phase not set by the switch keeps rate 0, so dissolved decay leaves the sorbed phase inert
  // and the reverse.
  double liquid = 0.0, sorbed = 0.0;  // the two phases' rates
  switch (c.decay_phase) {
    case DecayPhase::kDissolved:
      liquid = c.decay;
      break;
    case DecayPhase::kBoth:
      liquid = sorbed = c.decay;
      break;
    case DecayPhase::kSorbed:
      sorbed = c.decay;
      break;
    case DecayPhase::kIndependent:
      liquid = c.decay;
      sorbed = *k.decay_sorbed;
      break;
  }
  // The smaller of the two is reported, so the message shows a negative rate even when the other
  // is positive.
  if (liquid < 0.0 || sorbed < 0.0) {
    return refuse(error, "a column's decay rates must be >= 0 (no growth), not " +
                             shortest(std::min(liquid, sorbed)));
  }
  // With equal rates the share cancels, phi l + (beta R - phi) l = beta R l, so the fraction is
  // needed just where the phases differ.
  if (two_region && liquid != sorbed && !k.mobile_fraction) {
    return refuse(error, "--model two-region with a decay of one phase needs "
                         "--mobile-fraction, the mobile water's share");
  }
  // The sorbed capacities of the two parts (per volume of water): beta R
  // less the first part's water, the rest less the second's.
  const double sorbed1 = beta * R - phi;
  // The two capacities add up to R - 1. Two-site with beta 0.6 and R 2 has phi 1, giving 0.2 and
  // 0.8.
  const double sorbed2 = (1.0 - beta) * R - (1.0 - phi);
  // The small tolerance lets through a capacity that is zero but for rounding, as when beta equals
  // phi and R is 1.
  if (two_region && k.beta && k.mobile_fraction && (sorbed1 < -1e-12 || sorbed2 < -1e-12)) {
    return refuse(error, "--beta " + shortest(beta) + " with --mobile-fraction " +
                             shortest(phi) + " needs beta R >= PHI and (1 - beta) R >= 1 - PHI "
                             "(each region's water is part of its capacity)");
  }
  // Covers the cases the check above passes by, such as two-site: beta 0.4 with R 2 gives 0.8 - 1
  // = -0.2. With no sorbed decay the capacities do not affect mu1 or mu2, so such a case may go
  // on.
  if (sorbed != 0.0 && (sorbed1 < -1e-12 || sorbed2 < -1e-12)) {
    return refuse(error, "--beta, --retardation and the water's shares leave a part a "
                         "negative sorbed capacity, which a sorbed decay cannot act on");
  }
  // Rates are multiplied by this and times divided by it: with L 30 and V 10 it is 3, so a rate of
  // 0.1 becomes 0.3 and a time of 6 becomes T = 2.
  const double per_t = L / V;  // d t / d T
  column::Model& m = d.column_model;
  m.boundary = d.model.boundary;
  // The total concentration also runs in resident mode here; the caller's choice stays in
  // Derived's mode, which derive set from the case.
  switch (c.concentration) {
    case engine::Mode::kFlux:
      m.mode = column::Mode::kFlux;
      break;
    default:
      m.mode = column::Mode::kResident;
      break;
  }
  m.peclet = V * L / d.D;
  m.retardation = R;
  m.beta = beta;
  // For alpha 0.1, beta 0.6, R 2 and L / V = 3, two-site gives 0.1 * 0.4 * 2 * 3 = 0.24 and
  // two-region 0.3. The last branch is reached by the equilibrium model alone, since the others
  // were refused without omega or alpha.
  if (k.omega) {
    m.omega = *k.omega;
  } else if (k.alpha) {
    // Two-site: alpha the kinetic sites' rate; two-region: alpha per unit
    // water content (the transfer coefficient over theta).
    m.omega = two_site ? *k.alpha * (1.0 - beta) * R * per_t : *k.alpha * per_t;
  } else {
    m.omega = 0.0;
  }
  // The clamp keeps a capacity a hair below 0 from adding negative decay. With phi 1, liquid rate
  // 0.1, sorbed rate 0.05, capacities 0.2 and 0.8 and L / V = 3, mu1 is (0.1 + 0.01) * 3 = 0.33
  // and mu2 is 0.04 * 3 = 0.12.
  m.mu1 = (phi * liquid + std::max(0.0, sorbed1) * sorbed) * per_t;
  m.mu2 = nonequilibrium
              ? ((1.0 - phi) * liquid + std::max(0.0, sorbed2) * sorbed) * per_t
              : 0.0;
  if (!nonequilibrium) {
    // The equilibrium model: one part, all its capacity and its decay.
    m.mu1 = (liquid + std::max(0.0, R - 1.0) * sorbed) * per_t;
  }
  m.initial = k.initial ? *k.initial / c.c0 : 0.0;
  // Cleared first because the caller's Derived may still hold an earlier case's profile.
  m.initial_profile.clear();
  for (const ProfileStep& s : k.initial_profile) {
    if (!std::isfinite(s.value)) return refuse(error, "--initial must hold finite numbers");
    m.initial_profile.push_back(column::ProfileStep{s.x / L, s.value / c.c0});
    const std::size_t n = m.initial_profile.size();
    // Distances that differ as given can round to the same double, or overflow, once divided by L,
    // so the strict order is tested on the scaled values.
    if (!std::isfinite(m.initial_profile.back().x) ||
        (n > 1 && !(m.initial_profile[n - 1].x > m.initial_profile[n - 2].x))) {
      return refuse(error, "--initial distances too close to tell apart on the column's scale");
    }
  }
  m.production1 = k.production ? *k.production * per_t / c.c0 : 0.0;
  m.production2 = k.production_second ? *k.production_second * per_t / c.c0 : 0.0;
  column::Inlet& inlet = d.column_inlet;
  // The plain step is the default; a pulse, list or exponential replaces it.
  inlet = column::Inlet::step();
  if (c.pulse) inlet = column::Inlet::pulse(*c.pulse / per_t);
  if (!k.inlet.empty()) {
    // The step's own entries must go before the list is appended. Only the times are scaled: inlet
    // values are already relative to C0, as in the pulse written 0:1,T0:0.
    inlet.time.clear();
    inlet.value.clear();
    for (const InletStep& s : k.inlet) {
      inlet.time.push_back(s.time / per_t);
      inlet.value.push_back(s.value);
    }
  }
  if (k.inlet_exponential) {
    inlet = column::Inlet::decaying(k.inlet_exponential->time, k.inlet_exponential->value * per_t);
  }
  // Finite inputs can still overflow when multiplied or divided, for instance V L / D with a tiny
  // D, so the results are tested again.
  const double checks[] = {m.peclet, inlet.rate, m.omega, m.mu1, m.mu2, m.production1, m.production2};
  for (double v : checks) {
    if (!std::isfinite(v)) {
      return refuse(error, "the column's dimensionless parameters (P = V L / D, omega, "
                           "mu1, mu2, the production) are not finite numbers");
    }
  }
  // Same hazard as the profile distances: distinct times may coincide after scaling.
  for (std::size_t i = 1; i < inlet.time.size(); ++i) {
    if (!(inlet.time[i] > inlet.time[i - 1])) {
      return refuse(error, "--inlet times too close to tell apart on the column's scale");
    }
  }
  d.column_length = L;
  d.column_velocity = V;
  return true;
}

}  // namespace

const char* boundary_name(solutions::Boundary boundary) {
  return boundary == solutions::Boundary::kFirstType ? "first" : "third";
}

// No default label, so a compiler can warn when a new phase is not handled; the dissolved phase
// leaves the switch for the final return.
const char* decay_phase_name(DecayPhase phase) {
  switch (phase) {
    case DecayPhase::kBoth:
      return "both";
    case DecayPhase::kSorbed:
      return "sorbed";
    case DecayPhase::kIndependent:
      return "independent";
    case DecayPhase::kDissolved:
      break;
  }
  return "dissolved";
}

// The table's order decides which option a message names when several are given. The model comes
// before them all, and the decay phase last, so it is named only when nothing else marks the case
// as a column's. A step list read from a file is reported under the file option.
std::string first_column_option(const Case& c) {
  const ColumnCase& k = c.column;
  if (k.model != ColumnModel::kEquilibrium) return "model";
  const struct {
    bool given;
    const char* name;
  } options[] = {{k.beta.has_value(), "beta"},
                 {k.omega.has_value(), "omega"},
                 {k.column_length.has_value(), "column-length"},
                 {k.alpha.has_value(), "alpha"},
                 {k.mobile_fraction.has_value(), "mobile-fraction"},
                 {k.decay_sorbed.has_value(), "decay-sorbed"},
                 {!k.inlet.empty(), k.inlet_file.empty() ? "inlet" : "inlet-file"},
                 {k.inlet_exponential.has_value(), "inlet-exponential"},
                 {k.initial.has_value() || !k.initial_profile.empty(), "initial"},
                 {k.production.has_value(), "production"},
                 {k.production_second.has_value(), "production-second"},
                 {c.decay_phase == DecayPhase::kSorbed ||
                      c.decay_phase == DecayPhase::kIndependent,
                  "decay-phase"}};
  for (const auto& o : options) {
    if (o.given) return o.name;
  }
  return "";
}

const char* arithmetic_name(Arithmetic arithmetic) {
  return arithmetic == Arithmetic::kEngine ? "engine" : "calculator";
}

const char* concentration_name(engine::Mode mode) {
  switch (mode) {
    case engine::Mode::kFlux: return "flux";
    case engine::Mode::kTotal: return "total";
    case engine::Mode::kResident: break;
  }
  return "resident";
}

// Both limits are compared because neither alone would do for every format: IEEE quadruple shares
// the exponent limit 16384 but has 113 digits, and a long double that is plain double has 53.
bool calculator_arithmetic_available() {
  return std::numeric_limits<long double>::digits == 64 &&
         std::numeric_limits<long double>::max_exponent == 16384;
}

// Refusals up to the discriminant leave derived untouched; later ones leave it partly filled, so
// its contents count only when the result is true.
bool derive(const Case& c, Derived& derived, std::string& error) {
  if (const std::string plume = first_plume_option(c.plume); !plume.empty()) {
    error = c.plume.source ? "--source (a plume) is for the table, times, plot and fit "
                             "subcommands; this one takes the 1-D model"
                           : "--" + plume + " is a plume's option: it goes with --source";
    return false;
  }
  if (c.arithmetic == Arithmetic::kCalculator && !calculator_arithmetic_available()) {
    error = "--arithmetic calculator needs the x87 80-bit long double of x86-64, which this "
            "build does not have; use --arithmetic engine";
    return false;
  }
  if (!c.boundary) {
    error = c.boundary_problem.empty() ? "--boundary is required (first or third)"
                                       : c.boundary_problem;
    return false;
  }
  // Finiteness comes before the range checks so that those compare real numbers. Missing optionals
  // pass here and are dealt with below.
  if (!finite_option("c0", c.c0, error) || !finite_option("velocity", c.velocity, error) ||
      !finite_option("dispersion", c.dispersion, error) ||
      !finite_option("dispersivity", c.dispersivity, error) ||
      !finite_option("diffusion", c.diffusion, error) ||
      !finite_option("retardation", c.retardation, error) ||
      !finite_option("decay", c.decay, error) || !finite_option("pulse", c.pulse, error)) {
    return false;
  }
  if (!c.velocity) {
    error = "--velocity is required";
    return false;
  }
  if (c.concentration != engine::Mode::kResident && c.arithmetic == Arithmetic::kCalculator) {
    error = std::string("--concentration ") + concentration_name(c.concentration) +
            " needs --arithmetic engine: the calculator's routines give the resident "
            "concentration";
    return false;
  }
  if (c.concentration == engine::Mode::kFlux && *c.velocity == 0.0) {
    error = "--concentration flux is undefined at --velocity 0 (no water flux)";
    return false;
  }
  // This and the next two checks leave exactly one of dispersion and dispersivity, with diffusion
  // present only beside dispersivity.
  if (c.dispersion && c.dispersivity) {
    error = "--dispersion and --dispersivity exclude each other (D = A |V| + DM)";
    return false;
  }
  if (c.diffusion && !c.dispersivity) {
    error = "--diffusion goes with --dispersivity (D = A |V| + DM); with --dispersion "
            "give D itself";
    return false;
  }
  if (!c.dispersion && !c.dispersivity) {
    error = "--dispersion or --dispersivity is required";
    return false;
  }
  if (!(c.retardation > 0.0)) {
    error = "--retardation must be > 0, not " + shortest(c.retardation);
    return false;
  }
  if (c.pulse && !(*c.pulse > 0.0)) {
    error = "--pulse must be > 0, not " + shortest(*c.pulse);
    return false;
  }
  // Only the distances are held to be non-negative; a time below 0 passes this check.
  if (!check_list("x", c.x, true, error) || !check_list("t", c.t, false, error)) return false;

  const double V = *c.velocity;
  const double R = c.retardation;
  double D = 0.0;
  // The absolute value keeps D positive for a reversed flow: A 2, V -10 and DM 0.5 give 20.5.
  if (c.dispersion) {
    D = *c.dispersion;
  } else if (c.arithmetic == Arithmetic::kEngine) {
    // One rounding, the same on every platform.
    D = std::fma(*c.dispersivity, std::fabs(V), c.diffusion ? *c.diffusion : 0.0);
  } else {
    // Product and sum are carried in extended precision and rounded to double at the cast.
    const long double DM = c.diffusion ? *c.diffusion : 0.0;
    D = static_cast<double>(static_cast<long double>(*c.dispersivity) * std::fabs(V) + DM);
  }
  // Catches dispersivity without diffusion at velocity 0, where D comes out 0. An overflow to
  // infinity passes here and is caught by the quotient check below.
  if (!(D > 0.0)) {
    error = c.dispersion ? "--dispersion must be > 0, not " + shortest(D)
                         : "--dispersivity and --diffusion give D = A |V| + DM = " +
                               shortest(D) + ", which must be > 0";
    return false;
  }
  // With L 0.1 and R 2, dissolved decay gives mu 0.1 and DK 0.05, while decay of both phases gives
  // mu 0.2 and DK 0.1. The sorbed and independent phases take L R here too, but derive_column
  // builds its rates from the case's decay, not from this mu.
  const double mu = c.decay_phase == DecayPhase::kDissolved ? c.decay
                    : c.arithmetic == Arithmetic::kEngine
                        ? c.decay * R
                        : static_cast<double>(static_cast<long double>(c.decay) * R);
  if (!std::isfinite(mu)) {
    error = "--decay times --retardation is not a finite number";
    return false;
  }
  solutions::Parameters p;
  p.VX = static_cast<double>(static_cast<long double>(V) / R);
  p.DX = static_cast<double>(static_cast<long double>(D) / R);
  p.DK = static_cast<double>(static_cast<long double>(mu) / R);
  // A tiny R can push the quotients out of the doubles' range.
  const struct {
    double value;
    const char* what;
  } quotients[] = {{p.VX, "--velocity"}, {p.DX, "the dispersion"}, {p.DK, "--decay"}};
  for (const auto& q : quotients) {
    if (!std::isfinite(q.value)) {
      error = std::string(q.what) + " divided by --retardation is not a finite number";
      return false;
    }
  }
  // A positive D can underflow: 1e-300 over an R of 1e100 is below the smallest double and becomes
  // 0.
  if (!(p.DX > 0.0)) {
    error = "the dispersion divided by --retardation is not representable above 0";
    return false;
  }
  // Only growth, a negative decay, can bring this below 0. With VX and DX both 1, DK -0.2 leaves
  // 0.2 and passes, while DK -0.3 gives -0.2 and is refused.
  const long double discriminant =
      static_cast<long double>(p.VX) * p.VX + 4.0L * p.DX * p.DK;
  if (discriminant < 0.0L) {
    error = "--decay " + shortest(c.decay) +
            " is growth too strong for the closed form: VX^2 + 4 DX DK < 0";
    return false;
  }
  derived.boundary = *c.boundary;
  derived.D = D;
  derived.mu = mu;
  derived.parameters = p;
  derived.arithmetic = c.arithmetic;
  derived.model.boundary = *c.boundary == solutions::Boundary::kFirstType
                               ? engine::Boundary::kFirstType
                               : engine::Boundary::kThirdType;
  // The engine's model takes V, D and mu undivided, with R beside them, unlike the parameters
  // above.
  derived.model.velocity = V;
  derived.model.dispersion = D;
  derived.model.retardation = R;
  derived.model.decay = mu;
  // 0 stands for no pulse, which cannot be confused with a given one because that must be > 0.
  derived.model.pulse = c.pulse ? *c.pulse : 0.0;
  derived.mode = c.concentration;
  engine::Flow flow;
  if (c.arithmetic == Arithmetic::kEngine && !engine::valid_model(derived.model, flow)) {
    // The engine forms VX^2 + 4 DX DK in doubles: at the edge of growth, or
    // beyond the doubles' range, it may refuse what passed above.
    error = "--velocity, the dispersion and --decay give VX^2 + 4 DX DK outside the doubles' "
            "range above 0, which the closed form needs";
    return false;
  }
  // Decided after the shared fields are filled, because derive_column reads D and the engine
  // model's boundary from derived. A sorbed or independent decay phase is enough to make the case
  // a column's.
  derived.column = uses_column_solution(c.column) ||
                   c.decay_phase == DecayPhase::kSorbed ||
                   c.decay_phase == DecayPhase::kIndependent;
  if (derived.column) return derive_column(c, derived, error);
  // A column option that did not select the column solution is refused, so it is not silently
  // dropped from the result.
  if (const std::string option = first_column_option(c); !option.empty()) {
    error = "--" + option + " goes with --model two-site or two-region";
    return false;
  }
  return true;
}

}  // namespace kit
