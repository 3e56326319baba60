// What every bound function of the module shares: its arrays of doubles, the
// kit's errors as Python exceptions, and the case's keyword arguments.
#ifndef PYTHON_BINDING_H_
#define PYTHON_BINDING_H_

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "kit/error.h"
#include "python/case_arguments.h"

namespace soltran_python {

namespace py = pybind11;

using DoubleArray = py::array_t<double, py::array::c_style | py::array::forcecast>;

// Any number or array-like as a C-ordered float64 array; ValueError naming
// the argument when numpy cannot make one, TypeError for values numpy would
// cast but which are no real numbers (complex, datetime64, timedelta64) or
// a masked array, whose mask the cast would drop; MemoryError when there is
// no room for the copy.
DoubleArray as_doubles(const py::handle& value, const char* name);

std::span<const double> elements(const DoubleArray& a);

// A one-dimensional float64 array of the values.
py::array_t<double> column(const std::vector<double>& values);

// A kit error as the Python exception of its kind: OverflowError for a value
// that is not representable, ValueError otherwise; the message in the
// Python names.
[[noreturn]] void raise_kit_error(const kit::Error& e);

// Binds f(leading..., CaseArguments) as name(leading..., *, boundary,
// velocity, dispersion=None, ...): the case's keyword arguments, the same
// for every function. Leading are the types of the leading parameters,
// leading_args their py::arg.
// An inlet history as Python gives it: "t1:c1,t2:c2,..." or a sequence of
// (t, c) pairs; None: none.
std::optional<std::vector<kit::InletStep>> inlet_steps(const py::object& inlet);
// The initial concentration as Python gives it: a number (uniform),
// "x1:c1,..." or a sequence of (x, c) pairs (stepwise in x); None: none.
void set_initial(const py::object& initial, CaseArguments& a);
// An exponentially changing inlet: "C:LAMBDA" or (C, LAMBDA); None: none.
std::optional<kit::InletStep> exponential_inlet(const py::object& inlet);

template <typename... Leading, typename F, typename... LeadingArgs>
void def_with_case(py::module_& m, const char* name, F f, const char* doc,
                   LeadingArgs... leading_args) {
  m.def(
      name,
      [f](Leading... leading, std::optional<std::string> boundary,
          std::optional<double> velocity, std::optional<double> dispersion,
          std::optional<double> dispersivity, double diffusion, double retardation,
          double decay, std::string decay_phase, std::optional<double> pulse, double c0,
          std::string arithmetic, std::string concentration, std::string model,
          std::optional<double> beta, std::optional<double> omega,
          std::optional<double> column_length, std::optional<double> alpha,
          std::optional<double> mobile_fraction, std::optional<double> decay_sorbed,
          py::object inlet, py::object initial, std::optional<double> production,
          std::optional<double> production_second, py::object inlet_exponential) {
        CaseArguments a;
        a.boundary = std::move(boundary);
        a.velocity = velocity;
        a.dispersion = dispersion;
        a.dispersivity = dispersivity;
        a.diffusion = diffusion;
        a.retardation = retardation;
        a.decay = decay;
        a.decay_phase = std::move(decay_phase);
        a.pulse = pulse;
        a.c0 = c0;
        a.arithmetic = std::move(arithmetic);
        a.concentration = std::move(concentration);
        a.model = std::move(model);
        a.beta = beta;
        a.omega = omega;
        a.column_length = column_length;
        a.alpha = alpha;
        a.mobile_fraction = mobile_fraction;
        a.decay_sorbed = decay_sorbed;
        a.inlet = inlet_steps(inlet);
        set_initial(initial, a);
        a.production = production;
        a.production_second = production_second;
        a.inlet_exponential = exponential_inlet(inlet_exponential);
        return f(leading..., a);
      },
      doc, leading_args..., py::kw_only(), py::arg("boundary"), py::arg("velocity"),
      py::arg("dispersion") = py::none(), py::arg("dispersivity") = py::none(),
      py::arg("diffusion") = 0.0, py::arg("retardation") = 1.0, py::arg("decay") = 0.0,
      py::arg("decay_phase") = "dissolved", py::arg("pulse") = py::none(),
      py::arg("c0") = 1.0,
      py::arg("arithmetic") = kit::arithmetic_name(kit::kDefaultArithmetic),
      py::arg("concentration") = kit::concentration_name(engine::Mode::kResident),
      py::arg("model") = "equilibrium", py::arg("beta") = py::none(),
      py::arg("omega") = py::none(), py::arg("column_length") = py::none(),
      py::arg("alpha") = py::none(), py::arg("mobile_fraction") = py::none(),
      py::arg("decay_sorbed") = py::none(), py::arg("inlet") = py::none(),
      py::arg("initial") = py::none(), py::arg("production") = py::none(),
      py::arg("production_second") = py::none(), py::arg("inlet_exponential") = py::none());
}

}  // namespace soltran_python

#endif  // PYTHON_BINDING_H_
