/*
 * Converts between bytes and JSON values and reads single fields with a type check. The required
 * readers go through requiredField, which refuses a non-object and throws when the key is missing;
 * optionalText does its own lookup, since absence is a valid answer there.
 */
#include "installer/JsonFields.h"

namespace tonvik::json {
namespace {

[[noreturn]] void wrongType(const Value& value, const char* expected) {
    throw Value::type_error::create(
        302, std::string("type must be ") + expected + ", but is " + value.type_name(), &value);
}

const Value& requiredField(const Value& object, const char* key) {
    if (!object.is_object()) {
        wrongType(object, "object");
    }
    return object.at(key);
}

} // namespace

Value parse(const Bytes& bytes) {
    return Value::parse(bytes.begin(), bytes.end());
}

// Throws when a string in the value is not valid UTF-8.
Bytes encode(const Value& value) {
    const std::string text = value.dump();
    return Bytes(text.begin(), text.end());
}

std::int64_t requiredInteger(const Value& object, const char* key) {
    const Value& value = requiredField(object, key);
    // Checked first because get would quietly convert other numbers: 1.5 would become 1. Even 1.0
    // is refused.
    if (!value.is_number_integer()) {
        wrongType(value, "an integer");
    }
    return value.get<std::int64_t>();
}

std::string requiredText(const Value& object, const char* key) {
    return requiredField(object, key).get<std::string>();
}

std::optional<std::string> optionalText(const Value& object, const char* key) {
    // On a non-object, find returns end, so without this check a malformed entry would read as an
    // absent field.
    if (!object.is_object()) {
        wrongType(object, "object");
    }
    const auto found = object.find(key);
    if (found == object.end() || found->is_null()) {
        return std::nullopt;
    }
    return found->get<std::string>();
}

std::map<std::string, std::string> requiredTextMap(const Value& object, const char* key) {
    const Value& value = requiredField(object, key);
    if (!value.is_object()) {
        wrongType(value, "object");
    }
    std::map<std::string, std::string> map;
    for (const auto& [name, text] : value.items()) {
        // One value that is not a string fails the whole map.
        map.emplace(name, text.get<std::string>());
    }
    return map;
}

// The reference points into the given object, which must outlive its use.
const Value& requiredArray(const Value& object, const char* key) {
    const Value& value = requiredField(object, key);
    if (!value.is_array()) {
        wrongType(value, "array");
    }
    return value;
}

} // namespace tonvik::json
