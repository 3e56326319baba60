// soltran.monte_carlo, soltran.sobol and soltran.morris: the uncertainty room over the 1-D
// case (kit/uncertainty_model.h), on this machine's cores or, given a Dask
// client, in chunks of realizations on its workers.
#ifndef PYTHON_UNCERTAINTY_BINDING_H_
#define PYTHON_UNCERTAINTY_BINDING_H_

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "kit/uncertainty_case.h"
#include "uncertainty/correlation.h"
#include "uncertainty/model.h"
#include "uncertainty/sampler.h"

namespace soltran_python {

// What sobol and morris (and the plume's) return.
struct SobolOutcome {
  pybind11::list parameters;
  std::uint64_t samples = 0;
  double variance = 0.0;
  pybind11::array_t<double> first, first_low, first_high, total, total_low, total_high;
};

struct MorrisOutcome {
  pybind11::list parameters;
  std::uint64_t trajectories = 0;
  std::uint64_t seed = 0;
  pybind11::array_t<double> mu, mu_star, sigma;
};

// What the plume's functions share with these: the uncertain dict and the
// correlation as monte_carlo takes them (ValueError, TypeError for a
// malformed one), ...
std::vector<kit::UncertainParameter> uncertain_parameters_of(const pybind11::object& uncertain);
std::optional<uncertainty::Correlation> correlation_of_parameters(
    const pybind11::object& correlation, const std::vector<kit::UncertainParameter>& parameters);
// ... and realizations first .. first + count - 1 on every core, in pieces
// between which Ctrl-C is answered (KeyboardInterrupt); a realization the
// model refuses raises ValueError with its message. Called with the
// interpreter's lock held.
std::vector<double> evaluate_realizations(const uncertainty::Sampler& sampler,
                                          const uncertainty::Model& model, std::size_t outputs,
                                          std::uint64_t first, std::uint64_t count);

// Adds monte_carlo, sobol, morris, their result types and the chunk function the
// workers run (_monte_carlo_values) to the module.
void define_uncertainty(pybind11::module_& m);

}  // namespace soltran_python

#endif  // PYTHON_UNCERTAINTY_BINDING_H_
