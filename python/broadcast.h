// Two arrays broadcast against each other as numpy broadcasts the arguments
// of a ufunc: shapes aligned at their last axis, an axis of length 1 (or a
// missing one) repeated along the other's. The points come out in C order
// of the result, in pieces, for the kit's pair evaluation.
#ifndef PYTHON_BROADCAST_H_
#define PYTHON_BROADCAST_H_

#include <cstddef>
#include <new>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace soltran_python {

// A broadcast with more elements than an address space holds, or than
// there is memory for: MemoryError in Python, with the shape.
class TooLarge : public std::bad_alloc {
 public:
  explicit TooLarge(std::string message) : message_(std::move(message)) {}
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
};

// The number of elements of `shape`. Throws TooLarge, naming `what` and the
// shape, when their bytes as doubles would not fit in a std::ptrdiff_t.
std::size_t broadcast_size(std::span<const std::ptrdiff_t> shape, const std::string& what);

// The shape the arrays of these shapes broadcast to. Throws
// std::invalid_argument, naming `what` and every shape, when they do not
// broadcast together.
std::vector<std::ptrdiff_t> broadcast_shape(std::span<const std::vector<std::ptrdiff_t>> shapes,
                                            const std::string& what);

// The elements of the C-contiguous array a of shape a_shape repeated to
// `shape`, which a_shape broadcasts to, into out in C order.
void spread(const double* a, std::span<const std::ptrdiff_t> a_shape,
            std::span<const std::ptrdiff_t> shape, double* out);

class BroadcastPair {
 public:
  // a and b are C-contiguous arrays of the given shapes. Throws
  // std::invalid_argument, with both shapes, when they do not broadcast,
  // and TooLarge (see broadcast_size) for a result too large to address.
  BroadcastPair(const double* a, std::span<const std::ptrdiff_t> a_shape, const double* b,
                std::span<const std::ptrdiff_t> b_shape, const std::string& what);

  const std::vector<std::ptrdiff_t>& shape() const { return shape_; }
  std::size_t size() const { return size_; }

  // The elements of a and b at the result's points first, ..., first + n - 1.
  void fetch(std::size_t first, std::size_t n, double* a, double* b) const;

 private:
  const double* a_;
  const double* b_;
  std::vector<std::ptrdiff_t> shape_;
  // Element strides of a and b along each axis of the result; 0 where the
  // operand is repeated.
  std::vector<std::ptrdiff_t> a_stride_, b_stride_;
  std::size_t size_ = 1;
};

// "(2, 3)", "(4,)", "()": a shape as numpy prints it.
std::string shape_text(std::span<const std::ptrdiff_t> shape);

}  // namespace soltran_python

#endif  // PYTHON_BROADCAST_H_
