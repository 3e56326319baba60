/*
 * Serialises a JSON tree by recursion: json_text starts an empty string, and append adds each
 * value to that one string, descending into objects and arrays. Floating-point numbers are the
 * only scalars formatted here.
 */
#include "kit/json_text.h"

#include <charconv>
#include <cmath>

namespace kit {
namespace {

void append(std::string& out, const Json& value) {
  switch (value.type()) {
    case Json::value_t::object: {
      out += '{';
      bool first = true;
      for (const auto& [key, member] : value.items()) {
        if (!first) out += ',';
        first = false;
        // Wrapping the key in a Json string leaves its quoting and escaping to the library.
        out += Json(key).dump();
        out += ':';
        append(out, member);
      }
      out += '}';
      break;
    }
    case Json::value_t::array: {
      out += '[';
      bool first = true;
      for (const auto& element : value) {
        if (!first) out += ',';
        first = false;
        append(out, element);
      }
      out += ']';
      break;
    }
    case Json::value_t::number_float: {
      const double v = value.get<double>();
      // JSON has no token for NaN or infinity.
      out += std::isfinite(v) ? shortest(v) : "null";
      break;
    }
    default:  // null, booleans, strings and integers: nlohmann's own text
      out += value.dump();
      break;
  }
}

}  // namespace

std::string json_text(const Json& value) {
  std::string out;
  append(out, value);
  return out;
}

}  // namespace kit
