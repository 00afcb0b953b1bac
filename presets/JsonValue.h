#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace tonvik {

struct JsonValue;

using JsonArray = std::vector<JsonValue>;
// Keys are unique and ordered byte-wise, which the preset reader relies on when it names the
// first unknown or missing key.
using JsonObject = std::map<std::string, JsonValue, std::less<>>;

// One parsed JSON value. Numbers are always finite. The alternatives keep this order:
// null, bool, number, string, array, object.
struct JsonValue {
    std::variant<std::nullptr_t, bool, double, std::string, JsonArray, JsonObject> data;
};

} // namespace tonvik
