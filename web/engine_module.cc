// The engine and the kit's case checks as one WebAssembly module for the
// page: the case is set field by field from the form's texts, checked by the
// kit's own derive (so the page shows the kit's messages), and evaluated by
// the engine at the page's points. A plain C interface over the module's
// memory keeps the JavaScript side to typed arrays and strings.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/concentration.h"
#include "engine/derivatives.h"
#include "engine/flux.h"
#include "kit/case.h"
#include "kit/column_case.h"
#include "kit/engine_points.h"
#include "kit/fit_observations.h"
#include "kit/message_text.h"
#include "kit/plume_case.h"
#include "kit/plume_model.h"
#include "kit/plume_points.h"
#include "kit/number_text.h"
#include "web/fit_solver.h"
#include "web/real_text.h"

namespace {

kit::Case the_case;
kit::Derived the_derived;
bool derived_ok = false;
kit::PlumeModel the_plume;
std::unique_ptr<kit::PlumePoints> plume_points;  // the checked plume case's room
std::string message;  // the last refusal, or the last shortest text

bool refuse(std::string text) {
  message = std::move(text);
  return false;
}

// A number field as the kit's options read it: the whole text a finite
// double, or the kit's refusal naming the option.
bool read_number(std::string_view name, std::string_view text, double& value) {
  const std::string option = "--" + std::string(name);
  const kit::RealText what = web::read_real(text, value);
  if (what == kit::RealText::kUnderflows) {
    return refuse(option + " " + kit::quote(text) + " " + kit::refusal(what));
  }
  if (what != kit::RealText::kNumber) {
    return refuse(option + " must be a finite number, not " + kit::quote(text));
  }
  return true;
}

std::vector<double> list;      // the last list read
std::vector<double> observed;  // the last observations read: x, t, c of each
std::vector<double> column_error;  // the error estimates of the last column values

// A comma-separated list as the kit's --x and --t read one, with its
// messages; a range a:b:n is left to the page's own grids.
bool read_list(std::string_view option, std::string_view text) {
  list.clear();
  const std::string prefix = "--" + std::string(option) + ": ";
  if (text.find(':') != std::string_view::npos) {
    return refuse(prefix + kit::quote(text) + " is a range; give the values as a list v1,v2,...");
  }
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = text.find(',', start);
    const std::size_t length =
        comma == std::string_view::npos ? std::string_view::npos : comma - start;
    const std::string_view item = text.substr(start, length);
    double value = 0.0;
    const kit::RealText what = web::read_real(item, value);
    if (what != kit::RealText::kNumber) {
      list.clear();
      return refuse(prefix + (item.empty() ? "list " + kit::quote(text) + " has an empty item"
                                           : "list " + kit::quote(text) + ": " +
                                                 kit::quote(item) + " " + kit::refusal(what)));
    }
    list.push_back(value);
    if (comma == std::string_view::npos) return true;
    start = comma + 1;
  }
}

