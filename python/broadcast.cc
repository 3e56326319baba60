/*
 * Works out the common shape of several arrays and repeats their elements to it. A repeated axis
 * gets stride 0, so stepping along it leaves the operand's offset in place; spread and
 * BroadcastPair::fetch both rest on this. BroadcastPair settles shape, size and strides in its
 * constructor, and fetch then serves runs of points from them. The copying loops check neither
 * shape nor size, so both must be settled beforehand.
 */
#include "python/broadcast.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace soltran_python {
namespace {

// The element strides of a C-contiguous array of `shape`, over the last
// shape.size() axes of a result with `ndim` axes.
std::vector<std::ptrdiff_t> contiguous_strides(std::span<const std::ptrdiff_t> shape,
                                               std::size_t ndim) {
  std::vector<std::ptrdiff_t> strides(ndim, 0);
  std::ptrdiff_t step = 1;
  for (std::size_t k = shape.size(); k-- > 0;) {
    // Shape (2, 1, 3) over three axes gets strides (3, 0, 1); shape (4, 1) gets (0, 1, 0), its
    // missing first axis keeping the initial 0.
    strides[ndim - shape.size() + k] = shape[k] == 1 ? 0 : step;
    step *= shape[k];
  }
  return strides;
}

}  // namespace

std::size_t broadcast_size(std::span<const std::ptrdiff_t> shape, const std::string& what) {
  std::size_t size = 1;
  for (std::ptrdiff_t n : shape) {
    // Zero axes are looked for first: (2^32, 2^32, 0) is empty, but multiplying from the left
    // would overflow before reaching the 0.
    if (n == 0) return 0;
  }
  for (std::ptrdiff_t n : shape) {
    std::size_t bytes = 0;
    if (__builtin_mul_overflow(size, static_cast<std::size_t>(n), &size) ||
        __builtin_mul_overflow(size, sizeof(double), &bytes) ||
        bytes > static_cast<std::size_t>(std::numeric_limits<std::ptrdiff_t>::max())) {
      throw TooLarge(what + " broadcast to shape " + shape_text(shape) +
                     ": more elements than memory can address");
    }
  }
  return size;
}

std::vector<std::ptrdiff_t> broadcast_shape(std::span<const std::vector<std::ptrdiff_t>> shapes,
                                            const std::string& what) {
  std::size_t ndim = 0;
  for (const std::vector<std::ptrdiff_t>& s : shapes) ndim = std::max(ndim, s.size());
  std::vector<std::ptrdiff_t> shape(ndim, 1);
  for (const std::vector<std::ptrdiff_t>& s : shapes) {
    for (std::size_t k = 0; k < s.size(); ++k) {
      std::ptrdiff_t& n = shape[ndim - s.size() + k];
      if (s[k] == n || s[k] == 1) continue;
      // Only a length of 1 gives way, even to 0: (3, 1) with (4,) becomes (3, 4), while 0 against
      // 2 is refused.
      if (n != 1) {
        std::string texts;
        for (const std::vector<std::ptrdiff_t>& each : shapes) texts += " " + shape_text(each);
        throw std::invalid_argument(what + " cannot be broadcast together with shapes" + texts);
      }
      n = s[k];
    }
  }
  return shape;
}

void spread(const double* a, std::span<const std::ptrdiff_t> a_shape,
            std::span<const std::ptrdiff_t> shape, double* out) {
  const std::size_t ndim = shape.size();
  std::size_t size = 1;
  for (std::ptrdiff_t n : shape) size *= static_cast<std::size_t>(n);
  if (size == 0) return;
  const std::vector<std::ptrdiff_t> stride = contiguous_strides(a_shape, ndim);
  std::vector<std::ptrdiff_t> index(ndim, 0);
  std::ptrdiff_t offset = 0;
  for (std::size_t k = 0; k < size; ++k) {
    out[k] = a[offset];
    // The odometer: the last axis fastest.
    for (std::size_t d = ndim; d-- > 0;) {
      offset += stride[d];
      if (++index[d] < shape[d]) break;
      // An axis that wraps gives back its whole run: with strides (3, 1) on shape (2, 3), the
      // offset at the end of the first row goes from 2 to 3, back to 0, then to 3 as the first
      // axis steps.
      offset -= stride[d] * shape[d];
      index[d] = 0;
    }
  }
}

std::string shape_text(std::span<const std::ptrdiff_t> shape) {
  std::string text = "(";
  for (std::size_t k = 0; k < shape.size(); ++k) {
    if (k > 0) text += ", ";
    text += std::to_string(shape[k]);
  }
  if (shape.size() == 1) text += ",";
  return text + ")";
}

// The pointers are kept, not the elements, so both arrays must outlive this object.
BroadcastPair::BroadcastPair(const double* a, std::span<const std::ptrdiff_t> a_shape,
                             const double* b, std::span<const std::ptrdiff_t> b_shape,
                             const std::string& what)
    : a_(a), b_(b) {
  const std::vector<std::ptrdiff_t> shapes[] = {{a_shape.begin(), a_shape.end()},
                                                 {b_shape.begin(), b_shape.end()}};
  shape_ = broadcast_shape(shapes, what);
  const std::size_t ndim = shape_.size();
  size_ = broadcast_size(shape_, what);
  a_stride_ = contiguous_strides(a_shape, ndim);
  b_stride_ = contiguous_strides(b_shape, ndim);
}

void BroadcastPair::fetch(std::size_t first, std::size_t n, double* a, double* b) const {
  const std::size_t ndim = shape_.size();
  // Two scalars have no last axis to step, and ndim - 1 would wrap around.
  if (ndim == 0) {
    for (std::size_t k = 0; k < n; ++k) {
      a[k] = *a_;
      b[k] = *b_;
    }
    return;
  }
  // The multi-index of `first` and the operands' offsets there; then an
  // odometer over the result's axes, the last one fastest.
  std::vector<std::ptrdiff_t> index(ndim);
  std::ptrdiff_t ia = 0, ib = 0;
  std::size_t rest = first;
  for (std::size_t d = ndim; d-- > 0;) {
    // Point 17 of shape (2, 4, 3) has index (1, 1, 2); with strides (3, 0, 1) its offset is 5.
    // fetch must not be called on an empty result, where a length of 0 would be the divisor.
    index[d] = static_cast<std::ptrdiff_t>(rest % static_cast<std::size_t>(shape_[d]));
    rest /= static_cast<std::size_t>(shape_[d]);
    ia += index[d] * a_stride_[d];
    ib += index[d] * b_stride_[d];
  }
  const std::size_t last = ndim - 1;
  for (std::size_t k = 0; k < n; ++k) {
    a[k] = a_[ia];
    b[k] = b_[ib];
    std::size_t d = last;
    ++index[d];
    ia += a_stride_[d];
    ib += b_stride_[d];
    // The first axis is not wound back: after the final point it stands at its full length, and
    // the offsets are not read again as long as first + n stays within size().
    while (index[d] == shape_[d] && d > 0) {
      ia -= a_stride_[d] * shape_[d];
      ib -= b_stride_[d] * shape_[d];
      index[d] = 0;
      --d;
      ++index[d];
      ia += a_stride_[d];
      ib += b_stride_[d];
    }
  }
}

}  // namespace soltran_python
