#include "plot/selection.h"

namespace plot {
namespace {

constexpr int kMaxValues = 100;

}  // namespace

void order_by_value(const double* values, int n, int* order) {
  // Insertion sort: stable, and n is at most the 100 x-coordinates.
  for (int k = 0; k < n; ++k) {
    int p = k;
    while (p > 0 && values[order[p - 1]] > values[k]) {
      order[p] = order[p - 1];
      --p;
    }
    order[p] = k;
  }
}

int spread_selection(const double* values, int n, int limit, int* chosen) {
  if (n <= 0) return 0;
  if (n > kMaxValues) n = kMaxValues;
  int order[kMaxValues];
  order_by_value(values, n, order);
  if (n <= limit) {
    for (int k = 0; k < n; ++k) chosen[k] = order[k];
    return n;
  }
  const long double low = values[order[0]];
  const long double high = values[order[n - 1]];
  bool taken[kMaxValues] = {};
  for (int m = 0; m < limit; ++m) {
    const long double target = low + (high - low) * m / (limit - 1);
    int best = -1;
    long double best_distance = 0;
    for (int k = 0; k < n; ++k) {
      if (taken[k]) continue;
      const long double distance =
          values[order[k]] > target ? values[order[k]] - target : target - values[order[k]];
      if (best < 0 || distance < best_distance) {
        best = k;
        best_distance = distance;
      }
    }
    taken[best] = true;
  }
  int count = 0;
  for (int k = 0; k < n; ++k) {
    if (taken[k]) chosen[count++] = order[k];
  }
  return count;
}

}  // namespace plot
