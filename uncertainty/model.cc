/*
 * Turns each way a model can fail into one message, so callers need only test a string for being
 * empty.
 */
#include "uncertainty/model.h"

#include <cmath>
#include <exception>

#include "uncertainty/number_text.h"

namespace uncertainty {

std::string call_model(const Model& model, std::span<const double> parameters,
                       std::span<double> outputs, const char* what, std::uint64_t index) {
  auto where = [&] { return std::string(" at ") + what + " " + std::to_string(index); };
  try {
    if (!model(parameters, outputs)) return "the model failed" + where();
  } catch (const std::exception& e) {
    return "the model failed" + where() + ": " + e.what();
  } catch (...) {
    return "the model failed" + where();
  }
  // Reached only when the model returned true, so a failed call's outputs are not read. The lowest
  // non-finite output is the one named.
  for (std::size_t k = 0; k < outputs.size(); ++k)
    if (!std::isfinite(outputs[k]))
      return "the model gave " + number_text(outputs[k]) + " for output " + std::to_string(k) +
             where();
  return "";
}

}  // namespace uncertainty
