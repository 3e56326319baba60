/*
 * Chooses which values to draw by working on indices, so the caller's values are never moved or
 * copied back. Both selections return everything in sorted order when the list fits the limit. The
 * version with preferences splits the indices into two groups, runs the plain selection on each,
 * and sorts the two results together.
 */
#include "plot/selection.h"

#include <algorithm>

namespace plot {

// Sorts indices by the values they point to. The values must not contain NaN, which would break
// the ordering std::stable_sort relies on.
std::vector<std::size_t> order_by_value(std::span<const double> values) {
  std::vector<std::size_t> order(values.size());
  for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return values[a] < values[b]; });
  return order;
}

std::vector<std::size_t> spread_selection(std::span<const double> values, std::size_t limit) {
  const std::vector<std::size_t> order = order_by_value(values);
  const std::size_t n = order.size();
  if (n <= limit) return order;
  const long double low = values[order[0]];
  const long double high = values[order[n - 1]];
  std::vector<bool> taken(n, false);
  for (std::size_t m = 0; m < limit; ++m) {
    // Targets include both ends: for values from 0 to 490 and a limit of 8 they are 0, 70, 140 and
    // so on up to 490.
    const long double target = low + (high - low) * m / (limit - 1);
    // The sorted values put the nearest free one beside the target's place;
    // a plain scan keeps the tie rule obvious and costs n x limit.
    std::size_t best = n;
    long double best_distance = 0;
    for (std::size_t k = 0; k < n; ++k) {
      if (taken[k]) continue;
      const long double v = values[order[k]];
      const long double distance = v > target ? v - target : target - v;
      // The strict comparison keeps the earlier, smaller value on a tie: for 0, 1, 2, 3 and a
      // limit of 3 the middle target is 1.5, and 1 wins over 2. Since n exceeds limit, a free
      // value is left for every target.
      if (best == n || distance < best_distance) {
        best = k;
        best_distance = distance;
      }
    }
    taken[best] = true;
  }
  std::vector<std::size_t> chosen;
  chosen.reserve(limit);
  // Walking the sorted order gives the result in increasing value without another sort.
  for (std::size_t k = 0; k < n; ++k) {
    if (taken[k]) chosen.push_back(order[k]);
  }
  return chosen;
}

std::vector<std::size_t> spread_selection(std::span<const double> values, std::size_t limit,
                                          const std::vector<bool>& preferred) {
  if (values.size() <= limit) return order_by_value(values);
  std::vector<std::size_t> marked, others;
  // A preferred list shorter than values leaves the remaining values unmarked.
  for (std::size_t k = 0; k < values.size(); ++k) {
    (k < preferred.size() && preferred[k] ? marked : others).push_back(k);
  }
  if (marked.empty()) return spread_selection(values, limit);
  // Picks `count` of the indices in `from`, spread over their values.
  auto pick = [&](const std::vector<std::size_t>& from, std::size_t count) {
    std::vector<double> v;
    for (std::size_t k : from) v.push_back(values[k]);
    std::vector<std::size_t> chosen;
    // The inner selection returns positions in v, which from[p] turns back into indices of values.
    for (std::size_t p : spread_selection(v, count)) chosen.push_back(from[p]);
    return chosen;
  };
  // One marked value and a limit of 8 leave seven places for the others. Marked values get no more
  // than this share even if the others cannot fill the rest, so the result can be shorter than
  // limit.
  std::vector<std::size_t> chosen = pick(marked, std::max<std::size_t>(1, limit / 2));
  const std::vector<std::size_t> rest = pick(others, limit - chosen.size());
  chosen.insert(chosen.end(), rest.begin(), rest.end());
  // Equal values may come from both groups, with the marked ones first after the join, so index
  // order has to be compared explicitly.
  std::stable_sort(chosen.begin(), chosen.end(), [&](std::size_t a, std::size_t b) {
    return values[a] < values[b] || (values[a] == values[b] && a < b);
  });
  return chosen;
}

}  // namespace plot
