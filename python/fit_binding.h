// soltran.fit: the toolkit's fit of transport parameters to observed
// concentrations (kit/fit.h), on numpy arrays, with its result object.
#ifndef PYTHON_FIT_BINDING_H_
#define PYTHON_FIT_BINDING_H_

#include <pybind11/pybind11.h>

#include <string>

namespace soltran_python {

// Adds fit and its result type FitResult to the module.
void define_fit(pybind11::module_& m);

// A message of the fit with every option in the Python names: "--bound
// velocity=0.1:2" as "bounds['velocity'] = (0.1, 2)", the rest as
// python_message words it.
std::string fit_message(const std::string& kit_message);

}  // namespace soltran_python

#endif  // PYTHON_FIT_BINDING_H_
