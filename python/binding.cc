/*
 * Converts between numpy arrays and C++ values, and turns kit errors into standard exceptions that
 * pybind11 translates for Python.
 */
#include "python/binding.h"

#include <algorithm>
#include <stdexcept>

namespace soltran_python {

DoubleArray as_doubles(const py::handle& value, const char* name) {
  DoubleArray array = DoubleArray::ensure(value);
  if (!array) {
    PyErr_Clear();
    throw std::invalid_argument(std::string(name) + " must be a number or an array of numbers");
  }
  return array;
}

// A view, not a copy: the array must outlive the span.
std::span<const double> elements(const DoubleArray& a) {
  return {a.data(), static_cast<std::size_t>(a.size())};
}

py::array_t<double> column(const std::vector<double>& values) {
  py::array_t<double> array(static_cast<py::ssize_t>(values.size()));
  std::copy(values.begin(), values.end(), array.mutable_data());
  return array;
}

void raise_kit_error(const kit::Error& e) {
  const std::string message = python_message(e.what());
  // pybind11 raises std::overflow_error as OverflowError and std::invalid_argument as ValueError.
  if (e.status() == kit::kValueStatus) throw std::overflow_error(message);
  throw std::invalid_argument(message);
}

}  // namespace soltran_python
