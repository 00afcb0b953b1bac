/*
 * Makes random UUID text and checks text for the same layout, both taking the hyphen places from
 * one function.
 */
#include "installer/Uuid.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <random>

namespace tonvik {
namespace {

constexpr std::size_t uuidLength = 36;

bool isHyphenPosition(std::size_t index) {
    return index == 8 || index == 13 || index == 18 || index == 23;
}

bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

} // namespace

std::string randomUuidText() {
    // std::random_device reads the system's entropy source on the platforms we build for.
    std::random_device entropy;
    std::array<std::uint8_t, 16> bytes{};
    for (std::size_t i = 0; i < bytes.size(); i += 4) {
        // Each draw supplies four bytes, lowest first, so four draws fill the array.
        const std::uint32_t word = entropy();
        for (std::size_t k = 0; k < 4; ++k) {
            bytes[i + k] = static_cast<std::uint8_t>(word >> (8 * k));
        }
    }
    // The high half is replaced: 0xb7 becomes 0x07 | 0x40 = 0x47, whose "4" opens the third group.
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0f) | 0x40); // version 4
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3f) | 0x80); // RFC 4122 variant

    static constexpr char digits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(uuidLength);
    for (const std::uint8_t byte : bytes) {
        // Looks at the length written so far: 8 after four bytes, then 9 with the hyphen, so two
        // more bytes reach 13.
        if (isHyphenPosition(text.size())) {
            text += '-';
        }
        text += digits[byte >> 4];
        text += digits[byte & 0x0f];
    }
    return text;
}

bool isUuidText(std::string_view text) {
    if (text.size() != uuidLength) {
        return false;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The version and variant digits are not examined.
        if (isHyphenPosition(i) ? text[i] != '-' : !isHexDigit(text[i])) {
            return false;
        }
    }
    return true;
}

} // namespace tonvik
