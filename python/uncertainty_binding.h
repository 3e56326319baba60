// soltran.monte_carlo, soltran.sobol and soltran.morris: the uncertainty room over the 1-D
// case (kit/uncertainty_model.h), on this machine's cores or, given a Dask
// client, in chunks of realizations on its workers.
#ifndef PYTHON_UNCERTAINTY_BINDING_H_
#define PYTHON_UNCERTAINTY_BINDING_H_

#include <pybind11/pybind11.h>

namespace soltran_python {

// Adds monte_carlo, sobol, morris, their result types and the chunk function the
// workers run (_monte_carlo_values) to the module.
void define_uncertainty(pybind11::module_& m);

}  // namespace soltran_python

#endif  // PYTHON_UNCERTAINTY_BINDING_H_
