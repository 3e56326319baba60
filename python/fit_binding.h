// soltran.fit: the toolkit's fit of transport parameters to observed
// concentrations (kit/fit.h), on numpy arrays, with its result object.
#ifndef PYTHON_FIT_BINDING_H_
#define PYTHON_FIT_BINDING_H_

#include <pybind11/pybind11.h>

#include <string>

#include "kit/case.h"

namespace soltran_python {

// Adds fit and its result type FitResult to the module.
void define_fit(pybind11::module_& m);

// The fit of the plume case `start` (its source set) to the records C = c
// at (x, y, z, t) broadcast together (z None for a 2-D source), the names,
// weights and bounds as fit takes them: a FitResult. Raises as fit does.
pybind11::object fit_plume(const kit::Case& start, const pybind11::object& x,
                           const pybind11::object& y, const pybind11::object& z,
                           const pybind11::object& t, const pybind11::object& c,
                           const pybind11::object& names, const pybind11::object& weights,
                           const pybind11::object& bounds);

// A message of the fit with every option in the Python names: "--bound
// velocity=0.1:2" as "bounds['velocity'] = (0.1, 2)", the rest as
// python_message words it.
std::string fit_message(const std::string& kit_message);

}  // namespace soltran_python

#endif  // PYTHON_FIT_BINDING_H_
