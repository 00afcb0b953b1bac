#include "rows/RowNumberText.h"

#include <array>
#include <charconv>
#include <system_error>

namespace tonvik {

namespace {

std::string charsText(double value, std::chars_format format, int precision) {
    // Room for the widest fixed text of a double: 309 integer digits, the point and six more.
    std::array<char, 400> buffer{};
    const std::to_chars_result result =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, format, precision);
    if (result.ec != std::errc()) {
        return {};
    }
    return std::string(buffer.data(), result.ptr);
}

} // namespace

std::string fixedSixDecimalsText(double value) {
    return charsText(value, std::chars_format::fixed, 6);
}

std::string sixSignificantDigitsText(double value) {
    return charsText(value, std::chars_format::general, 6);
}

std::string tenSignificantDigitsText(double value) {
    return charsText(value, std::chars_format::general, 10);
}

} // namespace tonvik
