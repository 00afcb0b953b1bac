// Feeds arbitrary bytes to the strict JSON reader of preset files, as a whole value and to
// its string and number readers. Nothing may crash, overflow the stack or leave the text.
#include "presets/JsonParser.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    {
        tonvik::JsonParser parser(text);
        const bool parsed = parser.parseValue(error).has_value();
        if (parser.position() > size || (!parsed && error.empty())) {
            std::abort();
        }
        if (parsed) {
            parser.onlyWhitespaceFollows();
        }
    }
    {
        tonvik::JsonParser parser(text);
        error.clear();
        if (!parser.parseString(error) && error.empty()) {
            std::abort();
        }
    }
    {
        tonvik::JsonParser parser(text);
        error.clear();
        if (!parser.parseNumber(error) && error.empty()) {
            std::abort();
        }
    }
    return 0;
}
