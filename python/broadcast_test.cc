/*
 * Checks the broadcasting against a slower index calculation and against shapes and messages
 * written out by hand. The reference, element, maps a result index back to the operand without
 * strides, so it does not repeat the stepping it judges. The first test compares spread and fetch
 * with it over a table of shapes; the others cover refusals, several shapes at once and sizes
 * around the address limit.
 */
#include "python/broadcast.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace soltran_python {
namespace {

using Shape = std::vector<std::ptrdiff_t>;

// An empty shape gives 1, the count of a scalar, and a zero axis gives 0. The product is
// unchecked, so this suits only small shapes.
std::size_t count(const Shape& s) {
  std::size_t n = 1;
  for (std::ptrdiff_t d : s) n *= static_cast<std::size_t>(d);
  return n;
}

// The operand's element at a result index, the slow way: each axis of the
// result mapped to the operand's (right-aligned, 0 where its length is 1).
double element(const std::vector<double>& values, const Shape& shape, const Shape& result,
               std::size_t flat) {
  Shape index(result.size());
  for (std::size_t d = result.size(); d-- > 0;) {
    index[d] = static_cast<std::ptrdiff_t>(flat % static_cast<std::size_t>(result[d]));
    flat /= static_cast<std::size_t>(result[d]);
  }
  std::size_t offset = 0;
  for (std::size_t k = 0; k < shape.size(); ++k) {
    const std::ptrdiff_t i = shape[k] == 1 ? 0 : index[result.size() - shape.size() + k];
    // Horner's rule over the operand's own axes: for shape (2, 1, 3) and result index (1, 1, 2)
    // the offset runs 1, 1, 5.
    offset = offset * static_cast<std::size_t>(shape[k]) + static_cast<std::size_t>(i);
  }
  return values[offset];
}

// Every piece, starting anywhere (the odometer carried across axes), gives
// the elements the slow way gives.
TEST(Broadcast, PiecesFromAnyStart) {
  const struct {
    Shape a, b, result;
  } cases[] = {
      {{}, {}, {}},           {{4}, {}, {4}},          {{}, {3, 2}, {3, 2}},
      {{3, 1}, {4}, {3, 4}},  {{2, 1, 3}, {4, 1}, {2, 4, 3}},
      {{1, 5}, {2, 1, 1}, {2, 1, 5}}, {{0, 3}, {1}, {0, 3}}, {{7}, {7}, {7}},
  };
  for (const auto& c : cases) {
    std::vector<double> a(count(c.a)), b(count(c.b));
    // a counts up from 1 and b down from -1, so no two elements are equal and a swapped operand or
    // a wrong offset shows.
    for (std::size_t k = 0; k < a.size(); ++k) a[k] = 1.0 + static_cast<double>(k);
    for (std::size_t k = 0; k < b.size(); ++k) b[k] = -1.0 - static_cast<double>(k);
    const BroadcastPair pair(a.data(), c.a, b.data(), c.b, "x and t");
    ASSERT_EQ(pair.shape(), c.result);
    ASSERT_EQ(pair.size(), count(c.result));
    std::vector<double> spread_a(pair.size()), spread_b(pair.size());
    spread(a.data(), c.a, c.result, spread_a.data());
    spread(b.data(), c.b, c.result, spread_b.data());
    for (std::size_t k = 0; k < pair.size(); ++k) {
      ASSERT_EQ(spread_a[k], element(a, c.a, c.result, k)) << k;
      ASSERT_EQ(spread_b[k], element(b, c.b, c.result, k)) << k;
    }
    // Each run goes on to the last point, so early starts carry across the axes. An empty result
    // has no start, and fetch is not called for it.
    for (std::size_t first = 0; first < pair.size(); ++first) {
      const std::size_t n = pair.size() - first;
      std::vector<double> pa(n), pb(n);
      pair.fetch(first, n, pa.data(), pb.data());
      for (std::size_t k = 0; k < n; ++k) {
        ASSERT_EQ(pa[k], element(a, c.a, c.result, first + k)) << first << " " << k;
        ASSERT_EQ(pb[k], element(b, c.b, c.result, first + k)) << first << " " << k;
      }
    }
  }
}

TEST(Broadcast, ShapesThatDoNotFit) {
  // One double is enough for any claimed shape, since the constructor stores the pointer without
  // reading through it.
  const double v = 0.0;
  try {
    const BroadcastPair pair(&v, Shape{2, 3}, &v, Shape{4}, "x and t");
    FAIL();
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "x and t cannot be broadcast together with shapes (2, 3) (4,)");
  }
  // A length of 0 is not repeated the way a 1 is.
  EXPECT_THROW(BroadcastPair(&v, Shape{0}, &v, Shape{2}, "x and t"), std::invalid_argument);
  EXPECT_EQ(shape_text(Shape{}), "()");
}

// More than two shapes, as the observations of a fit broadcast: every
// shape named when one does not fit.
TEST(Broadcast, SeveralShapes) {
  const std::vector<Shape> fit = {{3, 1}, {4}, {1, 4}, {}};
  EXPECT_EQ(broadcast_shape(fit, "x, t, c and weights"), (Shape{3, 4}));
  const std::vector<Shape> empty = {{0, 1}, {1}, {2, 0, 5}};
  EXPECT_EQ(broadcast_shape(empty, "x, t and c"), (Shape{2, 0, 5}));
  // The first three agree on (2, 3, 4); the last brings 5 against 4, and the message still names
  // the shapes that fitted.
  const std::vector<Shape> misfit = {{3, 1}, {4}, {2, 1, 1}, {5}};
  try {
    broadcast_shape(misfit, "x, t, c and weights");
    FAIL();
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "x, t, c and weights cannot be broadcast together with shapes "
                           "(3, 1) (4,) (2, 1, 1) (5,)");
  }
}

// Sizes whose count or bytes overflow are refused before anything is
// allocated; an empty axis makes any shape empty.
TEST(Broadcast, ShapesTooLargeToAddress) {
  const double v = 0.0;
  const std::ptrdiff_t big = std::ptrdiff_t{1} << 32;
  try {
    // 2^64 elements: the count itself overflows a 64-bit size, before bytes come into it.
    const BroadcastPair pair(&v, Shape{big, 1}, &v, Shape{1, big}, "x and t");
    FAIL();
  } catch (const TooLarge& e) {
    EXPECT_STREQ(e.what(), "x and t broadcast to shape (4294967296, 4294967296): more "
                           "elements than memory can address");
  }
  const std::ptrdiff_t half = std::ptrdiff_t{1} << 30;
  EXPECT_THROW(broadcast_size(Shape{half, half}, "x"), TooLarge);  // 2^63 bytes
  // 2^59 elements take 2^62 bytes, within the limit of 2^63 - 1.
  EXPECT_EQ(broadcast_size(Shape{half, half / 2}, "x"), std::size_t{1} << 59);
  EXPECT_EQ(broadcast_size(Shape{big, 0, big}, "x"), 0u);
  EXPECT_EQ(broadcast_size(Shape{}, "x"), 1u);
}

}  // namespace
}  // namespace soltran_python
