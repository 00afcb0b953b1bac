#pragma once

#include "presets/JsonValue.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tonvik {

// A strict reader for preset files: duplicate keys, raw control bytes in strings, surrogate
// escapes and numbers outside the JSON grammar or the double range are refused, each with a
// fixed English message. The text is read in place and must outlive the parser. Every
// failure replaces the caller's error text; after one, the parser is not used again.
class JsonParser {
  public:
    // A valid preset nests eight levels deep. Arrays and objects nested deeper than this
    // are refused, so that a hostile file cannot exhaust the stack.
    static constexpr int kMaxNesting = 64;
    // A preset holds a few thousand values. A document of more is refused, so that a file of
    // many tiny values cannot make the tree cost many times the file's size.
    static constexpr std::size_t kMaxValues = 1'000'000;

    explicit JsonParser(std::string_view text) : text_(text) {}

    // Skips whitespace and reads one value with its children. Whitespace after the value
    // is left for the caller (see onlyWhitespaceFollows). Running out of memory is a refusal
    // like any other; no exception leaves it.
    std::optional<JsonValue> parseValue(std::string& error);

    // Skips whitespace and reads one string with its quotes; answers the decoded bytes.
    std::optional<std::string> parseString(std::string& error);

    // Skips whitespace and reads one number of the JSON grammar.
    std::optional<JsonValue> parseNumber(std::string& error);

    // Skips whitespace and answers whether the text ends there.
    bool onlyWhitespaceFollows();

    std::size_t position() const { return position_; }

    // The UTF-8 form of a code point below 0x10000.
    static void appendUtf8(std::string& out, unsigned codePoint);

  private:
    std::optional<JsonValue> parseValueAt(std::string& error, int depth);
    std::optional<JsonValue> parseObject(std::string& error, int depth);
    std::optional<JsonValue> parseArray(std::string& error, int depth);
    std::optional<std::string_view> readEscape(std::string& out);
    bool consumeLiteral(std::string_view literal);
    bool consumeDigits();
    bool next(char c) const { return position_ < text_.size() && text_[position_] == c; }
    void skipWhitespace();

    std::string_view text_;
    std::size_t position_ = 0;
    std::size_t valueCount_ = 0;
};

} // namespace tonvik
