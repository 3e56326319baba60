// A JSON document as compact text whose numbers read as the program's other
// outputs do: each double in the shortest form that reads back to the same
// value (std::to_chars: 1e+05, not 100000.0), integers as integers,
// non-finite numbers as null. Objects keep their keys' order.
#ifndef KIT_JSON_TEXT_H_
#define KIT_JSON_TEXT_H_

#include <string>

#include <nlohmann/json.hpp>

#include "kit/number_text.h"

namespace kit {

// nlohmann::ordered_json keeps the order the keys were added in.
using Json = nlohmann::ordered_json;

// The document on one line, without a line end.
std::string json_text(const Json& value);

}  // namespace kit

#endif  // KIT_JSON_TEXT_H_
