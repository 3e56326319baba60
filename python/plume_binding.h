// soltran.plume: the toolkit's plume (kit/plume_points.h) at numpy arrays
// of x, y, z and t broadcast together, with the error estimate of every
// value; the case as keyword arguments named as the kit's long options.
#ifndef PYTHON_PLUME_BINDING_H_
#define PYTHON_PLUME_BINDING_H_

#include <pybind11/pybind11.h>

#include <cstddef>
#include <iterator>
#include <vector>

#include "kit/case.h"
#include "kit/plume_case.h"

namespace soltran_python {

namespace py = pybind11;

// One keyword argument of the plume's case.
struct PlumeArgument {
  const char* name;  // the Python name
  py::object value;
};

// The keyword arguments as a kit case: each name the long option with its
// dashes as underscores, each value as the option's text would give it.
// ValueError for a value the kit refuses or a missing source.
kit::Case plume_case(const std::vector<PlumeArgument>& arguments);

// The keyword arguments in the order of the signature.
inline constexpr const char* kPlumeNames[] = {
    "source",       "velocity",       "dispersion",       "dispersivity",
    "diffusion",    "dispersivity_transverse", "dispersivity_vertical", "retardation",
    "decay",        "decay_phase",    "pulse",            "source_decay",
    "c0",           "mass_rate",      "porosity",         "source_width",
    "source_thickness", "aquifer_thickness", "water_table", "tolerance",
    "approximation"};

// Binds f(leading..., arguments) as name(leading..., *, source, velocity,
// ...): the plume's keyword arguments, the same for every function.
template <typename... Leading, typename F, typename... LeadingArgs>
void def_with_plume_case(py::module_& m, const char* name, F f, const char* doc,
                         LeadingArgs... leading_args) {
  m.def(
      name,
      [f](Leading... leading, py::object source, py::object velocity, py::object dispersion,
          py::object dispersivity, py::object diffusion, py::object dispersivity_transverse,
          py::object dispersivity_vertical, py::object retardation, py::object decay,
          py::object decay_phase, py::object pulse, py::object source_decay, py::object c0,
          py::object mass_rate, py::object porosity, py::object source_width,
          py::object source_thickness, py::object aquifer_thickness, py::object water_table,
          py::object tolerance, py::object approximation) {
        const py::object values[] = {source,           velocity,          dispersion,
                                     dispersivity,     diffusion,         dispersivity_transverse,
                                     dispersivity_vertical, retardation,  decay,
                                     decay_phase,      pulse,             source_decay,
                                     c0,               mass_rate,         porosity,
                                     source_width,     source_thickness,  aquifer_thickness,
                                     water_table,      tolerance,         approximation};
        std::vector<PlumeArgument> arguments;
        for (std::size_t k = 0; k < std::size(kPlumeNames); ++k) {
          arguments.push_back({kPlumeNames[k], values[k]});
        }
        return f(leading..., arguments);
      },
      doc, leading_args..., py::kw_only(), py::arg("source"), py::arg("velocity"),
      py::arg("dispersion") = py::none(), py::arg("dispersivity") = py::none(),
      py::arg("diffusion") = 0.0, py::arg("dispersivity_transverse"),
      py::arg("dispersivity_vertical") = py::none(), py::arg("retardation") = 1.0,
      py::arg("decay") = 0.0, py::arg("decay_phase") = "dissolved",
      py::arg("pulse") = py::none(), py::arg("source_decay") = 0.0, py::arg("c0") = 1.0,
      py::arg("mass_rate") = py::none(), py::arg("porosity") = py::none(),
      py::arg("source_width") = py::none(), py::arg("source_thickness") = py::none(),
      py::arg("aquifer_thickness") = py::none(), py::arg("water_table") = false,
      py::arg("tolerance") = kit::kDefaultPlumeTolerance,
      py::arg("approximation") = py::none());
}

// Adds plume to the module.
void define_plume(pybind11::module_& m);

}  // namespace soltran_python

#endif  // PYTHON_PLUME_BINDING_H_