bool set_field(std::string_view name, std::string_view text) {
  kit::Case& c = the_case;
  if (name == "boundary") {
    if (text == "first") {
      c.boundary = solutions::Boundary::kFirstType;
    } else if (text == "third") {
      c.boundary = solutions::Boundary::kThirdType;
    } else {
      return refuse("--boundary must be first or third, not " + kit::quote(text));
    }
    return true;
  }
  if (name == "concentration") {
    if (text == "resident") {
      c.concentration = engine::Mode::kResident;
    } else if (text == "flux") {
      c.concentration = engine::Mode::kFlux;
    } else if (text == "total") {
      c.concentration = engine::Mode::kTotal;
    } else {
      return refuse("--concentration must be resident, flux or total, not " + kit::quote(text));
    }
    return true;
  }
  if (kit::is_column_option(name)) {
    std::string error;
    if (!kit::set_column_option(c.column, name, text, error)) return refuse(error);
    return true;
  }
  if (kit::is_plume_option(name)) {
    std::string error;
    if (!kit::set_plume_option(c.plume, name, text, error)) return refuse(error);
    return true;
  }
  if (name == "decay-phase") {
    if (text == "dissolved") {
      c.decay_phase = kit::DecayPhase::kDissolved;
    } else if (text == "both") {
      c.decay_phase = kit::DecayPhase::kBoth;
    } else if (text == "sorbed") {
      c.decay_phase = kit::DecayPhase::kSorbed;
    } else if (text == "independent") {
      c.decay_phase = kit::DecayPhase::kIndependent;
    } else {
      return refuse("--decay-phase must be dissolved or both (a column's also sorbed or "
                    "independent), not " + kit::quote(text));
    }
    return true;
  }
  std::optional<double>* optional = name == "velocity"       ? &c.velocity
                                    : name == "dispersion"   ? &c.dispersion
                                    : name == "dispersivity" ? &c.dispersivity
                                    : name == "diffusion"    ? &c.diffusion
                                    : name == "pulse"        ? &c.pulse
                                                             : nullptr;
  double* plain = name == "c0"            ? &c.c0
                  : name == "retardation" ? &c.retardation
                  : name == "decay"       ? &c.decay
                                          : nullptr;
  if (!optional && !plain) return refuse("unknown case option --" + std::string(name));
  double value = 0.0;
  if (!read_number(name, text, value)) return false;
  if (optional) {
    *optional = value;
  } else {
    *plain = value;
  }
  return true;
}

// ---- the fit -----------------------------------------------------------

// A fitted parameter of the case: its slot and how C/C0 changes with it.
enum class Fitted { kVelocity, kDispersion, kDispersivity, kRetardation, kDecay, kC0, kPulse };

struct FitSlot {
  Fitted which;
  const char* name;
};

constexpr FitSlot kFitSlots[] = {
    {Fitted::kVelocity, "velocity"},       {Fitted::kDispersion, "dispersion"},
    {Fitted::kDispersivity, "dispersivity"}, {Fitted::kRetardation, "retardation"},
    {Fitted::kDecay, "decay"},             {Fitted::kC0, "c0"},
    {Fitted::kPulse, "pulse"}};

double& slot_of(kit::Case& c, Fitted which);
double slot_of(const kit::Case& c, Fitted which) { return slot_of(const_cast<kit::Case&>(c), which); }

double& slot_of(kit::Case& c, Fitted which) {
  switch (which) {
    case Fitted::kVelocity:
      return *c.velocity;
    case Fitted::kDispersion:
      return *c.dispersion;
    case Fitted::kDispersivity:
      return *c.dispersivity;
    case Fitted::kRetardation:
      return c.retardation;
    case Fitted::kDecay:
      return c.decay;
    case Fitted::kC0:
      return c.c0;
    case Fitted::kPulse:
      break;
  }
  return *c.pulse;
}

bool present(const kit::Case& c, Fitted which) {
  switch (which) {
    case Fitted::kVelocity:
      return c.velocity.has_value();
    case Fitted::kDispersion:
      return c.dispersion.has_value();
    case Fitted::kDispersivity:
      return c.dispersivity.has_value();
    case Fitted::kPulse:
      return c.pulse.has_value();
    default:
      return true;
  }
}

// The fit's model: the case with its fitted parameters at v = sign e^u (the
// logarithms keep each parameter's sign), at the observations.
class FitModel {
 public:
  FitModel(const kit::Case& start, std::vector<Fitted> fitted, const std::vector<double>& obs)
      : case_(start), fitted_(std::move(fitted)) {
    case_.x.clear();
    case_.t.clear();
    for (std::size_t i = 0; i < obs.size(); i += 3) {
      case_.x.push_back(obs[i]);
      case_.t.push_back(obs[i + 1]);
      c_.push_back(obs[i + 2]);
    }
    for (Fitted f : fitted_) sign_.push_back(std::signbit(slot_of(case_, f)) ? -1.0 : 1.0);
  }

  std::size_t n() const { return c_.size(); }
  std::size_t p() const { return fitted_.size(); }
  double value_of(std::size_t k, double u) const { return sign_[k] * std::exp(u); }
  double u_of(std::size_t k, double v) const { return std::log(v * sign_[k]); }

