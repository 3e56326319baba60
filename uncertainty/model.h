// The model every method of the room runs: parameters in, K outputs out.
// It is called from several threads at once, so it must be safe to call
// concurrently. It fails by returning false, by throwing, or by giving a
// non-finite output.
#ifndef UNCERTAINTY_MODEL_H_
#define UNCERTAINTY_MODEL_H_

#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace uncertainty {

using Model = std::function<bool(std::span<const double> parameters, std::span<double> outputs)>;

// One call; empty on success, else the message, ending with where it
// happened (" at realization 17": what = "realization", index = 17).
std::string call_model(const Model& model, std::span<const double> parameters,
                       std::span<double> outputs, const char* what, std::uint64_t index);

}  // namespace uncertainty

#endif  // UNCERTAINTY_MODEL_H_
