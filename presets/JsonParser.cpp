#include "presets/JsonParser.h"

#include "model/NumberText.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <optional>
#include <utility>

namespace tonvik {

namespace {

bool isWhitespace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

std::optional<unsigned> hexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return static_cast<unsigned>(c - '0');
    }
    if (c >= 'a' && c <= 'f') {
        return static_cast<unsigned>(c - 'a') + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return static_cast<unsigned>(c - 'A') + 10;
    }
    return std::nullopt;
}

// Bytes that a string holds as they are: everything but the quote, the backslash and the
// control bytes. UTF-8 is neither validated nor normalised.
bool isPlainStringByte(char c) {
    return c != '"' && c != '\\' && static_cast<unsigned char>(c) >= 32;
}

// The length of the run of plain string bytes at the start of the text. Eight bytes are
// tested at a time: a preset holds its processor state as one long string, which a byte-wise
// walk would take most of a listing's time to cross.
std::size_t plainStringRun(std::string_view text) {
    constexpr std::uint64_t kOnes = 0x0101010101010101u;
    constexpr std::uint64_t kHighBits = 0x8080808080808080u;
    // A byte of the word is zero, or below 0x20; exact for bytes below 0x80, which are all
    // these can be about.
    const auto hasZero = [](std::uint64_t word) { return (word - kOnes) & ~word & kHighBits; };
    const auto hasControl = [](std::uint64_t word) {
        return (word - 0x20 * kOnes) & ~word & kHighBits;
    };
    std::size_t run = 0;
    while (text.size() - run >= sizeof(std::uint64_t)) {
        std::uint64_t word = 0;
        std::memcpy(&word, text.data() + run, sizeof word);
        if (hasZero(word ^ (kOnes * '"')) || hasZero(word ^ (kOnes * '\\')) || hasControl(word)) {
            break;
        }
        run += sizeof word;
    }
    while (run < text.size() && isPlainStringByte(text[run])) {
        ++run;
    }
    return run;
}

std::nullopt_t fail(std::string& error, std::string message) {
    error = std::move(message);
    return std::nullopt;
}

} // namespace

std::optional<JsonValue> JsonParser::parseValue(std::string& error) {
    try {
        return parseValueAt(error, 0);
    } catch (const std::bad_alloc&) {
        // The partial tree is gone by now, so the message has room again.
        return fail(error, "JSON document does not fit in memory");
    }
}

bool JsonParser::onlyWhitespaceFollows() {
    skipWhitespace();
    return position_ == text_.size();
}

std::optional<JsonValue> JsonParser::parseValueAt(std::string& error, int depth) {
    skipWhitespace();
    if (position_ == text_.size()) {
        return fail(error, "unexpected end of JSON");
    }
    if (++valueCount_ > kMaxValues) {
        return fail(error, "too many JSON values");
    }
    switch (text_[position_]) {
    case '{':
        return parseObject(error, depth + 1);
    case '[':
        return parseArray(error, depth + 1);
    case '"': {
        std::optional<std::string> text = parseString(error);
        if (!text) {
            return std::nullopt;
        }
        return JsonValue{std::move(*text)};
    }
    default:
        break;
    }
    // A literal is matched as a prefix; what follows it is the enclosing value's concern.
    if (consumeLiteral("true")) {
        return JsonValue{true};
    }
    if (consumeLiteral("false")) {
        return JsonValue{false};
    }
    if (consumeLiteral("null")) {
        return JsonValue{nullptr};
    }
    return parseNumber(error);
}

std::optional<JsonValue> JsonParser::parseObject(std::string& error, int depth) {
    if (depth > kMaxNesting) {
        return fail(error, "JSON nesting is too deep");
    }
    ++position_;
    skipWhitespace();
    JsonObject object;
    if (next('}')) {
        ++position_;
        return JsonValue{std::move(object)};
    }
    for (;;) {
        std::optional<std::string> key = parseString(error);
        if (!key) {
            return std::nullopt;
        }
        skipWhitespace();
        if (!next(':')) {
            return fail(error, "expected colon in JSON object");
        }
        ++position_;
        std::optional<JsonValue> value = parseValueAt(error, depth);
        if (!value) {
            return std::nullopt;
        }
        // Keys compare after decoding, so "a" and "\u0061" are the same key. A key already
        // there is left as it is, so it can still be named.
        if (!object.try_emplace(std::move(*key), std::move(*value)).second) {
            return fail(error, "duplicate JSON object key: " + *key);
        }
        skipWhitespace();
        if (next('}')) {
            ++position_;
            return JsonValue{std::move(object)};
        }
        if (!next(',')) {
            return fail(error, "expected comma in JSON object");
        }
        ++position_;
    }
}

