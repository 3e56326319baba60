#include "kit/case.h"

#include <cmath>
#include <limits>

#include "engine/flow.h"
#include "kit/number_text.h"

namespace kit {
namespace {

bool finite_option(const char* option, double value, std::string& error) {
  if (std::isfinite(value)) return true;
  error = std::string("--") + option + " must be a finite number";
  return false;
}

bool finite_option(const char* option, const std::optional<double>& value, std::string& error) {
  return !value || finite_option(option, *value, error);
}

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

}  // namespace

const char* boundary_name(solutions::Boundary boundary) {
  return boundary == solutions::Boundary::kFirstType ? "first" : "third";
}

const char* decay_phase_name(DecayPhase phase) {
  return phase == DecayPhase::kDissolved ? "dissolved" : "both";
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

bool calculator_arithmetic_available() {
  return std::numeric_limits<long double>::digits == 64 &&
         std::numeric_limits<long double>::max_exponent == 16384;
}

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
  if (!check_list("x", c.x, true, error) || !check_list("t", c.t, false, error)) return false;

  const double V = *c.velocity;
  const double R = c.retardation;
  double D = 0.0;
  if (c.dispersion) {
    D = *c.dispersion;
  } else if (c.arithmetic == Arithmetic::kEngine) {
    // One rounding, the same on every platform.
    D = std::fma(*c.dispersivity, std::fabs(V), c.diffusion ? *c.diffusion : 0.0);
  } else {
    const long double DM = c.diffusion ? *c.diffusion : 0.0;
    D = static_cast<double>(static_cast<long double>(*c.dispersivity) * std::fabs(V) + DM);
  }
  if (!(D > 0.0)) {
    error = c.dispersion ? "--dispersion must be > 0, not " + shortest(D)
                         : "--dispersivity and --diffusion give D = A |V| + DM = " +
                               shortest(D) + ", which must be > 0";
    return false;
  }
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
  if (!(p.DX > 0.0)) {
    error = "the dispersion divided by --retardation is not representable above 0";
    return false;
  }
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
  derived.model.velocity = V;
  derived.model.dispersion = D;
  derived.model.retardation = R;
  derived.model.decay = mu;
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
  return true;
}

}  // namespace kit