  // The case at u, checked as the kit checks it; false where it refuses it.
  bool set(const double* u, kit::Derived& d) {
    for (std::size_t k = 0; k < p(); ++k) slot_of(case_, fitted_[k]) = value_of(k, u[k]);
    std::string ignored;
    return kit::derive(case_, d, ignored);
  }

  // C/C0 at the observations into F; false where a value is missing.
  bool values(const kit::Derived& d, double* F) const {
    for (std::size_t i = 0; i < n(); ++i) {
      if (engine::concentration_of(d.mode, d.model, case_.x[i], case_.t[i], F[i]) !=
          engine::Status::kOk) {
        return false;
      }
    }
    return true;
  }

  bool residuals(const double* u, double* r) {
    kit::Derived d;
    if (!set(u, d)) return false;
    std::vector<double> F(n());
    if (!values(d, F.data())) return false;
    for (std::size_t i = 0; i < n(); ++i) r[i] = c_[i] - case_.c0 * F[i];
    return true;
  }

  // dr/du: the engine's closed forms for the resident concentration of a
  // first-type inlet, central differences of the logarithms otherwise.
  bool jacobian(const double* u, double* J) {
    kit::Derived d;
    if (!set(u, d)) return false;
    if (d.mode == engine::Mode::kResident && engine::transport_derivatives(d.model.boundary)) {
      return closed_form(d, J);
    }
    constexpr double kStep = 6e-6;
    std::vector<double> shifted(u, u + p()), plus(n()), minus(n());
    for (std::size_t k = 0; k < p(); ++k) {
      shifted[k] = u[k] + kStep;
      if (!residuals(shifted.data(), plus.data())) return false;
      shifted[k] = u[k] - kStep;
      if (!residuals(shifted.data(), minus.data())) return false;
      shifted[k] = u[k];
      for (std::size_t i = 0; i < n(); ++i) J[i * p() + k] = (plus[i] - minus[i]) / (2 * kStep);
    }
    return set(u, d);
  }

  const kit::Case& fitted_case() const { return case_; }
  double observed(std::size_t i) const { return c_[i]; }

 private:
  bool closed_form(const kit::Derived& d, double* J) const {
    const double V = *case_.velocity;
    const bool both = case_.decay_phase == kit::DecayPhase::kBoth;
    for (std::size_t i = 0; i < n(); ++i) {
      engine::Gradient g;
      double F = 0.0;
      if (engine::gradient(d.model, case_.x[i], case_.t[i], g) != engine::Status::kOk ||
          engine::concentration(d.model, case_.x[i], case_.t[i], F) != engine::Status::kOk) {
        return false;
      }
      for (std::size_t k = 0; k < p(); ++k) {
        double dF = 0.0;
        switch (fitted_[k]) {
          case Fitted::kVelocity:
            // D = A |V| + DM moves with V where the dispersivity is given.
            dF = g.velocity +
                 (case_.dispersivity ? g.dispersion * *case_.dispersivity * (V < 0 ? -1 : 1) : 0.0);
            break;
          case Fitted::kDispersion:
            dF = g.dispersion;
            break;
          case Fitted::kDispersivity:
            dF = g.dispersion * std::fabs(V);
            break;
          case Fitted::kRetardation:
            dF = g.retardation + (both ? g.decay * case_.decay : 0.0);
            break;
          case Fitted::kDecay:
            dF = g.decay * (both ? case_.retardation : 1.0);
            break;
          case Fitted::kC0:
            dF = F / case_.c0;  // r = c - C0 F: the slope in C0 is F
            break;
          case Fitted::kPulse:
            dF = g.pulse;
            break;
        }
        // d/du of -C0 F(v) with v = sign e^u.
        J[i * p() + k] = -case_.c0 * dF * slot_of(case_, fitted_[k]);
      }
    }
    return true;
  }

  kit::Case case_;
  std::vector<Fitted> fitted_;
  std::vector<double> sign_;
  std::vector<double> c_;
};

