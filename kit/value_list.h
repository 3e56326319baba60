// The value lists of --x and --t: "v1,v2,...", "a:b:n" (n evenly spaced
// values from a to b, both included) or "a:b:nlog" (n log-spaced values,
// a > 0 and b > 0; a decade between them is the double nearest to it). n = 1
// gives a alone; a > b gives descending values.
#ifndef KIT_VALUE_LIST_H_
#define KIT_VALUE_LIST_H_

#include <string>
#include <string_view>
#include <vector>

namespace kit {

// The most values a range a:b:n may name.
constexpr unsigned long long kMaxRangeCount = 10000000;

// The values `text` names, or false with `error` saying what is wrong.
// With `allow_infinity` an item of a list may be `inf`, +infinity (a plume's
// steady state); a range's ends stay finite.
bool parse_value_list(std::string_view text, std::vector<double>& values, std::string& error,
                      bool allow_infinity = false);

}  // namespace kit

#endif  // KIT_VALUE_LIST_H_
