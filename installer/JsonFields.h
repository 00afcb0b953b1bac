#pragma once

// Typed access to the fields of the installer's JSON records. A field that is missing or
// of the wrong type fails with the JSON library's own exception, whose description is
// shown to the user unchanged.

#include "installer/Bytes.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace tonvik::json {

using Value = nlohmann::json;

Value parse(const Bytes& bytes);
Bytes encode(const Value& value);

std::int64_t requiredInteger(const Value& object, const char* key);
std::string requiredText(const Value& object, const char* key);
// Missing and null both read as absent.
std::optional<std::string> optionalText(const Value& object, const char* key);
std::map<std::string, std::string> requiredTextMap(const Value& object, const char* key);
const Value& requiredArray(const Value& object, const char* key);

} // namespace tonvik::json
