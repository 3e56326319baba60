// soltran.plume_monte_carlo, plume_sobol and plume_morris: the uncertainty
// room over a plume (kit/uncertainty_plume.h) at receptors broadcast as
// plume's, on this machine's cores or, given a Dask client, in chunks of
// realizations on its workers.
#ifndef PYTHON_PLUME_UNCERTAINTY_BINDING_H_
#define PYTHON_PLUME_UNCERTAINTY_BINDING_H_

#include <pybind11/pybind11.h>

namespace soltran_python {

// Adds plume_monte_carlo, plume_sobol, plume_morris, PlumeMonteCarloResult
// and the chunk function the workers run to the module (after
// define_uncertainty, whose result types the indices share).
void define_plume_uncertainty(pybind11::module_& m);

}  // namespace soltran_python

#endif  // PYTHON_PLUME_UNCERTAINTY_BINDING_H_
