#include "presets/JsonParser.h"
#include "tests/presets/JsonText.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace tonvik {
namespace {

using namespace std::string_view_literals;

using fixture::compactJson;

// What one parseValue over the text gives: the value with whatever it left unread, or the
// error message.
std::string parseOnce(std::string_view text) {
    JsonParser parser(text);
    std::string error = "stale";
    const std::optional<JsonValue> value = parser.parseValue(error);
    if (!value) {
        return "error: " + error;
    }
    EXPECT_EQ(error, "stale") << "a success leaves the error text alone";
    std::string picture = compactJson(*value);
    if (parser.position() < text.size()) {
        picture += " | rest: " + std::string(text.substr(parser.position()));
    }
    return picture;
}

TEST(JsonParser, ReadsAndRefusesAsTheGrammarSays) {
    const struct {
        std::string_view text;
        std::string_view expected;
    } cases[] = {
        // Empty containers, with and without whitespace inside.
        {"{}", "{}"},
        {" {\t\r\n} ", "{} | rest:  "},
        {"[]", "[]"},
        {"[ \n ]", "[]"},
        // Objects keep their keys ordered byte-wise, whatever the text order.
        {R"({"b":[1,{"c":null}],"a":false})", R"({"a":false,"b":[1,{"c":null}]})"},
        {R"({"b":1,"\u00e9":2,"A":3})", R"({"A":3,"b":1,"é":2})"},
        // Keys compare after decoding.
        {R"({"a":1,"a":2})", "error: duplicate JSON object key: a"},
        {R"({"a":1,"\u0061":2})", "error: duplicate JSON object key: a"},
        // The duplicate is found after its value, so a bad value speaks first.
        {R"({"a":1,"a":tru})", "error: invalid JSON number"},
        // Trailing commas.
        {"[1,]", "error: invalid JSON number"},
        {R"({"a":1,})", "error: expected JSON string"},
        // Structure faults.
        {"", "error: unexpected end of JSON"},
        {" \t\r\n", "error: unexpected end of JSON"},
        {"[1", "error: expected comma in JSON array"},
        {"[1 2]", "error: expected comma in JSON array"},
        {R"({"a" 1})", "error: expected colon in JSON object"},
        {R"({"a":1 "b":2})", "error: expected comma in JSON object"},
        {R"({"a":1)", "error: expected comma in JSON object"},
        {"{1:2}", "error: expected JSON string"},
        // Literals are prefixes; what follows is the caller's concern.
        {"true", "true"},
        {"truex", "true | rest: x"},
        {"false", "false"},
        {"null", "null"},
        {"nul", "error: invalid JSON number"},
        // Numbers.
        {"-", "error: invalid JSON number"},
        {"+1", "error: invalid JSON number"},
        {".5", "error: invalid JSON number"},
        {"1.", "error: invalid JSON fraction"},
        {"1.e5", "error: invalid JSON fraction"},
        {"1e", "error: invalid JSON exponent"},
        {"1e+", "error: invalid JSON exponent"},
        {"-0", "-0"},
        {"0.0", "0"},
        {"1E-2", "0.01"},
        {"2.5e+3", "2500"},
        {"01", "0 | rest: 1"},
        {"-01", "-0 | rest: 1"},
        {"1e400", "error: invalid JSON number"},
        {"-1e400", "error: invalid JSON number"},
        {"1e-400", "error: invalid JSON number"}, // underflow
        {"5e-324", "4.9406564584124654e-324"},    // the smallest subnormal is no underflow
        {"0e-400", "0"},
        {"Infinity", "error: invalid JSON number"},
        {"NaN", "error: invalid JSON number"},
        // Strings and their escapes.
        {"\"a\tb\"", "error: unescaped control character in JSON string"},
        {"\"a\x1F\"", "error: unescaped control character in JSON string"},
        {R"("a\tb")", R"("a\u0009b")"},
        {R"("\"\\\/\b\f\n\r\t")", R"("\u0022\u005c/\u0008\u000c\u000a\u000d\u0009")"},
        {R"("\u00e9")", "\"\xC3\xA9\""},
        {R"("\u20AC")", "\"\xE2\x82\xAC\""},
        {R"("\u007F\u0080\u07FF\u0800\uFFFF")", "\"\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF\""},
        {R"("\uD83D")", "error: JSON surrogate escapes are unsupported"},
        {R"("\uDFFF")", "error: JSON surrogate escapes are unsupported"},
        {R"("\uD7FF\uE000")", "\"\xED\x9F\xBF\xEE\x80\x80\""},
        {R"("a\u0000b")", R"("a\u0000b")"},
        {R"("\x")", "error: invalid JSON escape"},
        {R"("\U0041")", "error: invalid JSON escape"},
        {"\"\\", "error: incomplete JSON escape"},
        {R"("\u123)", "error: incomplete JSON unicode escape"},
        {R"("\u12"  )", "error: invalid JSON unicode escape"},
        {R"("\u12G4")", "error: invalid JSON unicode escape"},
        {"\"abc", "error: unterminated JSON string"},
        {"\"", "error: unterminated JSON string"},
        // Bytes from 128 up are copied as they are, valid UTF-8 or not.
        {"\"\xC3\xA9\xF0\x9F\x8E\xB8\xFF\x80\"", "\"\xC3\xA9\xF0\x9F\x8E\xB8\xFF\x80\""},
        {"\"\x7F\"", "\"\x7F\""},
        // Only space, tab, LF and CR are whitespace.
        {"\f1", "error: invalid JSON number"},
        {"\xC2\xA0"
         "1",
         "error: invalid JSON number"},
        {"\v[]", "error: invalid JSON number"},
        {"[1,\f2]", "error: invalid JSON number"},
        {"\0"sv, "error: invalid JSON number"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parseOnce(c.text), c.expected) << c.text;
    }
}

// Strings are scanned several bytes at a time: a quote, a backslash or a control byte is
// found wherever it falls in a long run, and bytes from 0x7f up are ordinary text.
TEST(JsonParser, FindsTheEndOfAStringRunAtEveryOffset) {
    const struct {
        std::string_view tail; // what follows the run inside the string, then the text's end
        std::string_view decodedTail;
        std::string_view error;
    } tails[] = {
        {"\"", "", ""},
        {"\\n\"", "\n", ""},
        {"\x7f\xc3\xa9\xff\"", "\x7f\xc3\xa9\xff", ""},
        {"\x1f\"", "", "unescaped control character in JSON string"},
        {"\n\"", "", "unescaped control character in JSON string"},
        {"", "", "unterminated JSON string"},
    };
    for (std::size_t length = 0; length < 20; ++length) {
        const std::string run(length, 'A');
        for (const auto& t : tails) {
            const std::string text = "\"" + run + std::string(t.tail);
            JsonParser parser(text);
            std::string error;
            const std::optional<std::string> read = parser.parseString(error);
            if (t.error.empty()) {
                EXPECT_EQ(read, run + std::string(t.decodedTail)) << length << ": " << text;
            } else {
                EXPECT_FALSE(read) << length << ": " << text;
                EXPECT_EQ(error, t.error) << length << ": " << text;
            }
        }
    }
}

TEST(JsonParser, StringAndNumberReadersSkipLeadingWhitespace) {
    {
        JsonParser parser(" \t\"x\" ");
        std::string error;
        EXPECT_EQ(parser.parseString(error), std::optional<std::string>("x"));
        EXPECT_EQ(parser.position(), 5u);
        EXPECT_TRUE(parser.onlyWhitespaceFollows());
    }
    {
        JsonParser parser("\r\n-12.5e1,");
        std::string error;
        const std::optional<JsonValue> number = parser.parseNumber(error);
        ASSERT_TRUE(number);
        EXPECT_EQ(compactJson(*number), "-125");
        EXPECT_FALSE(parser.onlyWhitespaceFollows());
    }
    JsonParser notAString("1");
    std::string error;
    EXPECT_FALSE(notAString.parseString(error));
    EXPECT_EQ(error, "expected JSON string");
    JsonParser notANumber("true");
    EXPECT_FALSE(notANumber.parseNumber(error));
    EXPECT_EQ(error, "invalid JSON number");
}

std::string nested(std::string_view open, int levels, std::string_view inner,
                   std::string_view close) {
    std::string text;
    for (int i = 0; i < levels; ++i) {
        text += open;
    }
    text += inner;
    for (int i = 0; i < levels; ++i) {
        text += close;
    }
    return text;
}

TEST(JsonParser, RefusesNestingBeyondTheLimit) {
    constexpr int limit = JsonParser::kMaxNesting;
    static_assert(limit >= 8 * 4, "well above the eight levels a preset uses");
    EXPECT_EQ(parseOnce(nested("[", limit, "1", "]")), nested("[", limit, "1", "]"));
    EXPECT_EQ(parseOnce(nested(R"({"a":)", limit, "null", "}")),
              nested(R"({"a":)", limit, "null", "}"));
    EXPECT_EQ(parseOnce(nested("[", limit + 1, "", "]")), "error: JSON nesting is too deep");
    EXPECT_EQ(parseOnce(nested(R"({"a":)", limit, "{}", "}")), "error: JSON nesting is too deep");
    EXPECT_EQ(parseOnce(nested(R"([{"a":)", limit / 2, "[]", "}]")),
              "error: JSON nesting is too deep");
    // Depth is counted along one path, not over the whole text.
    std::string wide = "[";
    for (int i = 0; i < 200; ++i) {
        wide += (i > 0 ? "," : "") + nested("[", limit - 1, "", "]");
    }
    wide += "]";
    EXPECT_EQ(parseOnce(wide).substr(0, 3), "[[[");
    // A file nested this deep would have overflowed the stack of an unlimited reader.
    EXPECT_EQ(parseOnce(std::string(300000, '[')), "error: JSON nesting is too deep");
    EXPECT_EQ(parseOnce(nested(R"({"":)", 300000, "0", "}")), "error: JSON nesting is too deep");
}

// What one parseValue over the text refuses with; empty when it reads.
std::string refusal(std::string_view text) {
    JsonParser parser(text);
    std::string error;
    return parser.parseValue(error) ? std::string() : error;
}

std::string arrayOf(std::size_t count, std::string_view element) {
    std::string text = "[";
    for (std::size_t i = 0; i < count; ++i) {
        text += i > 0 ? "," : "";
        text += element;
    }
    return text + "]";
}

// As a tree, a file of tiny values costs many times its size; past a million values (a preset
// holds a few thousand) the document is refused, whatever its shape. Containers count too.
TEST(JsonParser, RefusesMoreValuesThanTheLimit) {
    constexpr std::size_t limit = JsonParser::kMaxValues;
    static_assert(limit >= 1000 * 1000, "far above what a preset holds");
    EXPECT_EQ(refusal(arrayOf(limit - 1, "0")), "");
    EXPECT_EQ(refusal(arrayOf(limit, "0")), "too many JSON values");
    EXPECT_EQ(refusal(arrayOf(limit / 2, R"({"k":[]})")), "too many JSON values");
}

} // namespace
} // namespace tonvik