std::optional<JsonValue> JsonParser::parseArray(std::string& error, int depth) {
    if (depth > kMaxNesting) {
        return fail(error, "JSON nesting is too deep");
    }
    ++position_;
    skipWhitespace();
    JsonArray array;
    if (next(']')) {
        ++position_;
        return JsonValue{std::move(array)};
    }
    for (;;) {
        std::optional<JsonValue> element = parseValueAt(error, depth);
        if (!element) {
            return std::nullopt;
        }
        array.push_back(std::move(*element));
        skipWhitespace();
        if (next(']')) {
            ++position_;
            return JsonValue{std::move(array)};
        }
        if (!next(',')) {
            return fail(error, "expected comma in JSON array");
        }
        ++position_;
    }
}

std::optional<std::string> JsonParser::parseString(std::string& error) {
    skipWhitespace();
    if (!next('"')) {
        return fail(error, "expected JSON string");
    }
    ++position_;
    std::string out;
    for (;;) {
        const std::size_t runStart = position_;
        position_ += plainStringRun(text_.substr(position_));
        out.append(text_.substr(runStart, position_ - runStart));
        if (position_ == text_.size()) {
            return fail(error, "unterminated JSON string");
        }
        const char c = text_[position_++];
        if (c == '"') {
            return out;
        }
        if (c != '\\') {
            return fail(error, "unescaped control character in JSON string");
        }
        if (const std::optional<std::string_view> message = readEscape(out)) {
            return fail(error, std::string(*message));
        }
    }
}

// Decodes what follows a backslash inside a string; answers the failure's message, or
// nothing when the escape was good.
std::optional<std::string_view> JsonParser::readEscape(std::string& out) {
    if (position_ == text_.size()) {
        return "incomplete JSON escape";
    }
    const char letter = text_[position_++];
    switch (letter) {
    case '"':
    case '\\':
    case '/':
        out.push_back(letter);
        return std::nullopt;
    case 'b':
        out.push_back('\b');
        return std::nullopt;
    case 'f':
        out.push_back('\f');
        return std::nullopt;
    case 'n':
        out.push_back('\n');
        return std::nullopt;
    case 'r':
        out.push_back('\r');
        return std::nullopt;
    case 't':
        out.push_back('\t');
        return std::nullopt;
    case 'u':
        break;
    default:
        return "invalid JSON escape";
    }
    if (text_.size() - position_ < 4) {
        return "incomplete JSON unicode escape";
    }
    unsigned codePoint = 0;
    for (int i = 0; i < 4; ++i) {
        const std::optional<unsigned> digit = hexDigit(text_[position_++]);
        if (!digit) {
            return "invalid JSON unicode escape";
        }
        codePoint = codePoint * 16 + *digit;
    }
    // Surrogate pairs are not decoded; characters beyond U+FFFF come as raw UTF-8.
    if (codePoint >= 0xD800 && codePoint <= 0xDFFF) {
        return "JSON surrogate escapes are unsupported";
    }
    appendUtf8(out, codePoint);
    return std::nullopt;
}

std::optional<JsonValue> JsonParser::parseNumber(std::string& error) {
    skipWhitespace();
    const std::size_t start = position_;
    if (next('-')) {
        ++position_;
    }
    // A leading zero ends the integer part, so "01" reads 0 and leaves "1".
    if (next('0')) {
        ++position_;
    } else if (!consumeDigits()) {
        return fail(error, "invalid JSON number");
    }
    if (next('.')) {
        ++position_;
        if (!consumeDigits()) {
            return fail(error, "invalid JSON fraction");
        }
    }
    if (next('e') || next('E')) {
        ++position_;
        if (next('+') || next('-')) {
            ++position_;
        }
        if (!consumeDigits()) {
            return fail(error, "invalid JSON exponent");
        }
    }
    // Locale-free, and it reports magnitudes beyond the double range and underflow to zero
    // as errors rather than rounding them.
    const std::optional<double> value = parseDouble(text_.substr(start, position_ - start));
    if (!value) {
        return fail(error, "invalid JSON number");
    }
    if (!std::isfinite(*value)) {
        return fail(error, "non-finite JSON number");
    }
    return JsonValue{*value};
}

void JsonParser::appendUtf8(std::string& out, unsigned codePoint) {
    if (codePoint < 0x80) {
        out.push_back(static_cast<char>(codePoint));
    } else if (codePoint < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (codePoint >> 6)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xE0 | (codePoint >> 12)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    }
}

bool JsonParser::consumeLiteral(std::string_view literal) {
    if (text_.substr(position_).starts_with(literal)) {
        position_ += literal.size();
        return true;
    }
    return false;
}

bool JsonParser::consumeDigits() {
    const std::size_t start = position_;
    while (position_ < text_.size() && isDigit(text_[position_])) {
        ++position_;
    }
    return position_ > start;
}

void JsonParser::skipWhitespace() {
    while (position_ < text_.size() && isWhitespace(text_[position_])) {
        ++position_;
    }
}

} // namespace tonvik