std::string json_number(double v) { return std::isfinite(v) ? web::shortest(v) : "null"; }

}  // namespace

extern "C" {

// A new case with the kit's defaults (C0 = 1, R = 1, no decay, the
// dissolved phase, a continuous injection).
void web_reset() {
  the_case = kit::Case{};
  derived_ok = false;
  plume_points.reset();
}

// Sets one option by its long name from the field's text; 0 with the kit's
// message in web_message() when the text is refused.
int web_set(const char* name, const char* text) {
  derived_ok = false;
  return set_field(name, text) ? 1 : 0;
}

// Reads the list `text` of option "x" or "t" into web_list_values(); 0 with
// the kit's message when it is refused.
int web_list(const char* option, const char* text) { return read_list(option, text) ? 1 : 0; }
const double* web_list_values() { return list.data(); }
std::size_t web_list_size() { return list.size(); }

// One number as the kit's options read it; 0 with the message.
int web_number(const char* option, const char* text, double* value) {
  return read_number(option, text, *value) ? 1 : 0;
}

// Checks the whole case as the kit does with the n_x x-coordinates and n_t
// times the page shows; 0 with the kit's message when it refuses it.
int web_check(const double* x, std::size_t n_x, const double* t, std::size_t n_t) {
  the_case.x.assign(x, x + n_x);
  the_case.t.assign(t, t + n_t);
  derived_ok = kit::derive(the_case, the_derived, message);
  return derived_ok ? 1 : 0;
}

// C/C0 at the n points (x[i], t[i]) of the checked case; the index of the
// first point the engine could not give (its status in status[i]: 1 invalid,
// 2 overflow), or n when every point has its value. -1 without a checked case.
long web_evaluate(const double* x, const double* t, std::size_t n, double* c,
                  std::int32_t* status) {
  if (!derived_ok) return -1;
  std::vector<engine::Status> s(n);
  if (the_derived.column) {
    // A column case: the column room's values (their error estimates in
    // web_column_errors()), refused and unrepresentable points as the
    // kit's column table tells them.
    column_error.assign(n, 0.0);
    for (std::size_t i = 0; i < n; ++i) {
      const solutions::Status p = kit::column_point(the_derived, x[i], t[i], c[i], column_error[i]);
      s[i] = p != solutions::Status::kOk               ? engine::Status::kInvalid
             : !std::isfinite(c[i] * the_case.c0)      ? engine::Status::kOverflow
                                                       : engine::Status::kOk;
    }
  } else if (the_derived.mode == engine::Mode::kResident) {
    engine::concentrations(the_derived.model, x, t, n, c, s.data());
  } else {
    // The flux-averaged and total forms point by point, as the kit's table.
    for (std::size_t i = 0; i < n; ++i) {
      s[i] = engine::concentration_of(the_derived.mode, the_derived.model, x[i], t[i], c[i]);
    }
  }
  long first = static_cast<long>(n);
  for (std::size_t i = 0; i < n; ++i) {
    status[i] = static_cast<std::int32_t>(s[i]);
    if (s[i] != engine::Status::kOk && first == static_cast<long>(n)) first = static_cast<long>(i);
  }
  return first;
}

// 1 when the checked case is a column case, whose values carry error
// estimates: those of the last web_evaluate, relative to C0.
int web_column() { return derived_ok && the_derived.column ? 1 : 0; }
const double* web_column_errors() { return column_error.data(); }

// The kit's message for a point the engine could not give (status 1
// invalid, 2 overflow), in web_message().
const char* web_point_error(double x, double t, std::int32_t status) {
  message = "the value at x = " + web::shortest(x) + ", t = " + web::shortest(t) +
            " is not representable as a double (floating-point error: " +
            (status == 2 ? "overflow" : "invalid") + ")";
  return message.c_str();
}

// C0 of the checked case, for C = C/C0 * C0 as the kit's table forms it.
double web_c0() { return the_case.c0; }

// The shortest text that reads back to v, as the kit writes numbers; in
// web_message() until the next call.
const char* web_shortest(double v) {
  message = web::shortest(v);
  return message.c_str();
}

const char* web_message() { return message.c_str(); }

// Reads an observation file's text (named `name` in messages) with the
// kit's reader into web_observed(): x, t and c of each point in turn. 0 with
// the kit's message when it refuses the file.
int web_observations(const char* text, std::size_t size, const char* name) {
  kit::Observations read;
  observed.clear();
  if (!kit::parse_fit_observations(std::string(text, size), name, read, message)) return 0;
  for (const kit::ObservedPoint& p : read.points) observed.insert(observed.end(), {p.x, p.t, p.c});
  return 1;
}
const double* web_observed() { return observed.data(); }
std::size_t web_observed_size() { return observed.size() / 3; }

// Checks the plume case (its source set) with the kit's derive_plume and
// these lists, and hands it to the plume room; 0 with the kit's message
// when either refuses it.
int web_plume_check(const double* x, std::size_t n_x, const double* y, std::size_t n_y,
                    const double* z, std::size_t n_z, const double* t, std::size_t n_t) {
  plume_points.reset();
  the_case.x.assign(x, x + n_x);
  the_case.plume.y.assign(y, y + n_y);
  the_case.plume.z.assign(z, z + n_z);
  the_case.t.assign(t, t + n_t);
  if (!kit::derive_plume(the_case, the_plume, message)) return 0;
  auto points = std::make_unique<kit::PlumePoints>(the_plume);
  if (std::string problem = points->problem(); !problem.empty()) {
    refuse(std::move(problem));
    return 0;
  }
  plume_points = std::move(points);
  return 1;
}

// C/C0 (per unit mass rate for a point or well), its error estimate and
// status (0 converged, 1 not converged, 2 refused) at the n points of the
// checked plume case. -1 without one; else the index of the first refused
// point (its message in web_message()), or n.
long web_plume_evaluate(const double* x, const double* y, const double* z, const double* t,
                        std::size_t n, double* c_rel, double* error, std::int32_t* status) {
  if (!plume_points) return -1;
  std::vector<kit::PlumePointStatus> s(n);
  plume_points->exact(x, y, z, t, n, c_rel, error, s.data());
  long first = static_cast<long>(n);
  for (std::size_t i = 0; i < n; ++i) {
    status[i] = static_cast<std::int32_t>(s[i]);
    if (s[i] == kit::PlumePointStatus::kInvalid && first == static_cast<long>(n)) {
      first = static_cast<long>(i);
      // The kit's words for the table's refused point.
      const bool three_d = kit::three_dimensional(the_plume.source);
      const std::string problem = plume_points->point_problem(x[i], y[i], z[i], t[i]);
      message = "at x=" + web::shortest(x[i]) + ", y=" + web::shortest(y[i]) +
                (three_d ? ", z=" + web::shortest(z[i]) : std::string()) +
                ", t=" + web::shortest(t[i]) + ": " +
                (problem.empty() ? "the plume model could not evaluate it" : problem);
    }
  }
  return first;
}

// The checked plume case's source strength (C0, or the mass rate), its
// tolerance, and 1 for a three-dimensional source.
double web_plume_scale() { return plume_points ? plume_points->scale() : 0.0; }
double web_plume_tolerance() { return the_plume.tolerance; }
int web_plume_3d() { return kit::three_dimensional(the_plume.source) ? 1 : 0; }

// Fits the comma-separated parameters `names` of the form's case (set with
// web_set) to the observations last read, by the module's own
// Levenberg-Marquardt on the logarithms of the parameters. 1 with the
// result as JSON in web_message(): the estimates, their standard errors,
// t-values and 95% intervals, the residual sum of squares, the iterations
// and why the solver stopped; 0 with the reason.
int web_fit(const char* names) {
  std::vector<Fitted> fitted;
  std::string_view rest = names;
  while (!rest.empty()) {
    const std::size_t comma = rest.find(',');
    const std::string_view name = rest.substr(0, comma);
    bool known = false;
    for (const FitSlot& s : kFitSlots) {
      if (name != s.name) continue;
      known = true;
      if (!present(the_case, s.which)) {
        return refuse("--" + std::string(name) + " is not in the case: give it a start to fit it");
      }
      if (!(slot_of(the_case, s.which) != 0.0)) {
        return refuse("--" + std::string(name) + " starts at 0: a fit on the parameters' "
                      "logarithms needs a start other than 0");
      }
      fitted.push_back(s.which);
    }
    if (!known) return refuse("--fit " + kit::quote(name) + " is no parameter the page fits");
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
  }
  if (fitted.empty()) return refuse("choose the parameters to fit");
  if (observed.empty()) return refuse("open the observations to fit first");
  FitModel model(the_case, fitted, observed);
  const std::size_t n = model.n(), p = model.p();
  if (n <= p) {
    return refuse(std::to_string(n) + " observations for " + std::to_string(p) +
                  " fitted parameters: there must be more observations than fitted parameters "
                  "(n - p at least 1)");
  }
  {
    // The start as the kit checks it, at the observations.
    kit::Derived d;
    std::string why;
    if (!kit::derive(model.fitted_case(), d, why)) return refuse(why);
    // The page's fit has the closed forms' values and slopes only.
    if (d.column) {
      return refuse("the page fits the closed-form models; a column case (--" +
                    kit::first_column_option(model.fitted_case()) +
                    ") is fitted by soltran-kit fit");
    }
  }
  web::LeastSquares problem;
  problem.n = n;
  problem.p = p;
  problem.residuals = [&](const double* u, double* r) { return model.residuals(u, r); };
  problem.jacobian = [&](const double* u, double* J) { return model.jacobian(u, J); };
  std::vector<double> u0(p);
  for (std::size_t k = 0; k < p; ++k) u0[k] = model.u_of(k, slot_of(the_case, fitted[k]));
  const web::SolverResult result = web::levenberg_marquardt(problem, u0, 200);
  if (result.stop == web::SolverStop::kFailure) {
    return refuse("the model cannot be evaluated at the observations with the start's values");
  }
  // The model at the optimum, for its slopes there.
  std::vector<double> J(n * p);
  if (!model.jacobian(result.u.data(), J.data())) {
    return refuse("the model cannot be evaluated at the optimum found");
  }
  std::vector<double> inverse;
  const bool statistics = web::inverse_normal_matrix(J, n, p, inverse, 1e-16);
  const double s2 = result.rss / static_cast<double>(n - p);
  const double t = web::student_t_quantile(0.975, static_cast<double>(n - p));
  std::string out = "{\"parameters\":[";
  for (std::size_t k = 0; k < p; ++k) {
    const double v = model.value_of(k, result.u[k]);
    out += k ? "," : "";
    out += "{\"name\":\"" + std::string(kFitSlots[static_cast<int>(fitted[k])].name) +
           "\",\"estimate\":" + json_number(v);
    if (statistics) {
      const double se = std::fabs(v) * std::sqrt(s2 * inverse[k * p + k]);
      out += ",\"stderr\":" + json_number(se) + ",\"t_value\":" + json_number(v / se) +
             ",\"ci95\":[" + json_number(v - t * se) + "," + json_number(v + t * se) + "]";
    } else {
      out += ",\"stderr\":null,\"t_value\":null,\"ci95\":null";
    }
    out += "}";
  }
  const bool converged = result.stop == web::SolverStop::kSmallStep ||
                         result.stop == web::SolverStop::kNoReduction;
  out += "],\"rss\":" + json_number(result.rss) + ",\"n\":" + std::to_string(n) +
         ",\"p\":" + std::to_string(p) + ",\"iterations\":" + std::to_string(result.iterations) +
         ",\"converged\":" + (converged ? "true" : "false") + ",\"stop\":\"" +
         (result.stop == web::SolverStop::kSmallStep     ? "small step"
          : result.stop == web::SolverStop::kNoReduction ? "no smaller sum of squares"
                                                         : "iteration limit") +
         "\",\"singular\":" + (statistics ? "false" : "true") + "}";
  message = std::move(out);
  return 1;
}

}  // extern "C"
