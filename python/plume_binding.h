// soltran.plume: the toolkit's plume (kit/plume_points.h) at numpy arrays
// of x, y, z and t broadcast together, with the error estimate of every
// value; the case as keyword arguments named as the kit's long options.
#ifndef PYTHON_PLUME_BINDING_H_
#define PYTHON_PLUME_BINDING_H_

#include <pybind11/pybind11.h>

namespace soltran_python {

// Adds plume to the module.
void define_plume(pybind11::module_& m);

}  // namespace soltran_python

#endif  // PYTHON_PLUME_BINDING_H_
