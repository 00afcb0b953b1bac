#pragma once

// Plain JSON texts of parsed values, for tests that read a value, change it and hand it to
// the preset reader again, and for showing what the parser read.

#include "model/NumberText.h"
#include "presets/JsonParser.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <variant>

namespace tonvik::fixture {

// Every byte below 32, the quote and the backslash as a unicode escape; every other byte
// as it is.
inline void appendJsonString(std::string& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    out.push_back('"');
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 32 || c == '"' || c == '\\') {
            out += "\\u00";
            out.push_back(kHex[byte >> 4]);
            out.push_back(kHex[byte & 0xF]);
        } else {
            out.push_back(c);
        }
    }
    out.push_back('"');
}

// One line, no spaces, object keys in their byte-wise order.
inline std::string compactJson(const JsonValue& value) {
    struct Writer {
        std::string& out;
        void operator()(std::nullptr_t) const { out += "null"; }
        void operator()(bool b) const { out += b ? "true" : "false"; }
        void operator()(double d) const { appendDouble(out, d); }
        void operator()(const std::string& s) const { appendJsonString(out, s); }
        void operator()(const JsonArray& array) const {
            out.push_back('[');
            for (const JsonValue& element : array) {
                if (&element != &array.front()) {
                    out.push_back(',');
                }
                std::visit(*this, element.data);
            }
            out.push_back(']');
        }
        void operator()(const JsonObject& object) const {
            out.push_back('{');
            for (const auto& [key, element] : object) {
                if (key != object.begin()->first) {
                    out.push_back(',');
                }
                appendJsonString(out, key);
                out.push_back(':');
                std::visit(*this, element.data);
            }
            out.push_back('}');
        }
    };
    std::string out;
    std::visit(Writer{out}, value.data);
    return out;
}

// The value of a text the test knows to be valid JSON.
inline JsonValue parsedJson(std::string_view text) {
    JsonParser parser(text);
    std::string error;
    std::optional<JsonValue> value = parser.parseValue(error);
    EXPECT_TRUE(value && parser.onlyWhitespaceFollows()) << error;
    return value ? std::move(*value) : JsonValue{};
}

} // namespace tonvik::fixture
