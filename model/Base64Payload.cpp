/*
 * Checks Base64 text without decoding it: length and padding come first, then each character's
 * digit value, the last of which shows whether the unused bits are zero.
 */
#include "model/Base64Payload.h"

#include <cstddef>
#include <optional>

namespace tonvik {

namespace {

std::optional<unsigned> base64Digit(char c) {
    if (c >= 'A' && c <= 'Z') {
        return static_cast<unsigned>(c - 'A');
    }
    if (c >= 'a' && c <= 'z') {
        return static_cast<unsigned>(c - 'a') + 26;
    }
    if (c >= '0' && c <= '9') {
        return static_cast<unsigned>(c - '0') + 52;
    }
    if (c == '+') {
        return 62;
    }
    if (c == '/') {
        return 63;
    }
    return std::nullopt;
}

} // namespace

bool validBase64Payload(std::string_view text) {
    if (text.empty() || text.size() % 4 != 0) {
        return false;
    }
    std::size_t padding = 0;
    // Stops at two, so a third "=" stays in the data and is refused there as no digit.
    while (padding < 2 && text[text.size() - 1 - padding] == '=') {
        ++padding;
    }
    const std::string_view data = text.substr(0, text.size() - padding);
    std::optional<unsigned> last;
    for (const char c : data) {
        last = base64Digit(c);
        if (!last) {
            return false;
        }
    }
    // One "=" leaves 2 bits of the last character unused, two leave 4.
    const unsigned unusedBits = padding == 1 ? 0x3u : padding == 2 ? 0xFu : 0x0u;
    // "QQ==" ends in Q, 16, whose low four bits are zero; "QR==" ends in 17 and is refused.
    return (*last & unusedBits) == 0;
}

} // namespace tonvik
