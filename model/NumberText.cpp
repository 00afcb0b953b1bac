/*
 * Converts integers and doubles to text and doubles back. The append functions write through a
 * fixed stack buffer and add only the characters produced, while the two precision-taking
 * formatters size a string from the requested count and then cut it. Parsing succeeds only when
 * the whole text is consumed.
 */
#include "model/NumberText.h"

#include <algorithm>
#include <array>

namespace tonvik {

void appendInteger(std::string& out, std::int64_t value) {
    // The longest value, -9223372036854775808, takes 20 characters, so the conversion cannot run
    // out of room.
    std::array<char, 24> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    out.append(buffer.data(), static_cast<std::size_t>(result.ptr - buffer.data()));
}

std::string formatInteger(std::int64_t value) {
    std::string text;
    appendInteger(text, value);
    return text;
}

void appendDouble(std::string& out, double value) {
    // At 17 digits the longest finite result has 24 characters, as in -1.7976931348623157e+308.
    std::array<char, 32> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                      std::chars_format::general, 17);
    out.append(buffer.data(), static_cast<std::size_t>(result.ptr - buffer.data()));
}

std::string formatDouble(double value) {
    std::string text;
    appendDouble(text, value);
    return text;
}

std::string formatSignificantDigits(double value, int digits) {
    const int precision = std::max(digits, 1);
    // Room for every digit, the sign, the point and the exponent.
    std::string text(static_cast<std::size_t>(precision) + 16, '\0');
    const auto result = std::to_chars(text.data(), text.data() + text.size(), value,
                                      std::chars_format::general, precision);
    text.resize(static_cast<std::size_t>(result.ptr - text.data()));
    return text;
}

std::string formatFixed(double value, int decimals) {
    // Clamped before sizing, because a negative count would wrap to a huge size_t.
    const int precision = std::max(decimals, 0);
    // The largest finite double has 309 integer digits; room for them, the sign and the point.
    std::string text(static_cast<std::size_t>(precision) + 320, '\0');
    // The sign survives rounding to zero: -0.001 with 2 decimals gives "-0.00".
    const auto result = std::to_chars(text.data(), text.data() + text.size(), value,
                                      std::chars_format::fixed, precision);
    text.resize(static_cast<std::size_t>(result.ptr - text.data()));
    return text;
}

std::optional<double> parseDouble(std::string_view text) {
    double value = 0.0;
    const char* const end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value, std::chars_format::general);
    // "1.5 " fails because reading stops at the space, "1e999" because it is out of range, and
    // "+1" because from_chars takes no plus sign.
    if (text.empty() || result.ec != std::errc() || result.ptr != end) {
        return std::nullopt;
    }
    return value;
}

} // namespace tonvik
