/*
 * Turns Python arguments into the C++ values the bound functions take, and kit errors into Python
 * exceptions. The converters of case arguments take None as no setting, hand strings to the kit's
 * own parsers and leave other objects to pybind11 casts; text a parser refuses gives ValueError,
 * an object that cannot be cast TypeError. Arrays come in through as_doubles, are read through
 * elements and go back through column.
 */
#include "python/binding.h"

#include <algorithm>
#include <stdexcept>

namespace soltran_python {

DoubleArray as_doubles(const py::handle& value, const char* name) {
  const std::string refused = std::string(name) + " must be a number or an array of numbers";
  // numpy would cast these to float64 without a word: a masked array
  // without its mask, a complex number without its imaginary part, a date
  // or a duration as a count of its unit.
  const py::module_ numpy = py::module_::import("numpy");
  // This test comes before asarray, whose result is a plain array that no longer shows it was
  // masked.
  if (py::isinstance(value, numpy.attr("ma").attr("MaskedArray"))) {
    throw py::type_error(refused + ", not a masked array: numpy would drop its mask (give " +
                         name + ".filled(value) or " + name + ".compressed())");
  }
  // Out of memory stays MemoryError; anything else numpy cannot read as
  // numbers is the argument's fault.
  const auto made = [&](const auto& make) {
    try {
      return make();
    } catch (const py::error_already_set& e) {
      if (e.matches(PyExc_MemoryError)) throw;
      throw std::invalid_argument(refused);
    }
  };
  // No dtype is requested here, so the array keeps its own kind for the check below; asking for
  // float64 at once would already have lost an imaginary part.
  const py::object plain = made([&] { return numpy.attr("asarray")(value); });
  const char kind = plain.attr("dtype").attr("kind").cast<char>();
  if (kind == 'c' || kind == 'M' || kind == 'm') {
    throw py::type_error(refused + ", not " +
                         (kind == 'c' ? "complex" : "datetime64 or timedelta64") + " values (" +
                         py::str(plain.attr("dtype")).cast<std::string>() + ")");
  }
  // Strings and object arrays pass the kind check and meet float64 only here, so this cast runs
  // under made as well: text that is no number becomes a ValueError naming the argument.
  return made([&] { return DoubleArray(plain); });
}

std::span<const double> elements(const DoubleArray& a) {
  // The span borrows the array's storage and must not outlive it; several axes are flattened in C
  // order.
  return {a.data(), static_cast<std::size_t>(a.size())};
}

py::array_t<double> column(const std::vector<double>& values) {
  py::array_t<double> array(static_cast<py::ssize_t>(values.size()));
  std::copy(values.begin(), values.end(), array.mutable_data());
  return array;
}

std::optional<std::vector<kit::InletStep>> inlet_steps(const py::object& inlet) {
  // None and an empty sequence differ: the first gives no history, the second a history without
  // steps.
  if (inlet.is_none()) return std::nullopt;
  std::vector<kit::InletStep> steps;
  if (py::isinstance<py::str>(inlet)) {
    std::string error;
    if (!kit::parse_inlet(inlet.cast<std::string>(), steps, error)) {
      throw std::invalid_argument(python_message(error));
    }
    return steps;
  }
  try {
    for (const auto& pair : inlet.cast<std::vector<std::pair<double, double>>>()) {
      steps.push_back({pair.first, pair.second});
    }
  } catch (const py::cast_error&) {
    throw py::type_error("inlet must be \"t1:c1,t2:c2,...\" or a sequence of (t, c) pairs");
  }
  return steps;
}

void set_initial(const py::object& initial, CaseArguments& a) {
  if (initial.is_none()) return;
  if (py::isinstance<py::str>(initial)) {
    std::string error;
    const std::string text = initial.cast<std::string>();
    if (text.find(':') == std::string::npos) {
      throw py::type_error("initial must be a number, \"x1:c1,...\" or a sequence of (x, c) pairs");
    }
    if (!kit::parse_profile(text, a.initial_profile, error)) {
      throw std::invalid_argument(python_message(error));
    }
    return;
  }
  if (py::isinstance<py::float_>(initial) || py::isinstance<py::int_>(initial) ||
      !py::hasattr(initial, "__iter__")) {
    try {
      a.initial = initial.cast<double>();
      return;
    } catch (const py::cast_error&) {
    }
  } else {
    try {
      for (const auto& pair : initial.cast<std::vector<std::pair<double, double>>>()) {
        a.initial_profile.push_back({pair.first, pair.second});
      }
      // The pairs are appended, so initial_profile must come in empty. An empty sequence leaves it
      // so and falls through to the TypeError, where inlet_steps would accept one.
      if (!a.initial_profile.empty()) return;
    } catch (const py::cast_error&) {
    }
  }
  throw py::type_error("initial must be a number, \"x1:c1,...\" or a sequence of (x, c) pairs");
}

std::optional<kit::InletStep> exponential_inlet(const py::object& inlet) {
  if (inlet.is_none()) return std::nullopt;
  if (py::isinstance<py::str>(inlet)) {
    kit::ColumnCase k;
    std::string error;
    // A scratch case lets the kit's option parser read the text; just this one field is taken from
    // it.
    if (!kit::set_column_option(k, "inlet-exponential", inlet.cast<std::string>(), error)) {
      throw std::invalid_argument(python_message(error));
    }
    return k.inlet_exponential;
  }
  try {
    const auto pair = inlet.cast<std::pair<double, double>>();
    // The step holds (C, LAMBDA) here, not the (t, c) of inlet_steps.
    return kit::InletStep{pair.first, pair.second};
  } catch (const py::cast_error&) {
    throw py::type_error("inlet_exponential must be \"C:LAMBDA\" or a pair (C, LAMBDA)");
  }
}

void raise_kit_error(const kit::Error& e) {
  const std::string message = python_message(e.what());
  if (e.status() == kit::kValueStatus) throw std::overflow_error(message);
  throw std::invalid_argument(message);
}

}  // namespace soltran_python
